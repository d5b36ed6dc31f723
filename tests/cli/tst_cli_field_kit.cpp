// The field kit end to end: zemtar-cli's wire trace with the virtual module's faults, its replay
// by zemtar-virtual-module --replay, a trace of the window (zemtar-demo's standard error) replayed
// to the command line, the numbers of read --json, and a malformed trace.

#include "cli_rig.h"

#include "core/frame_trace.h"
#include "core/protocol.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using virtual_module::Fault;
using virtual_module::FaultSpec;

namespace {

constexpr int kRecordedPort = 5;
constexpr int kReplayPort = 6;
constexpr FaultSpec kAnswered {Fault::Late, 0ms};
// Where the time stamp and the round trip stand in a CSV line: they differ from run to run.
constexpr int kTimestampColumn = 0;

// zemtar-virtual-module as a process of its own; started() waits for its device path.
class ModuleProcess
{
public:
    ~ModuleProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000))
                process_.kill();
        }
    }
    bool start(const QStringList &arguments)
    {
        process_.start(QStringLiteral(ZEMTAR_VIRTUAL_MODULE_PROGRAM), arguments);
        QByteArray output;
        while (!output.contains('\n') && process_.waitForReadyRead(int(std::chrono::milliseconds(30s).count())))
            output += process_.readAllStandardOutput();
        return output.startsWith("/dev/pts/");
    }
    QProcess &process() { return process_; }

private:
    QProcess process_;
};

core::TraceReadResult traceOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {.records = {}, .error = file.errorString()};
    return core::readTrace(file);
}

QStringList recordTexts(const QList<core::TraceRecord> &records)
{
    QStringList texts;
    for (const core::TraceRecord &record : records)
        texts.append(QStringLiteral("%1 %2 | %3")
                         .arg(int(record.direction))
                         .arg(QString::fromLatin1(record.bytes.toHex(' ')), record.words));
    return texts;
}

// The module's reply to a read of `count` registers from `start`, built here from its registers.
QByteArray replyOf(const virtual_module::VirtualModule &module, int start, int count)
{
    QByteArray reply;
    reply.append(char(1)).append(char(3)).append(char(2 * count));
    for (int r = start; r < start + count; ++r)
        reply.append(char(module.registerValue(r) >> 8)).append(char(module.registerValue(r) & 0xFF));
    return virtual_module::withCrc(reply);
}

QStringList csvWithoutTimes(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        QStringList fields = line.split(u',');
        fields.removeAt(kTimestampColumn);
        fields.removeLast(); // round_trip_ms
        kept.append(fields.join(u','));
    }
    return kept;
}

int registerOf(const QByteArray &reply, int index)
{
    return (uchar(reply[3 + 2 * index]) << 8) | uchar(reply[4 + 2 * index]);
}

} // namespace

class TestCliFieldKit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void traceAndReplayWithFaults();
    void windowTraceReplaysToCli();
    void malformedTraceNamesItsLine_data();
    void malformedTraceNamesItsLine();
    void replayLogsARequestItDoesNotHold();
    void numbersArePlainDecimals();
    void traceThatCannotBeWritten_data();
    void traceThatCannotBeWritten();
};

// A million seconds in all (time 1000.0 s times 1000.0) is written out, as every number is,
// where a shortest form would give 1e+06 in JSON and CSV alike.
void TestCliFieldKit::numbersArePlainDecimals()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kRecordedPort);
    module.setRegister(5, 10000);
    module.setRegister(7, 10000);
    const CliRun read = CliRun::of(ports, {"read", "--port=COM5", "--json"});
    QCOMPARE(read.exitCode, 0);
    QVERIFY2(read.output.contains("\"time_total_s\": 1000000,"), read.output.constData());
    const CliRun watch = CliRun::of(ports, {"watch", "--port=COM5", "--csv", "--count=1"});
    QCOMPARE(watch.exitCode, 0);
    QCOMPARE(watch.lines.size(), 2);
    QVERIFY2(watch.lines[1].contains(u",1000.0s(1000000s),1000.0,") && watch.lines[1].contains(u",1000,1000,1000000,"),
        qPrintable(watch.lines[1]));
}

void TestCliFieldKit::traceThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("trace");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("error");
    // /dev/full opens and takes no byte, not even the trace's first line: a trace on a full disk
    // is refused before anything is sent.
    QTest::newRow("full disk") << QStringLiteral("/dev/full") << 7 << false
                               << QStringLiteral("cannot write the trace to /dev/full: ");
    QTest::newRow("no such folder") << QStringLiteral("no-such-folder/t.trace") << 7 << false
                                    << QStringLiteral("cannot write the trace to no-such-folder/t.trace: ");
    QTest::newRow("no name") << QString() << 2 << false << QStringLiteral("--trace wants a file name");
}

// The trace is part of what the command was asked to do: one that is cut short or never begun
// is an output failure, said, not a success.
void TestCliFieldKit::traceThatCannotBeWritten()
{
    QFETCH(QString, trace);
    QFETCH(int, status);
    QFETCH(bool, sent);
    QFETCH(QString, error);
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kRecordedPort);
    const CliRun run = CliRun::of(ports, {"read", "--port=COM5", "--trace=" + trace});
    QCOMPARE(run.exitCode, status);
    QVERIFY2(run.error.contains(error), qPrintable(run.error));
    QCOMPARE(run.lines.isEmpty(), !sent);
    QCOMPARE(module.requests().isEmpty(), !sent);
}

// A watch of five cycles: good; no answer to the first read; a short first reply; a bad CRC in
// the second reply; good. The trace holds every frame byte for byte, and a replay of it gives a
// second watch the same registers and the same faults, frame for frame.
void TestCliFieldKit::traceAndReplayWithFaults()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kRecordedPort);
    module.setRegister(0, 65531); // Vout -0.5 V
    module.setRegister(9, 0); // preset -5 V
    module.setRegister(11, 300); // a band of 15 V each side: held at -10 V
    for (const FaultSpec &fault : {kAnswered, kAnswered, FaultSpec {Fault::NoAnswer},
             FaultSpec {Fault::MissingBytes, 0ms, 5}, kAnswered, FaultSpec {Fault::BadCrc}})
        module.queueFault(fault);
    QTemporaryDir dir;
    const QString recorded = dir.filePath(QStringLiteral("recorded.trace"));
    const QStringList watch {"watch", "--csv", "--interval=150", "--count=5"};

    const CliRun first = CliRun::of(ports, watch + QStringList {"--port=COM5", "--trace=" + recorded});
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.lines.size(), 6);
    QVERIFY2(first.error.startsWith("zemtar-cli: watch: 5 cycles, 2 good, 1 with registers 0 to 20 only (1 bad CRC "
                                    "(registers 21 to 40)), 2 failed (1 time-out, 1 wrong length)\n"),
        qPrintable(first.error));

    const core::TraceReadResult trace = traceOf(recorded);
    QVERIFY2(trace.ok(), qPrintable(trace.error));
    // Every request the module saw, in order, and nothing else sent.
    QList<QByteArray> sent;
    QList<QByteArray> taken;
    for (const core::TraceRecord &record : trace.records) {
        if (record.direction == core::TraceDirection::Sent)
            sent.append(record.bytes);
        else if (record.direction == core::TraceDirection::Taken)
            taken.append(record.bytes);
    }
    QList<QByteArray> requests;
    for (const virtual_module::ReceivedRequest &request : module.requests())
        requests.append(request.bytes);
    QCOMPARE(sent, requests);
    // Each reply as it came: good, good; none; 42 bytes; good, bad CRC; good, good.
    const QByteArray firstReply = replyOf(module, 0, 21);
    const QByteArray secondReply = replyOf(module, 21, 20);
    QCOMPARE(taken.size(), 8);
    QCOMPARE(taken[0], firstReply);
    QCOMPARE(taken[1], secondReply);
    QCOMPARE(taken[2], QByteArray());
    QCOMPARE(taken[3], firstReply.first(42));
    QCOMPARE(taken[4], firstReply);
    QCOMPARE(taken[5].size(), secondReply.size());
    QCOMPARE(taken[5].first(43), secondReply.first(43));
    QVERIFY(taken[5] != secondReply);
    QCOMPARE(taken[6], firstReply);
    QCOMPARE(taken[7], secondReply);

    ModuleProcess replay;
    QVERIFY(replay.start({"--replay", recorded, "--instant", "--link", ports.pathOf(kReplayPort)}));
    const QString replayed = dir.filePath(QStringLiteral("replayed.trace"));
    const CliRun second = CliRun::of(ports, watch + QStringList {"--port=COM6", "--trace=" + replayed});
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(csvWithoutTimes(second.lines), csvWithoutTimes(first.lines));
    const core::TraceReadResult again = traceOf(replayed);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(recordTexts(again.records), recordTexts(trace.records));
}

// The window's trace, as zemtar-demo writes it on standard error with the logging rule, among its
// other messages: the command line reads from its replay the registers the window read first.
void TestCliFieldKit::windowTraceReplaysToCli()
{
    PortFixture ports;
    QTemporaryDir dir;
    QProcess demo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zemtar.frames.debug=true"));
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TMPDIR"), dir.path());
    demo.setProcessEnvironment(environment);
    const QString windowTrace = dir.filePath(QStringLiteral("window.trace"));
    demo.setStandardErrorFile(windowTrace);
    demo.start(QStringLiteral(ZEMTAR_DEMO), {"--screenshot", dir.filePath("shot.png"), "--seconds", "2"});
    QVERIFY(demo.waitForFinished(60000));
    QCOMPARE(demo.exitCode(), 0);

    const core::TraceReadResult trace = traceOf(windowTrace);
    QVERIFY2(trace.ok(), qPrintable(trace.error));
    // The first good replies to the poll's two reads.
    QByteArray firstReply;
    QByteArray secondReply;
    for (qsizetype i = 0; i + 1 < trace.records.size(); ++i) {
        const core::TraceRecord &request = trace.records[i];
        const core::TraceRecord &reply = trace.records[i + 1];
        if (request.direction != core::TraceDirection::Sent || reply.direction != core::TraceDirection::Taken)
            continue;
        if (request.bytes.size() > 3 && request.bytes[3] == 0 && firstReply.isEmpty())
            firstReply = reply.bytes;
        if (request.bytes.size() > 3 && request.bytes[3] == 21 && secondReply.isEmpty())
            secondReply = reply.bytes;
    }
    QCOMPARE(firstReply.size(), 47);
    QCOMPARE(secondReply.size(), 45);

    ModuleProcess replay;
    QVERIFY(replay.start({"--replay", windowTrace, "--instant", "--link", ports.pathOf(kReplayPort)}));
    const CliRun read = CliRun::of(ports, {"read", "--port=COM6", "--json"});
    QCOMPARE(read.exitCode, 0);
    const QJsonObject object = QJsonDocument::fromJson(read.output).object();
    const QJsonArray registers = object.value("registers").toArray();
    QCOMPARE(registers.size(), 41);
    for (int r = 0; r < 21; ++r)
        QCOMPARE(registers.at(r).toInt(-1), registerOf(firstReply, r));
    for (int r = 21; r < 41; ++r)
        QCOMPARE(registers.at(r).toInt(-1), registerOf(secondReply, r - 21));
    // The numbers beside them: Vout in volts, signed.
    const int vout = registerOf(firstReply, 0);
    QCOMPARE(object.value("values").toObject().value("vout_v").toDouble(), (vout > 32768 ? vout - 65536 : vout) / 10.0);
}

void TestCliFieldKit::malformedTraceNamesItsLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error"); // after "zemtar-virtual-module: <path>: "
    QTest::newRow("a reply cut short") << QByteArray(
        "zemtar.frames: zemtar frame trace 1, began 2026-12-13T21:10:02.123\n"
        "zemtar.frames: 0.412 21:10:02.123 TX 01 03 00 00 00 15 84 05 | read of registers 0 to 20\n"
        "zemtar.frames: 55.204 21:10:02.178 RX 01 03 2")
                                       << QStringLiteral("line 3: no \" | \" before the words");
    // An empty file has no line to name.
    QTest::newRow("an empty file") << QByteArray() << QStringLiteral("the file is empty: not a trace");
}

void TestCliFieldKit::malformedTraceNamesItsLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.trace"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QProcess module;
    module.start(QStringLiteral(ZEMTAR_VIRTUAL_MODULE_PROGRAM), {"--replay", path, "--link", dir.filePath("com")});
    QVERIFY(module.waitForFinished(30000));
    QCOMPARE(module.exitStatus(), QProcess::NormalExit);
    QCOMPARE(module.exitCode(), 1);
    QCOMPARE(module.readAllStandardOutput(), QByteArray());
    QCOMPARE(QString::fromUtf8(module.readAllStandardError()),
        QStringLiteral("zemtar-virtual-module: %1: %2\n").arg(path, error));
}

// A replay stays silent to a request its trace does not hold, and its --log says so; a request
// the trace holds is logged plainly, even when its recorded answer is silence.
void TestCliFieldKit::replayLogsARequestItDoesNotHold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("first-block.trace"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("zemtar.frames: zemtar frame trace 1, began 2026-12-13T21:10:02.123\n"
               "zemtar.frames: 0.412 21:10:02.123 TX 01 03 00 00 00 15 84 05 | read of registers 0 to 20 at address 1\n"
               "zemtar.frames: 402.5 21:10:02.525 RX | time-out after 400 ms\n");
    file.close();
    PortFixture ports;
    ModuleProcess replay;
    QVERIFY(replay.start({"--replay", path, "--instant", "--log", "--link", ports.pathOf(kReplayPort)}));
    const CliRun read = CliRun::of(ports, {"read", "--port=COM6", "--retries=0"});
    QCOMPARE(read.exitCode, 4);
    const CliRun config = CliRun::of(ports, {"config", "--port=COM6"});
    QCOMPARE(config.exitCode, 4);
    replay.process().terminate();
    QVERIFY(replay.process().waitForFinished(10000));
    const QStringList log = QString::fromUtf8(replay.process().readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QStringList requests;
    for (const QString &line : log)
        requests.append(line.section(u' ', 1));
    QCOMPARE(requests,
        QStringList({QStringLiteral("request 01 03 00 00 00 15 84 05"),
            QStringLiteral("request 01 03 00 15 00 14 54 01 (not in the trace: no answer)"),
            QStringLiteral("request 01 03 00 15 00 14 54 01 (not in the trace: no answer)")}));
}

QTEST_GUILESS_MAIN(TestCliFieldKit)
#include "tst_cli_field_kit.moc"
