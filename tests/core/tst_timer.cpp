#include "timing.h"

#include "core/timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

// A timer left to run out quietly keeps its countdown but does not wake the program for its
// tick: the tick comes with the event loop's next round after something else has woken the
// program once the countdown has ended, or when the timer is used again. Enabled again before
// its time, it wakes the program as before.

namespace {

constexpr auto kInterval = 150ms;
// Something else that wakes the program, so long after the quiet countdown has ended that a tick
// it brings cannot pass for a tick at the countdown's end, however late.
constexpr auto kOtherWakeUp = kInterval + timing::kLate + 200ms;

enum class After { Nothing, EnabledAgain, Disabled };

} // namespace

class TestTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aQuietCountdown_data()
    {
        QTest::addColumn<After>("after");
        QTest::addColumn<bool>("ticks");
        QTest::addColumn<qint64>("tickExpectedMs"); // its first tick, from the start
        QTest::newRow("ticks when something else wakes the program")
            << After::Nothing << true << qint64(kOtherWakeUp.count());
        QTest::newRow("enabled again, wakes the program at its time")
            << After::EnabledAgain << true << qint64(kInterval.count());
        QTest::newRow("disabled, never ticks") << After::Disabled << false << qint64(0);
    }
    void aQuietCountdown()
    {
        QFETCH(After, after);
        QFETCH(bool, ticks);
        QFETCH(qint64, tickExpectedMs);
        QElapsedTimer started;
        started.start();
        core::Timer timer(kInterval, true);
        QList<qint64> tickedAt;
        connect(&timer, &core::Timer::tick, this, [&] { tickedAt << started.elapsed(); });
        timer.letRunOutQuietly();
        QVERIFY(timer.isEnabled());
        if (after == After::EnabledAgain)
            timer.setEnabled(true);
        else if (after == After::Disabled)
            timer.setEnabled(false);
        timing::runUntilWokenAt(kOtherWakeUp);
        if (!ticks) {
            QVERIFY(tickedAt.isEmpty());
            QVERIFY(!timer.isEnabled());
            return;
        }
        QVERIFY(!tickedAt.isEmpty());
        const timing::Window window = timing::around(std::chrono::milliseconds(tickExpectedMs));
        QVERIFY2(window.holds(tickedAt.front()), window.describe(tickedAt.front()));
        // After its tick it runs on as a periodic timer.
        QVERIFY(timer.isEnabled());
    }

    // A countdown whose time has come while nothing ran ticks as soon as the timer is used: the
    // tick's handler has run before anything that sets up the timer anew.
    void aDueQuietTickComesFirstWhenTheTimerIsUsed()
    {
        core::Timer timer(kInterval, true);
        QStringList events;
        connect(&timer, &core::Timer::tick, this, [&] {
            events << QStringLiteral("tick");
            timer.setEnabled(false);
        });
        timer.letRunOutQuietly();
        QTest::qSleep(int((kInterval + 50ms).count()));
        timer.setEnabled(false);
        events << QStringLiteral("disabled");
        timer.setInterval(kInterval * 2);
        timer.setEnabled(true);
        QCOMPARE(events, (QStringList {QStringLiteral("tick"), QStringLiteral("disabled")}));
        QVERIFY(timer.isEnabled());
        QCOMPARE(timer.interval(), kInterval * 2);
    }
};

QTEST_MAIN(TestTimer)
#include "tst_timer.moc"
