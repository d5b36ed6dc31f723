#include "timer.h"

#include <QAbstractEventDispatcher>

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
    deliverQuietTickIfDue();
    // The system sets an interval only while the timer is disabled; on a running timer QTimer
    // would restart the countdown.
    timer_.setInterval(interval);
}

bool Timer::isEnabled() const { return timer_.isActive() || quietUntil_.has_value(); }

void Timer::setEnabled(bool enabled)
{
    deliverQuietTickIfDue();
    if (quietUntil_) {
        if (enabled)
            return; // it runs already, quietly
        quietUntil_.reset();
        disconnect(wokeConnection_);
        disconnect(sleepsConnection_);
        return;
    }
    if (enabled && !timer_.isActive())
        timer_.start();
    else if (!enabled)
        timer_.stop();
}

void Timer::letRunOutQuietly()
{
    if (!timer_.isActive() || quietUntil_)
        return;
    quietUntil_ = QDeadlineTimer(timer_.remainingTimeAsDuration(), Qt::PreciseTimer);
    timer_.stop();
    // The event loop says when it has woken and when it is about to sleep; a quiet tick that is
    // due by then comes at that moment.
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
    quietUntil_.reset();
    disconnect(wokeConnection_);
    disconnect(sleepsConnection_);
    timer_.start();
    Q_EMIT tick();
}

} // namespace toolkit
