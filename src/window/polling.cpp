/*
 * Stops and restarts Sample_Timer and PCTime_Timer, together or the poll alone. Each resume sets
 * the interval before enabling, so a timer made at its 300 ms design interval polls at 500 ms.
 * running() is false while either timer is stopped or off its interval.
 */
#include "window/polling.h"

#include "core/timer.h"
#include "window/poll_view.h"

namespace window {

void Polling::stop()
{
    stopPoll();
    clockTimer_.setEnabled(false);
}

void Polling::resume()
{
    sampleTimer_.setInterval(kSampleInterval);
    clockTimer_.setInterval(kClockInterval);
    sampleTimer_.setEnabled(true);
    clockTimer_.setEnabled(true);
}

// The clock timer keeps ticking.
void Polling::stopPoll() { sampleTimer_.setEnabled(false); }

void Polling::resumePoll()
{
    sampleTimer_.setInterval(kSampleInterval);
    sampleTimer_.setEnabled(true);
}

bool Polling::running() const
{
    return sampleTimer_.isEnabled() && sampleTimer_.interval() == kSampleInterval && clockTimer_.isEnabled()
        && clockTimer_.interval() == kClockInterval;
}

} // namespace window
