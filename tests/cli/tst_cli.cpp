// zemtar-cli as a user runs it: the real program against virtual modules on pseudo-terminals of
// the test's own, checked by its exit status, its standard output (JSON and text parsed) and
// error, and by the requests that reached the module. Nothing here asserts a duration: the
// calibration's pace and the watch's interval are in tst_cli_calibrate and tst_cli_watch.

#include "cli_rig.h"
#include "root_command.h"
#include "sysfs_fixture.h"

#include "core/port_locks.h"

#include "cli/exit_status.h"
#include "cli/module_view.h"
#include "core/failure.h"
#include "core/serial_control.h"
#include "core/session.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>

#include <list>
#include <map>

#include <sys/stat.h>

Q_DECLARE_METATYPE(virtual_module::FaultSpec)

using virtual_module::Fault;
using virtual_module::FaultSpec;

namespace {

constexpr int kPort = 5;

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

// A fault that is none: the reply goes out at once, as usual. It keeps a place in the module's
// queue of faults, so that the next fault meets a later request.
const FaultSpec kNoFault {Fault::Late, 0ms};

// The reads of a poll from module address 1, as the module must receive them.
const QByteArray kFirstBlockRequest = hex("010300000015"
                                          "8405");
const QByteArray kSecondBlockRequest = hex("010300150014"
                                           "5401");

// The texts and inputs the window shows for a set of registers, written out by hand.
using Texts = std::map<QString, QString>;
using Registers = QMap<int, int>;

QStringList keysOf(const QJsonObject &object) { return object.keys(); }

// The name and the value of a line of `read`: two or more blanks stand between them.
std::pair<QString, QString> nameAndValue(const QString &line)
{
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    const qsizetype at = line.indexOf(gap);
    if (at < 0)
        return {line, QString()};
    return {line.left(at), line.mid(at).trimmed()};
}

// A serial control whose port refuses to open with the given failure number.
class RefusingSerialControl : public core::SerialControl
{
public:
    explicit RefusingSerialControl(int number) : number_(number) { }
    void setCommPort(int port) override { port_ = port; }
    int commPort() const override { return port_; }
    bool portOpen() override { return false; }
    void setPortOpen(bool open) override
    {
        if (open)
            throw core::Failure(number_, QStringLiteral("refused"));
    }
    void setSettings(const QString &) override { }
    void setInputLen(int) override { }
    void setRThreshold(int) override { }
    int inBufferCount() override { return 0; }
    void setInBufferCount(int) override { }
    void setOutput(const QByteArray &) override { }
    QByteArray input() override { return {}; }

private:
    int number_;
    int port_ = 1;
};

// Holds a port open as another program would: with the serial library's lock and exclusive access.
bool holdPort(QSerialPort &port, const QString &path)
{
    port.setPortName(path);
    return port.open(QIODevice::ReadWrite);
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void ports();
    void portWithoutAccess();
    void openFailureTexts_data();
    void openFailureTexts();
    void portFailures_data();
    void portFailures();
    void portLostDuringARead_data();
    void portLostDuringARead();
    void read_data();
    void read();
    void readFailures_data();
    void readFailures();
    void config_data();
    void config();
    void calibrationNotWritten_data();
    void calibrationNotWritten();
    void outputErrorsEndTheRun_data();
    void outputErrorsEndTheRun();
    void aReaderThatGoesAwayEndsItQuietly_data();
    void aReaderThatGoesAwayEndsItQuietly();
    void notASerialPort_data();
    void notASerialPort();
    void helpPerCommand();
    void onePortUnderTwoNames_data();
    void onePortUnderTwoNames();
    void signalLeavesNoLock_data();
    void signalLeavesNoLock();
    void numbersAsTheRegistersMeanThem();
    void secondReadSilenced();
    void noPortFound();
    void portsShowDriversAndLatency();
    void portBySerialNumber_data();
    void portBySerialNumber();
};

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    const QString port = QStringLiteral("--port=COM5");
    QTest::newRow("no command") << QStringList {} << "no command given";
    QTest::newRow("unknown command") << QStringList {"status", port} << "unknown command 'status'";
    QTest::newRow("unknown option") << QStringList {"read", port, "--verbose"}
                                    << "zemtar-cli: unknown option '--verbose'\n";
    QTest::newRow("option of another command") << QStringList {"read", port, "--csv"} << "--csv does not apply to read";
    QTest::newRow("port on ports") << QStringList {"ports", port} << "--port does not apply to ports";
    QTest::newRow("second command") << QStringList {"read", "watch", port} << "unexpected argument 'watch'";
    QTest::newRow("no port") << QStringList {"read"} << "read needs --port";
    QTest::newRow("port without value") << QStringList {"config", "--port"}
                                        << "zemtar-cli: missing value after '--port'\n";
    QTest::newRow("port 0") << QStringList {"read", "--port=COM0"} << "not 'COM0'";
    QTest::newRow("port 17") << QStringList {"read", "--port=17"} << "not '17'";
    QTest::newRow("port by another name") << QStringList {"read", "--port=ttyUSB0"} << "not 'ttyUSB0'";
    QTest::newRow("address 0") << QStringList {"read", port, "--address=0"} << "from 1 to 254, not '0'";
    QTest::newRow("address 255") << QStringList {"read", port, "--address=255"} << "from 1 to 254, not '255'";
    QTest::newRow("address no number") << QStringList {"read", port, "--address=1a"} << "not '1a'";
    QTest::newRow("retries -1") << QStringList {"read", port, "--retries=-1"} << "from 0 to 100, not '-1'";
    QTest::newRow("retries 101") << QStringList {"read", port, "--retries=101"} << "from 0 to 100, not '101'";
    QTest::newRow("interval 149") << QStringList {"watch", port, "--interval=149"} << "from 150 to 86400000";
    QTest::newRow("count 0") << QStringList {"watch", port, "--count=0"} << "--count wants a whole number from 1";
    QTest::newRow("calibrate without voltage") << QStringList {"calibrate", port, "--yes"} << "needs --measured";
    QTest::newRow("voltage with a comma")
        << QStringList {"calibrate", port, "--yes", "--measured=24,5"} << "not '24,5'";
    QTest::newRow("one device by two names")
        << QStringList {"watch", port, "--port=5"} << "--port COM5 and --port COM5 name one device";
    QTest::newRow("two ports on read") << QStringList {"read", port, "--port=COM6"} << "read takes one --port";
    QTest::newRow("trace of two ports") << QStringList {"watch", port, "--port=COM6", "--trace=-"}
                                        << "--trace takes one port";
    QTest::newRow("csv and json") << QStringList {"watch", port, "--csv", "--json"} << "--csv and --json exclude";
    QTest::newRow("serial without a number") << QStringList {"read", "--port=serial:"} << "wants the adapter's serial";
    // Standard input of the test's program is no terminal.
    QTest::newRow("calibrate without --yes, no terminal")
        << QStringList {"calibrate", port, "--measured=24.5"} << "give --yes";
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    const CliRun run = CliRun::of(ports, arguments);
    QCOMPARE(run.exitCode, int(cli::ExitStatus::Usage));
    QVERIFY2(run.error.startsWith(QStringLiteral("zemtar-cli: ")) && run.error.contains(error), qPrintable(run.error));
    // One line; a call without a command adds the usage, which points to --help.
    QCOMPARE(run.error.count(u'\n'), 1);
    if (arguments.isEmpty())
        QVERIFY2(run.error.contains(QStringLiteral("; usage: zemtar-cli COMMAND [OPTIONS]"))
                && run.error.contains(QStringLiteral("'zemtar-cli --help'")),
            qPrintable(run.error));
    QCOMPARE(run.output, QByteArray());
    QVERIFY(module.requests().isEmpty());
}

void TestCli::helpAndVersion()
{
    PortFixture ports;
    const CliRun help = CliRun::of(ports, {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.lines.first().startsWith(QStringLiteral("Usage: zemtar-cli ")));
    // The sections a manual page is made of, and a line for each exit status in the last one
    // before the environment.
    const QString text = QString::fromUtf8(help.output);
    const qsizetype statuses = text.indexOf(QStringLiteral("\nExit status:\n"));
    const qsizetype environment = text.indexOf(QStringLiteral("\nEnvironment:\n"));
    QVERIFY(text.indexOf(QStringLiteral("\nCommands:\n")) > 0);
    QVERIFY(text.indexOf(QStringLiteral("\nOptions:\n")) > 0);
    QVERIFY(statuses > 0 && environment > statuses);
    const QString statusSection = text.mid(statuses, environment - statuses);
    // Each status with the start of its meaning on its own line, two blanks or more apart, as the
    // manual page's maker needs it to tag the paragraph.
    for (const char *status : {"0", "1", "2", "3", "4", "5", "6", "7", "129, 130, 143"})
        QVERIFY2(
            QRegularExpression(QStringLiteral("\n  %1  +\\S").arg(QRegularExpression::escape(QLatin1String(status))))
                .match(statusSection)
                .hasMatch(),
            status);
    for (const char *command : {"ports", "read", "watch", "calibrate", "config"})
        QVERIFY2(text.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(command))), command);
    QVERIFY(help.error.isEmpty());

    const CliRun version = CliRun::of(ports, {QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.lines.size(), 1);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^zemtar-cli \\d+\\.\\d+\\.\\d+$")).match(version.lines.first()).hasMatch(),
        qPrintable(version.lines.first()));
}

void TestCli::ports()
{
    PortFixture ports;
    ports.addModule(3);
    ports.addModule(kPort);
    QSerialPort held;
    QVERIFY(holdPort(held, ports.pathOf(kPort)));
    // A file that is no serial device is not a port.
    QFile notADevice(ports.pathOf(9));
    QVERIFY(notADevice.open(QIODevice::WriteOnly));
    notADevice.close();

    const CliRun text = CliRun::of(ports, {QStringLiteral("ports")});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.lines,
        QStringList({QStringLiteral("COM3\t%1\tfree").arg(ports.pathOf(3)),
            QStringLiteral("COM5\t%1\tin use").arg(ports.pathOf(kPort))}));

    const CliRun json = CliRun::of(ports, {QStringLiteral("ports"), QStringLiteral("--json")});
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(json.lines.size(), 1);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.output, &parseError);
    QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
    QCOMPARE(document.object().value("format").toInt(), 2);
    const QJsonArray entries = document.object().value("ports").toArray();
    QCOMPARE(entries.size(), 2);
    const QStringList keys {
        "description", "device", "driver", "hint", "latency_timer_ms", "port", "serial_number", "state"};
    const QList<std::pair<int, QString>> expected {{3, QStringLiteral("free")}, {kPort, QStringLiteral("in use")}};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        QCOMPARE(keysOf(entry), keys);
        QCOMPARE(entry.value("port").toString(), QStringLiteral("COM%1").arg(expected[i].first));
        QCOMPARE(entry.value("device").toString(), ports.pathOf(expected[i].first));
        QCOMPARE(entry.value("state").toString(), expected[i].second);
        // A pseudo-terminal has no adapter the system could describe.
        QVERIFY(entry.value("description").isNull());
        QVERIFY(entry.value("serial_number").isNull());
        QVERIFY(entry.value("driver").isNull());
    }
}

// Drivers and latency timers from a sysfs tree of the test's own: COM5 leads to an FTDI adapter
// (ttyUSB0) whose latency timer is at its default of 16 ms, COM6 to a ch341 (ttyUSB1).
void TestCli::portsShowDriversAndLatency()
{
    PortFixture ports;
    const QString folder = QFileInfo(ports.pathOf(1)).absolutePath();
    SysfsFixture sysfs;
    sysfs.plug(
        QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), QStringLiteral("ftdi_sio"), QStringLiteral("A50285BI"), 16);
    sysfs.plug(QStringLiteral("ttyUSB1"), QStringLiteral("1-2"), QStringLiteral("ch341"), QString());
    sysfs.exportToPrograms();
    virtual_module::VirtualModule ftdi;
    virtual_module::VirtualModule ch341;
    QVERIFY(ftdi.open(folder + QStringLiteral("/ttyUSB0")));
    QVERIFY(ch341.open(folder + QStringLiteral("/ttyUSB1")));
    QVERIFY(QFile::link(folder + QStringLiteral("/ttyUSB0"), ports.pathOf(5)));
    QVERIFY(QFile::link(folder + QStringLiteral("/ttyUSB1"), ports.pathOf(6)));

    const SudoOnPath path(true);
    const CliRun text = CliRun::of(ports, {QStringLiteral("ports")});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.lines,
        QStringList({QStringLiteral("COM5\t%1\tfree\t\tA50285BI\tftdi_sio\tlatency 16 ms").arg(ports.pathOf(5)),
            QStringLiteral("COM6\t%1\tfree\t\t\tch341").arg(ports.pathOf(6))}));
    QCOMPARE(text.error,
        QStringLiteral("zemtar-cli: ttyUSB0: the adapter holds each reply up to 16 ms (its latency timer), which every "
                       "read's round_trip_ms shows; lower it with: sudo sh -c 'echo 1 > %1/class/tty/ttyUSB0/device/"
                       "latency_timer' (or use --low-latency)\n")
            .arg(sysfs.root()));

    const CliRun json = CliRun::of(ports, {QStringLiteral("ports"), QStringLiteral("--json")});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray entries = QJsonDocument::fromJson(json.output).object().value("ports").toArray();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].toObject().value("driver").toString(), QStringLiteral("ftdi_sio"));
    QCOMPARE(entries[0].toObject().value("latency_timer_ms").toInt(), 16);
    QVERIFY(entries[0].toObject().value("hint").toString().contains(QStringLiteral("16 ms")));
    QCOMPARE(entries[1].toObject().value("driver").toString(), QStringLiteral("ch341"));
    QVERIFY(entries[1].toObject().value("latency_timer_ms").isNull());
    QVERIFY(entries[1].toObject().value("hint").isNull());
}

// serial:NUMBER that no adapter has, or two have: the port cannot be opened (5), nothing is sent;
// two adapters are both named. With its own device as a second --port: a usage error.
void TestCli::portBySerialNumber_data()
{
    QTest::addColumn<QStringList>("ttys");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("no adapter has it") << QStringList {"ttyUSB1"} << QStringList {"read", "--port=serial:A50285BI"}
                                       << int(cli::ExitStatus::PortFailed)
                                       << "cannot open serial:A50285BI: no adapter with the serial number A50285BI is "
                                          "plugged in";
    QTest::newRow("two adapters have it")
        << QStringList {"ttyUSB0", "ttyUSB3"} << QStringList {"watch", "--port=serial:A50285BI"}
        << int(cli::ExitStatus::PortFailed)
        << "cannot open serial:A50285BI: 2 adapters have the serial number A50285BI (FOLDER/ttyUSB0, FOLDER/ttyUSB3)";
    QTest::newRow("its device named too")
        << QStringList {"ttyUSB0"} << QStringList {"watch", "--port=serial:A50285BI", "--port=FOLDER/ttyUSB0"}
        << int(cli::ExitStatus::Usage) << "--port serial:A50285BI and --port FOLDER/ttyUSB0 name one device";
}

void TestCli::portBySerialNumber()
{
    QFETCH(QStringList, ttys);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    PortFixture ports;
    const QString folder = QFileInfo(ports.pathOf(1)).absolutePath();
    SysfsFixture sysfs;
    sysfs.exportToPrograms();
    std::list<virtual_module::VirtualModule> modules;
    int usb = 1;
    for (const QString &tty : ttys) {
        sysfs.plug(tty, QStringLiteral("1-%1").arg(usb++), QStringLiteral("ftdi_sio"),
            tty == u"ttyUSB1" ? QStringLiteral("OTHER") : QStringLiteral("A50285BI"), 16);
        QVERIFY(modules.emplace_back().open(folder + u'/' + tty));
    }
    arguments.replaceInStrings(QStringLiteral("FOLDER"), folder);
    const CliRun run = CliRun::of(ports, arguments);
    QCOMPARE(run.exitCode, status);
    QVERIFY2(run.error.contains(error.replace(QStringLiteral("FOLDER"), folder)), qPrintable(run.error));
    QCOMPARE(run.output, QByteArray());
    for (const virtual_module::VirtualModule &module : modules)
        QVERIFY(module.requests().isEmpty());
}

void TestCli::portWithoutAccess()
{
    PortFixture ports;
    const QString path = ports.pathOf(7);
    QFile node(path);
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    QVERIFY(node.setPermissions({}));
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0)
        QSKIP("this test runs with the power to override file permissions (as root); openFailureTexts covers the "
              "message");

    const CliRun list = CliRun::of(ports, {QStringLiteral("ports")});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.lines, QStringList {QStringLiteral("COM7\t%1\tno access").arg(path)});

    const CliRun read = CliRun::of(ports, {QStringLiteral("read"), QStringLiteral("--port=COM7")});
    QCOMPARE(read.exitCode, int(cli::ExitStatus::PortFailed));
    // A node that no group may open (----------): joining dialout would not help.
    QVERIFY2(read.error.contains(QStringLiteral("only root may read and write it")), qPrintable(read.error));
}

void TestCli::openFailureTexts_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("node"); // a file of the test's folder; empty: /nonexistent/ttyUSB0
    QTest::addColumn<int>("mode"); // the node's permissions (octal as ls shows them)
    QTest::addColumn<bool>("sudo"); // whether the machine has sudo
    QTest::addColumn<QString>("text"); // %1 the device, %2 the group the node's file has, %3 the user

    // clang-format off
    QTest::newRow("in use") << int(core::kPortAlreadyOpen) << "ttyUSB0" << 0660 << false
                            << "cannot open %1: it is in use by another program";
    // A node of the group dialout as Debian makes them; one that has vanished is advised so too.
    QTest::newRow("no access, no node to look at") << int(core::kPortAccessDenied) << "" << 0 << false
        << "cannot open %1: no permission to read and write it; add the user to the dialout group (su - -c 'adduser "
           "%3 dialout', then log in again)";
    QTest::newRow("no access, the node's group may open it") << int(core::kPortAccessDenied) << "ttyUSB0" << 0660
        << false << "cannot open %1: no permission to read and write it; add the user to the %2 group (su - -c "
                    "'adduser %3 %2', then log in again)";
    QTest::newRow("no access, on a machine with sudo") << int(core::kPortAccessDenied) << "ttyUSB0" << 0660
        << true << "cannot open %1: no permission to read and write it; add the user to the %2 group (sudo adduser "
                   "%3 %2, then log in again)";
    QTest::newRow("no access, root alone may open it") << int(core::kPortAccessDenied) << "ttyS0" << 0600 << false
        << "cannot open %1: only root may read and write it, and no group may; use it as root, or have an "
           "administrator add a udev rule that gives it a group";
    QTest::newRow("absent") << int(core::kPortOpenFailed) << "" << 0 << false
                            << "cannot open %1: there is no such device (is the adapter plugged in?)";
    // clang-format on
}

// The port failures as the serial control reports them, through the link's open: status 5 and a
// text that says why. (A user without access cannot be made for a test that runs as root: the
// refusal is the fake's, the node's group and mode are real.)
void TestCli::openFailureTexts()
{
    QFETCH(int, failure);
    QFETCH(QString, node);
    QFETCH(int, mode);
    QFETCH(bool, sudo);
    QFETCH(QString, text);
    const SudoOnPath path(sudo);
    text.replace(QStringLiteral("%3"), testUserName());

    QTemporaryDir folder;
    QString device = QStringLiteral("/nonexistent/ttyUSB0");
    QString group;
    if (!node.isEmpty()) {
        device = folder.filePath(node);
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(::chmod(QFile::encodeName(device).constData(), static_cast<mode_t>(mode)) == 0);
        group = QFileInfo(device).group();
    }
    RefusingSerialControl com(failure);
    const cli::PortChoice port {.Com_Port = 5, .device = device, .portMap = [device](int) { return device; }};
    core::Session session(port.portMap, &com);
    try {
        cli::openPort(session, port);
        QFAIL("the port opened");
    } catch (const cli::CommandFailure &caught) {
        QCOMPARE(caught.status(), cli::ExitStatus::PortFailed);
        QCOMPARE(caught.text(), text.contains(QLatin1String("%2")) ? text.arg(device, group) : text.arg(device));
    }
}

void TestCli::portFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("heldElsewhere");
    QTest::addColumn<QString>("error");

    const QString absent = QStringLiteral("there is no such device");
    const QString inUse = QStringLiteral("in use by another program");
    const QList<QStringList> commands {
        {"read"}, {"watch", "--count=1"}, {"calibrate", "--measured=24.5", "--yes"}, {"config"}};
    for (const QStringList &command : commands) {
        QTest::addRow("%s, absent", qPrintable(command.first()))
            << (command + QStringList {"--port=COM6"}) << false << absent;
        QTest::addRow("%s, in use", qPrintable(command.first()))
            << (command + QStringList {"--port=COM5"}) << true << inUse;
    }
    QTest::newRow("device path, absent") << QStringList {"read", "--port=/nonexistent/ttyUSB0"} << false << absent;
}

void TestCli::portFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, heldElsewhere);
    QFETCH(QString, error);

    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    QSerialPort held;
    if (heldElsewhere)
        QVERIFY(holdPort(held, ports.pathOf(kPort)));
    const CliRun run = CliRun::of(ports, arguments);
    QCOMPARE(run.exitCode, int(cli::ExitStatus::PortFailed));
    QVERIFY2(run.error.contains(error), qPrintable(run.error));
    QCOMPARE(run.output, QByteArray());
    QVERIFY(module.requests().isEmpty());
}

void TestCli::portLostDuringARead_data()
{
    QTest::addColumn<QString>("retries");
    QTest::newRow("no retry") << QStringLiteral("--retries=0");
    QTest::newRow("two retries") << QStringLiteral("--retries=2");
}

// The adapter goes away while the first read waits for its reply: a port fault (5), whether the
// read ends there or its retries find the port gone.
void TestCli::portLostDuringARead()
{
    QFETCH(QString, retries);
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    module.queueFault({virtual_module::Fault::NoAnswer});
    QObject::connect(&module, &virtual_module::VirtualModule::requestReceived, &module,
        [&module] { QTimer::singleShot(0, &module, [&module] { module.close(); }); });
    const CliRun run = CliRun::of(ports, {"read", "--port=COM5", retries});
    QCOMPARE(run.exitCode, int(cli::ExitStatus::PortFailed));
    QVERIFY2(run.error.contains(ports.pathOf(kPort)) || run.error.contains(QStringLiteral("gone away")),
        qPrintable(run.error));
    QCOMPARE(run.output, QByteArray());
}

void TestCli::read_data()
{
    QTest::addColumn<Registers>("registers");
    QTest::addColumn<int>("address");
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QList<bool>>("inputs"); // UP, DOWN, PRESET, VIN EN
    QTest::addColumn<int>("coefficient");

    // The virtual module's own registers: 24.5 V, 1.2 A, 50.5 % out of 24.00 V; Time 2.5 s,
    // Mult 1.5, Preset 75 %, Limit 20 %, PWM 35 %; version 1.2; UP and PRESET; coefficient 1000.
    QTest::newRow("the module's values") << Registers {} << 1
                                         << Texts {{"Vout", "24.5V"}, {"Iout", "1.2A"}, {"PWM", "50.5%"},
                                                {"DC", "24.00"}, {"Time", "2.5s(3.75s)"}, {"Mult", "1.5"},
                                                {"Preset", "75%(2.5V)"}, {"Limit", "20%((1.5)V-(3.5)V)"},
                                                {"PWM set-point", "35%"}, {"Version", "V1.2"}}
                                         << QList<bool> {true, false, true, false} << 1000;
    // Signed registers above 32768 below zero, 32768 itself positive; the 15-digit rule of Time
    // and Preset; a limit band held within -10 V and 10 V; DOWN and VIN EN.
    QTest::newRow("signed, rounded and held values, address 7")
        << Registers {{0, 65436}, {1, 65535}, {2, 32768}, {3, 65036}, {5, 25}, {7, 11}, {9, 33}, {11, 300}, {13, 100},
               {19, 40000}, {20, 0x0A}, {27, 32767}}
        << 7
        << Texts {{"Vout", "-10.0V"}, {"Iout", "-0.1A"}, {"PWM", "3276.8%"}, {"DC", "-5.00"}, {"Time", "2.5s(2.75s)"},
               {"Mult", "1.1"}, {"Preset", "33%(-1.7V)"}, {"Limit", "300%((-10.0)V-(10.0)V)"},
               {"PWM set-point", "100%"}, {"Version", "V4000.0"}}
        << QList<bool> {false, true, false, true} << 32767;
}

void TestCli::read()
{
    QFETCH(Registers, registers);
    QFETCH(int, address);
    QFETCH(Texts, texts);
    QFETCH(QList<bool>, inputs);
    QFETCH(int, coefficient);

    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    // The line's own pace: replies come in pieces, as from a module.
    module.setPacing(virtual_module::Pacing::LineRate);
    module.setAddress(static_cast<std::uint8_t>(address));
    for (auto it = registers.cbegin(); it != registers.cend(); ++it)
        module.setRegister(it.key(), static_cast<std::uint16_t>(it.value()));
    const QStringList addressArgument {QStringLiteral("--address=%1").arg(address)};
    const QStringList inputNames {"UP", "DOWN", "PRESET", "VIN EN"};

    // The port by its device path, then by its number.
    const CliRun json =
        CliRun::of(ports, QStringList {"read", "--port=" + ports.pathOf(kPort), "--json"} + addressArgument);
    QCOMPARE(json.exitCode, 0);
    QVERIFY2(json.error.isEmpty(), qPrintable(json.error));
    QCOMPARE(json.lines.size(), 1);
    QJsonParseError parseError;
    const QJsonObject object = QJsonDocument::fromJson(json.output, &parseError).object();
    QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
    // Keys that jq reaches without quoting; the port given by its path has no COM name.
    QCOMPARE(keysOf(object),
        QStringList({"address", "coefficient", "device", "first_register", "format", "inputs", "port", "registers",
            "status", "texts", "values"}));
    QCOMPARE(object.value("format").toInt(), 2);
    QCOMPARE(object.value("status").toString(), QStringLiteral("ok"));
    QVERIFY(object.value("port").isNull());
    QCOMPARE(object.value("device").toString(), ports.pathOf(kPort));
    QCOMPARE(object.value("first_register").toInt(-1), 0);
    QCOMPARE(object.value("address").toInt(-1), address);
    const QJsonArray values = object.value("registers").toArray();
    QCOMPARE(values.size(), virtual_module::VirtualModule::kRegisterCount);
    for (int r = 0; r < virtual_module::VirtualModule::kRegisterCount; ++r)
        QCOMPARE(values.at(r).toInt(-1), int(module.registerValue(r)));
    const QJsonObject shownTexts = object.value("texts").toObject();
    QCOMPARE(shownTexts.size(), qsizetype(texts.size()));
    const std::map<QString, QString> keyOfText {{"Vout", "vout"}, {"Iout", "iout"}, {"PWM", "pwm"}, {"DC", "dc"},
        {"Time", "time"}, {"Mult", "mult"}, {"Preset", "preset"}, {"Limit", "limit"},
        {"PWM set-point", "pwm_set_point"}, {"Version", "version"}};
    for (const auto &[name, text] : texts)
        QCOMPARE(shownTexts.value(keyOfText.at(name)).toString(), text);
    const QJsonObject shownInputs = object.value("inputs").toObject();
    const QStringList inputKeys {"up", "down", "preset", "vin_en"};
    QCOMPARE(keysOf(shownInputs), QStringList({"down", "preset", "up", "vin_en"}));
    for (qsizetype i = 0; i < inputKeys.size(); ++i) {
        QVERIFY(shownInputs.value(inputKeys[i]).isBool());
        QCOMPARE(shownInputs.value(inputKeys[i]).toBool(), inputs[i]);
    }
    QCOMPARE(object.value("coefficient").toInt(-1), coefficient);

    const CliRun text = CliRun::of(ports, QStringList {"read", "--port=COM5"} + addressArgument);
    QCOMPARE(text.exitCode, 0);
    std::map<QString, QString> shown;
    for (const QString &line : text.lines)
        shown.insert(nameAndValue(line));
    QCOMPARE(shown.size(), texts.size() + inputNames.size() + 1);
    for (const auto &[name, value] : texts)
        QCOMPARE(shown[name], value);
    for (qsizetype i = 0; i < inputNames.size(); ++i)
        QCOMPARE(shown[inputNames[i]], inputs[i] ? QStringLiteral("active") : QStringLiteral("inactive"));
    QCOMPARE(shown["coefficient"], QString::number(coefficient));

    // Each run is one poll, with the window's two frames.
    QByteArray first = kFirstBlockRequest;
    QByteArray second = kSecondBlockRequest;
    first[0] = second[0] = static_cast<char>(address);
    first = virtual_module::withCrc(first.chopped(2));
    second = virtual_module::withCrc(second.chopped(2));
    QList<QByteArray> sent;
    for (const virtual_module::ReceivedRequest &request : module.requests())
        sent.append(request.bytes);
    QCOMPARE(sent, QList<QByteArray>({first, second, first, second}));
}

void TestCli::readFailures_data()
{
    QTest::addColumn<QList<FaultSpec>>("faults");
    QTest::addColumn<int>("moduleAddress");
    QTest::addColumn<int>("register27");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("firstReads"); // requests of registers 0 to 20 the module received
    QTest::addColumn<int>("secondReads"); // and of registers 21 to 40

    const FaultSpec noAnswer {Fault::NoAnswer};
    const int noAnswerStatus = int(cli::ExitStatus::NoAnswer);
    QTest::newRow("never answers, retried twice by default")
        << QList<FaultSpec> {noAnswer, noAnswer, noAnswer} << 1 << 1000 << QStringList {} << noAnswerStatus
        << "the module did not answer the read of registers 0 to 20 (time-out, 3 attempts)" << 3 << 0;
    QTest::newRow("another address") << QList<FaultSpec> {} << 2 << 1000 << QStringList {"--retries=0"}
                                     << noAnswerStatus << "registers 0 to 20 (time-out, 1 attempt)" << 1 << 0;
    QTest::newRow("bad CRC") << QList<FaultSpec> {{Fault::BadCrc}} << 1 << 1000 << QStringList {"--retries=0"}
                             << noAnswerStatus << "reply to the read of registers 0 to 20 has a bad CRC (1 attempt)"
                             << 1 << 0;
    QTest::newRow("a byte short") << QList<FaultSpec> {{Fault::MissingBytes, 0ms, 1}} << 1 << 1000
                                  << QStringList {"--retries=0"} << noAnswerStatus
                                  << "with 46 bytes instead of 47 (wrong length, 1 attempt)" << 1 << 0;
    QTest::newRow("a byte too many") << QList<FaultSpec> {{Fault::ExtraBytes, 0ms, 1}} << 1 << 1000
                                     << QStringList {"--retries=0"} << noAnswerStatus
                                     << "with 48 bytes instead of 47 (wrong length, 1 attempt)" << 1 << 0;
    QTest::newRow("second read unanswered")
        << QList<FaultSpec> {kNoFault, noAnswer} << 1 << 1000 << QStringList {"--retries=0"} << noAnswerStatus
        << "the module did not answer the read of registers 21 to 40 (time-out, 1 attempt)" << 1 << 1;
    QTest::newRow("coefficient above 32767") << QList<FaultSpec> {} << 1 << 0x8000 << QStringList {} << noAnswerStatus
                                             << "register 27 holds 32768" << 1 << 1;
    QTest::newRow("failed reads repeated") << QList<FaultSpec> {{Fault::BadCrc}, noAnswer, kNoFault, noAnswer} << 1
                                           << 1000 << QStringList {} << 0 << "" << 3 << 2;
    QTest::newRow("retries used up") << QList<FaultSpec> {noAnswer, {Fault::BadCrc}} << 1 << 1000
                                     << QStringList {"--retries=1"} << noAnswerStatus << "bad CRC (2 attempts)" << 2
                                     << 0;
}

void TestCli::readFailures()
{
    QFETCH(QList<FaultSpec>, faults);
    QFETCH(int, moduleAddress);
    QFETCH(int, register27);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(int, firstReads);
    QFETCH(int, secondReads);

    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    module.setAddress(static_cast<std::uint8_t>(moduleAddress));
    module.setRegister(27, static_cast<std::uint16_t>(register27));
    for (const FaultSpec &fault : faults)
        module.queueFault(fault);

    const CliRun run = CliRun::of(ports, QStringList {"read", "--port=COM5", "--json"} + options);
    QCOMPARE(run.exitCode, status);
    if (status == 0) {
        QVERIFY(run.error.isEmpty());
        QCOMPARE(QJsonDocument::fromJson(run.output).object().value("coefficient").toInt(-1), register27);
    } else {
        // A reading whose first block came is printed all the same, without its coefficient.
        if (secondReads > 0)
            QVERIFY(QJsonDocument::fromJson(run.output).object().value("coefficient").isNull());
        else
            QCOMPARE(run.output, QByteArray());
        QVERIFY2(run.error.contains(error), qPrintable(run.error));
        QCOMPARE(run.error.count(u'\n'), 1);
    }
    QCOMPARE(module.requests().size(), firstReads + secondReads);
    for (qsizetype i = 0; i < module.requests().size(); ++i)
        QCOMPARE(module.requests().at(i).bytes, i < firstReads ? kFirstBlockRequest : kSecondBlockRequest);
}

void TestCli::config_data()
{
    QTest::addColumn<QList<FaultSpec>>("faults");
    QTest::addColumn<int>("register27");
    QTest::addColumn<bool>("json");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("attempts");

    const FaultSpec noAnswer {Fault::NoAnswer};
    const int noAnswerStatus = int(cli::ExitStatus::NoAnswer);
    // Two attempts, the second even after a good first one.
    QTest::newRow("complete, JSON") << QList<FaultSpec> {} << 1000 << true << 0 << "" << 2;
    QTest::newRow("complete, text") << QList<FaultSpec> {} << 0x7FFF << false << 0 << "" << 2;
    QTest::newRow("no reply") << QList<FaultSpec> {noAnswer, noAnswer} << 1000 << true << noAnswerStatus
                              << "registers 21 to 40 (time-out, 2 attempts)" << 2;
    // Only the last attempt counts.
    QTest::newRow("first attempt answered only")
        << QList<FaultSpec> {kNoFault, {Fault::BadCrc}} << 1000 << true << noAnswerStatus << "bad CRC" << 2;
    QTest::newRow("second attempt answered only")
        << QList<FaultSpec> {noAnswer, kNoFault} << 1234 << false << 0 << "" << 2;
    // A coefficient that cannot be taken skips the repeat.
    QTest::newRow("read error") << QList<FaultSpec> {} << 0x8000 << true << noAnswerStatus
                                << "register 27 holds 32768, which is no calibration coefficient" << 1;
}

void TestCli::config()
{
    QFETCH(QList<FaultSpec>, faults);
    QFETCH(int, register27);
    QFETCH(bool, json);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(int, attempts);

    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    for (int r = 21; r <= 40; ++r)
        module.setRegister(r, static_cast<std::uint16_t>(100 * r));
    module.setRegister(27, static_cast<std::uint16_t>(register27));
    for (const FaultSpec &fault : faults)
        module.queueFault(fault);

    QStringList arguments {"config", "--port=COM5"};
    if (json)
        arguments.append(QStringLiteral("--json"));
    const CliRun run = CliRun::of(ports, arguments);
    QCOMPARE(run.exitCode, status);
    QCOMPARE(module.requests().size(), attempts);
    for (const virtual_module::ReceivedRequest &request : module.requests())
        QCOMPARE(request.bytes, kSecondBlockRequest);
    if (status != 0) {
        QVERIFY2(run.error.contains(error), qPrintable(run.error));
        QCOMPARE(run.output, QByteArray());
        return;
    }

    QVERIFY(run.error.isEmpty());
    std::map<QString, int> shown; // "coefficient", "21" to "40"
    if (json) {
        const QJsonObject object = QJsonDocument::fromJson(run.output).object();
        // The registers as read gives them: an array from first_register on.
        QCOMPARE(keysOf(object),
            QStringList({"address", "coefficient", "device", "first_register", "format", "port", "registers"}));
        QCOMPARE(object.value("port").toString(), QStringLiteral("COM5"));
        QCOMPARE(object.value("device").toString(), ports.pathOf(kPort));
        QCOMPARE(object.value("address").toInt(-1), 1);
        shown["coefficient"] = object.value("coefficient").toInt(-1);
        const int first = object.value("first_register").toInt(-1);
        const QJsonArray registers = object.value("registers").toArray();
        for (qsizetype i = 0; i < registers.size(); ++i)
            shown[QString::number(first + i)] = registers.at(i).toInt(-1);
    } else {
        for (const QString &line : run.lines) {
            const auto [name, value] = nameAndValue(line);
            shown[name.startsWith(QStringLiteral("register ")) ? name.mid(9) : name] = value.toInt();
        }
    }
    QCOMPARE(shown.size(), std::size_t(21));
    QCOMPARE(shown["coefficient"], register27);
    for (int r = 21; r <= 40; ++r)
        QCOMPARE(shown[QString::number(r)], r == 27 ? register27 : 100 * r);
}

void TestCli::calibrationNotWritten_data()
{
    QTest::addColumn<int>("dcRaw"); // register 3, hundredths of a volt
    QTest::addColumn<int>("register27");
    QTest::addColumn<QString>("measured");
    QTest::addColumn<QByteArray>("typed"); // none: --yes
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");

    const int refused = int(cli::ExitStatus::Refused);
    const int declined = int(cli::ExitStatus::Declined);
    // 10.00 V on show and the coefficient 1000: the new coefficient is 100 x the voltage measured.
    QTest::newRow("700 refused") << 1000 << 1000 << "7" << QByteArray() << refused << ""
                                 << "the new coefficient 700 (from DC 10.00, the coefficient 1000 and 7 V measured) "
                                    "is outside 701 to 1399; nothing was sent";
    QTest::newRow("1400 refused") << 1000 << 1000 << "14" << QByteArray() << refused << ""
                                  << "the new coefficient 1400";
    QTest::newRow("no DC voltage") << 0 << 1000 << "24.5" << QByteArray() << refused << ""
                                   << "no coefficient follows from DC 0.00";
    QTest::newRow("no coefficient") << 2400 << 0 << "24.5" << QByteArray() << refused << ""
                                    << "no coefficient follows from DC 24.00, the coefficient 0";
    // Said in words, not in the arithmetic's own ("Overflow").
    QTest::newRow("far too many volts") << 1000 << 1000 << "1e9" << QByteArray() << refused << ""
                                        << "1e9 V measured (the result does not fit the coefficient's 16 bits); "
                                           "nothing was sent";
    // 1012.5 goes to the even neighbour.
    QTest::newRow("answered no") << 1000 << 1000 << "10.125" << QByteArray("n\n") << declined << "1000 -> 1012"
                                 << "not confirmed; nothing was sent";
    QTest::newRow("no answer at all") << 1000 << 1000 << "10.375" << QByteArray("\x04") << declined << "1000 -> 1038"
                                      << "not confirmed";
}

void TestCli::calibrationNotWritten()
{
    QFETCH(int, dcRaw);
    QFETCH(int, register27);
    QFETCH(QString, measured);
    QFETCH(QByteArray, typed);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);

    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    module.setRegister(3, static_cast<std::uint16_t>(dcRaw));
    module.setRegister(27, static_cast<std::uint16_t>(register27));
    QStringList arguments {"calibrate", "--port=COM5", "--measured=" + measured};
    if (typed.isEmpty())
        arguments.append(QStringLiteral("--yes"));

    const CliRun run = CliRun::of(ports, arguments, typed);
    QCOMPARE(run.exitCode, status);
    QCOMPARE(run.lines, output.isEmpty() ? QStringList() : QStringList {output});
    QVERIFY2(run.error.contains(error), qPrintable(run.error));
    // The poll's two reads, and nothing written.
    QCOMPARE(module.requests().size(), 2);
    QVERIFY(requestsWithFunction(module, 9).isEmpty());
    QVERIFY(requestsWithFunction(module, 10).isEmpty());
}

// Standard output on a full disk: the run ends with one line naming the error and status 7,
// before anything reaches the module where it can (a calibration's "old -> new" comes first).
void TestCli::aReaderThatGoesAwayEndsItQuietly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("callerIgnoresSigpipe");
    QTest::addColumn<int>("requests"); // what the module got before the first line went out
    const QStringList readJson {"read", "--port=COM5", "--json"};
    QTest::newRow("read --json") << readJson << false << 2;
    QTest::newRow("read --json, SIGPIPE ignored by the caller") << readJson << true << 2;
    QTest::newRow("watch --csv, SIGPIPE ignored by the caller")
        << QStringList {"watch", "--port=COM5", "--csv", "--count=3"} << true << 0; // the header first
}

// `zemtar-cli read | head -1`: the reader has gone when the program writes. It ends by SIGPIPE,
// without a word and with nothing more sent, whatever it inherited for SIGPIPE.
void TestCli::aReaderThatGoesAwayEndsItQuietly()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, callerIgnoresSigpipe);
    QFETCH(int, requests);
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    CliProcess process(ports);
    QVERIFY(process.writeToPipe(STDOUT_FILENO, callerIgnoresSigpipe));
    process.readerGoesAway();
    process.start(arguments);
    QVERIFY(process.waitForFinished());
    QVERIFY2(!process.exitedNormally(),
        qPrintable(QStringLiteral("ended with %1: %2").arg(process.exitCode()).arg(process.standardError())));
    QCOMPARE(process.exitCode(), SIGPIPE);
    QCOMPARE(process.standardError(), QString());
    QCOMPARE(module.requests().size(), requests);
}

void TestCli::outputErrorsEndTheRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("read") << QStringList {"read", "--port=COM5"};
    QTest::newRow("read --json") << QStringList {"read", "--port=COM5", "--json"};
    QTest::newRow("config") << QStringList {"config", "--port=COM5"};
    QTest::newRow("ports") << QStringList {"ports"};
    QTest::newRow("--help") << QStringList {"--help"};
    QTest::newRow("--version") << QStringList {"--version"};
    QTest::newRow("watch --csv") << QStringList {"watch", "--port=COM5", "--csv", "--count=3"};
    // Each port has a thread of its own: the watch that fails at its header closes each port in
    // its thread, and says nothing but the output's failure.
    QTest::newRow("watch --csv, two ports")
        << QStringList {"watch", "--port=COM5", "--port=COM6", "--csv", "--count=3"};
    QTest::newRow("calibrate --yes") << QStringList {"calibrate", "--port=COM5", "--measured=24.5", "--yes"};
}

void TestCli::outputErrorsEndTheRun()
{
    QFETCH(QStringList, arguments);
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    ports.addModule(6);
    CliProcess process(ports);
    process.writeOutputTo(QStringLiteral("/dev/full"));
    process.start(arguments);
    QVERIFY(process.waitForFinished());
    QVERIFY(process.exitedNormally());
    QCOMPARE(process.exitCode(), int(cli::ExitStatus::OutputFailed));
    QCOMPARE(process.standardError(),
        QStringLiteral("zemtar-cli: cannot write to standard output: No space left on "
                       "device\n"));
    QVERIFY(requestsWithFunction(module, 9).isEmpty());
}

// A path that leads to no serial port says so in the project's words, with the system's reason
// once.
void TestCli::notASerialPort_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("/dev/null") << QStringLiteral("/dev/null");
    QTest::newRow("a regular file") << QString();
}

void TestCli::notASerialPort()
{
    QFETCH(QString, path);
    PortFixture ports;
    if (path.isEmpty()) {
        path = ports.pathOf(9);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const CliRun run = CliRun::of(ports, {"read", "--port=" + path});
    QCOMPARE(run.exitCode, int(cli::ExitStatus::PortFailed));
    QCOMPARE(run.error,
        QStringLiteral("zemtar-cli: cannot open %1: it is not a serial port (Inappropriate ioctl for device)\n")
            .arg(path));
}

// Each command's --help gives its own options; -V is --version; the calibration's help says
// where its steps go.
void TestCli::helpPerCommand()
{
    PortFixture ports;
    const CliRun read = CliRun::of(ports, {"read", "--help"});
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.lines.first(),
        QStringLiteral("Usage: zemtar-cli read --port=PORT [--address=N] [--retries=N] [--json] [--trace=FILE] "
                       "[--low-latency]"));
    const QString text = QString::fromUtf8(read.output);
    QVERIFY(text.contains(QStringLiteral("  --retries=N")));
    QVERIFY(!text.contains(QStringLiteral("--interval")));
    QVERIFY(!text.contains(QStringLiteral("Commands:")));

    const CliRun calibrate = CliRun::of(ports, {"calibrate", "--help"});
    QVERIFY(QString::fromUtf8(calibrate.output)
                .simplified()
                .contains(QStringLiteral(
                    "The four steps go to address 0, which every module on the line takes, whatever --address says")));

    const CliRun shortVersion = CliRun::of(ports, {"-V"});
    const CliRun longVersion = CliRun::of(ports, {"--version"});
    QCOMPARE(shortVersion.exitCode, 0);
    QCOMPARE(shortVersion.output, longVersion.output);
    QVERIFY(shortVersion.output.startsWith("zemtar-cli "));
}

// A port opened under one name is refused under another: the lock names the device a path leads
// to. As root, the device itself would let both programs in.
void TestCli::onePortUnderTwoNames_data()
{
    QTest::addColumn<bool>("watchByLink");
    QTest::newRow("a link first, then the device") << true;
    QTest::newRow("the device first, then a link") << false;
}

void TestCli::onePortUnderTwoNames()
{
    QFETCH(bool, watchByLink);
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    const QString link = QStringLiteral("--port=COM5");
    const QString device = QStringLiteral("--port=") + module.devicePath();

    CliProcess watch(ports);
    watch.start({"watch", watchByLink ? link : device, "--csv"});
    QVERIFY(watch.waitForLines(2)); // the header and a cycle: the port is open
    const CliRun read = CliRun::of(ports, {"read", watchByLink ? device : link});
    QCOMPARE(read.exitCode, int(cli::ExitStatus::PortFailed));
    // The status 5 line names the program that holds the port.
    QVERIFY2(read.error.contains(QStringLiteral("it is in use by zemtar-cli (pid %1)").arg(watch.processId())),
        qPrintable(read.error));
    watch.sendSignal(SIGTERM);
    QVERIFY(watch.waitForFinished());
    QCOMPARE(watch.exitCode(), 0);
}

// No port at all: the list is empty, and standard error says why.
void TestCli::noPortFound()
{
    PortFixture ports;
    const CliRun run = CliRun::of(ports, {"ports"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.lines.isEmpty());
    QVERIFY2(run.error.startsWith(QStringLiteral("zemtar-cli: no serial port found")), qPrintable(run.error));
}

void TestCli::signalLeavesNoLock_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signalNumber");
    const QStringList read {"read", "--port=COM5", "--retries=3"};
    const QStringList config {"config", "--port=COM5"};
    QTest::newRow("read, SIGINT") << read << int(SIGINT);
    QTest::newRow("read, SIGTERM") << read << int(SIGTERM);
    QTest::newRow("read, SIGHUP") << read << int(SIGHUP);
    QTest::newRow("config, SIGTERM") << config << int(SIGTERM);
    QTest::newRow("watch --count, SIGTERM") << QStringList {"watch", "--port=COM5", "--count=100"} << int(SIGTERM);
}

// A command ended by a signal while it waits for the module ends with 128 + the signal's number,
// and its port's lock file goes with it.
void TestCli::signalLeavesNoLock()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, signalNumber);
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    for (int i = 0; i < 20; ++i)
        module.queueFault({virtual_module::Fault::NoAnswer});
    const QString lockFile = core::PortLocks().lockFileOf(ports.pathOf(kPort));
    QVERIFY(!lockFile.isEmpty());
    CliProcess process(ports);
    bool requested = false;
    QObject::connect(&module, &virtual_module::VirtualModule::requestReceived, &module, [&] { requested = true; });
    process.start(arguments);
    QTRY_VERIFY_WITH_TIMEOUT(requested, 30000);
    QVERIFY(QFileInfo::exists(lockFile));
    process.sendSignal(signalNumber);
    QVERIFY(process.waitForFinished());
    QVERIFY2(process.exitedNormally(), "the signal killed the program");
    QCOMPARE(process.exitCode(), 128 + signalNumber);
    QVERIFY2(!QFileInfo::exists(lockFile), qPrintable(lockFile));
}

// Mult 1.1 and Preset 33 %: the total time is 2.75 s and the preset -1.7 V, as the texts say,
// in JSON and CSV alike, without the binary noise of the arithmetic.
void TestCli::numbersAsTheRegistersMeanThem()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    module.setRegister(7, 11);
    module.setRegister(9, 33);
    const CliRun json = CliRun::of(ports, {"read", "--port=COM5", "--json"});
    QCOMPARE(json.exitCode, 0);
    for (const char *member : {"\"time_total_s\": 2.75,", "\"preset_v\": -1.7,", "\"limit_low_v\": -2.7,",
             "\"limit_high_v\": -0.7,", "\"mult\": 1.1,"})
        QVERIFY2(json.output.contains(member), member);
    const CliRun csv = CliRun::of(ports, {"watch", "--port=COM5", "--csv", "--count=1"});
    QCOMPARE(csv.exitCode, 0);
    QVERIFY2(csv.lines.value(1).contains(QStringLiteral(",1.1,2.75,33,-1.7,20,-2.7,-0.7,35,1.2,")),
        qPrintable(csv.lines.value(1)));
}

// The second read unanswered: read prints the first block and ends with 4; JSON says which read
// failed, with the unread registers and the coefficient null.
void TestCli::secondReadSilenced()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    QObject::connect(
        &module, &virtual_module::VirtualModule::requestReceived, &module, [&module](const QByteArray &request) {
            if (request == QByteArray::fromHex("0103001500145401"))
                module.queueFault({virtual_module::Fault::NoAnswer});
        });
    const CliRun text = CliRun::of(ports, {"read", "--port=COM5", "--retries=0"});
    QCOMPARE(text.exitCode, int(cli::ExitStatus::NoAnswer));
    QCOMPARE(text.lines.first(), QStringLiteral("Vout           24.5V"));
    QCOMPARE(text.lines.last(), QStringLiteral("coefficient    unknown (time-out (registers 21 to 40))"));
    QVERIFY2(
        text.error.contains(QStringLiteral("did not answer the read of registers 21 to 40")), qPrintable(text.error));

    const CliRun json = CliRun::of(ports, {"read", "--port=COM5", "--retries=0", "--json"});
    QCOMPARE(json.exitCode, int(cli::ExitStatus::NoAnswer));
    const QJsonObject object = QJsonDocument::fromJson(json.output).object();
    QCOMPARE(object.value("status").toString(), QStringLiteral("time-out (registers 21 to 40)"));
    QVERIFY(object.value("coefficient").isNull());
    const QJsonArray registers = object.value("registers").toArray();
    QCOMPARE(registers.size(), 41);
    QCOMPARE(registers.at(0).toInt(), 245);
    QVERIFY(registers.at(21).isNull());
    QCOMPARE(object.value("texts").toObject().value("dc").toString(), QStringLiteral("24.00"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
