/*
 * Tests SerialPortControl against ptys from PortFixture. They cover the COM number to Linux device
 * table, the line settings, raw input, the discarding of stale bytes, open failures with their
 * Failure numbers and texts, the lock that terminals take, access without an open port, and
 * recovery after the device vanishes. Most tests put a virtual module at COM5 and build the
 * control from the fixture's port map, so a port number leads to that pty's path. Failures come
 * out as thrown core::Failure objects, which failureNumber turns into numbers.
 */
#include "port_fixture.h"

#include "core/failure.h"
#include "core/serial_port_control.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

#include <cerrno>
#include <ctime>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Returns the number of the core::Failure that access throws, or 0 if it returns normally.
// Exceptions of any other type pass through.
int failureNumber(const std::function<void()> &access)
{
    try {
        access();
    } catch (const core::Failure &failure) {
        return failure.number();
    }
    return 0;
}

// Process CPU time, from std::clock, spent while the event loop runs for wallMs of wall time. For
// example, 0.05 s of CPU gives 50.
double cpuMsDuring(int wallMs)
{
    const std::clock_t before = std::clock();
    QTest::qWait(wallMs);
    return 1000.0 * double(std::clock() - before) / CLOCKS_PER_SEC;
}

// Picks the port number first, then opens, empties the input and applies 9600 baud, no parity, 8
// data bits and 2 stop bits. lineSettingsAreInForce checks these on the device.
void openOn(core::SerialControl &com, int port)
{
    com.setCommPort(port);
    com.setPortOpen(true);
    com.setInBufferCount(0);
    com.setSettings(QStringLiteral("9600,n,8,2"));
}

} // namespace

class TestSerialControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // COM1 to COM4 map to ttyS0 to ttyS3, COM5 to COM12 to ttyUSB0 to ttyUSB7, and COM13 to COM16
    // to ttyACM0 to ttyACM3. Numbers outside 1 to 16 give an empty string.
    void deviceTable_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM1") << 1 << "/dev/ttyS0";
        QTest::newRow("COM4") << 4 << "/dev/ttyS3";
        QTest::newRow("COM5") << 5 << "/dev/ttyUSB0";
        QTest::newRow("COM12") << 12 << "/dev/ttyUSB7";
        QTest::newRow("COM13") << 13 << "/dev/ttyACM0";
        QTest::newRow("COM16") << 16 << "/dev/ttyACM3";
        QTest::newRow("COM0") << 0 << "";
        QTest::newRow("COM17") << 17 << "";
    }
    void deviceTable()
    {
        QFETCH(int, port);
        QFETCH(QString, device);
        QCOMPARE(core::linuxDeviceForPort(port), device);
    }

    void lineSettingsAreInForce()
    {
        PortFixture ports;
        auto &module = ports.addModule(5);
        core::SerialPortControl com(ports.portMap());
        openOn(com, 5);
        termios tio {};
        // The settings are read back through the module's master descriptor, so the test sees the
        // terminal state that openOn left, not a value the control keeps.
        QCOMPARE(::tcgetattr(module.masterFd(), &tio), 0);
        QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        // CSTOPB set means two stop bits, and PARENB clear means no parity.
        QVERIFY(tio.c_cflag & CSTOPB);
        QVERIFY(!(tio.c_cflag & PARENB));
    }

    void settingsTextsThatCannotBeApplied_data()
    {
        QTest::addColumn<QString>("settings");
        // Each row breaks one part of the text: the field count, the parity letter, the data bits,
        // the stop bits or the baud rate.
        QTest::newRow("empty") << "";
        QTest::newRow("three fields") << "9600,n,8";
        QTest::newRow("parity x") << "9600,x,8,2";
        QTest::newRow("9 data bits") << "9600,n,9,2";
        QTest::newRow("3 stop bits") << "9600,n,8,3";
        QTest::newRow("baud not a number") << "fast,n,8,2";
    }
    void settingsTextsThatCannotBeApplied()
    {
        QFETCH(QString, settings);
        PortFixture ports;
        ports.addModule(5);
        core::SerialPortControl com(ports.portMap());
        openOn(com, 5);
        // The port is already open and valid, so the failure can come only from the settings text.
        QCOMPARE(failureNumber([&] { com.setSettings(settings); }), core::kPortSettingsInvalid);
    }

    void inputIsRawBytes()
    {
        PortFixture ports;
        auto &module = ports.addModule(5);
        core::SerialPortControl com(ports.portMap());
        openOn(com, 5);
        QByteArray all;
        // All 256 byte values, so a line that translated CR, LF or flow-control bytes would show a
        // difference.
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        module.sendRaw(all);
        QTRY_COMPARE(com.inBufferCount(), 256);
        // input() hands over everything waiting and leaves the count at zero.
        QCOMPARE(com.input(), all);
        QCOMPARE(com.inBufferCount(), 0);
    }

    void bytesWaitingBeforeTheOpenAreDiscarded()
    {
        PortFixture ports;
        auto &module = ports.addModule(5);
        // These bytes reach the pty before the control exists or opens the port.
        module.sendRaw(QByteArrayLiteral("stale bytes from before the open"));
        core::SerialPortControl com(ports.portMap());
        openOn(com, 5);
        // A byte sent after the open arrives after anything left from before it: once it is
        // here, the input must hold that byte alone.
        module.sendRaw(QByteArrayLiteral("!"));
        QTRY_VERIFY(com.inBufferCount() > 0);
        QCOMPARE(com.input(), QByteArrayLiteral("!"));
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("heldBy"); // who the failure says holds the device; %1 the pid
        QTest::newRow("already open here") << "self" << int(core::kPortAlreadyOpen) << "";
        QTest::newRow("held by another program") << "other" << int(core::kPortAlreadyOpen) << "another program";
        // A program that simply opens the device (here sleep, given it as its input; cat would read
        // the end of the input at once on a line that waits for no bytes) takes neither the lock
        // file nor the exclusive-open flag; one that takes only the terminals' flock is heard too.
        QTest::newRow("opened without a lock by another process")
            << "other process" << int(core::kPortAlreadyOpen) << "sleep (pid %1)";
        QTest::newRow("locked with flock alone") << "flock" << int(core::kPortAlreadyOpen) << "another program";
        QTest::newRow("no such device") << "absent" << int(core::kPortOpenFailed) << "";
        QTest::newRow("port 0") << "zero" << int(core::kPortNumberInvalid) << "";
    }
    void openFailures()
    {
        QFETCH(QString, situation);
        QFETCH(int, number);
        QFETCH(QString, heldBy);
        PortFixture ports;
        auto &module = ports.addModule(5);
        core::SerialPortControl com(ports.portMap());
        QSerialPort otherProgram(ports.pathOf(5));
        QProcess holder;
        QFile flocked(module.devicePath());
        // Each situation sets up its holder before the control tries to open COM5.
        if (situation == QLatin1String("self"))
            openOn(com, 5);
        if (situation == QLatin1String("other"))
            QVERIFY(otherProgram.open(QIODevice::ReadWrite));
        if (situation == QLatin1String("other process")) {
            holder.setStandardInputFile(ports.pathOf(5));
            holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            QVERIFY(holder.waitForStarted());
            // The child holds the device from its start; its name is "sleep" once it has exec'd.
            QTRY_COMPARE(
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(holder.processId())).symLinkTarget().section(u'/', -1),
                QStringLiteral("sleep"));
        }
        if (situation == QLatin1String("flock")) {
            QVERIFY(flocked.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
            QCOMPARE(::flock(flocked.handle(), LOCK_EX | LOCK_NB), 0);
        }
        // COM6 has no module and so no device; 0 is outside the port table.
        const int port = situation == QLatin1String("absent") ? 6 : situation == QLatin1String("zero") ? 0 : 5;
        QString text;
        try {
            // In the self case the open port keeps its number, and only the second open is tried.
            if (!com.portOpen())
                com.setCommPort(port);
            com.setPortOpen(true);
            QFAIL("the port opened");
        } catch (const core::Failure &failure) {
            QCOMPARE(failure.number(), number);
            text = failure.text();
        }
        // The text is checked only where the row names a holder. A %1 in it stands for the pid of
        // the sleep process.
        if (!heldBy.isEmpty())
            QCOMPARE(text,
                QStringLiteral("Port already open (%1 is in use by %2)")
                    .arg(ports.pathOf(5), heldBy.contains(u'%') ? heldBy.arg(holder.processId()) : heldBy));
        // A failed open leaves the port closed. Only the self case keeps its earlier open.
        QVERIFY(!com.portOpen() || situation == QLatin1String("self"));
        // The sleep child would otherwise run for 60 s after the test.
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished();
        }
    }

    // The port takes the lock that serial terminals take: a terminal opened after the tool is
    // kept out while the port is open, and let in once it is closed.
    void anOpenPortHoldsTheTerminalsLock()
    {
        PortFixture ports;
        auto &module = ports.addModule(5);
        core::SerialPortControl com(ports.portMap());
        openOn(com, 5);
        QFile terminal(module.devicePath());
        QVERIFY(terminal.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        // While the control holds the port, a non-blocking exclusive flock fails with EWOULDBLOCK.
        QCOMPARE(::flock(terminal.handle(), LOCK_EX | LOCK_NB), -1);
        QCOMPARE(errno, EWOULDBLOCK);
        com.setPortOpen(false);
        // Closing the port releases the lock.
        QCOMPARE(::flock(terminal.handle(), LOCK_EX | LOCK_NB), 0);
    }

    void aDeviceWithoutAccessIsNotInUse()
    {
        if (::geteuid() == 0)
            QSKIP("root may open any device: the access check cannot fail here");
        PortFixture ports;
        // A plain file at the port's path with every permission removed, so the open fails for
        // access, not for a missing device.
        QFile node(ports.pathOf(5)); // a node the user may not read and write
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();
        QVERIFY(node.setPermissions(QFileDevice::Permissions()));
        core::SerialPortControl com(ports.portMap());
        com.setCommPort(5);
        QCOMPARE(failureNumber([&] { com.setPortOpen(true); }), core::kPortAccessDenied);
    }

    void accessNeedsAnOpenPort()
    {
        // A control built without a port map and never opened.
        core::SerialPortControl com;
        QCOMPARE(failureNumber([&] { com.inBufferCount(); }), core::kPortNotOpen);
        QCOMPARE(failureNumber([&] { com.setOutput("x"); }), core::kPortNotOpen);
        QCOMPARE(failureNumber([&] { com.input(); }), core::kPortNotOpen);
        // Port 17 is refused at once, before any open.
        QCOMPARE(failureNumber([&] { com.setCommPort(17); }), core::kPortNumberInvalid);
    }

    void aVanishedDeviceClosesThePortAndComesBack()
    {
        PortFixture ports;
        auto &module = ports.addModule(5);
        core::SerialPortControl com(ports.portMap());
        openOn(com, 5);

        // The module's end of the pty closes while the control still has the port open.
        module.close();
        // The next access fails once; after that the port reads as closed, without a storm.
        int number = 0;
        // Polls until an access fails, for at most 5 s.
        QVERIFY(QTest::qWaitFor([&] { return (number = failureNumber([&] { com.portOpen(); })) != 0; }, 5000));
        QCOMPARE(number, core::kPortGone);
        // After the one failure, portOpen answers false and throws no more.
        QVERIFY(!com.portOpen());
        const double cpuMs = cpuMsDuring(500);
        // Less than 50 ms of CPU in 500 ms of waiting, which is under a tenth of one core.
        QVERIFY2(cpuMs < 50, qPrintable(QStringLiteral("%1 ms of CPU in 500 ms while the device is gone").arg(cpuMs)));

        // The module opens again at the same path, and the control reopens and receives the four
        // bytes of "back".
        QVERIFY(module.open(ports.pathOf(5)));
        openOn(com, 5);
        module.sendRaw(QByteArrayLiteral("back"));
        QTRY_COMPARE(com.inBufferCount(), 4);
    }
};

QTEST_GUILESS_MAIN(TestSerialControl)
#include "tst_serial_control.moc"
