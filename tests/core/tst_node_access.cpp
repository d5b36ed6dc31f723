#include "core/node_access.h"
#include "root_command.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The group that may open a device node, from the node's group and mode: what the advice to a
// user without access names. The nodes are files of the test's own folder, in the group that the
// test's files get; QFileInfo names that group independently of the code under test.
class TestNodeAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accessGroup_data()
    {
        QTest::addColumn<QFileDevice::Permissions>("permissions");
        QTest::addColumn<bool>("groupMayOpen");

        using P = QFileDevice;
        // clang-format off
        QTest::newRow("crw-rw----: its group") << (P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup)
                                               << true;
        QTest::newRow("crw-rw-rw-: its group too")
            << (P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup | P::ReadOther | P::WriteOther) << true;
        QTest::newRow("crw-------: no group") << (P::ReadOwner | P::WriteOwner) << false;
        QTest::newRow("crw-r-----: no group, reading alone is not enough")
            << (P::ReadOwner | P::WriteOwner | P::ReadGroup) << false;
        // clang-format on
    }
    void accessGroup()
    {
        QFETCH(QFileDevice::Permissions, permissions);
        QFETCH(bool, groupMayOpen);

        QTemporaryDir folder;
        const QString node = folder.filePath(QStringLiteral("ttyUSB0"));
        QFile file(node);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(permissions));
        const QString group = QFileInfo(node).group();
        QVERIFY(!group.isEmpty());

        QCOMPARE(core::accessGroupOf(node), groupMayOpen ? group : QString());
        // A link (ZEMTAR_PORT_DIR's COMn, /dev/serial/by-id/...) stands for the node it leads to.
        const QString link = folder.filePath(QStringLiteral("COM5"));
        QVERIFY(QFile::link(node, link));
        QCOMPARE(core::accessGroupOf(link), groupMayOpen ? group : QString());
    }

    // A node that is not there (unplugged since) is advised as Debian's serial nodes are.
    void absentNodeCountsAsDialout()
    {
        QTemporaryDir folder;
        QCOMPARE(core::accessGroupOf(folder.filePath(QStringLiteral("ttyUSB0"))), QStringLiteral("dialout"));
    }

    // The advice to run a command as root gives one that this machine has, quoted so that it
    // works as written.
    void commandAsRoot_data()
    {
        QTest::addColumn<bool>("sudo"); // whether sudo is on PATH
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("command");

        const QStringList join {"adduser", "alice", "dialout"};
        const QStringList remove {"rm", "/tmp/a folder/LCK..it's"};
        QTest::newRow("adduser, sudo") << true << join << "sudo adduser alice dialout";
        QTest::newRow("adduser, no sudo: su - for root's PATH") << false << join << "su - -c 'adduser alice dialout'";
        QTest::newRow("a path with a space and a quote, sudo")
            << true << remove << QString("sudo rm '/tmp/a folder/LCK..it'\\''s'");
        QTest::newRow("a path with a space and a quote, su")
            << false << remove << QString("su - -c 'rm '\\''/tmp/a folder/LCK..it'\\''\\'\\'''\\''s'\\'''");
    }
    void commandAsRoot()
    {
        QFETCH(bool, sudo);
        QFETCH(QStringList, arguments);
        QFETCH(QString, command);

        const SudoOnPath path(sudo);
        QCOMPARE(core::asRoot(arguments), command);
    }

    // The user's own name, not $USER: root's shell, which su starts, would make that root.
    void loginNameIsTheUsersOwn() { QCOMPARE(core::loginName(), testUserName()); }
};

QTEST_GUILESS_MAIN(TestNodeAccess)
#include "tst_node_access.moc"
