// The module's three sequences (the poll cycle, the configuration read and the calibration) on
// the core alone: a session on a pty with the virtual module at the other end, and a view that
// records what each sequence tells it and answers its questions from a script. What the window
// and the command line make of these reports is tested with them.

#include "frame_vectors.h"
#include "port_fixture.h"

#include "core/calibration.h"
#include "core/configuration_read.h"
#include "core/poll_cycle.h"
#include "core/ports.h"
#include "core/session.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr int kPort = 5;
// A fault that changes nothing: the reply goes out at once, as without a fault. It holds a
// place in the module's queue, so that the fault after it hits the next request.
constexpr virtual_module::FaultSpec kAnswered {virtual_module::Fault::Late, 0ms};

// Records, in order, what a sequence tells its view, and answers its questions from a script.
class RecordingView : public core::PollView, public core::ConfigurationView, public core::CalibrationView
{
public:
    QStringList events;
    QList<bool> retryAnswers; // the unanswered command's question; none left: no
    QList<bool> readAgainAnswers; // the configuration read's end; none left: no
    std::optional<core::CalibrationResult> calibrationResult;

    std::uint8_t moduleAddress() override { return 1; }

    void cycleStarted() override { events << QStringLiteral("started"); }
    void replyTaken() override { events << QStringLiteral("reply"); }
    void firstBlockDecoded(const core::DecodedFirstBlock &block) override
    {
        events << QStringLiteral("decoded DC ") + block.dc;
    }
    void cycleEnded(const core::PollResult &) override { events << QStringLiteral("ended"); }

    void attemptStarted() override { events << QStringLiteral("attempt"); }
    void requestSent() override { events << QStringLiteral("sent"); }
    void waitEnded() override { events << QStringLiteral("waited"); }
    bool readEnded(const core::ConfigurationResult &result) override
    {
        events << QStringLiteral("read ended %1").arg(int(result.outcome));
        return !readAgainAnswers.isEmpty() && readAgainAnswers.takeFirst();
    }

    void calibrationStarted() override { events << QStringLiteral("calibration started"); }
    bool retryUnansweredCommand() override
    {
        events << QStringLiteral("retry?");
        return !retryAnswers.isEmpty() && retryAnswers.takeFirst();
    }
    void portFailed() override { events << QStringLiteral("port failed"); }
    void calibrationEnded(const core::CalibrationResult &result) override
    {
        events << QStringLiteral("calibration ended");
        calibrationResult = result;
    }
};

// A session on COM5, open, with the virtual module (address 1, DC 24.00 at the coefficient 1000)
// at the other end of the pty.
struct SequenceRig
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    core::Session session {ports.portMap()};
    RecordingView view;

    SequenceRig()
    {
        module.setRegister(3, 2400);
        module.setRegister(27, 1000);
        session.ports().reopen(kPort);
    }

    QList<QByteArray> requests() const
    {
        QList<QByteArray> frames;
        for (const virtual_module::ReceivedRequest &request : module.requests())
            frames.append(request.bytes);
        return frames;
    }

    // Runs a calibration of the coefficient 1021 to its end.
    core::CalibrationResult calibrate(const core::CalibrationParameters &parameters)
    {
        core::Calibration calibration(session, view, parameters);
        calibration.start(1021);
        if (!QTest::qWaitFor([this] { return view.calibrationResult.has_value(); }, 20000))
            qFatal("the calibration did not end");
        return *view.calibrationResult;
    }
};

} // namespace

class TestSequences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pollCycleTellsItsView_data()
    {
        QTest::addColumn<QList<virtual_module::FaultSpec>>("faults");
        QTest::addColumn<core::CycleOutcome>("outcome");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("coefficient"); // Cal_Factor afterwards; it was 0

        using F = virtual_module::FaultSpec;
        QTest::newRow("both read") << QList<F> {} << core::CycleOutcome::Good
                                   << QStringList {"started", "reply", "decoded DC 24.00", "reply", "ended"} << 1000;
        QTest::newRow("first read silent")
            << QList<F> {{virtual_module::Fault::NoAnswer}} << core::CycleOutcome::FirstReadFailed
            << QStringList {"started", "ended"} << 0;
        // A reply of the right length is taken before its CRC is checked.
        QTest::newRow("first read bad CRC")
            << QList<F> {{virtual_module::Fault::BadCrc}} << core::CycleOutcome::FirstReadFailed
            << QStringList {"started", "reply", "ended"} << 0;
        QTest::newRow("second read silent")
            << QList<F> {kAnswered, {virtual_module::Fault::NoAnswer}} << core::CycleOutcome::SecondReadFailed
            << QStringList {"started", "reply", "decoded DC 24.00", "ended"} << 0;
    }
    void pollCycleTellsItsView()
    {
        QFETCH(QList<virtual_module::FaultSpec>, faults);
        QFETCH(core::CycleOutcome, outcome);
        QFETCH(QStringList, events);
        QFETCH(int, coefficient);
        SequenceRig rig;
        for (const virtual_module::FaultSpec &fault : faults)
            rig.module.queueFault(fault);
        core::PollCycle cycle(rig.session, rig.view);

        const core::PollResult result = cycle.run();
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(rig.view.events, events);
        QCOMPARE(rig.session.state.Cal_Factor, std::int16_t(coefficient));
        if (result.good())
            QCOMPARE(result.registers().at(27), 1000);
    }

    void pollCycleKeepsNoCoefficientAbove32767()
    {
        SequenceRig rig;
        rig.module.setRegister(27, 0x8000);
        core::PollCycle cycle(rig.session, rig.view);
        const core::PollResult result = cycle.run();
        QCOMPARE(result.outcome, core::CycleOutcome::CalFactorInvalid);
        QCOMPARE(result.rawCoefficient(), 0x8000);
        QCOMPARE(rig.session.state.Cal_Factor, std::int16_t(0));
    }

    // The command line's --retries: a failed read is repeated at once; the window has none.
    void readRetriesRepeatAFailedRead_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<core::CycleOutcome>("outcome");
        QTest::addColumn<int>("attempts"); // of the first read
        QTest::newRow("none") << 0 << core::CycleOutcome::FirstReadFailed << 1;
        QTest::newRow("one, used up") << 1 << core::CycleOutcome::FirstReadFailed << 2;
        QTest::newRow("two, the last answered") << 2 << core::CycleOutcome::Good << 3;
    }
    void readRetriesRepeatAFailedRead()
    {
        QFETCH(int, retries);
        QFETCH(core::CycleOutcome, outcome);
        QFETCH(int, attempts);
        SequenceRig rig;
        rig.module.queueFault({virtual_module::Fault::NoAnswer});
        rig.module.queueFault({virtual_module::Fault::BadCrc});
        core::PollCycle cycle(rig.session, rig.view, {.readRetries = retries});

        const core::PollResult result = cycle.run();
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(rig.requests().count(frames::kReadFirstBlock), attempts);
        if (!result.good())
            QCOMPARE(result.failedRead.attempts, attempts);
    }

    void configurationReadTellsItsView_data()
    {
        QTest::addColumn<int>("register27");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QList<bool>>("readAgain");
        QTest::addColumn<core::ConfigurationOutcome>("outcome");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QStringList>("endings");

        const QString complete = QStringLiteral("read ended %1").arg(int(core::ConfigurationOutcome::Complete));
        const QString failure =
            QStringLiteral("read ended %1").arg(int(core::ConfigurationOutcome::CommunicationFailure));
        const QString readError = QStringLiteral("read ended %1").arg(int(core::ConfigurationOutcome::ReadError));
        // Two attempts, the second even after a good first one; the outcome is told once.
        QTest::newRow("complete") << 1021 << false << QList<bool> {} << core::ConfigurationOutcome::Complete << 2
                                  << QStringList {complete};
        // No repeat after a coefficient that cannot be taken.
        QTest::newRow("register 27 unreadable")
            << 0x8000 << false << QList<bool> {} << core::ConfigurationOutcome::ReadError << 1
            << QStringList {readError};
        // The view asks for another attempt: one more, without an automatic repeat.
        QTest::newRow("silent, once more")
            << 1000 << true << QList<bool> {true} << core::ConfigurationOutcome::CommunicationFailure << 3
            << QStringList {failure, failure};
    }
    void configurationReadTellsItsView()
    {
        QFETCH(int, register27);
        QFETCH(bool, silent);
        QFETCH(QList<bool>, readAgain);
        QFETCH(core::ConfigurationOutcome, outcome);
        QFETCH(int, attempts);
        QFETCH(QStringList, endings);
        SequenceRig rig;
        rig.module.setRegister(27, std::uint16_t(register27));
        if (silent)
            rig.module.setAddress(9);
        rig.view.readAgainAnswers = readAgain;
        core::ConfigurationRead read(rig.session, rig.view);

        const core::ConfigurationResult result = read.run();
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.attempts, attempts);
        QCOMPARE(rig.requests(), QList<QByteArray>(attempts, frames::kReadSecondBlock));
        QStringList seen;
        for (const QString &event : rig.view.events) {
            if (event.startsWith(QLatin1String("read ended")))
                seen << event;
        }
        QCOMPARE(seen, endings);
        // Each attempt shows its request and its whole wait; a reply is taken when one comes.
        const QStringList attempt =
            silent ? QStringList {"attempt", "sent", "waited"} : QStringList {"attempt", "sent", "reply", "waited"};
        QCOMPARE(rig.view.events.mid(0, attempt.size()), attempt);
        if (outcome == core::ConfigurationOutcome::Complete)
            QCOMPARE(rig.session.state.Cal_Factor, std::int16_t(1021));
    }

    // The window's calibration: the four steps, the operator asked about an unanswered command.
    void calibrationAsksTheOperator()
    {
        SequenceRig rig;
        rig.module.queueFault({virtual_module::Fault::NoAnswer});
        rig.view.retryAnswers = {true};

        const core::CalibrationResult result = rig.calibrate({});
        QCOMPARE(result.outcome, core::CalibrationOutcome::Written);
        QVERIFY(!result.readBack);
        QCOMPARE(rig.requests(),
            (QList<QByteArray> {
                frames::kCommand0, frames::kCommand0, frames::kCommand1, frames::kBlockWrite1021, frames::kCommand2}));
        QCOMPARE(rig.view.events, (QStringList {"calibration started", "retry?", "calibration ended"}));
        QCOMPARE(rig.module.registerValue(27), 1021);
    }

    // Where the two programs differ: the window ends at an unanswered block write; the command
    // line sends it again at once, without asking, and reads the coefficient back.
    void unansweredBlockWrite_data()
    {
        QTest::addColumn<bool>("commandLine");
        QTest::addColumn<core::CalibrationOutcome>("outcome");
        QTest::addColumn<QList<QByteArray>>("frames");
        using namespace frames;
        QTest::newRow("window") << false << core::CalibrationOutcome::StepUnanswered
                                << QList<QByteArray> {kCommand0, kCommand1, kBlockWrite1021};
        QTest::newRow("command line") << true << core::CalibrationOutcome::Written
                                      << QList<QByteArray> {kCommand0, kCommand1, kBlockWrite1021, kBlockWrite1021,
                                             kCommand2, kReadSecondBlock};
    }
    void unansweredBlockWrite()
    {
        QFETCH(bool, commandLine);
        QFETCH(core::CalibrationOutcome, outcome);
        QFETCH(QList<QByteArray>, frames);
        SequenceRig rig;
        rig.module.queueFault(kAnswered);
        rig.module.queueFault(kAnswered);
        rig.module.queueFault({virtual_module::Fault::NoAnswer});
        const core::CalibrationParameters parameters = commandLine ? core::CalibrationParameters {.stepRetries = 1,
                                                           .resendUnansweredBlockWrite = true,
                                                           .readBackAddress = std::uint8_t(1)}
                                                                   : core::CalibrationParameters {};

        const core::CalibrationResult result = rig.calibrate(parameters);
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(rig.requests(), frames);
        QVERIFY(!rig.view.events.contains(QStringLiteral("retry?")));
        if (commandLine) {
            QVERIFY(result.readBack && result.readBack->good());
            QCOMPARE(core::calFactorFromReply(result.readBack->reply), std::int16_t(1021));
        } else {
            QCOMPARE(result.step, std::uint8_t(2));
        }
    }

    // The command line's step retries answer the unanswered command's question; used up, the
    // sequence ends there.
    void stepRetriesAnswerForTheOperator()
    {
        SequenceRig rig;
        rig.module.queueFault(kAnswered);
        rig.module.queueFault({virtual_module::Fault::NoAnswer});
        rig.module.queueFault({virtual_module::Fault::NoAnswer});

        const core::CalibrationResult result = rig.calibrate({.stepRetries = 1});
        QCOMPARE(result.outcome, core::CalibrationOutcome::StepUnanswered);
        QCOMPARE(result.step, std::uint8_t(1));
        QCOMPARE(rig.requests(), (QList<QByteArray> {frames::kCommand0, frames::kCommand1, frames::kCommand1}));
        QVERIFY(!rig.view.events.contains(QStringLiteral("retry?")));
        QCOMPARE(rig.session.state.Set_Step, std::uint8_t(0));
    }
};

QTEST_GUILESS_MAIN(TestSequences)
#include "tst_sequences.moc"
