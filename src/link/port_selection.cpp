#include "link/port_selection.h"

#include "link/transactions.h"
#include "ui/toolkit/failure.h"
#include "ui/toolkit/message_boxes.h"
#include "ui/toolkit/numbers.h"
#include "ui/toolkit/timer.h"

#include <QComboBox>

namespace modlink {

PortSelection::PortSelection(ModuleState &state, SerialControl &Com1, QComboBox &COM_Combo,
    toolkit::Timer &Sample_Timer, toolkit::Timer &PCTime_Timer, toolkit::MessageBoxes &messageBoxes, PortMap portMap,
    QObject *parent)
    : QObject(parent), state_(state), com_(Com1), combo_(COM_Combo), sampleTimer_(Sample_Timer),
      clockTimer_(PCTime_Timer), messageBoxes_(messageBoxes), portMap_(std::move(portMap))
{
    // activated, not currentIndexChanged: choosing the entry that is already selected runs the
    // handler too, as a choice by the operator always does.
    connect(&combo_, &QComboBox::activated, this, [this](int) { onOperatorChoice(); });
}

void PortSelection::setLink(Transactions &link)
{
    link_ = &link;
    connect(link_, &Transactions::waitEnded, this, &PortSelection::runPendingChoice, Qt::QueuedConnection);
}

void PortSelection::onOperatorChoice()
{
    // A choice made while an exchange waits for its reply would close the port under it, and
    // the configuration read it may start would put a second request on the line while the
    // first is still out. It runs as soon as no exchange waits any more.
    if (link_ && link_->exchangeWaiting()) {
        choicePending_ = true;
        return;
    }
    onPortListSelection();
}

void PortSelection::runPendingChoice()
{
    if (!choicePending_)
        return;
    choicePending_ = false;
    onOperatorChoice();
}

void PortSelection::setConfigurationRead(std::function<void()> configurationRead)
{
    configurationRead_ = std::move(configurationRead);
}

std::uint8_t PortSelection::portNumberOf(const QString &listText)
{
    return toolkit::toByte(toolkit::leadingNumber(QStringView(listText).mid(qMin(3, listText.size()))));
}

void PortSelection::openSequence()
{
    com_.setCommPort(state_.Com_Port);
    com_.setPortOpen(true);
    com_.setInputLen(0);
    com_.setInBufferCount(0);
    com_.setRThreshold(0);
    com_.setSettings(kLineSettings);
}

void PortSelection::reopen()
{
    if (com_.portOpen())
        com_.setPortOpen(false);
    openSequence();
}

void PortSelection::Scan_Ports()
{
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        state_.Com_Port = static_cast<std::uint8_t>(n);
        try {
            if (com_.portOpen())
                com_.setPortOpen(false);
            com_.setCommPort(n);
        } catch (const toolkit::Failure &) {
            // A port that cannot even be named is not listed.
            continue;
        }
        Probe_Port();
    }
    // The list holds the ports but selects none of them until a port has been opened.
    combo_.setCurrentIndex(-1);
    if (combo_.count() > 0)
        Select_Last_Port();
}

void PortSelection::Probe_Port()
{
    bool listed = true;
    try {
        com_.setPortOpen(true);
        com_.setPortOpen(false);
    } catch (const toolkit::Failure &failure) {
        // A port in use elsewhere is listed all the same; any other failure keeps it off the list.
        listed = failure.number() == kPortAlreadyOpen;
    }
    if (!listed)
        return;
    combo_.addItem(QStringLiteral("COM%1").arg(state_.Com_Port));
    const QString device = portMap_ ? portMap_(state_.Com_Port) : QString();
    combo_.setItemData(combo_.count() - 1, device, Qt::ToolTipRole);
}

void PortSelection::Select_Last_Port()
{
    state_.Port_Ready = false;
    const auto trySelect = [this](int entry) {
        state_.Com_Port = portNumberOf(combo_.itemText(entry));
        reopen();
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

void PortSelection::setListText(const QString &text)
{
    const int index = combo_.findText(text, Qt::MatchFixedString); // case-insensitive
    if (index < 0)
        throw toolkit::Failure(383, QStringLiteral("Text property is read-only"));
    combo_.setCurrentIndex(index);
    onPortListSelection();
}

void PortSelection::onPortListSelection()
{
    try {
        sampleTimer_.setEnabled(false);
        clockTimer_.setEnabled(false);
        state_.Com_Port = portNumberOf(combo_.currentText());
        reopen();
        if (state_.Com_Port != 1 && !state_.Port_Ready) {
            // At most once in the life of the program, and never after a successful start-up.
            state_.Port_Ready = true;
            if (configurationRead_)
                configurationRead_();
        }
        sampleTimer_.setInterval(kSampleInterval);
        clockTimer_.setInterval(kClockInterval);
        sampleTimer_.setEnabled(true);
        clockTimer_.setEnabled(true);
    } catch (const toolkit::Failure &) {
        // Both timers stay stopped until a later selection succeeds.
        showOpenFailure();
    }
}

bool PortSelection::Open_Selected_Port()
{
    try {
        state_.Com_Port = portNumberOf(combo_.currentText());
        reopen();
        return true;
    } catch (const toolkit::Failure &) {
        showOpenFailure();
        return false;
    }
}

bool PortSelection::Open_Port()
{
    try {
        if (!com_.portOpen())
            openSequence();
        return true;
    } catch (const toolkit::Failure &) {
        return false;
    }
}

void PortSelection::showOpenFailure()
{
    // The Chinese text ends in a full-width exclamation mark and seven blanks.
    const bool chinese = isChinese(state_);
    const toolkit::Message message {
        chinese ? QStringLiteral("Com%1打开错误！       ").arg(state_.Com_Port) : QStringLiteral("The COM can't open!"),
        chinese ? QStringLiteral("错误") : QStringLiteral("Error"), toolkit::MessageIcon::Warning,
        toolkit::MessageButtons::Ok};
    messageBoxes_.show(message);
}

} // namespace modlink
