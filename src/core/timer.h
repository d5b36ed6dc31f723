#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

namespace core {

// A periodic timer with an interval and an enabled flag. Enabling a disabled timer starts a
// fresh countdown; enabling one that already runs changes nothing. A tick is an event on the
// event thread. Qt does not deliver a tick to a timer whose previous tick handler is still
// running inside the event pump; the handlers that wait guard against overlap themselves as well.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(std::chrono::milliseconds interval, bool enabled = false, QObject *parent = nullptr);

    std::chrono::milliseconds interval() const;
    void setInterval(std::chrono::milliseconds interval);
    bool isEnabled() const;
    void setEnabled(bool enabled);

    // Lets the running countdown end without waking the program for its tick. The timer stays
    // enabled, and its tick still comes after the countdown has ended, but only at the first of:
    // the event loop's next round once the program has woken for something else (the events
    // that woke it have run by then), the loop's next sleep, and the timer's next use. For a
    // time-out that no one waits for any more and that nothing looks at before the timer is used
    // again: a program that is idle stays asleep. The tick ends the quiet: from then on the timer
    // runs as usual.
    void letRunOutQuietly();

Q_SIGNALS:
    void tick();

private:
    // A quiet countdown's tick, if its time has come.
    void deliverQuietTickIfDue();
    void endQuiet();
    void onTimeout();

    QTimer timer_;
    std::chrono::milliseconds interval_;
    bool resumeInterval_ = false; // the running countdown is what was left of a quiet one
    std::optional<QDeadlineTimer> quietUntil_;
    QMetaObject::Connection wokeConnection_;
    QMetaObject::Connection sleepsConnection_;
};

} // namespace core
