// zemtar-cli calibrate through to the module: the window's four frames to address 0 at 0xF000,
// a second apart, confirmed on a terminal or by --yes, steps without their reply sent again, and
// the coefficient read back. The program runs as a process of its own against a virtual module
// on a pseudo-terminal; a calibration takes about five seconds by its nature, so only the main
// paths run through to the end.

#include "cli_rig.h"
#include "frame_vectors.h"

#include "cli/exit_status.h"
#include "core/calibration.h"
#include "core/protocol.h"

Q_DECLARE_METATYPE(virtual_module::FaultSpec)

namespace {

constexpr int kPort = 5;

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

// The module's values on show: 24.00 V with the coefficient 1000. A meter reading 24.5 V gives
// the coefficient 1021 (0x03FD).
constexpr int kDcRaw = 2400;
constexpr int kCoefficient = 1000;
const QString kMeasured = QStringLiteral("24.5");
constexpr int kNewCoefficient = 1021;

// The frames of a calibration to 1021, in the order sent: the poll's two reads from module 1,
// then the commands 0 and 1, the 14-byte block (01 00, ten zeros, FD 03) and the command 2, all
// to address 0 at 0xF000, then the read-back of registers 21 to 40.
const QByteArray kFirstRead = hex("0103000000158405");
const QByteArray kSecondRead = hex("0103001500145401");
const QByteArray kCommand0 = hex("0009F0000000EF1A");
const QByteArray kCommand1 = hex("0009F00000012EDA");
const QByteArray kBlock = hex("000AF0000E010000000000000000000000FD03CD99");
const QByteArray kCommand2 = hex("0009F00000026EDB");

// A step falls due a second after the one before. On a busy machine (two builds on two cores)
// one step may go out later than the next one: generous bounds, that only catch a sequence that
// does not keep its pace (no wait, or half a second, or two).
constexpr auto kEarlyTolerance = std::chrono::milliseconds(100);
constexpr auto kLateTolerance = std::chrono::milliseconds(500);

struct Sent
{
    QByteArray bytes;
    qint64 atMs;
};

QList<Sent> sentTo(const virtual_module::VirtualModule &module)
{
    QList<Sent> sent;
    for (const virtual_module::ReceivedRequest &request : module.requests())
        sent.append({request.bytes, request.msecsSinceEpoch});
    return sent;
}

QList<QByteArray> framesOf(const QList<Sent> &sent)
{
    QList<QByteArray> frames;
    for (const Sent &s : sent)
        frames.append(s.bytes);
    return frames;
}

// Not one request more than the module has answered: the next `count` requests of the given
// function go unanswered.
void silenceNext(virtual_module::VirtualModule &module, char function, int count)
{
    auto left = std::make_shared<int>(count);
    QObject::connect(&module, &virtual_module::VirtualModule::requestReceived, &module,
        [&module, function, left](const QByteArray &request) {
            if (*left > 0 && request.size() > 1 && request.at(1) == function) {
                --*left;
                module.queueFault({virtual_module::Fault::NoAnswer});
            }
        });
}

virtual_module::VirtualModule &moduleOnShow(PortFixture &ports)
{
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    module.setPacing(virtual_module::Pacing::LineRate);
    module.setRegister(3, kDcRaw);
    module.setRegister(27, kCoefficient);
    return module;
}

void checkGap(const QList<Sent> &sent, qsizetype from, qsizetype to, std::chrono::milliseconds expected)
{
    const qint64 gap = sent[to].atMs - sent[from].atMs;
    const bool inTime = gap >= (expected - kEarlyTolerance).count() && gap <= (expected + kLateTolerance).count();
    QVERIFY2(inTime,
        qPrintable(QStringLiteral("request %1 came %2 ms after request %3, not about %4 ms")
                       .arg(to)
                       .arg(gap)
                       .arg(from)
                       .arg(expected.count())));
}

} // namespace

class TestCliCalibrate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesAtTheWindowsPace();
    void moduleKeepsItsCoefficient();
    void stepWithoutReply_data();
    void stepWithoutReply();
    void record();
    void signalsDoNotCutTheSteps();
    void traceReaderGoneDoesNotCutTheSteps();
    void signalBeforeTheFirstStep_data();
    void signalBeforeTheFirstStep();
};

// Confirmed on a terminal; the first command and the block write each go unanswered once and
// are sent again.
void TestCliCalibrate::writesAtTheWindowsPace()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = moduleOnShow(ports);
    silenceNext(module, 9, 1);
    silenceNext(module, 10, 1);

    const CliRun run = CliRun::of(ports, {"calibrate", "--port=COM5", "--measured=" + kMeasured}, "y\n");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines, QStringList({QStringLiteral("1000 -> 1021"), QStringLiteral("the module holds 1021")}));
    // The question on the terminal that answers it, whatever standard error is, and what it says:
    // the calibration reaches every module on the line.
    QVERIFY2(run.terminal.contains(QStringLiteral("The calibration goes to every module on %1 (address 0). Write the "
                                                  "coefficient 1021 to every module on this line? [y/N]")
                                       .arg(ports.pathOf(5))),
        qPrintable(run.terminal));
    QVERIFY2(!run.error.contains(QStringLiteral("[y/N]")), qPrintable(run.error));
    QCOMPARE(module.registerValue(27), kNewCoefficient);
    // Its DC reading follows the new coefficient: the 24.5 V measured, 24.50 on show.
    QCOMPARE(module.registerValue(3), 2450);

    const QList<Sent> sent = sentTo(module);
    QCOMPARE(framesOf(sent),
        QList<QByteArray>(
            {kFirstRead, kSecondRead, kCommand0, kCommand0, kCommand1, kBlock, kBlock, kCommand2, kSecondRead}));
    // An unanswered command is sent again when its wait has ended, an unanswered block write too.
    checkGap(sent, 2, 3, core::kCommandReplyTimeout);
    checkGap(sent, 5, 6, core::kBlockWriteReplyTimeout);
    // The steps a second apart, counted from the first try of each; the last command a second
    // after the block write ended (its 21-byte echo takes 24 ms on the line), and the read-back a
    // second after that.
    checkGap(sent, 2, 4, core::kCalibrationStepInterval);
    checkGap(sent, 4, 5, core::kCalibrationStepInterval);
    checkGap(sent, 6, 7, core::kCalibrationStepInterval + std::chrono::milliseconds(25));
    checkGap(sent, 7, 8, core::kCalibrationStepInterval);
}

void TestCliCalibrate::moduleKeepsItsCoefficient()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = moduleOnShow(ports);
    module.setIgnoresCalibrationBlock(true);

    const CliRun run = CliRun::of(ports, {"calibrate", "--port=COM5", "--measured=" + kMeasured, "--yes"});
    QCOMPARE(run.exitCode, int(cli::ExitStatus::NotHeld));
    QCOMPARE(run.lines, QStringList {QStringLiteral("1000 -> 1021")});
    QCOMPARE(run.error, QStringLiteral("zemtar-cli: the module holds the coefficient 1000, not 1021\n"));
    QCOMPARE(framesOf(sentTo(module)),
        QList<QByteArray>({kFirstRead, kSecondRead, kCommand0, kCommand1, kBlock, kCommand2, kSecondRead}));
}

// SIGINT, SIGTERM and SIGHUP once the first step has gone out: a line says the calibration is
// finishing, the steps and the read-back run to their end, and the status is the outcome's.
void TestCliCalibrate::signalsDoNotCutTheSteps()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = moduleOnShow(ports);
    CliProcess calibrate(ports);
    QObject::connect(&module, &virtual_module::VirtualModule::requestReceived, &module, [&](const QByteArray &request) {
        // Between the first and the second step, twice; at the block write, once more.
        if (request == frames::kCommand0) {
            calibrate.sendSignal(SIGINT);
            calibrate.sendSignal(SIGINT);
        } else if (request == frames::kBlockWrite1021) {
            calibrate.sendSignal(SIGTERM);
        }
    });
    calibrate.start({"calibrate", "--port=COM5", "--measured=" + kMeasured, "--yes"});
    QVERIFY(calibrate.waitForFinished());
    QVERIFY(calibrate.exitedNormally());
    QCOMPARE(calibrate.exitCode(), 0);
    QCOMPARE(calibrate.lines(), QStringList({QStringLiteral("1000 -> 1021"), QStringLiteral("the module holds 1021")}));
    QCOMPARE(calibrate.standardError().count(QStringLiteral("the calibration is under way: finishing")), 1);
    QCOMPARE(
        requestsWithFunction(module, 9), (QList<QByteArray> {frames::kCommand0, frames::kCommand1, frames::kCommand2}));
    QCOMPARE(module.registerValue(27), kNewCoefficient);
}

// `calibrate --trace - 2>&1 | head`: the trace's reader goes away at the first step. The steps
// and the read-back still run to their end; the program ends by SIGPIPE only when it tells of
// the cut trace, after the module holds its coefficient.
void TestCliCalibrate::traceReaderGoneDoesNotCutTheSteps()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = moduleOnShow(ports);
    CliProcess calibrate(ports);
    QVERIFY(calibrate.writeToPipe(STDERR_FILENO, false));
    QObject::connect(&module, &virtual_module::VirtualModule::requestReceived, &module, [&](const QByteArray &request) {
        if (request == kCommand0)
            calibrate.readerGoesAway();
    });
    calibrate.start({"calibrate", "--port=COM5", "--measured=" + kMeasured, "--yes", "--trace=-"});
    QVERIFY(calibrate.waitForFinished());
    QCOMPARE(framesOf(sentTo(module)),
        QList<QByteArray>({kFirstRead, kSecondRead, kCommand0, kCommand1, kBlock, kCommand2, kSecondRead}));
    QCOMPARE(module.registerValue(27), kNewCoefficient);
    QCOMPARE(calibrate.lines(), QStringList({QStringLiteral("1000 -> 1021"), QStringLiteral("the module holds 1021")}));
    QVERIFY(!calibrate.exitedNormally());
    QCOMPARE(calibrate.exitCode(), SIGPIPE);
}

void TestCliCalibrate::signalBeforeTheFirstStep_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("status");
    QTest::newRow("SIGINT") << SIGINT << 130;
    QTest::newRow("SIGTERM") << SIGTERM << 143;
    QTest::newRow("SIGHUP") << SIGHUP << 129;
}

// The first step goes out a step's interval after the coefficient is shown: a signal before it
// ends the program as it ends a read, and nothing reaches the module.
void TestCliCalibrate::signalBeforeTheFirstStep()
{
    QFETCH(int, signalNumber);
    QFETCH(int, status);
    PortFixture ports;
    virtual_module::VirtualModule &module = moduleOnShow(ports);
    CliProcess calibrate(ports);
    calibrate.start({"calibrate", "--port=COM5", "--measured=" + kMeasured, "--yes"});
    QVERIFY(calibrate.waitForLines(1));
    QCOMPARE(calibrate.lines().first(), QStringLiteral("1000 -> 1021"));
    // Halfway to the first step: half a step's interval either side for a busy machine.
    QTest::qWait(std::chrono::duration_cast<std::chrono::milliseconds>(core::kCalibrationStepInterval / 2).count());
    calibrate.sendSignal(signalNumber);
    QVERIFY(calibrate.waitForFinished());
    QVERIFY(calibrate.exitedNormally());
    QCOMPARE(calibrate.exitCode(), status);
    QVERIFY2(calibrate.standardError().contains(
                 QStringLiteral("interrupted before the first calibration step went out; nothing was sent")),
        qPrintable(calibrate.standardError()));
    QCOMPARE(framesOf(sentTo(module)), QList<QByteArray>({kFirstRead, kSecondRead}));
    QCOMPARE(module.registerValue(27), kCoefficient);
}

// A step that gets no reply after its retries ends the calibration; the module is then read once
// more and the error says what it holds. An unanswered command has changed nothing; a block write
// whose replies the module holds back (a module held, SIGSTOP) has landed all the same.
void TestCliCalibrate::stepWithoutReply_data()
{
    QTest::addColumn<QByteArray>("silenced");
    QTest::addColumn<int>("retries");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::newRow("a command")
        << kCommand1 << 1 << "calibration step 2 of 4 (a command) got no reply of 8 bytes; the module now holds 1000"
        << QList<QByteArray> {kFirstRead, kSecondRead, kCommand0, kCommand1, kCommand1, kFirstRead, kSecondRead};
    QTest::newRow("the block write, landed")
        << kBlock << 2
        << "calibration step 3 of 4 (the block write) got no reply of 21 bytes; the module now holds 1021"
        << QList<QByteArray> {
               kFirstRead, kSecondRead, kCommand0, kCommand1, kBlock, kBlock, kBlock, kFirstRead, kSecondRead};
}

void TestCliCalibrate::stepWithoutReply()
{
    QFETCH(QByteArray, silenced);
    QFETCH(int, retries);
    QFETCH(QString, error);
    QFETCH(QList<QByteArray>, frames);
    PortFixture ports;
    virtual_module::VirtualModule &module = moduleOnShow(ports);
    QObject::connect(&module, &virtual_module::VirtualModule::requestReceived, &module, [&](const QByteArray &request) {
        if (request == silenced)
            module.queueFault({virtual_module::Fault::NoAnswer});
    });

    const CliRun run = CliRun::of(ports,
        {"calibrate", "--port=COM5", "--measured=" + kMeasured, "--yes", QStringLiteral("--retries=%1").arg(retries)});
    QCOMPARE(run.exitCode, int(cli::ExitStatus::NoAnswer));
    QCOMPARE(run.lines, QStringList {QStringLiteral("1000 -> 1021")});
    QVERIFY2(run.error.contains(error), qPrintable(run.error));
    QCOMPARE(framesOf(sentTo(module)), frames);
}

// --json: one record, whatever the end; here a calibration that is confirmed.
void TestCliCalibrate::record()
{
    PortFixture ports;
    moduleOnShow(ports);
    const CliRun run = CliRun::of(ports, {"calibrate", "--port=COM5", "--measured=" + kMeasured, "--yes", "--json"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.size(), 1);
    const QString line = run.lines.first();
    QVERIFY2(line.startsWith(QStringLiteral("{\"format\": 2, \"time\": \"")), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("\"operator\": \"")), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("\"reference_id\": null, \"host\": ")), qPrintable(line));
    const QString expected = QStringLiteral(
        "\"port\": \"COM5\", \"device\": \"%1\", \"adapter\": {\"maker\": null, \"product\": null, \"serial\": "
        "null}, \"address\": 1, \"module_version\": \"V1.2\", \"measured_v\": 24.5, \"dc_before_v\": 24, "
        "\"coefficient_before\": 1000, \"coefficient_written\": 1021, \"dc_after_v\": 24.5, \"coefficient_after\": "
        "1021, \"steps_sent\": 4, \"verdict\": \"written and confirmed\", \"why\": null, \"exit_status\": 0}");
    QVERIFY2(line.contains(expected.arg(ports.pathOf(kPort))), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestCliCalibrate)
#include "tst_cli_calibrate.moc"
