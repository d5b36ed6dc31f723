// The wire trace on the core: what a session writes for each frame and each reply on a real pty
// with the virtual module's faults, the same lines through the logging category, and the reader
// that takes a trace from outside.

#include "frame_vectors.h"
#include "port_fixture.h"

#include "core/frame_trace.h"
#include "core/session.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(virtual_module::FaultSpec)

namespace {

constexpr int kPort = 5;

// What the category writes, formatted as Qt's default message pattern puts it on standard error.
QByteArray categoryLines;
void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) == "zemtar.frames")
        categoryLines += qFormatLogMessage(type, context, message).toUtf8() + '\n';
}

// The bytes and words of a trace's records, without their times.
QStringList recordsOf(const QByteArray &trace)
{
    const core::TraceReadResult read = core::readTrace(trace);
    if (!read.ok())
        return {QStringLiteral("error: ") + read.error};
    QStringList records;
    for (const core::TraceRecord &record : read.records) {
        const char *direction = record.direction == core::TraceDirection::Sent
            ? "TX"
            : (record.direction == core::TraceDirection::Taken ? "RX" : "--");
        records.append(
            QStringLiteral("%1 %2| %3")
                .arg(QLatin1String(direction),
                    record.bytes.isEmpty() ? QString() : record.bytes.toHex(' ').toUpper() + u' ', record.words));
    }
    return records;
}

} // namespace

class TestFrameTrace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWithFaults_data();
    void readsWithFaults();
    void aPortThatFailsUnderAReadIsTraced();
    void categoryOffByDefault();
    void readerRefusesMalformed_data();
    void readerRefusesMalformed();
    void readerSkipsOtherOutput();
};

void TestFrameTrace::readsWithFaults_data()
{
    QTest::addColumn<virtual_module::FaultSpec>("fault");
    QTest::addColumn<QString>("reply"); // how the module's reply is changed
    QTest::newRow("good") << virtual_module::FaultSpec {virtual_module::Fault::Late, 0ms} << QStringLiteral("good");
    QTest::newRow("bad CRC") << virtual_module::FaultSpec {virtual_module::Fault::BadCrc} << QStringLiteral("bad CRC");
    QTest::newRow("short reply") << virtual_module::FaultSpec {virtual_module::Fault::MissingBytes, 0ms, 5}
                                 << QStringLiteral("short");
    QTest::newRow("long reply") << virtual_module::FaultSpec {virtual_module::Fault::ExtraBytes, 0ms, 2}
                                << QStringLiteral("long");
    QTest::newRow("time-out") << virtual_module::FaultSpec {virtual_module::Fault::NoAnswer}
                              << QStringLiteral("time-out");
}

// One read of a session with the module's fault: the device and the category each get the same
// records, every byte as it crossed the line.
void TestFrameTrace::readsWithFaults()
{
    QFETCH(virtual_module::FaultSpec, fault);
    QFETCH(QString, reply);

    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    core::Session session(ports.portMap());
    session.state.Com_Port = kPort;
    module.queueFault(fault);

    // The module's reply, built here from its registers.
    QByteArray good = QByteArray::fromHex("01 03 2A");
    for (int r = 0; r <= 20; ++r) {
        good.append(char(module.registerValue(r) >> 8));
        good.append(char(module.registerValue(r) & 0xFF));
    }
    good = virtual_module::withCrc(good);
    QCOMPARE(good.size(), 47);
    QByteArray badCrc = good;
    const auto rx = [](const QByteArray &bytes, const QString &words) {
        return QStringLiteral("RX %1 | %2").arg(QString::fromLatin1(bytes.toHex(' ').toUpper()), words);
    };
    QStringList records {QStringLiteral("TX 01 03 00 00 00 15 84 05 | read of registers 0 to 20 at address 1")};
    if (reply == u"good") {
        records << rx(good, QStringLiteral("reply with 21 registers"));
    } else if (reply == u"bad CRC") {
        records << QStringLiteral("bad CRC"); // its bytes are the module's; checked below
    } else if (reply == u"short") {
        records << rx(good.first(42), QStringLiteral("wrong length, 42 bytes of 47, time-out after 400 ms"))
                << QStringLiteral("-- | input discarded, 42 bytes");
    } else if (reply == u"long") {
        records << rx(good + "\x55\x55", QStringLiteral("wrong length, 49 bytes of 47, time-out after 400 ms"))
                << QStringLiteral("-- | input discarded, 49 bytes");
    } else {
        records << QStringLiteral("RX | time-out after 400 ms");
    }

    categoryLines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("zemtar.frames.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    session.traceTo(&device);
    const core::BlockRead read = session.readBlock(core::kFirstBlock, [] { return std::uint8_t {1}; });
    session.traceTo(nullptr);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QStringList traced = recordsOf(device.data());
    if (reply == u"bad CRC") {
        // The same bytes but for the CRC, which is not the right one.
        QCOMPARE(traced.size(), 2);
        const QByteArray taken = QByteArray::fromHex(traced[1].mid(3, 47 * 3 - 1).toLatin1());
        QCOMPARE(taken.first(45), good.first(45));
        QVERIFY(taken != good);
        QCOMPARE(traced[1].mid(47 * 3 + 3), QStringLiteral("| bad CRC, 47 bytes"));
        traced[1] = QStringLiteral("bad CRC");
    }
    QCOMPARE(traced, records);
    QCOMPARE(recordsOf(categoryLines).size(), records.size());
    QVERIFY(device.data().startsWith("zemtar.frames: zemtar frame trace 1, began "));
    QVERIFY(categoryLines.startsWith("zemtar.frames: zemtar frame trace 1, began "));
    // A round trip only for a reply of the right length, never below its bytes' time on the line
    // (the module answers at once here: the pty carries the bytes at no rate of its own).
    QCOMPARE(read.roundTrip.has_value(), reply == u"good" || reply == u"bad CRC");
    if (read.roundTrip)
        QVERIFY(*read.roundTrip > 0us && *read.roundTrip < core::kReadReplyTimeout);
}

// The device goes away while the read waits for its reply: the request's line is followed by
// the failure, not by the next request.
void TestFrameTrace::aPortThatFailsUnderAReadIsTraced()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    core::Session session(ports.portMap());
    session.state.Com_Port = kPort;
    module.queueFault({virtual_module::Fault::NoAnswer});
    QObject::connect(
        &module, &virtual_module::VirtualModule::requestReceived, &module, [&module] { module.close(); },
        Qt::QueuedConnection);

    QBuffer device;
    device.open(QIODevice::WriteOnly);
    session.traceTo(&device);
    const core::BlockRead read = session.readBlock(core::kFirstBlock, [] { return std::uint8_t {1}; });
    session.traceTo(nullptr);

    QCOMPARE(read.fault, core::ReadFault::PortFailure);
    const QStringList traced = recordsOf(device.data());
    QVERIFY2(traced.size() >= 2, qPrintable(traced.join(u'\n')));
    QCOMPARE(traced.first(2),
        QStringList({QStringLiteral("TX 01 03 00 00 00 15 84 05 | read of registers 0 to 20 at address 1"),
            QStringLiteral("-- | port failed, The serial device has gone away")}));
}

void TestFrameTrace::categoryOffByDefault()
{
    QVERIFY(!lcFrames().isDebugEnabled());
    core::FrameTrace trace;
    QVERIFY(!trace.active());
}

void TestFrameTrace::readerRefusesMalformed_data()
{
    const QByteArray head = "zemtar.frames: zemtar frame trace 1, began 2026-12-13T21:10:02.123\n";
    const QByteArray good = "zemtar.frames: 0.412 21:10:02.123 TX 01 03 00 00 00 15 84 05 | read\n";
    QTest::addColumn<QByteArray>("trace");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("the file is empty: not a trace");
    QTest::newRow("no trace in it") << QByteArray(
        "hello\nworld\n") << QStringLiteral("line 2: end of file and no line \"zemtar frame trace 1\": not a trace");
    QTest::newRow("record before the format line")
        << good << QStringLiteral("line 1: a trace line before the line \"zemtar frame trace 1\"");
    QTest::newRow("another version") << QByteArray("zemtar.frames: zemtar frame trace 2, began x\n")
                                     << QStringLiteral("line 1: trace format 2, this program reads format 1");
    QTest::newRow("truncated record") << head + good + "zemtar.frames: 457.310 21:10:0"
                                      << QStringLiteral("line 3: no \" | \" before the words");
    QTest::newRow("odd hex") << head + "zemtar.frames: 1.000 21:10:02.123 RX 01 3 | x\n"
                             << QStringLiteral("line 2: \"3\" is not a byte in two hex digits");
    QTest::newRow("bad direction") << head + "zemtar.frames: 1.000 21:10:02.123 XX 01 | x\n"
                                   << QStringLiteral("line 2: the direction \"XX\" is not TX, RX or --");
    QTest::newRow("bad time") << head + "zemtar.frames: -1 21:10:02.123 TX 01 | x\n"
                              << QStringLiteral("line 2: the time \"-1\" is not milliseconds");
    QTest::newRow("bad clock") << head + "zemtar.frames: 1.0 25:10:02.123 TX 01 | x\n"
                               << QStringLiteral("line 2: the clock \"25:10:02.123\" is not hh:mm:ss.zzz");
    QTest::newRow("enormous line") << head + good + "zemtar.frames: " + QByteArray(100000, 'A') + '\n'
                                   << QStringLiteral("line 3: longer than 4096 bytes");
}

void TestFrameTrace::readerRefusesMalformed()
{
    QFETCH(QByteArray, trace);
    QFETCH(QString, error);
    const core::TraceReadResult read = core::readTrace(trace);
    QCOMPARE(read.error, error);
    QVERIFY(read.records.isEmpty());
}

// A window's standard error: other messages, and a message pattern with a time stamp before
// the category.
void TestFrameTrace::readerSkipsOtherOutput()
{
    const QByteArray stderrText = "qt.qpa.xcb: could not connect to display\n"
                                  "[21:10:02] zemtar.frames: zemtar frame trace 1, began 2026-12-13T21:10:02.123\n"
                                  "some other line | with a bar\n"
                                  "[21:10:02] zemtar.frames: 0.412 21:10:02.123 TX 01 03 00 00 00 15 84 05 | read\n"
                                  "[21:10:03] zemtar.frames: 402.5 21:10:02.525 RX | time-out after 400 ms\n";
    const core::TraceReadResult read = core::readTrace(stderrText);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.records.size(), 2);
    QCOMPARE(read.records[0].line, 4);
    QCOMPARE(read.records[0].bytes, frames::kReadFirstBlock);
    QCOMPARE(read.records[1].direction, core::TraceDirection::Taken);
    QVERIFY(read.records[1].bytes.isEmpty());
    QCOMPARE(read.records[1].msecs, 402.5);
}

QTEST_GUILESS_MAIN(TestFrameTrace)
#include "tst_frame_trace.moc"
