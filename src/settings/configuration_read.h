#pragma once

#include "link/module_state.h"

#include <QByteArray>
#include <QObject>

#include <chrono>

class QLineEdit;
class QWidget;

namespace toolkit {
class FilledShape;
class MessageBoxes;
class Timer;
} // namespace toolkit

namespace modlink {
class PortSelection;
class SerialControl;
class Transactions;
} // namespace modlink

namespace settings {

using namespace std::chrono_literals;

// Every attempt waits this long, even when the reply is complete earlier.
inline constexpr auto kConfigurationReplyTimeout = 500ms;

struct ConfigurationReadControls
{
    QWidget &main; // disabled while the read runs
    QLineEdit &Soft_ADDR_TextBox; // the module address
    toolkit::FilledShape &TXD_Lamp;
    toolkit::FilledShape &RXD_Lamp;
};

// The read of the module's configuration block (registers 21 to 40) that a port choice starts
// after a failed start-up selection: attempts of a full 500 ms each, one automatic repeat, the
// outcome in a message box with Retry, and the coefficient of register 27 into Cal_Factor.
// The window hands Read_Command_Click to PortSelection::setConfigurationRead.
class ConfigurationRead : public QObject
{
    Q_OBJECT
public:
    ConfigurationRead(modlink::ModuleState &state, modlink::SerialControl &Com1, modlink::Transactions &link,
        modlink::PortSelection &ports, toolkit::MessageBoxes &messageBoxes, toolkit::Timer &Sample_Timer,
        toolkit::Timer &PCTime_Timer, const ConfigurationReadControls &controls, QObject *parent = nullptr);

    // The click procedure of the never-shown button Read_Command; the port-list handler calls it.
    void Read_Command_Click();
    // Takes the coefficient (register 27) out of Rx_Data into Cal_Factor.
    void EditConfig_Value();

private:
    // One request and its full wait. Read_Fail ends false once a valid reply has been taken;
    // a failure of the port or of a conversion ends the attempt where it happened.
    void runAttempt(bool &Read_Fail, QByteArray &configBlock);
    // The outcome of the last attempt; true when the operator asked for another attempt.
    bool askForRetry(bool Read_Fail);
    void resume();

    modlink::ModuleState &state_;
    modlink::SerialControl &com_;
    modlink::Transactions &link_;
    modlink::PortSelection &ports_;
    toolkit::MessageBoxes &messageBoxes_;
    toolkit::Timer &sampleTimer_;
    toolkit::Timer &clockTimer_;
    ConfigurationReadControls controls_;
};

} // namespace settings
