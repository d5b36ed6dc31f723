#pragma once

#include "link/module_state.h"
#include "link/port_map.h"
#include "settings/settings_operator.h"

#include <QObject>

#include <chrono>

class QComboBox;

namespace toolkit {
class Timer;
} // namespace toolkit

namespace modlink {
class LinkOperator;
class Ports;
class Transactions;
} // namespace modlink

namespace settings {
class ConfigurationRead;
} // namespace settings

namespace ui {

// PCTime_Timer ticks once a second, from its creation on.
inline constexpr std::chrono::milliseconds kClockInterval {1000};

// The poll and the PC clock, started and stopped together.
class Polling : public settings::PollingSwitch
{
public:
    Polling(toolkit::Timer &Sample_Timer, toolkit::Timer &PCTime_Timer)
        : sampleTimer_(Sample_Timer), clockTimer_(PCTime_Timer)
    { }
    void stop() override;
    void resume() override;
    // Both timers run at their intervals.
    bool running() const;

private:
    toolkit::Timer &sampleTimer_;
    toolkit::Timer &clockTimer_;
};

// The port list COM_Combo: filled once at start-up with the usable ports, the last one opened and
// selected, and the operator's choice of a port, which reopens it, starts the configuration read
// once after a failed start-up selection, and starts the poll and the clock.
class PortList : public QObject
{
    Q_OBJECT
public:
    PortList(modlink::ModuleState &state, modlink::Ports &ports, modlink::Transactions &link,
        modlink::LinkOperator &linkOperator, settings::ConfigurationRead &configurationRead, Polling &polling,
        QComboBox &COM_Combo, modlink::PortMap portMap, QObject *parent = nullptr);

    // Probes ports 1 to 16, lists the usable ones and selects the last that opens.
    void Scan_Ports();
    void Select_Last_Port();
    // The selection event of COM_Combo: the operator chose an entry, or the start-up selected one.
    void onPortListSelection();

private:
    // Sets the list's text; an entry equal to it without regard to case is selected, and the
    // selection event runs before this returns.
    void setListText(const QString &text);
    void onOperatorChoice();
    void runPendingChoice();

    modlink::ModuleState &state_;
    modlink::Ports &ports_;
    modlink::Transactions &link_;
    modlink::LinkOperator &operator_;
    settings::ConfigurationRead &configurationRead_;
    Polling &polling_;
    QComboBox &combo_;
    modlink::PortMap portMap_;
    bool choicePending_ = false;
};

} // namespace ui
