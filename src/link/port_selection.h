#pragma once

#include "link/module_state.h"
#include "link/port_map.h"
#include "link/serial_control.h"

#include <QObject>

#include <chrono>
#include <functional>

class QComboBox;

namespace toolkit {
class Timer;
class MessageBoxes;
} // namespace toolkit

namespace modlink {

class Transactions;

using namespace std::chrono_literals;

inline constexpr auto kSampleInterval = 500ms;
inline constexpr auto kClockInterval = 1000ms;
inline const QString kLineSettings = QStringLiteral("9600,n,8,2");

// Finds the PC's usable serial ports, lists them in COM_Combo, opens a port with the fixed line
// settings and reacts to the operator's choice of a port.
class PortSelection : public QObject
{
    Q_OBJECT
public:
    PortSelection(ModuleState &state, SerialControl &Com1, QComboBox &COM_Combo, toolkit::Timer &Sample_Timer,
        toolkit::Timer &PCTime_Timer, toolkit::MessageBoxes &messageBoxes, PortMap portMap, QObject *parent = nullptr);

    // The configuration read that a port choice starts after a failed start-up selection.
    void setConfigurationRead(std::function<void()> configurationRead);
    // The exchanges whose waits a port choice must not interrupt.
    void setLink(Transactions &link);

    void Scan_Ports();
    void Probe_Port();
    void Select_Last_Port();
    // Makes sure a port is open on Com_Port; keeps whatever port is open. No message.
    bool Open_Port();
    // Reopens the port named in the list; shows the failure message when it cannot.
    bool Open_Selected_Port();
    // The selection event of COM_Combo: the operator chose an entry, or the start-up selected one.
    void onPortListSelection();

    // The port number of a list text: the leading number from its fourth character on, as a byte.
    static std::uint8_t portNumberOf(const QString &listText);

private:
    void openSequence();
    void reopen();
    // Sets the list's text; an entry equal to it without regard to case is selected, and the
    // selection event runs before this returns.
    void setListText(const QString &text);
    void showOpenFailure();
    void onOperatorChoice();
    void runPendingChoice();

    ModuleState &state_;
    SerialControl &com_;
    QComboBox &combo_;
    toolkit::Timer &sampleTimer_;
    toolkit::Timer &clockTimer_;
    toolkit::MessageBoxes &messageBoxes_;
    PortMap portMap_;
    std::function<void()> configurationRead_;
    Transactions *link_ = nullptr;
    bool choicePending_ = false;
};

} // namespace modlink
