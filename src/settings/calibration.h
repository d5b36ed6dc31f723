#pragma once

#include "link/module_state.h"

#include <QObject>

class QLabel;
class QLineEdit;
class QWidget;

namespace toolkit {
class Timer;
} // namespace toolkit

namespace modlink {
class Ports;
class Transactions;
} // namespace modlink

namespace settings {

class SettingsOperator;

// The controls the calibration reads, and the window it disables while it writes.
struct CalibrationControls
{
    QWidget &main;
    QLabel &dcLabel; // Mains_ULN_label(0), the DC voltage on show
    QLineEdit &Txt_Update0; // Txt_Update(0), the voltage the technician measured
};

// The calibration of the module's DC supply measurement: the click of Cmd_Set computes and tests
// the new coefficient, and Timer1 writes it to the module in four steps, one a tick. The window
// connects the click of Cmd_Set and the tick of Timer1 to the two handlers below; this class
// enables and disables Timer1 and Sample_Timer but does not connect to them.
class Calibration : public QObject
{
    Q_OBJECT
public:
    Calibration(modlink::ModuleState &state, modlink::Transactions &link, modlink::Ports &ports,
        SettingsOperator &settingsOperator, toolkit::Timer &Sample_Timer, toolkit::Timer &Timer1,
        const CalibrationControls &controls, QObject *parent = nullptr);

    // The click of Cmd_Set(index); only element 0 exists on the window.
    void onCmdSetClick(int index);
    // One step of the write sequence, the one Set_Step names.
    void onTimer1Tick();
    // True while a tick's step (its exchange, a retry prompt or the port warning) is running.
    bool stepInProgress() const;

private:
    // Performs the step that Set_Step names; a failure passes to the tick's handler.
    void performStep();
    // Back to idle: Set_Step 0, Timer1 off, the window enabled and polling resumed. Ends a
    // rejected click and every sequence, whether it completed or failed.
    void finish();

    modlink::ModuleState &state_;
    modlink::Transactions &link_;
    modlink::Ports &ports_;
    SettingsOperator &operator_;
    toolkit::Timer &sampleTimer_;
    toolkit::Timer &timer1_;
    CalibrationControls controls_;
    // A step's exchange, its retry prompt and the port warning all pump events, where another
    // tick of Timer1 can fall due. The steps share the link state and are never run twice at
    // once: such a tick does nothing.
    bool stepInProgress_ = false;
};

} // namespace settings
