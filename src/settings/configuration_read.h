#pragma once

#include "link/module_state.h"

#include <QObject>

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

struct ConfigurationReadControls
{
    QWidget &main;                 // disabled while the read runs
    QLineEdit &Soft_ADDR_TextBox;  // the module address
    toolkit::FilledShape &TXD_Lamp;
    toolkit::FilledShape &RXD_Lamp;
};

// The read of the module's configuration block (registers 21 to 40) that a port choice starts
// after a failed start-up selection: attempts of a full 500 ms each, one automatic repeat, the
// outcome in a message box with Retry, and the coefficient of register 27 into Cal_Factor.
class ConfigurationRead : public QObject
{
    Q_OBJECT
public:
    ConfigurationRead(modlink::ModuleState &state, modlink::SerialControl &Com1, modlink::Transactions &link,
                      modlink::PortSelection &ports, toolkit::MessageBoxes &messageBoxes, toolkit::Timer &Sample_Timer,
                      toolkit::Timer &PCTime_Timer, const ConfigurationReadControls &controls,
                      QObject *parent = nullptr);

    // The click procedure of the never-shown button Read_Command; the port-list handler calls it.
    void Read_Command_Click();
    // Takes the coefficient (register 27) out of Rx_Data into Cal_Factor.
    void EditConfig_Value();
};

} // namespace settings
