#pragma once

#include "link/module_state.h"

#include <QByteArray>
#include <QObject>

class QLineEdit;
class QWidget;

namespace toolkit {
class FilledShape;
} // namespace toolkit

namespace modlink {
class Ports;
class Transactions;
} // namespace modlink

namespace settings {

class PollingSwitch;
class SettingsOperator;

struct ConfigurationReadControls
{
    QWidget &main; // disabled while the read runs
    QLineEdit &Soft_ADDR_TextBox; // the module address
    toolkit::FilledShape &TXD_Lamp;
    toolkit::FilledShape &RXD_Lamp;
};

// The read of the module's configuration block (registers 21 to 40) that a port choice starts
// after a failed start-up selection: attempts of a full 500 ms each, one automatic repeat, the
// outcome told to the operator with the offer of another attempt, and the coefficient of
// register 27 into Cal_Factor. The window's port list calls Read_Command_Click.
class ConfigurationRead : public QObject
{
    Q_OBJECT
public:
    ConfigurationRead(modlink::ModuleState &state, modlink::Transactions &link, modlink::Ports &ports,
        SettingsOperator &settingsOperator, PollingSwitch &polling, const ConfigurationReadControls &controls,
        QObject *parent = nullptr);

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
    modlink::Transactions &link_;
    modlink::Ports &ports_;
    SettingsOperator &operator_;
    PollingSwitch &polling_;
    ConfigurationReadControls controls_;
};

} // namespace settings
