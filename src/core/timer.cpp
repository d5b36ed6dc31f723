#include "timer.h"

#include <QAbstractEventDispatcher>

#include <utility>

namespace core {

Timer::Timer(std::chrono::milliseconds interval, bool enabled, QObject *parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    interval_ = interval;
    connect(&timer_, &QTimer::timeout, this, &Timer::onTimeout);
    setEnabled(enabled);
}

std::chrono::milliseconds Timer::interval() const { return interval_; }

void Timer::setInterval(std::chrono::milliseconds interval)
{
    deliverQuietTickIfDue();
    // The system sets an interval only while the timer is disabled; on a running timer QTimer
    // would restart the countdown.
    interval_ = interval;
    resumeInterval_ = false;
    timer_.setInterval(interval);
}

bool Timer::isEnabled() const { return timer_.isActive() || quietUntil_.has_value(); }

void Timer::setEnabled(bool enabled)
{
    deliverQuietTickIfDue();
    if (quietUntil_) {
        // It runs already. Enabled again, it wakes the program for its tick as before: someone
        // may wait for it.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(quietUntil_->remainingTimeAsDuration());
        endQuiet();
        if (enabled) {
            resumeInterval_ = true;
            timer_.start(remaining);
        }
        return;
    }
    if (enabled && !timer_.isActive()) {
        timer_.start(interval_);
    } else if (!enabled) {
        resumeInterval_ = false;
        timer_.stop();
    }
}

void Timer::letRunOutQuietly()
{
    if (!timer_.isActive() || quietUntil_)
        return;
    quietUntil_ = QDeadlineTimer(timer_.remainingTimeAsDuration(), Qt::PreciseTimer);
    resumeInterval_ = false;
    timer_.stop();
    // The event loop says when it starts a round and when it is about to sleep; a quiet tick
    // that is due by then comes at that moment.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
    if (dispatcher) {
        wokeConnection_ = connect(dispatcher, &QAbstractEventDispatcher::awake, this, &Timer::deliverQuietTickIfDue);
        sleepsConnection_ =
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Timer::deliverQuietTickIfDue);
    }
}

void Timer::deliverQuietTickIfDue()
{
    if (!quietUntil_ || !quietUntil_->hasExpired())
        return;
    endQuiet();
    timer_.start(interval_);
    Q_EMIT tick();
}

void Timer::endQuiet()
{
    quietUntil_.reset();
    disconnect(wokeConnection_);
    disconnect(sleepsConnection_);
}

void Timer::onTimeout()
{
    if (std::exchange(resumeInterval_, false))
        timer_.start(interval_); // the next ticks a whole interval apart again
    Q_EMIT tick();
}

} // namespace core
