#include "poll_rig.h"
#include "timing.h"

#include <QTest>
#include <QTimer>

#include <ctime>

using virtual_module::Fault;
using virtual_module::FaultSpec;

Q_DECLARE_METATYPE(virtual_module::FaultSpec)

namespace {

double cpuMsDuring(const std::function<void()> &work)
{
    const std::clock_t before = std::clock();
    work();
    return 1000.0 * double(std::clock() - before) / CLOCKS_PER_SEC;
}

const QStringList kInitialTexts {"0", "0", "0", "0", "0", "0", "0", "0", "0", "---"};
const QStringList kModuleTexts {
    "24.00", "24.5V", "1.2A", "50.5%", "1.5", "2.5s(3.75s)", "75%(2.5V)", "20%((1.5)V-(3.5)V)", "35%", "V1.2"};

} // namespace

// A noisy line, a vanished adapter and an operator who acts while a poll waits: the poll keeps
// working, accepts nothing that fails its length or CRC, and never has two requests out at once.
class TestPollFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noisyLine_data()
    {
        QTest::addColumn<int>("faultyAnswer"); // 1: the first read's answer, 2: the second read's
        QTest::addColumn<FaultSpec>("fault");
        QTest::addColumn<QByteArray>("noiseBefore");

        const QList<std::pair<const char *, FaultSpec>> corruptions {
            {"bad CRC", {Fault::BadCrc}},
            {"CRC bytes swapped", {Fault::SwappedCrc}},
            {"a byte missing", {Fault::MissingBytes, 0ms, 1}},
            {"a byte too many", {Fault::ExtraBytes, 0ms, 1}},
            {"ten bytes missing", {Fault::MissingBytes, 0ms, 10}},
            {"no answer", {Fault::NoAnswer}},
            {"too late", {Fault::Late, core::kReadReplyTimeout + 50ms}},
        };
        for (int answer : {1, 2})
            for (const auto &[name, fault] : corruptions)
                QTest::addRow("%s, %s read", name, answer == 1 ? "first" : "second") << answer << fault << QByteArray();
        QTest::newRow("garbage before the request") << 0 << FaultSpec {} << QByteArray::fromHex("01034200ff0000");
    }
    void noisyLine()
    {
        QFETCH(int, faultyAnswer);
        QFETCH(FaultSpec, fault);
        QFETCH(QByteArray, noiseBefore);
        PollRig rig;
        rig.state.Com_Port = 5;
        rig.state.Cal_Factor = 999;
        if (faultyAnswer == 2)
            rig.module.queueFault({Fault::Late, 0ms}); // the first answer on time
        if (faultyAnswer > 0)
            rig.module.queueFault(fault);
        if (!noiseBefore.isEmpty()) {
            QVERIFY(rig.linkPorts.Open_Port());
            rig.module.sendRaw(noiseBefore);
        }

        rig.poll.run();
        QCOMPARE(rig.shownTexts(), faultyAnswer == 1 ? kInitialTexts : kModuleTexts);
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(faultyAnswer > 0 ? 999 : 1000));

        // The first clean cycle after the noise is shown whole. A late answer may still land in
        // it: then that cycle fails too, and the one after it is clean.
        for (int tick = 0; tick < 3 && rig.state.Cal_Factor != 1000; ++tick)
            rig.poll.run();
        QCOMPARE(rig.shownTexts(), kModuleTexts);
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(1000));
    }

    void aLateAnswerLandingInTheNextExchangeIsNotTakenForItsReply()
    {
        // The first read's answer comes after its time-out, while the second cycle's first request
        // is out; the module answers that one only later. What the second cycle takes must be a
        // whole, valid reply or nothing.
        PollRig rig;
        rig.state.Com_Port = 5;
        rig.module.setRegister(0, 245);
        rig.module.queueFault({Fault::Late, core::kReadReplyTimeout + 50ms});
        rig.poll.run();
        QCOMPARE(rig.vout.text(), QStringLiteral("0"));
        rig.module.setAnswerDelay(150ms);
        rig.module.setRegister(0, 300);
        rig.poll.run();
        // Either the stale reply (24.5 V, whole and valid) or nothing; never a mix.
        QVERIFY2(rig.vout.text() == QLatin1String("24.5V") || rig.vout.text() == QLatin1String("0"),
            qPrintable(rig.vout.text()));
        rig.module.setAnswerDelay(0ms);
        rig.poll.run();
        rig.poll.run();
        QCOMPARE(rig.vout.text(), QStringLiteral("30.0V"));
    }

    void anUnpluggedAdapterComesBack()
    {
        PollRig rig;
        rig.COM_Combo.addItem(QStringLiteral("COM5"));
        rig.portList.Select_Last_Port();
        QTRY_COMPARE(rig.state.Cal_Factor, std::int16_t(1000));

        rig.module.close();
        // While the device is gone every tick fails at once and quietly, at next to no CPU.
        const auto unplugged = 3 * window::kSampleInterval;
        const double cpuMs = cpuMsDuring([&] { QTest::qWait(int(unplugged.count())); });
        QVERIFY2(cpuMs < 100,
            qPrintable(QStringLiteral("%1 ms of CPU in %2 ms while unplugged").arg(cpuMs).arg(unplugged.count())));
        QVERIFY(rig.boxes.shown.isEmpty());
        QCOMPARE(rig.vout.text(), QStringLiteral("24.5V"));

        rig.module.setRegister(0, 300);
        rig.module.setRegister(27, 1021);
        QVERIFY(rig.module.open(rig.ports.pathOf(5)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.vout.text(), QStringLiteral("30.0V"), 3000);
        QTRY_COMPARE(rig.state.Cal_Factor, std::int16_t(1021));
        QVERIFY(rig.Sample_Timer.isEnabled());
    }

    void aPortChoiceDuringAWaitWaitsForTheExchange()
    {
        PollRig rig;
        rig.COM_Combo.addItem(QStringLiteral("COM5"));
        rig.portList.Select_Last_Port();
        rig.window.portList().Port_Ready = false; // so that the choice starts a configuration read
        constexpr auto kLateAnswer = 300ms;
        rig.module.setAnswerDelay(kLateAnswer);
        bool chosen = false;
        connect(&rig.module, &virtual_module::VirtualModule::requestReceived, this, [&] {
            if (!chosen) {
                chosen = true;
                // Well inside the wait for the late answer.
                QTimer::singleShot(kLateAnswer / 6, &rig.COM_Combo, [&] { Q_EMIT rig.COM_Combo.activated(0); });
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(rig.configurationReadsEnded() == 1 && rig.module.requests().size() >= 5, 5000);
        const auto &requests = rig.module.requests();
        for (int i = 1; i < requests.size(); ++i) {
            const qint64 gap = requests[i].msecsSinceEpoch - requests[i - 1].msecsSinceEpoch;
            QVERIFY2(gap >= (kLateAnswer - timing::kEarly).count(),
                qPrintable(QStringLiteral("request %1 went out %2 ms after the one before, "
                                          "while that one waited for its answer")
                               .arg(i)
                               .arg(gap)));
        }
        QVERIFY(rig.Sample_Timer.isEnabled());
    }
};

QTEST_MAIN(TestPollFaults)
#include "tst_poll_faults.moc"
