#include "settings/calibration.h"

#include "link/ports.h"
#include "link/transactions.h"
#include "monitor/poll_cycle.h"
#include "settings/calibration_sequence.h"
#include "settings/settings_operator.h"
#include "toolkit/failure.h"
#include "toolkit/scoped_flag.h"
#include "toolkit/timer.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace settings {

Calibration::Calibration(modlink::ModuleState &state, modlink::Transactions &link, modlink::Ports &ports,
    SettingsOperator &settingsOperator, toolkit::Timer &Sample_Timer, toolkit::Timer &Timer1,
    const CalibrationControls &controls, QObject *parent)
    : QObject(parent), state_(state), link_(link), ports_(ports), operator_(settingsOperator),
      sampleTimer_(Sample_Timer), timer1_(Timer1), controls_(controls)
{ }

bool Calibration::stepInProgress() const { return stepInProgress_; }

void Calibration::onCmdSetClick(int index)
{
    // Only Cmd_Set(0) is on the window.
    if (index != 0)
        return;
    // Both report their own failure (or none); polling goes on untouched.
    if (!ports_.Open_Selected_Port())
        return;
    if (!ports_.Open_Port())
        return;
    sampleTimer_.setEnabled(false);

    const std::int16_t moduleCoefficient = state_.Cal_Factor;
    try {
        state_.Cal_Factor = newCoefficient(controls_.dcLabel.text(), state_.Cal_Factor, controls_.Txt_Update0.text());
        if (coefficientAccepted(state_.Cal_Factor)) {
            storeCoefficient(state_, state_.Cal_Factor);
            state_.Set_Step = 0;
            controls_.main.setEnabled(false);
            timer1_.setEnabled(true);
            return;
        }
        // A rejected coefficient is not the module's: a second click before the next poll would
        // compute from it and could write a wrong coefficient that passes the range test (14 V
        // typed against 10.00 leaves 1400; 9 V typed next would give 1260 instead of 900).
        state_.Cal_Factor = moduleCoefficient;
    } catch (const toolkit::Failure &) {
        // No number on show, a zero divisor or a coefficient beyond 16 bits: Cal_Factor keeps
        // its value. Neither this nor a rejection is reported.
    }
    finish();
}

void Calibration::onTimer1Tick()
{
    if (stepInProgress_)
        return;
    const toolkit::ScopedFlag step(stepInProgress_);

    try {
        if (!ports_.Open_Port()) {
            // The same step is tried at the next tick; the window stays disabled meanwhile.
            operator_.calibrationPortFailed();
            return;
        }
        performStep();
    } catch (const toolkit::Failure &) {
        // A second failure inside a command exchange, or a failure of the final discard after
        // a block write.
        finish();
    }
}

void Calibration::performStep()
{
    switch (state_.Set_Step) {
    case 0:
    case 1:
        if (calibrationExchange(link_, state_.Set_Step))
            ++state_.Set_Step;
        else
            finish();
        return;
    case 2:
        // The block write waits up to a whole interval of Timer1: the timer rests meanwhile, and
        // the last step comes a full interval after the write has ended.
        timer1_.setEnabled(false);
        if (calibrationExchange(link_, state_.Set_Step)) {
            timer1_.setEnabled(true);
            state_.Set_Step = 3;
        } else {
            finish();
        }
        return;
    case 3:
        // The last command ends the sequence whether or not it was answered.
        calibrationExchange(link_, state_.Set_Step);
        finish();
        return;
    default: finish(); return;
    }
}

void Calibration::finish()
{
    state_.Set_Step = 0;
    timer1_.setEnabled(false);
    controls_.main.setEnabled(true);
    sampleTimer_.setInterval(monitor::kSampleInterval);
    sampleTimer_.setEnabled(true);
}

} // namespace settings
