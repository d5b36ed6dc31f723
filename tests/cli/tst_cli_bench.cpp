// A bench's commands: calibrate --record and its record file, several modules on one supply,
// records FILE, and scan, which finds the addresses that answer on a line. zemtar-cli runs as a
// process of its own against virtual modules on pseudo-terminals.

#include "cli_rig.h"

#include "virtual_module/virtual_module.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>

#include <pwd.h>

namespace {

// 24.00 V on show with the coefficient 1000; a meter reading 24.5 V gives 1021.
constexpr int kDcRaw = 2400;
constexpr int kCoefficient = 1000;

virtual_module::VirtualModule &moduleOnShow(PortFixture &ports, int port)
{
    virtual_module::VirtualModule &module = ports.addModule(port);
    module.setRegister(3, kDcRaw);
    module.setRegister(27, kCoefficient);
    return module;
}

QList<QJsonObject> recordsIn(const QString &path)
{
    QList<QJsonObject> found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.endsWith('\n'))
            qWarning("a record line without its line break");
        found.append(QJsonDocument::fromJson(line).object());
    }
    return found;
}

QString loginName()
{
    const passwd *user = ::getpwuid(::getuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

// The read requests a module got, by the address they asked.
QList<int> readAddresses(const virtual_module::VirtualModule &module)
{
    QList<int> addresses;
    for (const QByteArray &request : requestsWithFunction(module, 3))
        addresses.append(static_cast<std::uint8_t>(request.at(0)));
    return addresses;
}

} // namespace

class TestCliBench : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsAppendAndShow();
    void recordOnAFullDisk();
    void recordInAMissingFolder();
    void severalPortsOneFailing();
    void refusedInput_data();
    void refusedInput();
    void scanFindsTheAnsweringAddress();
    void scanDamagedReply();
    void scanLateReplyCountsForNoOtherAddress();
    void scanEndsOnSigint();
};

// Two calibrations append two lines, each the object of --json with the operator, the reference
// and the host; records shows them as a table.
void TestCliBench::recordsAppendAndShow()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = moduleOnShow(ports, 5);
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.jsonl"));

    CliRun run = CliRun::of(ports,
        {"calibrate", "--port=COM5", "--measured=24.5", "--yes", "--record", file, "--operator", "Ann Smith",
            "--reference-id", "DMM 0042"});
    QCOMPARE(run.exitCode, 0);
    // The second calibration starts from the module's 1021; 24.5 V measured gives 1021 again.
    module.setRegister(3, kDcRaw);
    module.setRegister(27, kCoefficient);
    run = CliRun::of(ports, {"calibrate", "--port=COM5", "--measured=24.5", "--yes", "--record", file});
    QCOMPARE(run.exitCode, 0);

    const QList<QJsonObject> records = recordsIn(file);
    QCOMPARE(records.size(), 2);
    const QJsonObject &first = records.at(0);
    QCOMPARE(first.value("format").toInt(), 2);
    QCOMPARE(first.value("operator").toString(), QStringLiteral("Ann Smith"));
    QCOMPARE(first.value("reference_id").toString(), QStringLiteral("DMM 0042"));
    QCOMPARE(first.value("host").toString(), QSysInfo::machineHostName());
    QCOMPARE(first.value("port").toString(), QStringLiteral("COM5"));
    QCOMPARE(first.value("coefficient_before").toInt(), 1000);
    QCOMPARE(first.value("coefficient_written").toInt(), 1021);
    QCOMPARE(first.value("coefficient_after").toInt(), 1021);
    QCOMPARE(first.value("verdict").toString(), QStringLiteral("written and confirmed"));
    QCOMPARE(first.value("exit_status").toInt(), 0);
    const QJsonObject &second = records.at(1);
    QCOMPARE(second.value("operator").toString(), loginName());
    QVERIFY(second.value("reference_id").isNull());

    const CliRun shown = CliRun::of(ports, {"records", file});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.lines.size(), 3);
    QVERIFY2(shown.lines.at(0).startsWith(QStringLiteral("time")), qPrintable(shown.lines.at(0)));
    QVERIFY2(shown.lines.at(0).contains(QStringLiteral("operator")), qPrintable(shown.lines.at(0)));
    for (const QString &part : {QStringLiteral("Ann Smith"), QStringLiteral("COM5 #1 V1.2"),
             QStringLiteral("1000 → 1021"), QStringLiteral("written and confirmed")})
        QVERIFY2(shown.lines.at(1).contains(part), qPrintable(shown.lines.at(1)));
}

// A record that cannot be written: the output failure, and a message that says the module was
// calibrated and what it holds.
void TestCliBench::recordOnAFullDisk()
{
    PortFixture ports;
    moduleOnShow(ports, 5);
    const CliRun run =
        CliRun::of(ports, {"calibrate", "--port=COM5", "--measured=24.5", "--yes", "--record", "/dev/full"});
    QCOMPARE(run.exitCode, 7);
    QVERIFY2(run.error.contains(QStringLiteral("the record could not be written to /dev/full")), qPrintable(run.error));
    QVERIFY2(run.error.contains(QStringLiteral("the module WAS calibrated: it holds the new coefficient 1021 "
                                               "(before: 1000)")),
        qPrintable(run.error));
}

// A record file in a folder that does not exist is refused before anything goes to the module.
void TestCliBench::recordInAMissingFolder()
{
    PortFixture ports;
    const virtual_module::VirtualModule &module = moduleOnShow(ports, 5);
    const QTemporaryDir dir;
    const CliRun run = CliRun::of(ports,
        {"calibrate", "--port=COM5", "--measured=24.5", "--yes", "--record", dir.filePath("missing/bench.jsonl")});
    QCOMPARE(run.exitCode, 7);
    QVERIFY2(run.error.contains(QStringLiteral("nothing was sent")), qPrintable(run.error));
    QVERIFY(module.requests().isEmpty());
}

// Modules on one supply: each port's module is calibrated in turn; a port without a module is
// said for that port, the others go on, and the status is that port's.
void TestCliBench::severalPortsOneFailing()
{
    PortFixture ports;
    virtual_module::VirtualModule &first = moduleOnShow(ports, 5);
    virtual_module::VirtualModule &third = moduleOnShow(ports, 7);
    third.setRegister(3, 2450); // 24.50 V on show: 24.5 V measured keeps 1000
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.jsonl"));
    const CliRun run = CliRun::of(ports,
        {"calibrate", "--port=COM5", "--port=COM6", "--port=COM7", "--measured=24.5", "--yes", "--record", file});
    QCOMPARE(run.exitCode, 5);
    QCOMPARE(run.lines,
        QStringList({"COM5: 1000 -> 1021", "COM5: the module holds 1021", "COM7: 1000 -> 1000",
            "COM7: the module holds 1000"}));
    QVERIFY2(run.error.contains(QStringLiteral("COM6: ")), qPrintable(run.error));
    QVERIFY2(run.error.contains(QStringLiteral("2 of 3 modules calibrated")), qPrintable(run.error));
    QCOMPARE(first.registerValue(27), 1021);
    const QList<QJsonObject> records = recordsIn(file);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).value("port").toString(), QStringLiteral("COM5"));
    QCOMPARE(records.at(1).value("port").toString(), QStringLiteral("COM7"));
}

void TestCliBench::refusedInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QStringList calibrate {"calibrate", "--port=COM5", "--measured=24.5", "--yes"};
    QTest::newRow("operator with a line break")
        << (calibrate + QStringList {"--operator", "Ann\n{\"forged\": 1}"}) << "--operator must not hold";
    QTest::newRow("reference with a tab")
        << (calibrate + QStringList {"--reference-id", "DMM\t42"}) << "--reference-id must not hold";
    QTest::newRow("port given twice") << QStringList {"calibrate", "--port=COM5", "--port=5", "--measured=24.5",
        "--yes"} << "name one device";
    QTest::newRow("scan from 0") << QStringList {"scan", "--port=COM5", "--from=0"} << "--from wants a whole number";
    QTest::newRow("scan to 255") << QStringList {"scan", "--port=COM5", "--to=255"} << "--to wants a whole number";
    QTest::newRow("scan reversed") << QStringList {"scan", "--port=COM5", "--from=9", "--to=3"}
                                   << "--from 9 is above --to 3";
    QTest::newRow("records without its file") << QStringList {"records"} << "records needs the record file";
}

// Refused as usage errors, before any port is opened.
void TestCliBench::refusedInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    PortFixture ports;
    const virtual_module::VirtualModule &module = moduleOnShow(ports, 5);
    const CliRun run = CliRun::of(ports, arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.error.contains(message), qPrintable(run.error));
    QVERIFY(module.requests().isEmpty());
}

// One module at address 5 among silent addresses: each address asked once, in order, and only 5
// printed, with its version.
void TestCliBench::scanFindsTheAnsweringAddress()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(5);
    module.setAddress(5);
    const CliRun run = CliRun::of(ports, {"scan", "--port=COM5", "--from=3", "--to=7", "--timeout=100"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines, QStringList({"  5  V1.2"}));
    QCOMPARE(readAddresses(module), QList<int>({3, 4, 5, 6, 7}));
    QVERIFY2(run.error.contains(QStringLiteral("1 of 5 addresses answer")), qPrintable(run.error));

    const CliRun json = CliRun::of(ports, {"scan", "--port=COM5", "--from=5", "--to=5", "--json"});
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(json.lines, QStringList({"{\"address\": 5, \"state\": \"answers\", \"version\": \"V1.2\"}"}));
}

// A reply with a bad CRC is a module that answers, not an absent one.
void TestCliBench::scanDamagedReply()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(5);
    module.setAddress(4);
    module.queueFault({virtual_module::Fault::BadCrc});
    const CliRun run = CliRun::of(ports, {"scan", "--port=COM5", "--from=3", "--to=5", "--timeout=100"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines, QStringList({"  4  answers, reply damaged"}));
}

// The module at 3 answers after its address's wait, inside the wait of address 4: that reply
// carries address 3 and counts for neither. The scan waits 200 ms an address and the reply comes
// 300 ms after its request, in the middle of the next wait.
void TestCliBench::scanLateReplyCountsForNoOtherAddress()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(5);
    module.setAddress(3);
    module.queueFault({.kind = virtual_module::Fault::Late, .delay = std::chrono::milliseconds(300)});
    const CliRun run = CliRun::of(ports, {"scan", "--port=COM5", "--from=3", "--to=4", "--timeout=200"});
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.lines, QStringList());
    QVERIFY2(run.error.contains(QStringLiteral("no module answers")), qPrintable(run.error));
}

// SIGINT ends a scan with what it found so far and 128 + the signal's number.
void TestCliBench::scanEndsOnSigint()
{
    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(5);
    module.setAddress(2);
    CliProcess scan(ports);
    scan.start({"scan", "--port=COM5", "--timeout=100"});
    QVERIFY(scan.waitForLines(1));
    scan.sendSignal(SIGINT);
    QVERIFY(scan.waitForFinished());
    QVERIFY(scan.exitedNormally());
    QCOMPARE(scan.exitCode(), 128 + SIGINT);
    QCOMPARE(scan.lines(), QStringList({"  2  V1.2"}));
    QVERIFY2(scan.standardError().contains(QStringLiteral("addresses scanned answer (of 254 asked for)")),
        qPrintable(scan.standardError()));
}

QTEST_GUILESS_MAIN(TestCliBench)
#include "tst_cli_bench.moc"
