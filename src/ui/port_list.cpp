#include "ui/port_list.h"

#include "link/link_operator.h"
#include "link/port_map.h"
#include "link/ports.h"
#include "link/transactions.h"
#include "monitor/poll_cycle.h"
#include "settings/configuration_read.h"
#include "toolkit/failure.h"
#include "toolkit/timer.h"

#include <QComboBox>

namespace ui {

void Polling::stop()
{
    sampleTimer_.setEnabled(false);
    clockTimer_.setEnabled(false);
}

void Polling::resume()
{
    sampleTimer_.setInterval(monitor::kSampleInterval);
    clockTimer_.setInterval(kClockInterval);
    sampleTimer_.setEnabled(true);
    clockTimer_.setEnabled(true);
}

bool Polling::running() const
{
    return sampleTimer_.isEnabled() && sampleTimer_.interval() == monitor::kSampleInterval && clockTimer_.isEnabled()
        && clockTimer_.interval() == kClockInterval;
}

PortList::PortList(modlink::ModuleState &state, modlink::Ports &ports, modlink::Transactions &link,
    modlink::LinkOperator &linkOperator, settings::ConfigurationRead &configurationRead, Polling &polling,
    QComboBox &COM_Combo, modlink::PortMap portMap, QObject *parent)
    : QObject(parent), state_(state), ports_(ports), link_(link), operator_(linkOperator),
      configurationRead_(configurationRead), polling_(polling), combo_(COM_Combo), portMap_(std::move(portMap))
{
    // activated, not currentIndexChanged: choosing the entry that is already selected runs the
    // handler too, as a choice by the operator always does.
    connect(&combo_, &QComboBox::activated, this, [this](int) { onOperatorChoice(); });
    connect(&link_, &modlink::Transactions::waitEnded, this, &PortList::runPendingChoice, Qt::QueuedConnection);
}

void PortList::onOperatorChoice()
{
    // A choice made while an exchange waits for its reply would close the port under it, and
    // the configuration read it may start would put a second request on the line while the
    // first is still out. It runs as soon as no exchange waits any more.
    if (link_.exchangeWaiting()) {
        choicePending_ = true;
        return;
    }
    onPortListSelection();
}

void PortList::runPendingChoice()
{
    if (!choicePending_)
        return;
    choicePending_ = false;
    onOperatorChoice();
}

void PortList::Scan_Ports()
{
    for (int n = modlink::kFirstPort; n <= modlink::kLastPort; ++n) {
        if (!modlink::Ports::listed(ports_.Probe_Port(static_cast<std::uint8_t>(n))))
            continue;
        combo_.addItem(QStringLiteral("COM%1").arg(n));
        combo_.setItemData(combo_.count() - 1, portMap_ ? portMap_(n) : QString(), Qt::ToolTipRole);
    }
    // The list holds the ports but selects none of them until a port has been opened.
    combo_.setCurrentIndex(-1);
    if (combo_.count() > 0)
        Select_Last_Port();
}

void PortList::Select_Last_Port()
{
    state_.Port_Ready = false;
    const auto trySelect = [this](int entry) {
        state_.Com_Port = modlink::Ports::portNumberOf(combo_.itemText(entry));
        ports_.reopen();
        state_.Port_Ready = true;
        setListText(QStringLiteral("Com%1").arg(state_.Com_Port));
    };

    int i = combo_.count() - 1;
    try {
        trySelect(i);
        return;
    } catch (const toolkit::Failure &) { }
    if (i < 1)
        return; // the only entry failed: nothing selected, no polling, no message
    --i;
    try {
        trySelect(i);
    } catch (const toolkit::Failure &) {
        // The one retry failed too: give up as when the only entry fails.
    }
}

void PortList::setListText(const QString &text)
{
    const int index = combo_.findText(text, Qt::MatchFixedString); // case-insensitive
    if (index < 0)
        throw toolkit::Failure(383, QStringLiteral("Text property is read-only"));
    combo_.setCurrentIndex(index);
    onPortListSelection();
}

void PortList::onPortListSelection()
{
    try {
        polling_.stop();
        state_.Com_Port = modlink::Ports::portNumberOf(combo_.currentText());
        ports_.reopen();
        if (state_.Com_Port != 1 && !state_.Port_Ready) {
            // At most once in the life of the program, and never after a successful start-up.
            state_.Port_Ready = true;
            configurationRead_.Read_Command_Click();
        }
        polling_.resume();
    } catch (const toolkit::Failure &) {
        // Both timers stay stopped until a later selection succeeds.
        operator_.portOpenFailed(state_.Com_Port);
    }
}

} // namespace ui
