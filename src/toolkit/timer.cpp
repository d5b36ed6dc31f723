#include "timer.h"

namespace toolkit {

Timer::Timer(std::chrono::milliseconds interval, bool enabled, QObject *parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &Timer::tick);
    setEnabled(enabled);
}

std::chrono::milliseconds Timer::interval() const { return timer_.intervalAsDuration(); }

void Timer::setInterval(std::chrono::milliseconds interval)
{
    // The system sets an interval only while the timer is disabled; on a running timer QTimer
    // would restart the countdown.
    timer_.setInterval(interval);
}

bool Timer::isEnabled() const { return timer_.isActive(); }

void Timer::setEnabled(bool enabled)
{
    if (enabled && !timer_.isActive())
        timer_.start();
    else if (!enabled)
        timer_.stop();
}

} // namespace toolkit
