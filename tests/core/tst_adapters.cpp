#include "core/adapters.h"

#include "sysfs_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The adapters behind the port list's device nodes, from a device database the test lists itself.
// The database names /dev/null as an adapter's node: a node every machine has, which the test
// reaches through a symbolic link in its own folder and never changes.
namespace {

const core::AdapterDetails kUsbAdapter {
    QStringLiteral("USB-Serial Controller"), QStringLiteral("Acme Serial"), QStringLiteral("A1B2C3")};
const core::AdapterDetails kOnBoardPort {QStringLiteral("ttyS0"), {}, {}};

// A device database that counts how often it is read.
struct Database
{
    QList<core::ListedAdapter> adapters {
        {QStringLiteral("/dev/null"), kUsbAdapter},
        {QStringLiteral("/dev/ttyS0"), kOnBoardPort},
    };
    int reads = 0;

    core::AdapterRound round()
    {
        return core::AdapterRound([this] {
            ++reads;
            return adapters;
        });
    }
};

} // namespace

class TestAdapters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detailsOfANode_data()
    {
        // LINK: a symbolic link to /dev/null in the test's folder; OUTSIDE: a file in that folder.
        QTest::addColumn<QString>("node");
        QTest::addColumn<core::AdapterDetails>("details");
        QTest::addColumn<int>("reads");
        QTest::newRow("a listed node") << "/dev/ttyS0" << kOnBoardPort << 1;
        QTest::newRow("a link to a listed node") << "LINK" << kUsbAdapter << 1;
        QTest::newRow("a node the database does not list") << "/dev/ttyUSB7" << core::AdapterDetails {} << 1;
        QTest::newRow("a pseudo-terminal") << "/dev/pts/3" << core::AdapterDetails {} << 0;
        QTest::newRow("a path outside /dev") << "OUTSIDE" << core::AdapterDetails {} << 0;
    }

    void detailsOfANode()
    {
        QFETCH(QString, node);
        QFETCH(core::AdapterDetails, details);
        QFETCH(int, reads);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (node == u"LINK") {
            node = folder.filePath(QStringLiteral("ttyUSB0"));
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), node));
        } else if (node == u"OUTSIDE") {
            node = folder.filePath(QStringLiteral("COM5"));
            QFile file(node);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Database database;
        auto round = database.round();
        QCOMPARE(round(node), details);
        QCOMPARE(database.reads, reads);
    }

    // The port list asks for each of its ports; the database is read once for all of them, and
    // read again by the next round, which sees an adapter plugged in since.
    void oneReadARound()
    {
        Database database;
        auto startUp = database.round();
        QCOMPARE(startUp(QStringLiteral("/dev/ttyS0")), kOnBoardPort);
        QCOMPARE(startUp(QStringLiteral("/dev/null")), kUsbAdapter);
        QCOMPARE(startUp(QStringLiteral("/dev/ttyUSB1")), core::AdapterDetails {});
        QCOMPARE(database.reads, 1);

        const core::AdapterDetails plugged {
            QStringLiteral("USB UART"), QStringLiteral("Acme Serial"), QStringLiteral("X9")};
        database.adapters.append({QStringLiteral("/dev/ttyUSB1"), plugged});
        QCOMPARE(startUp(QStringLiteral("/dev/ttyUSB1")), core::AdapterDetails {});
        auto later = database.round();
        QCOMPARE(later(QStringLiteral("/dev/ttyUSB1")), plugged);
        QCOMPARE(database.reads, 2);
    }

    // What the kernel tells of a node, from a sysfs tree of the test's own: an FTDI adapter with
    // its latency timer at the default, a ch341 (no latency timer), a node reached by a link on
    // the way (as /dev/serial/by-id/... leads to ttyUSB0), and nodes sysfs does not list.
    void kernelTtyOfANode_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("latency"); // -1: none
        QTest::addColumn<QString>("serialNumber");
        QTest::newRow("FTDI, latency 16") << "/dev/ttyUSB0"
                                          << "ttyUSB0"
                                          << "ftdi_sio" << 16 << "A50285BI";
        QTest::newRow("ch341") << "/dev/ttyUSB1"
                               << "ttyUSB1"
                               << "ch341" << -1 << "";
        QTest::newRow("a link to the node") << "BY-ID"
                                            << "ttyUSB0"
                                            << "ftdi_sio" << 16 << "A50285BI";
        QTest::newRow("a node sysfs does not list") << "/dev/ttyUSB7"
                                                    << ""
                                                    << "" << -1 << "";
        QTest::newRow("a pseudo-terminal") << "/dev/pts/3"
                                           << ""
                                           << "" << -1 << "";
    }

    void kernelTtyOfANode()
    {
        QFETCH(QString, node);
        QFETCH(QString, name);
        QFETCH(QString, driver);
        QFETCH(int, latency);
        QFETCH(QString, serialNumber);
        SysfsFixture sysfs;
        sysfs.plug(QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), QStringLiteral("ftdi_sio"),
            QStringLiteral("A50285BI"), 16);
        sysfs.plug(QStringLiteral("ttyUSB1"), QStringLiteral("1-2"), QStringLiteral("ch341"), QString());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (node == u"BY-ID") {
            // The link's target need not exist: the name on the way is what counts.
            node = folder.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
            QVERIFY(QFile::link(QStringLiteral("/dev/ttyUSB0"), node));
        }
        const core::KernelTtys ttys(sysfs.root());
        const std::optional<core::KernelTty> tty = ttys.of(node);
        if (name.isEmpty()) {
            QVERIFY(!tty);
            return;
        }
        QVERIFY(tty);
        QCOMPARE(tty->name, name);
        QCOMPARE(tty->driver, driver);
        QCOMPARE(tty->latencyTimerMs, latency < 0 ? std::nullopt : std::optional<int>(latency));
        QCOMPARE(tty->serialNumber, serialNumber);
    }

    // A serial number is looked up afresh each time: a re-plug that moves it from ttyUSB0 to
    // ttyUSB3 is found at its new node, and the old node, now another adapter's, is not given.
    // Two adapters with one number are both named; no adapter, none.
    void devicesBySerialNumber()
    {
        SysfsFixture sysfs;
        const core::KernelTtys ttys(sysfs.root(), QStringLiteral("/ports"));
        const QString serial = QStringLiteral("A50285BI");
        QCOMPARE(ttys.devicesWithSerialNumber(serial), QStringList {});
        sysfs.plug(QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), QStringLiteral("ftdi_sio"), serial, 16);
        QCOMPARE(ttys.devicesWithSerialNumber(serial), QStringList {QStringLiteral("/ports/ttyUSB0")});

        sysfs.unplug(QStringLiteral("ttyUSB0"), QStringLiteral("1-1"));
        sysfs.plug(QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), QStringLiteral("ch341"), QStringLiteral("OTHER"));
        sysfs.plug(QStringLiteral("ttyUSB3"), QStringLiteral("1-4"), QStringLiteral("ftdi_sio"), serial, 16);
        QCOMPARE(ttys.devicesWithSerialNumber(serial), QStringList {QStringLiteral("/ports/ttyUSB3")});

        sysfs.plug(QStringLiteral("ttyUSB5"), QStringLiteral("1-6"), QStringLiteral("ftdi_sio"), serial, 16);
        QCOMPARE(ttys.devicesWithSerialNumber(serial),
            (QStringList {QStringLiteral("/ports/ttyUSB3"), QStringLiteral("/ports/ttyUSB5")}));
        QCOMPARE(ttys.devicesWithSerialNumber(QString()), QStringList {});
    }
};

QTEST_GUILESS_MAIN(TestAdapters)
#include "tst_adapters.moc"
