// zemtar-cli watch: cycles at the interval, CSV and readable lines, failed cycles that do not end
// the watch, a lost adapter opened again, and a clean end on SIGINT and SIGTERM. The program runs
// as a process of its own against a virtual module on a pseudo-terminal.

#include "cli_rig.h"
#include "sysfs_fixture.h"

#include "cli/exit_status.h"

#include "cli/options.h"
#include "core/protocol.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(virtual_module::FaultSpec)

using virtual_module::Fault;
using virtual_module::FaultSpec;

namespace {

constexpr int kPort = 5;
// The interval the timing test asks for, well apart from the default and the shortest one.
constexpr auto kInterval = 200ms;
static_assert(kInterval != cli::kDefaultInterval && kInterval != cli::kShortestInterval);
// The cycles' timer keeps its own schedule, so the first and the last of a run are as many
// intervals apart as there are gaps between them; either may start late on a busy machine (two
// builds on two cores), the last one most. Generous: it only catches a watch that does not keep
// to its interval.
constexpr auto kEarlyTolerance = 50ms;
constexpr auto kLateTolerance = 300ms;
// A stop ends the watch once the cycle under way has ended: at most two reads that run into their
// time-out, and the time a busy machine needs to start and end a process.
constexpr auto kStopDeadline = 2 * core::kReadReplyTimeout + 2s;

const QByteArray kFirstBlockRequest = QByteArray::fromHex("0103000000158405");

const QStringList kHeader {"timestamp", "Vout", "Iout", "PWM", "DC", "Time", "Mult", "Preset", "Limit", "PWM set-point",
    "Version", "UP", "DOWN", "PRESET", "VIN EN", "coefficient", "status", "vout_v", "iout_a", "pwm_pct", "dc_v",
    "time_s", "mult", "time_total_s", "preset_pct", "preset_v", "limit_pct", "limit_low_v", "limit_high_v",
    "pwm_setpoint_pct", "version", "round_trip_ms"};
constexpr int kStatusColumn = 16;
// The fields after the time stamp of a good cycle of the virtual module as it starts.
// Then its numbers, and the round trip, which differs from cycle to cycle.
const QStringList kModuleFields {"24.5V", "1.2A", "50.5%", "24.00", "2.5s(3.75s)", "1.5", "75%(2.5V)",
    "20%((1.5)V-(3.5)V)", "35%", "V1.2", "1", "0", "1", "0", "1000", "ok", "24.5", "1.2", "50.5", "24", "2.5", "1.5",
    "3.75", "75", "2.5", "20", "1.5", "3.5", "35", "1.2"};

// A good cycle's fields after the time stamp, with its round trip checked and taken off: two reads
// of a module that answers at the line's rate or at once, within their time-outs.
QStringList goodCycleFields(const QStringList &fields)
{
    bool number = false;
    const double roundTrip = fields.last().toDouble(&number);
    if (!number || roundTrip <= 0 || roundTrip >= 2 * double(core::kReadReplyTimeout.count()))
        return {QStringLiteral("round trip: ") + fields.last()};
    return fields.mid(1, fields.size() - 2);
}

const FaultSpec kNoFault {Fault::Late, 0ms};

// The fields of a CSV line (RFC 4180: quoted fields may hold commas and doubled quotes).
QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

// ISO 8601 with milliseconds and an explicit offset, as the status column's neighbour has it.
QDateTime timestampOf(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
    if (!shape.match(text).hasMatch())
        return {};
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QList<qint64> firstBlockRequestTimes(const virtual_module::VirtualModule &module)
{
    QList<qint64> times;
    for (const virtual_module::ReceivedRequest &request : module.requests()) {
        if (request.bytes == kFirstBlockRequest)
            times.append(request.msecsSinceEpoch);
    }
    return times;
}

} // namespace

class TestCliWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cyclesAtTheInterval();
    void failedCyclesGoOn_data();
    void failedCyclesGoOn();
    void stopsCleanlyOnSignal_data();
    void stopsCleanlyOnSignal();
    void reopensLostAdapter();
    void noGoodCycleIsNoAnswer();
    void traceFailsDuringTheWatch();
    void severalModulesAtOnce();
    void followsASerialNumber();
};

void TestCliWatch::cyclesAtTheInterval()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    module.setPacing(virtual_module::Pacing::LineRate);
    constexpr int kCycles = 5;

    const CliRun run = CliRun::of(ports,
        {"watch", "--port=COM5", "--csv", QStringLiteral("--interval=%1").arg(kInterval.count()),
            QStringLiteral("--count=%1").arg(kCycles)});
    QCOMPARE(run.exitCode, 0);
    // The line's health. The virtual module paces its replies but takes a request the moment it is
    // written, so its reads run a little below the request's and the reply's time on the wire
    // together: the figures are not checked here.
    const QStringList summary = run.error.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(summary.size(), 3);
    QCOMPARE(summary[0], QStringLiteral("zemtar-cli: watch: 5 cycles, 5 good, 0 failed"));
    QVERIFY2(
        summary[1].startsWith(QStringLiteral("zemtar-cli: round trip of 10 reads: minimum ")), qPrintable(summary[1]));
    QVERIFY2(summary[2].endsWith(QStringLiteral(" the reads' time on the wire (median; 63.0 ms for registers 0 to "
                                                "20, 60.7 ms for registers 21 to 40 at 9600 baud)")),
        qPrintable(summary[2]));
    QCOMPARE(run.lines.size(), 1 + kCycles);
    QCOMPARE(csvFields(run.lines.first()), kHeader);
    QDateTime previous;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        const QStringList fields = csvFields(run.lines.at(cycle));
        QCOMPARE(fields.size(), kHeader.size());
        QCOMPARE(goodCycleFields(fields), kModuleFields);
        const QDateTime stamp = timestampOf(fields.first());
        QVERIFY2(stamp.isValid(), qPrintable(fields.first()));
        if (previous.isValid())
            QVERIFY(stamp > previous);
        previous = stamp;
    }

    // One poll a cycle, the cycles kInterval apart.
    const QList<qint64> times = firstBlockRequestTimes(module);
    QCOMPARE(times.size(), kCycles);
    QCOMPARE(module.requests().size(), 2 * kCycles);
    const qint64 span = times.last() - times.first();
    const auto expected = (kCycles - 1) * kInterval;
    QVERIFY2(span >= (expected - kEarlyTolerance).count() && span <= (expected + kLateTolerance).count(),
        qPrintable(
            QStringLiteral("%1 cycles took %2 ms, not about %3 ms").arg(kCycles).arg(span).arg(expected.count())));
}

void TestCliWatch::failedCyclesGoOn_data()
{
    QTest::addColumn<bool>("csv");
    QTest::newRow("CSV") << true;
    QTest::newRow("readable") << false;
}

// Cycle 1 good, cycle 2 without a reply, cycle 3 with a bad CRC in its second read, cycle 4 good.
void TestCliWatch::failedCyclesGoOn()
{
    QFETCH(bool, csv);

    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    for (const FaultSpec &fault :
        {kNoFault, kNoFault, FaultSpec {Fault::NoAnswer}, kNoFault, FaultSpec {Fault::BadCrc}})
        module.queueFault(fault);

    QStringList arguments {"watch", "--port=COM5", "--interval=150", "--count=4"};
    if (csv)
        arguments.append(QStringLiteral("--csv"));
    const CliRun run = CliRun::of(ports, arguments);
    QCOMPARE(run.exitCode, 0);
    // The cycle whose second read failed kept its first block, and is counted apart.
    QVERIFY2(run.error.startsWith(QStringLiteral("zemtar-cli: watch: 4 cycles, 2 good, 1 with registers 0 to 20 only "
                                                 "(1 bad CRC (registers 21 to 40)), 1 failed (1 time-out)\n")),
        qPrintable(run.error));
    const QStringList cycles = csv ? run.lines.mid(1) : run.lines;
    QCOMPARE(cycles.size(), 4);

    if (csv) {
        // A failed cycle: the status alone, the texts' columns before it and the numbers' after it empty.
        const QStringList before(kStatusColumn - 1);
        const QStringList after(kHeader.size() - kStatusColumn - 1);
        QCOMPARE(goodCycleFields(csvFields(cycles[0])), kModuleFields);
        QCOMPARE(csvFields(cycles[1]).mid(1), before + QStringList {"time-out"} + after);
        // The first block kept: its texts, inputs and numbers; the coefficient and round trip empty.
        QStringList kept = kModuleFields;
        kept[kStatusColumn - 2] = QString();
        kept[kStatusColumn - 1] = QStringLiteral("bad CRC (registers 21 to 40)");
        QCOMPARE(csvFields(cycles[2]).mid(1), kept + QStringList {QString()});
        QCOMPARE(goodCycleFields(csvFields(cycles[3])), kModuleFields);
        return;
    }
    const QStringList good {"Vout 24.5V", "Iout 1.2A", "PWM 50.5%", "DC 24.00", "Time 2.5s(3.75s)", "Mult 1.5",
        "Preset 75%(2.5V)", "Limit 20%((1.5)V-(3.5)V)", "PWM set-point 35%", "Version V1.2", "inputs UP, PRESET",
        "coefficient 1000"};
    for (const int cycle : {0, 3}) {
        const QStringList parts = cycles[cycle].split(QStringLiteral("  "));
        QVERIFY2(timestampOf(parts.first()).isValid(), qPrintable(cycles[cycle]));
        QCOMPARE(parts.mid(1), good);
    }
    QVERIFY2(cycles[1].contains(QStringLiteral("  failed: the module did not answer the read of registers 0 to 20")),
        qPrintable(cycles[1]));
    QCOMPARE(cycles[2].split(QStringLiteral("  ")).mid(1, good.size() - 1), good.mid(0, good.size() - 1));
    QVERIFY2(cycles[2].endsWith(QStringLiteral("  failed: the module's reply to the read of registers 21 to 40 has a "
                                               "bad CRC (1 attempt)")),
        qPrintable(cycles[2]));
}

// A watch in which no cycle got a valid reply has watched nothing: status 4, with every cycle's
// cause kept in the CSV.
void TestCliWatch::noGoodCycleIsNoAnswer()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    module.queueFault({Fault::NoAnswer});
    module.queueFault({Fault::BadCrc});

    const CliRun run = CliRun::of(ports, {"watch", "--port=COM5", "--interval=150", "--count=2", "--csv"});
    QCOMPARE(run.exitCode, int(cli::ExitStatus::NoAnswer));
    QCOMPARE(run.lines.size(), 3);
    QCOMPARE(csvFields(run.lines[1]).at(kStatusColumn), QStringLiteral("time-out"));
    QCOMPARE(csvFields(run.lines[2]).at(kStatusColumn), QStringLiteral("bad CRC"));
    // After the watch's summary.
    QVERIFY2(run.error.startsWith(QStringLiteral("zemtar-cli: watch: 2 cycles, 0 good, 2 failed (1 bad CRC, 1 "
                                                 "time-out)\n")),
        qPrintable(run.error));
    QVERIFY2(
        run.error.contains(QStringLiteral("\nzemtar-cli: no cycle of 2 got a valid reply")), qPrintable(run.error));
}

// The trace's disk fills up at the third cycle: the failure is said at once and the watch ends
// after that cycle's row (7), where it went on to its end and said it only then.
void TestCliWatch::traceFailsDuringTheWatch()
{
    PortFixture ports;
    ports.addModule(kPort);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString trace = folder.filePath(QStringLiteral("trace.txt"));
    CliProcess watch(ports);
    // The format line and two cycles of four frames each are about 800 bytes.
    watch.limitFileSize(800);
    watch.start({"watch", "--port=COM5", "--csv", "--interval=150", "--count=20", "--trace=" + trace});
    QVERIFY(watch.waitForFinished());
    QVERIFY(watch.exitedNormally());
    QCOMPARE(watch.exitCode(), int(cli::ExitStatus::OutputFailed));
    const QStringList lines = watch.lines();
    QVERIFY2(lines.size() >= 2 && lines.size() <= 5, qPrintable(lines.join(u'\n')));
    QVERIFY2(watch.standardError().startsWith(QStringLiteral("zemtar-cli: cannot write the trace to %1: ").arg(trace)),
        qPrintable(watch.standardError()));
    QCOMPARE(watch.standardError().count(QStringLiteral("cannot write the trace")), 1);
}

void TestCliWatch::stopsCleanlyOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestCliWatch::stopsCleanlyOnSignal()
{
    QFETCH(int, signalNumber);

    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    module.setPacing(virtual_module::Pacing::LineRate);
    CliProcess watch(ports);
    watch.start({"watch", "--port=COM5", "--csv", "--interval=150"});
    QVERIFY(watch.waitForLines(3));

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    watch.sendSignal(signalNumber);
    QVERIFY2(watch.waitForFinished(kStopDeadline), "the watch did not end");
    QVERIFY2(watch.exitedNormally(), "the signal killed the watch");
    QCOMPARE(watch.exitCode(), 0);
    QVERIFY(sinceSignal.elapsed() <= std::chrono::milliseconds(kStopDeadline).count());
    // Nothing on standard error but the summary.
    QVERIFY2(watch.standardError().startsWith(
                 QStringLiteral("zemtar-cli: watch: %1 cycles, %1 good, 0 failed\n").arg(watch.lines().size() - 1)),
        qPrintable(watch.standardError()));
    QCOMPARE(watch.standardError().count(u'\n'), 3);
    // Every line whole, every cycle that began printed.
    QVERIFY(watch.standardOutput().endsWith('\n'));
    const QStringList lines = watch.lines();
    QVERIFY(lines.size() >= 3);
    for (const QString &line : lines.mid(1))
        QCOMPARE(goodCycleFields(csvFields(line)), kModuleFields);
    QCOMPARE(firstBlockRequestTimes(module).size(), lines.size() - 1);
}

// The adapter goes away during the watch and comes back at the same device node.
void TestCliWatch::reopensLostAdapter()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    CliProcess watch(ports);
    watch.start({"watch", "--port=COM5", "--csv", "--interval=150"});
    QVERIFY(watch.waitForLines(3));

    module.close();
    QVERIFY(watch.waitForLines(watch.lines().size() + 3));
    QVERIFY(module.open(ports.pathOf(kPort)));
    const qsizetype beforeBack = watch.lines().size();
    QVERIFY(watch.waitForLines(beforeBack + 3));
    watch.sendSignal(SIGINT);
    QVERIFY(watch.waitForFinished(kStopDeadline));
    QCOMPARE(watch.exitCode(), 0);

    // The status column: good cycles, then failed ones while the adapter was away (the port is
    // closed and cannot be opened), then good ones again.
    QStringList statuses;
    for (const QString &line : watch.lines().mid(1))
        statuses.append(csvFields(line).at(kStatusColumn));
    qsizetype firstFailed = 0;
    while (firstFailed < statuses.size() && statuses.at(firstFailed) == QStringLiteral("ok"))
        ++firstFailed;
    QVERIFY2(firstFailed >= 2, qPrintable(statuses.join(u' ')));
    QVERIFY2(statuses.contains(QStringLiteral("port not open")), qPrintable(statuses.join(u' ')));
    QVERIFY2(statuses.last() == QStringLiteral("ok") && statuses.at(statuses.size() - 2) == QStringLiteral("ok"),
        qPrintable(statuses.join(u' ')));
    QVERIFY(statuses.indexOf(QStringLiteral("ok"), firstFailed) > firstFailed);
}

// Three modules in one watch: a healthy one at the line's rate, one silent for its first cycles,
// one with faulty replies. Each is polled on its own line: the healthy one keeps its beat and its
// round trip while the silent one waits out its time-outs, and the silent one recovers.
void TestCliWatch::severalModulesAtOnce()
{
    PortFixture ports;
    virtual_module::VirtualModule &healthy = ports.addModule(5);
    healthy.setPacing(virtual_module::Pacing::LineRate);
    virtual_module::VirtualModule &silent = ports.addModule(6);
    constexpr int kSilentCycles = 4;
    for (int i = 0; i < kSilentCycles; ++i)
        silent.queueFault({Fault::NoAnswer});
    virtual_module::VirtualModule &faulty = ports.addModule(7);
    for (const FaultSpec &fault : {FaultSpec {Fault::BadCrc}, kNoFault, kNoFault, FaultSpec {Fault::MissingBytes}})
        faulty.queueFault(fault);
    constexpr int kCycles = 8;

    const CliRun run = CliRun::of(ports,
        {"watch", "--port=COM5", "--port=COM6", "--port=COM7", "--csv",
            QStringLiteral("--interval=%1").arg(kInterval.count()), QStringLiteral("--count=%1").arg(kCycles)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(csvFields(run.lines.first()), QStringList({"port", "device", "adapter_serial"}) + kHeader);
    QMap<QString, QStringList> statuses;
    QMap<QString, QDateTime> lastStamp;
    QList<double> healthyRoundTrips;
    for (const QString &line : run.lines.mid(1)) {
        const QStringList fields = csvFields(line);
        QCOMPARE(fields.size(), kHeader.size() + 3);
        const QString port = fields[0];
        QCOMPARE(fields[1], ports.pathOf(port.mid(3).toInt()));
        QCOMPARE(fields[2], QString());
        // Each port's rows in the order of their cycles.
        const QDateTime stamp = timestampOf(fields[3]);
        QVERIFY2(stamp.isValid() && (!lastStamp.contains(port) || stamp > lastStamp[port]), qPrintable(line));
        lastStamp[port] = stamp;
        statuses[port].append(fields[3 + kStatusColumn]);
        if (port == u"COM5")
            healthyRoundTrips.append(fields.last().toDouble());
    }
    QCOMPARE(statuses.keys(), QStringList({"COM5", "COM6", "COM7"}));
    QCOMPARE(statuses["COM5"], QStringList(kCycles, QStringLiteral("ok")));
    QCOMPARE(statuses["COM6"].mid(0, kSilentCycles), QStringList(kSilentCycles, QStringLiteral("time-out")));
    QCOMPARE(statuses["COM6"].mid(kSilentCycles), QStringList(kCycles - kSilentCycles, QStringLiteral("ok")));
    QCOMPARE(statuses["COM7"], QStringList({"bad CRC", "ok", "wrong length", "ok", "ok", "ok", "ok", "ok"}));

    // The healthy module's beat: its cycles kInterval apart, as with one module.
    const QList<qint64> times = firstBlockRequestTimes(healthy);
    QCOMPARE(times.size(), kCycles);
    const qint64 span = times.last() - times.first();
    const auto expected = (kCycles - 1) * kInterval;
    QVERIFY2(span >= (expected - kEarlyTolerance).count() && span <= (expected + kLateTolerance).count(),
        qPrintable(
            QStringLiteral("%1 cycles took %2 ms, not about %3 ms").arg(kCycles).arg(span).arg(expected.count())));
    // Its round trip: two reads at the line's rate, never a neighbour's time-out on top.
    for (const double roundTrip : healthyRoundTrips)
        QVERIFY2(roundTrip > 0 && roundTrip < double(core::kReadReplyTimeout.count()),
            qPrintable(QString::number(roundTrip)));

    // The summary per port.
    QVERIFY2(run.error.contains(QStringLiteral("zemtar-cli: COM5: watch: 8 cycles, 8 good, 0 failed\n")),
        qPrintable(run.error));
    QVERIFY2(run.error.contains(QStringLiteral("zemtar-cli: COM6: watch: 8 cycles, 4 good, 4 failed (4 time-out)\n")),
        qPrintable(run.error));
    QVERIFY2(run.error.contains(
                 QStringLiteral("zemtar-cli: COM7: watch: 8 cycles, 6 good, 2 failed (1 bad CRC, 1 wrong length)\n")),
        qPrintable(run.error));
}

// A watch of serial:NUMBER follows the adapter: unplugged, it fails its cycles; another adapter
// plugged in at its old node is never read; re-plugged under a new node (ttyUSB3), it is read
// there.
void TestCliWatch::followsASerialNumber()
{
    PortFixture ports;
    const QString folder = QFileInfo(ports.pathOf(1)).absolutePath();
    const QString serial = QStringLiteral("A50285BI");
    SysfsFixture sysfs;
    sysfs.plug(QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), QStringLiteral("ftdi_sio"), serial, 16);
    sysfs.exportToPrograms();
    virtual_module::VirtualModule adapter;
    QVERIFY(adapter.open(folder + QStringLiteral("/ttyUSB0")));

    CliProcess watch(ports);
    watch.start({"watch", "--port=serial:" + serial, "--json", "--interval=150"});
    QVERIFY(watch.waitForLines(2));
    adapter.close();
    sysfs.unplug(QStringLiteral("ttyUSB0"), QStringLiteral("1-1"));
    QVERIFY(watch.waitForLines(watch.lines().size() + 2));
    // Another adapter takes the old node; ours comes back as ttyUSB3.
    sysfs.plug(QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), QStringLiteral("ch341"), QStringLiteral("OTHER"));
    virtual_module::VirtualModule other;
    QVERIFY(other.open(folder + QStringLiteral("/ttyUSB0")));
    QVERIFY(watch.waitForLines(watch.lines().size() + 2));
    sysfs.plug(QStringLiteral("ttyUSB3"), QStringLiteral("1-4"), QStringLiteral("ftdi_sio"), serial, 16);
    QVERIFY(adapter.open(folder + QStringLiteral("/ttyUSB3")));
    const auto backAtTtyUsb3 = [&] {
        const QStringList lines = watch.lines();
        int found = 0;
        for (const QString &line : lines) {
            const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
            if (row.value(QStringLiteral("status")).toString() == u"ok"
                && row.value(QStringLiteral("device")).toString().endsWith(QStringLiteral("/ttyUSB3")))
                ++found;
        }
        return found;
    };
    for (int wait = 0; wait < 20 && backAtTtyUsb3() < 2; ++wait)
        QVERIFY(watch.waitForLines(watch.lines().size() + 1));
    QVERIFY2(backAtTtyUsb3() >= 2, qPrintable(watch.lines().join(u'\n')));
    watch.sendSignal(SIGINT);
    QVERIFY(watch.waitForFinished(kStopDeadline));
    QCOMPARE(watch.exitCode(), 0);
    QVERIFY2(other.requests().isEmpty(), "the adapter at the old node was read");

    QStringList statuses;
    for (const QString &line : watch.lines()) {
        const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
        QCOMPARE(row.value(QStringLiteral("port")).toString(), "serial:" + serial);
        QCOMPARE(row.value(QStringLiteral("adapter_serial")).toString(), serial);
        statuses.append(row.value(QStringLiteral("status")).toString());
    }
    QCOMPARE(statuses.first(), QStringLiteral("ok"));
    QVERIFY2(statuses.contains(QStringLiteral("port not open")), qPrintable(statuses.join(u' ')));
    QCOMPARE(statuses.last(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestCliWatch)
#include "tst_cli_watch.moc"
