#include "frame_vectors.h"
#include "poll_rig.h"
#include "timing.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using virtual_module::Fault;

class TestPollCycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aGoodCycleShowsEveryValue()
    {
        PollRig rig;
        rig.state.Com_Port = 5;
        rig.module.setRegister(20, 0xFF14); // the high byte means nothing to the tool
        rig.module.setRegister(27, 1021);
        rig.poll.run();

        const auto &requests = rig.module.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].bytes.toHex(' '), frames::kReadFirstBlock.toHex(' '));
        QCOMPARE(requests[1].bytes.toHex(' '), frames::kReadSecondBlock.toHex(' '));
        QCOMPARE(rig.shownTexts(),
            (QStringList {"24.00", "24.5V", "1.2A", "50.5%", "1.5", "2.5s(3.75s)", "75%(2.5V)", "20%((1.5)V-(3.5)V)",
                "35%", "V1.2"}));
        QCOMPARE(rig.leds(), (QList<bool> {true, false, true, false}));
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(1021));
        // TXD green while the first request is out; RXD green from the first reply on.
        QCOMPARE(rig.lampsAtRequests, (QList<std::pair<bool, bool>> {{true, false}, {false, true}}));
        QCOMPARE(rig.TXD_Lamp.fillColor(), widgets::kWhite);
        QCOMPARE(rig.RXD_Lamp.fillColor(), widgets::kWhite);
    }

    void failedCycles_data()
    {
        QTest::addColumn<int>("failingRead"); // 1 or 2
        QTest::addColumn<int>("register27");
        QTest::addColumn<bool>("displayUpdated");
        QTest::addColumn<int>("requests");
        QTest::addColumn<core::CycleOutcome>("outcome");
        QTest::newRow("first read fails") << 1 << 1021 << false << 1 << core::CycleOutcome::FirstReadFailed;
        QTest::newRow("second read fails") << 2 << 1021 << true << 2 << core::CycleOutcome::SecondReadFailed;
        QTest::newRow("register 27 is 0x8000") << 0 << 0x8000 << true << 2 << core::CycleOutcome::CalFactorInvalid;
    }
    void failedCycles()
    {
        QFETCH(int, failingRead);
        QFETCH(int, register27);
        QFETCH(bool, displayUpdated);
        QFETCH(int, requests);
        QFETCH(core::CycleOutcome, outcome);
        PollRig rig;
        QList<core::CycleOutcome> outcomes;
        connect(&rig.poll, &core::PollCycle::cycleEnded, this, [&](core::CycleOutcome o) { outcomes << o; });
        rig.state.Com_Port = 5;
        rig.state.Cal_Factor = 999;
        rig.module.setRegister(27, std::uint16_t(register27));
        if (failingRead == 2)
            rig.module.queueFault({Fault::Late, 0ms}); // the first answer on time
        if (failingRead > 0)
            rig.module.queueFault({Fault::BadCrc});

        rig.poll.run();

        QCOMPARE(outcomes, QList<core::CycleOutcome> {outcome});
        QCOMPARE(rig.module.requests().size(), requests);
        QCOMPARE(rig.vout.text() == QLatin1String("24.5V"), displayUpdated);
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(999));
        QCOMPARE(rig.TXD_Lamp.fillColor(), widgets::kWhite);
        QCOMPARE(rig.RXD_Lamp.fillColor(), widgets::kWhite);
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void addressField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address"); // -1: nothing is sent
        QTest::newRow("empty polls address 0") << "" << 0;
        QTest::newRow("300 sends nothing") << "300" << -1;
        QTest::newRow("-1 sends nothing") << "-1" << -1;
        QTest::newRow("text as typed, 12abc") << "12abc" << 12;
        QTest::newRow("2.5 rounds to even") << "2.5" << 2;
    }
    void addressField()
    {
        QFETCH(QString, text);
        QFETCH(int, address);
        PollRig rig;
        rig.state.Com_Port = 5;
        rig.Soft_ADDR_TextBox.setText(text);
        rig.poll.run();
        if (address < 0) {
            QVERIFY(rig.module.requests().isEmpty());
        } else {
            QVERIFY(!rig.module.requests().isEmpty());
            QCOMPARE(int(std::uint8_t(rig.module.requests()[0].bytes[0])), address);
        }
        QCOMPARE(rig.TXD_Lamp.fillColor(), widgets::kWhite);
    }

    // The address field is read again for the second read of a cycle: an address typed while
    // the first read waits goes to the second.
    void theSecondReadTakesTheAddressAsItStandsThen()
    {
        PollRig rig;
        rig.state.Com_Port = 5;
        rig.module.setRegister(27, 1021);
        QList<core::CycleOutcome> outcomes;
        connect(&rig.poll, &core::PollCycle::cycleEnded, this, [&](core::CycleOutcome o) { outcomes << o; });
        connect(&rig.module, &virtual_module::VirtualModule::requestReceived, this, [&] {
            if (rig.module.requests().size() != 1)
                return;
            rig.Soft_ADDR_TextBox.setText(QStringLiteral("7"));
            // The module answers this first request at its address 1, and the next at 7.
            QTimer::singleShot(0, &rig.module, [&] { rig.module.setAddress(7); });
        });

        rig.poll.run();

        const auto &requests = rig.module.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].bytes.toHex(' '), frames::kReadFirstBlock.toHex(' '));
        QCOMPARE(requests[1].bytes.toHex(' '), frames::kReadSecondBlockAddress7.toHex(' '));
        QCOMPARE(outcomes, QList<core::CycleOutcome> {core::CycleOutcome::Good});
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(1021));
    }

    void noPortSendsNothingAndBlinksTheLamp()
    {
        PollRig rig;
        rig.state.Com_Port = 6; // nothing behind it
        rig.poll.run();
        QVERIFY(rig.module.requests().isEmpty());
        QCOMPARE(rig.TXD_Lamp.fillColor(), widgets::kWhite);
        QCOMPARE(rig.RXD_Lamp.fillColor(), widgets::kWhite);
    }

    void cyclesEvery500ms()
    {
        PollRig rig;
        rig.COM_Combo.addItem(QStringLiteral("COM5"));
        rig.portList.Select_Last_Port(); // opens COM5 and starts the timers at 500 ms
        QVERIFY(rig.Sample_Timer.isEnabled());
        QCOMPARE(rig.Sample_Timer.interval(), 500ms);
        // Four cycles, each of which may come late.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.module.requests().size() >= 8, int((4 * (window::kSampleInterval + timing::kLate)).count()));
        const auto &requests = rig.module.requests();
        // Sample_Timer keeps its beat; 80 ms of jitter still tells a 500 ms beat from a 400 ms one.
        const timing::Window interval = timing::beat(window::kSampleInterval, 80ms);
        for (int i = 2; i + 2 < 8; i += 2) {
            const qint64 gap = requests[i + 2].msecsSinceEpoch - requests[i].msecsSinceEpoch;
            QVERIFY2(interval.holds(gap), interval.describe(gap));
            QCOMPARE(requests[i].bytes.toHex(' '), frames::kReadFirstBlock.toHex(' '));
            QCOMPARE(requests[i + 1].bytes.toHex(' '), frames::kReadSecondBlock.toHex(' '));
        }
    }

    void aTickDuringAWaitingCycleDoesNothing()
    {
        PollRig rig;
        rig.COM_Combo.addItem(QStringLiteral("COM5"));
        rig.portList.Select_Last_Port();
        // A module that answers late, within the reply time-out: two reads take longer than the
        // poll's interval.
        constexpr auto kLateAnswer = 350ms;
        static_assert(kLateAnswer < core::kReadReplyTimeout && 2 * kLateAnswer > window::kSampleInterval);
        rig.module.setAnswerDelay(kLateAnswer);
        QTRY_VERIFY_WITH_TIMEOUT(rig.module.requests().size() >= 6, 4000);
        const auto &requests = rig.module.requests();
        // Never two requests out at once: each request follows the previous answer.
        for (int i = 1; i < requests.size(); ++i) {
            const qint64 gap = requests[i].msecsSinceEpoch - requests[i - 1].msecsSinceEpoch;
            QVERIFY2(gap >= (kLateAnswer - timing::kEarly).count(),
                qPrintable(QStringLiteral("request %1 came %2 ms after the one before").arg(i).arg(gap)));
        }
        // And the cycles keep their order: first block, second block, first block ...
        for (int i = 0; i < requests.size(); ++i)
            QCOMPARE(std::uint8_t(requests[i].bytes[3]), std::uint8_t(i % 2 == 0 ? 0x00 : 0x15));
        QVERIFY(rig.state.Cal_Factor == 1000);
    }
};

QTEST_MAIN(TestPollCycle)
#include "tst_poll_cycle.moc"
