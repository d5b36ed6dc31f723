#include "core/port_locks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The serial library's lock files as the port list reads them: where a device's lock file lies,
// and when it is stale. The lock folders are the test's own; whether the user may delete a file
// is each case's answer (a test that runs as root may delete anything).
namespace {

// A pid above any pid_max: no process has it.
constexpr qint64 kEndedProcess = 999'999'999;

} // namespace

class TestPortLocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lockFileNames_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("lockName");
        // clang-format off
        QTest::newRow("USB adapter") << "/dev/ttyUSB0" << "LCK..ttyUSB0";
        QTest::newRow("on-board port") << "/dev/ttyS3" << "LCK..ttyS3";
        QTest::newRow("pseudo-terminal") << "/dev/pts/7" << "LCK..pts_7";
        QTest::newRow("link outside /dev") << "/tmp/x/COM5" << "LCK.._tmp_x_COM5";
        // clang-format on
    }
    void lockFileNames()
    {
        QFETCH(QString, device);
        QFETCH(QString, lockName);
        QTemporaryDir folder;
        const core::PortLocks locks({.folders = {folder.path()}});
        QCOMPARE(locks.lockFileOf(device), folder.filePath(lockName));
    }

    // The first folder that can be read and either holds the file or may be written in.
    void theFolderIsTheFirstThatWillDo()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        const QString missing = first.filePath(QStringLiteral("no-such-folder"));
        const core::PortLocks locks({.folders = {missing, second.path(), first.path()}});
        QCOMPARE(locks.lockFileOf(QStringLiteral("/dev/ttyUSB1")), second.filePath(QStringLiteral("LCK..ttyUSB1")));
        QCOMPARE(core::PortLocks({.folders = {missing}}).lockFileOf(QStringLiteral("/dev/ttyUSB1")), QString());
    }

    void stale_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no lock file
        QTest::addColumn<bool>("processExists");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<qint64>("pid");
        // clang-format off
        QTest::newRow("no lock file") << QByteArray() << false << false << false << qint64(0);
        QTest::newRow("ended, may not remove") << QByteArray("4242\nzemtar\nhost\n") << false << false << true
                                               << qint64(4242);
        QTest::newRow("ended, older programs' padding") << QByteArray("      4242\n") << false << false << true
                                                        << qint64(4242);
        QTest::newRow("still running") << QByteArray("4242\nzemtar\nhost\n") << true << false << false << qint64(0);
        QTest::newRow("ended, the user may remove it") << QByteArray("4242\n") << false << true << false
                                                       << qint64(0);
        QTest::newRow("names no process") << QByteArray("locked\n") << false << false << false << qint64(0);
        QTest::newRow("empty") << QByteArray("") << false << false << false << qint64(0);
        // clang-format on
    }
    void stale()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, processExists);
        QFETCH(bool, removable);
        QFETCH(bool, stale);
        QFETCH(qint64, pid);
        QTemporaryDir folder;
        const QString lockFile = folder.filePath(QStringLiteral("LCK..ttyUSB0"));
        if (!content.isNull()) {
            QFile file(lockFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QList<qint64> asked;
        const core::PortLocks locks({.folders = {folder.path()},
            .processExists =
                [&](qint64 p) {
                    asked << p;
                    return processExists;
                },
            .mayRemove = [&](const QString &file) { return file == lockFile && removable; }});
        const auto found = locks.staleLock(QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(found.has_value(), stale);
        if (stale)
            QCOMPARE(*found, (core::StaleLock {lockFile, pid}));
        if (!content.isEmpty() && content.trimmed().toLongLong() > 0)
            QCOMPARE(asked, QList<qint64> {4242});
    }

    // The system's own answers, where a test can know them.
    void theSystemsProcessTable()
    {
        QVERIFY(core::LockSystem::systemProcessExists(QCoreApplication::applicationPid()));
        QVERIFY(!core::LockSystem::systemProcessExists(kEndedProcess));
        QVERIFY(!core::LockSystem::systemProcessExists(0));
    }

    void theSystemsRightToRemove()
    {
        QTemporaryDir folder;
        const QString mine = folder.filePath(QStringLiteral("LCK..ttyUSB0"));
        QFile file(mine);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The user's own file in the user's own folder.
        QVERIFY(core::LockSystem::systemMayRemove(mine));
        QVERIFY(!core::LockSystem::systemMayRemove(folder.filePath(QStringLiteral("no-such-folder/LCK..x"))));
    }
};

QTEST_MAIN(TestPortLocks)
#include "tst_port_locks.moc"
