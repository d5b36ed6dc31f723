#include "window/calibration_view.h"

#include "core/ports.h"
#include "core/timer.h"
#include "window/poll_view.h"
#include "window/polling.h"
#include "window/port_list.h"
#include "window/window_prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace window {

WindowCalibration::WindowCalibration(core::Session &session, WindowPrompts &prompts, Polling &polling,
    const CalibrationControls &controls, std::function<bool()> openSelectedPort)
    : session_(session), prompts_(prompts), polling_(polling), controls_(controls),
      openSelectedPort_(std::move(openSelectedPort)), sequence_(session, *this)
{ }

void WindowCalibration::onCmdSetClick(int index)
{
    // Only Cmd_Set(0) is on the window.
    if (index != 0)
        return;
    // Both report their own failure (or none); polling goes on untouched.
    if (!openSelectedPort_())
        return;
    if (!session_.ports().Open_Port())
        return;
    polling_.stopPoll();
    if (began)
        began(controls_.dcLabel.text(), controls_.Txt_Update0.text(), session_.state.Cal_Factor);
    sequence_.begin(controls_.dcLabel.text(), controls_.Txt_Update0.text());
}

void WindowCalibration::calibrationStarted() { controls_.main.setEnabled(false); }

bool WindowCalibration::retryUnansweredCommand() { return prompts_.retryUnansweredCommand(); }

void WindowCalibration::portFailed()
{
    // The same step is tried at the next tick; the window stays disabled meanwhile.
    prompts_.calibrationPortFailed();
}

void WindowCalibration::calibrationEnded(const core::CalibrationResult &result)
{
    if (ended)
        ended(result);
    // The window does not tell how it ended: the next poll shows what the module holds.
    controls_.main.setEnabled(true);
    polling_.resumePoll();
}

} // namespace window
