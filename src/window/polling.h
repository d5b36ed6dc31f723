#pragma once

#include <chrono>

namespace core {
class Timer;
} // namespace core

namespace window {

// PCTime_Timer ticks once a second, from its creation on.
inline constexpr std::chrono::milliseconds kClockInterval {1000};

// The poll and the PC clock (Sample_Timer and PCTime_Timer), stopped and resumed together, as the
// port choice and the configuration read do.
class Polling
{
public:
    Polling(core::Timer &Sample_Timer, core::Timer &PCTime_Timer)
        : sampleTimer_(Sample_Timer), clockTimer_(PCTime_Timer)
    { }
    void stop();
    // Both timers enabled again at their intervals (500 ms and 1000 ms).
    void resume();
    // The poll alone, as the calibration stops and resumes it; the clock ticks on.
    void stopPoll();
    void resumePoll();
    // Both timers run at their intervals.
    bool running() const;

private:
    core::Timer &sampleTimer_;
    core::Timer &clockTimer_;
};

} // namespace window
