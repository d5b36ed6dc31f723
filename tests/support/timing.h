#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QtGlobal>

#include <chrono>

// How a test judges a real duration that one of the tool's timers ends (a reply time-out, the
// poll's interval, a calibration step). The expected duration is always one of the tool's named
// constants, so that the test follows them.
//
// A tick never comes early: the timers are precise. A duration can still read a little short
// when its two ends come from different clocks (the module's time stamps against the test's)
// and each is rounded to a whole millisecond. It can read much longer on a busy machine: two
// builds share two cores, so a tick may come late by far more than the timer's own accuracy.
// The window is therefore a little under the expected duration and generously over it. Its lower
// bound still tells a duration from the shorter ones (400 ms lies below the windows of 500 and
// 1000 ms); a timer set too long shows in the interval the tests read off the timer itself.
namespace timing {

inline constexpr std::chrono::milliseconds kEarly {20};
inline constexpr std::chrono::milliseconds kLate {350};

struct Window
{
    qint64 lowMs = 0;
    qint64 highMs = 0;

    bool holds(qint64 ms) const { return ms >= lowMs && ms <= highMs; }
    // For QVERIFY2: what was measured and what was expected.
    QByteArray describe(qint64 ms) const
    {
        return QByteArray::number(ms) + " ms, expected " + QByteArray::number(lowMs) + " to "
            + QByteArray::number(highMs) + " ms";
    }
};

// A duration that should last `expected`: from a little under it to generously over it.
inline Window around(std::chrono::milliseconds expected, std::chrono::milliseconds late = kLate)
{
    return {(expected - kEarly).count(), (expected + late).count()};
}

// The gap between two ticks of a periodic timer. The tool's timers keep their beat: a tick that
// came late does not delay the next one, so a gap falls short of the interval by as much as its
// first tick came late. `jitter` is how late a tick is allowed to come for that; it stays below
// the difference to the nearest other interval the test must tell apart.
inline Window beat(std::chrono::milliseconds interval, std::chrono::milliseconds jitter)
{
    return {(interval - jitter).count(), (interval + kLate).count()};
}

// A duration that must end before a timer of `interval` could have ended it: a wait that a
// complete reply ends, not its time-out.
inline Window before(std::chrono::milliseconds interval) { return {0, (interval - kEarly).count()}; }

// Runs the event loop until something else wakes the program `at` from now, and the loop's
// round after that wake-up, as a program's loop goes on to its next round; then returns.
inline void runUntilWokenAt(std::chrono::milliseconds at)
{
    QEventLoop loop;
    QTimer::singleShot(
        at, &loop, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec();
}

} // namespace timing
