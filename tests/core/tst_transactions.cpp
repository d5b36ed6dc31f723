#include "frame_vectors.h"
#include "link_rig.h"
#include "timing.h"

#include "core/frames.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using Access = FaultySerialControl::Access;
using virtual_module::Fault;
using virtual_module::FaultSpec;

Q_DECLARE_METATYPE(virtual_module::FaultSpec)

namespace {

using core::kBlockWriteReplyTimeout;
using core::kCommandReplyTimeout;
using core::kReadReplyTimeout;

} // namespace

class TestTransactions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goodRead()
    {
        LinkRig rig;
        rig.module.setRegister(27, 1021);
        QElapsedTimer sent;
        sent.start();
        QVERIFY(rig.link.Read(1, 3, 21, 20, 45));
        // A complete reply ends the wait at once, long before the time-out.
        const qint64 took = sent.elapsed();
        QVERIFY2(timing::before(kReadReplyTimeout).holds(took), timing::before(kReadReplyTimeout).describe(took));
        QCOMPARE(rig.repliesTaken, 1);
        QCOMPARE(rig.state.Rx_Data.toHex(' '), rig.expectedReadReply(21, 20).toHex(' '));
        QCOMPARE(rig.serial.inBufferCount(), 0);
        QCOMPARE(rig.module.requests().last().bytes.toHex(' '), frames::kReadSecondBlock.toHex(' '));

        // Rxd_Timer keeps running after a good read and ticks once, 400 ms after the request.
        QVERIFY(!rig.link.Rx_Timeout());
        QVERIFY(rig.rxdTimer.isEnabled());
        QCOMPARE(rig.rxdTimer.interval(), 400ms);
        qint64 tickedAt = -1;
        connect(&rig.rxdTimer, &core::Timer::tick, this, [&] { tickedAt = sent.elapsed(); });
        QTRY_VERIFY_WITH_TIMEOUT(rig.link.Rx_Timeout(), int((kReadReplyTimeout + timing::kLate).count()));
        const timing::Window tick = timing::around(kReadReplyTimeout);
        QVERIFY2(tick.holds(tickedAt), tick.describe(tickedAt));
        QVERIFY(!rig.rxdTimer.isEnabled());
    }

    void readFaults_data()
    {
        QTest::addColumn<FaultSpec>("fault");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("timesOut"); // Read waits its whole time-out; else less
        QTest::addColumn<bool>("lampGreen"); // the length matched: the reply is reported taken
        QTest::addColumn<bool>("rxDataIsReply");

        // A reply within the time-out, and one well after it.
        const auto inTime = kReadReplyTimeout / 2;
        const auto tooLate = kReadReplyTimeout + 200ms;
        // clang-format off
        QTest::newRow("no answer") << FaultSpec {Fault::NoAnswer} << false << true << false << false;
        QTest::newRow("one byte short") << FaultSpec {Fault::MissingBytes, 0ms, 1} << false << true << false << false;
        // More bytes than expected, all there before the count is read: the full wait, then False.
        QTest::newRow("one byte long") << FaultSpec {Fault::ExtraBytes, 0ms, 1} << false << true << false << false;
        QTest::newRow("late, within the time-out") << FaultSpec {Fault::Late, inTime} << true << false << true << true;
        QTest::newRow("late, after the time-out") << FaultSpec {Fault::Late, tooLate} << false << true << false << false;
        // Seven pieces, 6 x 40 ms apart: whole within the time-out.
        QTest::newRow("split with gaps") << FaultSpec {Fault::Split, 40ms, 1, 7} << true << false << true << true;
        QTest::newRow("bad CRC") << FaultSpec {Fault::BadCrc} << false << false << true << true;
        QTest::newRow("CRC bytes swapped") << FaultSpec {Fault::SwappedCrc} << false << false << true << true;
        // The header is not compared with the request: only length and CRC count.
        QTest::newRow("other address byte") << FaultSpec {Fault::WrongAddress} << true << false << true << true;
        // clang-format on
    }
    void readFaults()
    {
        QFETCH(FaultSpec, fault);
        QFETCH(bool, result);
        QFETCH(bool, timesOut);
        QFETCH(bool, lampGreen);
        QFETCH(bool, rxDataIsReply);

        LinkRig rig;
        const QByteArray before = QByteArrayLiteral("previous reply");
        rig.state.Rx_Data = before;
        rig.module.queueFault(fault);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(rig.link.Read(1, 3, 0, 21, 47), result);
        const qint64 took = timer.elapsed();
        const timing::Window wait = timesOut ? timing::around(kReadReplyTimeout) : timing::before(kReadReplyTimeout);
        QVERIFY2(wait.holds(took), wait.describe(took));
        QCOMPARE(rig.repliesTaken == 1, lampGreen);
        if (rxDataIsReply) {
            QCOMPARE(rig.state.Rx_Data.size(), 47);
            QVERIFY(rig.state.Rx_Data != before);
        } else {
            QCOMPARE(rig.state.Rx_Data, before);
        }
        QCOMPARE(rig.serial.inBufferCount(), 0);
    }

    void bytesWaitingBeforeAnExchangeAreDiscarded()
    {
        LinkRig rig;
        rig.module.sendRaw(QByteArray(20, '\x7E'));
        QTRY_COMPARE(rig.serial.inBufferCount(), 20);
        QVERIFY(rig.link.Read(1, 3, 0, 21, 47));
        QCOMPARE(rig.state.Rx_Data, rig.expectedReadReply(0, 21));
    }

    void commandWithoutAnswerAsksTheOperator()
    {
        LinkRig rig;
        rig.module.queueFault({Fault::NoAnswer});
        rig.module.queueFault({Fault::NoAnswer});
        rig.linkOperator.retryAnswers = {true, false};

        QVERIFY((!rig.link.WriteConfig_Value(
            {.Ats_Addr = 0, .Ats_Func = 9, .Ats_Start_Addr = -4096, .value = 1}, rig.retry)));

        QCOMPARE(rig.linkOperator.asked.size(), 2);
        const auto &first = rig.linkOperator.asked.first();
        QCOMPARE(first.question, ScriptedLinkOperator::Question::RetryCommand);
        const timing::Window timeOut = timing::around(kCommandReplyTimeout);
        QVERIFY2(timeOut.holds(first.atMs), timeOut.describe(first.atMs));
        // Retry sent the same 8 bytes again.
        const auto &requests = rig.module.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].bytes.toHex(' '), frames::kCommand1.toHex(' '));
        QCOMPARE(requests[1].bytes, requests[0].bytes);
    }

    void commandRetrySucceeds()
    {
        LinkRig rig;
        rig.module.queueFault({Fault::NoAnswer});
        rig.linkOperator.retryAnswers = {true};
        QVERIFY((rig.link.WriteConfig_Value(
            {.Ats_Addr = 0, .Ats_Func = 9, .Ats_Start_Addr = -4096, .value = 0}, rig.retry)));
        QCOMPARE(rig.linkOperator.asked.size(), 1);
        QCOMPARE(rig.module.requests().size(), 2);
    }

    void commandAcceptsAnyEightBytes()
    {
        LinkRig rig;
        rig.module.queueFault({Fault::BadCrc});
        rig.rxdTimer.setEnabled(false);
        rig.rxdTimer.setInterval(kBlockWriteReplyTimeout); // as a block write leaves it
        QVERIFY((rig.link.WriteConfig_Value(
            {.Ats_Addr = 0, .Ats_Func = 9, .Ats_Start_Addr = -4096, .value = 2}, rig.retry)));
        QVERIFY(rig.linkOperator.asked.isEmpty());
        QCOMPARE(rig.serial.inBufferCount(), 0);
        QVERIFY2(!rig.rxdTimer.isEnabled(), "a command that got its reply stops the time-out");
        QCOMPARE(rig.rxdTimer.interval(), 400ms);
    }

    void blockWriteLeavesItsReplyForTheNextExchange()
    {
        LinkRig rig;
        rig.state.Tx_Data[0] = 1;
        QVERIFY((rig.link.Write_Str_Proess({.Ats_Addr = 0,
            .Ats_Func = 10,
            .Ats_Start_Addr = -4096,
            .Tx_Data = rig.state.Tx_Data,
            .Byte_Count = 14,
            .Byte_Data_Num = 0,
            .ComCount = 21})));
        QCOMPARE(rig.serial.inBufferCount(), 21);
        QVERIFY(rig.rxdTimer.isEnabled());
        QCOMPARE(rig.rxdTimer.interval(), 1000ms);
        QVERIFY(rig.link.Read(1, 3, 0, 21, 47));
        QCOMPARE(rig.state.Rx_Data, rig.expectedReadReply(0, 21));
    }

    void blockWriteWithAWrongReplyLength()
    {
        LinkRig rig;
        QElapsedTimer timer;
        timer.start();
        QVERIFY((!rig.link.Write_Str_Proess({.Ats_Addr = 0,
            .Ats_Func = 10,
            .Ats_Start_Addr = -4096,
            .Tx_Data = rig.state.Tx_Data,
            .Byte_Count = 14,
            .Byte_Data_Num = 0,
            .ComCount = 8}))); // the module answers 21 bytes
        const qint64 took = timer.elapsed();
        const timing::Window timeOut = timing::around(kBlockWriteReplyTimeout);
        QVERIFY2(timeOut.holds(took), timeOut.describe(took));
        QCOMPARE(rig.serial.inBufferCount(), 0);
    }

    void readFailuresOfThePortEndTheRead()
    {
        LinkRig rig;
        rig.com.failNext(Access::Output);
        QVERIFY(!rig.link.Read(1, 3, 0, 21, 47));
        QVERIFY(rig.module.requests().isEmpty());

        // A failure of the final discard passes on to the caller.
        rig.com.failAfter(Access::Discard, Access::Output);
        QVERIFY_THROWS_EXCEPTION(core::Failure, rig.link.Read(1, 3, 0, 21, 47));
    }

    void oneFailureInACommandPromptsAndRetryWorks()
    {
        LinkRig rig;
        rig.com.failNext(Access::Output);
        rig.linkOperator.retryAnswers = {true};
        QVERIFY((rig.link.WriteConfig_Value(
            {.Ats_Addr = 0, .Ats_Func = 9, .Ats_Start_Addr = -4096, .value = 0}, rig.retry)));
        QCOMPARE(rig.linkOperator.asked.size(), 1);
        QCOMPARE(rig.module.requests().size(), 1);
    }

    void aSecondFailureInACommandPassesToTheCaller_data()
    {
        QTest::addColumn<bool>("inTheDiscard"); // else in the next attempt's send
        QTest::addColumn<int>("prompts");
        // The first failure is in the first attempt's send.
        QTest::newRow("in the discard after the first") << true << 0;
        QTest::newRow("in the next attempt") << false << 1;
    }
    void aSecondFailureInACommandPassesToTheCaller()
    {
        QFETCH(bool, inTheDiscard);
        QFETCH(int, prompts);
        LinkRig rig;
        if (inTheDiscard) {
            rig.com.failNext(Access::Output);
            rig.com.failAfter(Access::Discard, Access::Output);
        } else {
            rig.com.failNext(Access::Output, 2);
        }
        rig.linkOperator.retryAnswers = {true, true};
        QVERIFY_THROWS_EXCEPTION(core::Failure,
            (rig.link.WriteConfig_Value(
                {.Ats_Addr = 0, .Ats_Func = 9, .Ats_Start_Addr = -4096, .value = 0}, rig.retry)));
        QCOMPARE(rig.linkOperator.asked.size(), prompts);
    }

    void aMissingReplyDoesNotUseUpTheOneHandling()
    {
        LinkRig rig;
        rig.module.queueFault({Fault::NoAnswer});
        // The send of the attempt after the first prompt fails.
        rig.linkOperator.whileAsked = [&rig] {
            if (rig.linkOperator.asked.size() == 1)
                rig.com.failNext(Access::Output);
        };
        rig.linkOperator.retryAnswers = {true, true};
        QVERIFY((rig.link.WriteConfig_Value(
            {.Ats_Addr = 0, .Ats_Func = 9, .Ats_Start_Addr = -4096, .value = 0}, rig.retry)));
        QCOMPARE(rig.linkOperator.asked.size(), 2);
    }

    void theWaitDoesNotSpin()
    {
        // A read that runs into its time-out waits on events: it must not burn a core.
        LinkRig rig;
        rig.module.queueFault({Fault::NoAnswer});
        const std::clock_t cpuBefore = std::clock();
        QVERIFY(!rig.link.Read(1, 3, 0, 21, 47));
        const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        // A spinning wait would use the whole time-out; waiting on events uses next to nothing.
        const double limitMs = double(kReadReplyTimeout.count()) / 4;
        QVERIFY2(cpuMs < limitMs,
            qPrintable(QStringLiteral("%1 ms of CPU in a %2 ms wait").arg(cpuMs).arg(kReadReplyTimeout.count())));
    }

    // The time-out a good read leaves running does not wake the program when its interval ends:
    // its tick comes in the event loop's round after whatever wakes the program next, here a
    // timer 200 ms later, or when an exchange uses Rxd_Timer again. Either way Rx_Timeout and
    // Rxd_Timer end as the tick leaves them, and nothing between two poll cycles runs for it.
    void theTimeOutLeftRunningWakesNothing_data()
    {
        QTest::addColumn<bool>("nextExchange"); // else the next wake-up is a timer's
        QTest::newRow("the next wake-up") << false;
        QTest::newRow("the next exchange") << true;
    }
    void theTimeOutLeftRunningWakesNothing()
    {
        QFETCH(bool, nextExchange);
        LinkRig rig;
        QElapsedTimer sent;
        sent.start();
        QVERIFY(rig.link.Read(1, 3, 0, 21, 47));
        QVERIFY(rig.rxdTimer.isEnabled());
        QVERIFY(!rig.link.Rx_Timeout());
        QList<qint64> ticks;
        bool timeOutAtTick = false;
        // Transactions sets Rx_Timeout on the tick before this sees it.
        connect(&rig.rxdTimer, &core::Timer::tick, this, [&] {
            ticks << sent.elapsed();
            timeOutAtTick = rig.link.Rx_Timeout();
        });
        const auto wokenAt = kReadReplyTimeout + 200ms;
        if (nextExchange) {
            // Time passes with nothing for the event loop to do; then the next read starts.
            QTest::qSleep(int(wokenAt.count()));
            QVERIFY(rig.link.Read(1, 3, 21, 20, 45));
        } else {
            timing::runUntilWokenAt(wokenAt);
            QVERIFY(rig.link.Rx_Timeout());
            QVERIFY(!rig.rxdTimer.isEnabled());
        }
        QCOMPARE(ticks.size(), 1);
        QVERIFY(timeOutAtTick);
        const timing::Window woken = timing::around(wokenAt);
        QVERIFY2(woken.holds(ticks.front()), woken.describe(ticks.front()));
    }
};

QTEST_MAIN(TestTransactions)
#include "tst_transactions.moc"
