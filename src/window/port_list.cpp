#include "window/port_list.h"

#include "core/failure.h"
#include "core/port_map.h"
#include "core/ports.h"
#include "core/session.h"
#include "core/timer.h"
#include "core/transactions.h"
#include "window/captions.h"
#include "window/configuration_view.h"
#include "window/poll_view.h"
#include "window/polling.h"
#include "window/window_prompts.h"

#include <QComboBox>
#include <QEvent>

namespace window {

PortList::PortList(core::Session &session, WindowPrompts &prompts, const QString &Language,
    WindowConfigurationRead &configurationRead, Polling &polling, QComboBox &COM_Combo, PortSystem system,
    QObject *parent)
    : QObject(parent), session_(session), prompts_(prompts), language_(Language), configurationRead_(configurationRead),
      polling_(polling), combo_(COM_Combo), system_(std::move(system))
{
    // activated, not currentIndexChanged: choosing the entry that is already selected runs the
    // handler too, as a choice by the operator always does.
    connect(&combo_, &QComboBox::activated, this, [this](int) { onOperatorChoice(); });
    // A held choice runs on the next turn of the event loop after the wait has ended, outside any
    // wait; in a poll cycle that is often just before its second request, which then goes to the
    // chosen port, as it would had the choice come between the two reads. Nothing is queued when
    // no choice waits, as after nearly every exchange.
    connect(&session_.transactions(), &core::Transactions::waitEnded, this, [this] {
        if (choicePending_)
            QMetaObject::invokeMethod(this, &PortList::runPendingChoice, Qt::QueuedConnection);
    });
    combo_.installEventFilter(this);
}

PortList::~PortList() = default;

void PortList::onOperatorChoice()
{
    // A choice made while an exchange waits for its reply would close the port under it, and
    // the configuration read it may start would put a second request on the line while the
    // first is still out. It runs as soon as no exchange waits any more.
    if (session_.transactions().exchangeWaiting()) {
        choicePending_ = true;
        return;
    }
    onPortListSelection();
}

void PortList::runPendingChoice()
{
    // A Set click inside the same wait may have started a calibration since, which disables the
    // window and with it this list: the choice then waits for the calibration to end, or it would
    // start the poll (and maybe the configuration read) while the calibration writes.
    if (!choicePending_ || !combo_.isEnabled())
        return;
    choicePending_ = false;
    onOperatorChoice();
}

bool PortList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &combo_ && event->type() == QEvent::EnabledChange && choicePending_ && combo_.isEnabled())
        QMetaObject::invokeMethod(this, &PortList::runPendingChoice, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

namespace {

// Where an entry keeps its device node and what is known of its adapter, for its tooltip.
constexpr int kNodeRole = Qt::UserRole;
constexpr int kAdapterDescriptionRole = Qt::UserRole + 1;
constexpr int kAdapterManufacturerRole = Qt::UserRole + 2;
constexpr int kAdapterSerialNumberRole = Qt::UserRole + 3;

} // namespace

void PortList::Scan_Ports()
{
    for (int n = core::kFirstPort; n <= core::kLastPort; ++n) {
        const core::PortProbe probe = session_.ports().Probe_Port(static_cast<std::uint8_t>(n));
        const QString node = system_.portMap ? system_.portMap(n) : QString();
        if (probe == core::PortProbe::NoAccess)
            withoutAccess_.append({n, core::accessAdvice(node, system_.accessGroup(node))});
        if (!core::Ports::listed(probe))
            continue;
        if (probe == core::PortProbe::Free)
            anyPortOpens_ = true;
        // A port in use may be held by no program at all: by the lock file of one that ended.
        if (probe == core::PortProbe::InUse && !node.isEmpty()) {
            if (const auto lock = system_.locks.staleLock(node))
                staleLocks_.append({n, core::staleLockAdvice(node, *lock)});
        }
        const core::AdapterDetails adapter = system_.adapters ? system_.adapters(node) : core::AdapterDetails {};
        combo_.addItem(QStringLiteral("COM%1").arg(n));
        const int entry = combo_.count() - 1;
        combo_.setItemData(entry, node, kNodeRole);
        combo_.setItemData(entry, adapter.description, kAdapterDescriptionRole);
        combo_.setItemData(entry, adapter.manufacturer, kAdapterManufacturerRole);
        combo_.setItemData(entry, adapter.serialNumber, kAdapterSerialNumberRole);
    }
    updateToolTips(isChinese(language_));
    // The list holds the ports but selects none of them until a port has been opened.
    combo_.setCurrentIndex(-1);
    if (combo_.count() > 0)
        Select_Last_Port();
}

void PortList::updateToolTips(bool chinese)
{
    for (int entry = 0; entry < combo_.count(); ++entry) {
        const core::AdapterDetails adapter {combo_.itemData(entry, kAdapterDescriptionRole).toString(),
            combo_.itemData(entry, kAdapterManufacturerRole).toString(),
            combo_.itemData(entry, kAdapterSerialNumberRole).toString()};
        combo_.setItemData(
            entry, portToolTip(combo_.itemData(entry, kNodeRole).toString(), adapter, chinese), Qt::ToolTipRole);
    }
}

void PortList::Select_Last_Port()
{
    Port_Ready = false;
    const auto trySelect = [this](int entry) {
        const std::uint8_t port = core::Ports::portNumberOf(combo_.itemText(entry));
        session_.ports().reopen(port);
        Port_Ready = true;
        setListText(QStringLiteral("Com%1").arg(port));
    };

    int i = combo_.count() - 1;
    try {
        trySelect(i);
        return;
    } catch (const core::Failure &) { }
    if (i < 1)
        return; // the only entry failed: nothing selected, no polling, no message
    --i;
    try {
        trySelect(i);
    } catch (const core::Failure &) {
        // The one retry failed too: give up as when the only entry fails.
    }
}

bool PortList::Open_Selected_Port()
{
    try {
        session_.ports().reopen(core::Ports::portNumberOf(combo_.currentText()));
        return true;
    } catch (const core::Failure &) {
        // The port that failed, or the last one when the list's text names none.
        prompts_.portOpenFailed(session_.state.Com_Port);
        return false;
    }
}

void PortList::setListText(const QString &text)
{
    const int index = combo_.findText(text, Qt::MatchFixedString); // case-insensitive
    if (index < 0)
        throw core::Failure(383, QStringLiteral("Text property is read-only"));
    combo_.setCurrentIndex(index);
    onPortListSelection();
}

void PortList::onPortListSelection()
{
    try {
        polling_.stop();
        const std::uint8_t port = core::Ports::portNumberOf(combo_.currentText());
        session_.ports().reopen(port);
        if (port != 1 && !Port_Ready) {
            // At most once in the life of the program, and never after a successful start-up.
            Port_Ready = true;
            configurationRead_.Read_Command_Click();
        }
        polling_.resume();
    } catch (const core::Failure &) {
        // Both timers stay stopped until a later selection succeeds.
        prompts_.portOpenFailed(session_.state.Com_Port);
    }
}

} // namespace window
