#pragma once

#include "core/calibration.h"

#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace core {
class Timer;
} // namespace core

namespace window {

class Polling;

class WindowPrompts;

// The controls the calibration reads, and the window it disables while it writes.
struct CalibrationControls
{
    QWidget &main;
    QLabel &dcLabel; // Mains_ULN_label(0), the DC voltage on show
    QLineEdit &Txt_Update0; // Txt_Update(0), the voltage the technician measured
};

// The window's calibration: the click of Cmd_Set reopens the port chosen in the list, stops the
// poll and hands the texts to the write sequence, which writes at each tick of Timer1 with the
// window disabled; the operator answers its questions in message boxes, and the poll resumes at
// its end.
class WindowCalibration : public core::CalibrationView
{
public:
    // `openSelectedPort` is the port list's Open_Selected_Port.
    WindowCalibration(core::Session &session, WindowPrompts &prompts, Polling &polling,
        const CalibrationControls &controls, std::function<bool()> openSelectedPort);

    // The click of Cmd_Set(index); only element 0 exists on the window.
    void onCmdSetClick(int index);
    void onTimer1Tick() { sequence_.onTimer1Tick(); }
    bool stepInProgress() const { return sequence_.stepInProgress(); }
    core::Timer &Timer1() { return sequence_.Timer1; }

    void calibrationStarted() override;
    bool retryUnansweredCommand() override;
    void portFailed() override;
    void calibrationEnded(const core::CalibrationResult &result) override;

    // Told when a Set click hands its texts and Cal_Factor to the sequence, and when the sequence
    // has ended (the window's record and history).
    std::function<void(const QString &dcText, const QString &entryText, std::int16_t Cal_Factor)> began;
    std::function<void(const core::CalibrationResult &result)> ended;

private:
    core::Session &session_;
    WindowPrompts &prompts_;
    Polling &polling_;
    CalibrationControls controls_;
    std::function<bool()> openSelectedPort_;
    core::Calibration sequence_;
};

} // namespace window
