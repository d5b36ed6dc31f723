#include "core/adapters.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The adapters behind the port list's device nodes, from a device database the test lists itself.
// The database names /dev/null as an adapter's node: a node every machine has, which the test
// reaches through a symbolic link in its own folder and never changes.
namespace {

const modlink::AdapterDetails kUsbAdapter {
    QStringLiteral("USB-Serial Controller"), QStringLiteral("Acme Serial"), QStringLiteral("A1B2C3")};
const modlink::AdapterDetails kOnBoardPort {QStringLiteral("ttyS0"), {}, {}};

// A device database that counts how often it is read.
struct Database
{
    QList<modlink::ListedAdapter> adapters {
        {QStringLiteral("/dev/null"), kUsbAdapter},
        {QStringLiteral("/dev/ttyS0"), kOnBoardPort},
    };
    int reads = 0;

    modlink::AdapterRound round()
    {
        return modlink::AdapterRound([this] {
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
        QTest::addColumn<modlink::AdapterDetails>("details");
        QTest::addColumn<int>("reads");
        QTest::newRow("a listed node") << "/dev/ttyS0" << kOnBoardPort << 1;
        QTest::newRow("a link to a listed node") << "LINK" << kUsbAdapter << 1;
        QTest::newRow("a node the database does not list") << "/dev/ttyUSB7" << modlink::AdapterDetails {} << 1;
        QTest::newRow("a pseudo-terminal") << "/dev/pts/3" << modlink::AdapterDetails {} << 0;
        QTest::newRow("a path outside /dev") << "OUTSIDE" << modlink::AdapterDetails {} << 0;
    }

    void detailsOfANode()
    {
        QFETCH(QString, node);
        QFETCH(modlink::AdapterDetails, details);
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
        QCOMPARE(startUp(QStringLiteral("/dev/ttyUSB1")), modlink::AdapterDetails {});
        QCOMPARE(database.reads, 1);

        const modlink::AdapterDetails plugged {
            QStringLiteral("USB UART"), QStringLiteral("Acme Serial"), QStringLiteral("X9")};
        database.adapters.append({QStringLiteral("/dev/ttyUSB1"), plugged});
        QCOMPARE(startUp(QStringLiteral("/dev/ttyUSB1")), modlink::AdapterDetails {});
        auto later = database.round();
        QCOMPARE(later(QStringLiteral("/dev/ttyUSB1")), plugged);
        QCOMPARE(database.reads, 2);
    }
};

QTEST_GUILESS_MAIN(TestAdapters)
#include "tst_adapters.moc"
