#include "port_fixture.h"
#include "root_command.h"
#include "scripted_message_boxes.h"

#include "core/failure.h"
#include "core/serial_port_control.h"
#include "window/main_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The ports the start-up scan finds but this user cannot use, and the tooltips of the port list.
//
// Running as root (as CI does), a test cannot be refused a pseudo-terminal, and the serial
// library removes any stale lock file by itself. So the serial control here is the real one over
// the test's own ptys, except that the ports a case names fail to open as the real control fails
// for them: with 8010 for a device node the user may not read and write, with 8005 for a port
// whose lock file the serial library cannot remove. The lock files themselves are real files in a
// lock folder of the test's own, naming a process that exists or one that does not; whether the
// user may delete one is the case's answer.
namespace {

// A pid above any pid_max: no process has it.
constexpr qint64 kEndedProcess = 999'999'999;

class RefusingSerialControl : public core::SerialControl
{
public:
    explicit RefusingSerialControl(core::SerialControl &real) : real_(real) { }

    QMap<int, int> refusals; // port number -> failure number of its open

    void setCommPort(int port) override { real_.setCommPort(port); }
    int commPort() const override { return real_.commPort(); }
    bool portOpen() override { return real_.portOpen(); }
    void setPortOpen(bool open) override
    {
        if (open && refusals.contains(real_.commPort()))
            throw core::Failure(refusals.value(real_.commPort()), QStringLiteral("refused by the test"));
        real_.setPortOpen(open);
    }
    void setSettings(const QString &settings) override { real_.setSettings(settings); }
    void setInputLen(int length) override { real_.setInputLen(length); }
    void setRThreshold(int threshold) override { real_.setRThreshold(threshold); }
    int inBufferCount() override { return real_.inBufferCount(); }
    void setInBufferCount(int count) override { real_.setInBufferCount(count); }
    void setOutput(const QByteArray &bytes) override { real_.setOutput(bytes); }
    QByteArray input() override { return real_.input(); }

private:
    core::SerialControl &real_;
};

struct Lock
{
    int port = 0;
    qint64 pid = 0;
    bool removable = false;
};

struct AccessRig
{
    PortFixture ports;
    QTemporaryDir lockFolder;
    core::SerialPortControl serial {ports.portMap()};
    RefusingSerialControl com {serial};
    ScriptedMessageBoxes boxes;
    QString standardError;
    QSet<QString> removableLocks;
    QHash<QString, core::AdapterDetails> adapters; // by device node
    QHash<QString, QString> groups; // the group that may open a node, by device node; dialout if none
    std::unique_ptr<window::MainWindow> window;

    AccessRig(std::initializer_list<int> modules, QMap<int, int> refusals, QList<Lock> locks = {})
    {
        for (const int port : modules)
            ports.addModule(port);
        com.refusals = refusals;
        for (const Lock &lock : locks) {
            const QString file = lockFileOf(lock.port);
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(file));
            // As the serial library writes it: the pid, the program, the host.
            out.write(QByteArray::number(lock.pid) + "\nzemtar\nlocalhost\n");
            if (lock.removable)
                removableLocks.insert(file);
        }
        window::MainWindowSeams seams;
        seams.portMap = ports.portMap();
        seams.serialControl = &com;
        seams.messageBoxes = &boxes;
        seams.endProgram = [] {};
        seams.lockSystem.folders = {lockFolder.path()};
        seams.lockSystem.mayRemove = [this](const QString &file) { return removableLocks.contains(file); };
        seams.adapterLookup = [this](const QString &node) { return adapters.value(node); };
        seams.accessGroup = [this](const QString &node) { return groups.value(node, QStringLiteral("dialout")); };
        seams.standardError = [this](const QString &text) { standardError += text; };
        window = std::make_unique<window::MainWindow>(std::move(seams));
    }

    // The serial library's lock file of the port's device node, in the rig's lock folder.
    QString lockFileOf(int port) const
    {
        return lockFolder.filePath(QStringLiteral("LCK..") + ports.pathOf(port).replace(u'/', u'_'));
    }

    // The warning as the start-up wrote it to standard error: its title line, then its text.
    QString warningTitle() const { return standardError.section(u'\n', 0, 0); }
    QString warningText() const { return standardError.section(u'\n', 1).chopped(1); }

    QStringList listed() const
    {
        QStringList entries;
        for (int i = 0; i < window->COM_Combo->count(); ++i)
            entries << window->COM_Combo->itemText(i);
        return entries;
    }
};

} // namespace

Q_DECLARE_METATYPE(Lock)

// Refused ports and the groups of their nodes.
using PortGroups = QMap<int, QString>;

class TestPortAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void warningAfterTheScan_data()
    {
        QTest::addColumn<QList<int>>("noAccess"); // ports whose device node the user may not open
        QTest::addColumn<QList<Lock>>("locks"); // lock files; their ports fail with 8005
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QList<int>>("namedNoAccess");
        QTest::addColumn<QList<int>>("namedStale");

        // clang-format off
        QTest::newRow("the user may open everything") << QList<int>() << QList<Lock>() << QStringList {"COM5"}
                                                       << QList<int>() << QList<int>();
        QTest::newRow("not in dialout: every node refused") << QList<int> {1, 2, 3, 4, 5, 6}
            << QList<Lock>() << QStringList() << QList<int> {1, 2, 3, 4, 5, 6} << QList<int>();
        QTest::newRow("two nodes refused, the module's port opens") << QList<int> {1, 6} << QList<Lock>()
            << QStringList {"COM5"} << QList<int> {1, 6} << QList<int>();
        QTest::newRow("stale lock of an ended root run") << QList<int>()
            << QList<Lock> {{7, kEndedProcess, false}} << QStringList {"COM5", "COM7"} << QList<int>()
            << QList<int> {7};
        QTest::newRow("lock of a running program: in use, nothing to say") << QList<int>()
            << QList<Lock> {{7, qint64(QCoreApplication::applicationPid()), false}} << QStringList {"COM5", "COM7"}
            << QList<int>() << QList<int>();
        QTest::newRow("stale lock the user may remove") << QList<int>() << QList<Lock> {{7, kEndedProcess, true}}
            << QStringList {"COM5", "COM7"} << QList<int>() << QList<int>();
        QTest::newRow("both in one warning") << QList<int> {2} << QList<Lock> {{7, kEndedProcess, false}}
            << QStringList {"COM5", "COM7"} << QList<int> {2} << QList<int> {7};
        // clang-format on
    }
    void warningAfterTheScan()
    {
        const SudoOnPath path(false); // the advice as a machine without sudo words it
        QFETCH(QList<int>, noAccess);
        QFETCH(QList<Lock>, locks);
        QFETCH(QStringList, listed);
        QFETCH(QList<int>, namedNoAccess);
        QFETCH(QList<int>, namedStale);

        QMap<int, int> refusals;
        for (const int port : noAccess)
            refusals.insert(port, core::kPortAccessDenied);
        for (const Lock &lock : locks)
            refusals.insert(lock.port, core::kPortAlreadyOpen);
        AccessRig rig({5}, refusals, locks);
        rig.window->startUp();

        QCOMPARE(rig.listed(), listed);
        // The rest of the start-up as without the warning: the last listed port that opens polls.
        const bool polls = listed.contains(QStringLiteral("COM5"));
        QCOMPARE(rig.window->Sample_Timer.isEnabled(), polls);
        QCOMPARE(rig.window->Language, QStringLiteral("Chinese"));

        if (namedNoAccess.isEmpty() && namedStale.isEmpty()) {
            QCOMPARE(rig.boxes.shown.size(), 0);
            QCOMPARE(rig.standardError, QString());
            return;
        }
        // The lines go to standard error; the box comes only when no port of the list opens.
        QCOMPARE(rig.warningTitle(), QStringLiteral("串口权限 / Serial port access"));
        const QString text = rig.warningText();
        QCOMPARE(rig.boxes.shown.size(), polls ? 0 : 1);
        if (!polls) {
            const widgets::Message &box = rig.boxes.shown.first().message;
            QCOMPARE(box.title, rig.warningTitle());
            QCOMPARE(box.text, text);
            QCOMPARE(box.icon, widgets::MessageIcon::Warning);
            QCOMPARE(box.buttons, widgets::MessageButtons::Ok);
        }

        const QStringList lines = text.split(u'\n');
        for (int port = 1; port <= 16; ++port) {
            const QString node = rig.ports.pathOf(port);
            const QString entry = QStringLiteral("    COM%1  %2").arg(port).arg(node);
            // Each refused node twice (Chinese, English) and only those.
            QCOMPARE(lines.count(entry), namedNoAccess.contains(port) ? 2 : 0);
            const QString lockFile = rig.lockFileOf(port);
            QCOMPARE(lines.count(entry + QStringLiteral("  ") + lockFile), namedStale.contains(port) ? 2 : 0);
            QCOMPARE(
                lines.count(QStringLiteral("    su - -c 'rm %1'").arg(lockFile)), namedStale.contains(port) ? 2 : 0);
        }
        const int remedies = lines.count(QStringLiteral("    su - -c 'adduser %1 dialout'").arg(testUserName()));
        QCOMPARE(remedies, namedNoAccess.isEmpty() ? 0 : 2);
        if (!namedNoAccess.isEmpty()) {
            QVERIFY(text.contains(QStringLiteral("You may not read and write these serial port devices:")));
            QVERIFY(text.contains(QStringLiteral("then log out and log in again")));
            QVERIFY(text.contains(QStringLiteral("当前用户没有读写下列串口设备的权限")));
            QVERIFY(text.contains(QStringLiteral("然后注销并重新登录")));
        }
        if (!namedStale.isEmpty()) {
            QVERIFY(text.contains(QStringLiteral("lock files of programs that have ended")));
            QVERIFY(text.contains(QStringLiteral("已结束的程序留下的锁文件")));
        }
        // Chinese first, then English.
        QVERIFY(text.indexOf(QStringLiteral("串口")) < text.indexOf(QStringLiteral("serial port")));
    }

    // The advice follows the group of each node: the group that may read and write it, or, for a
    // node that only root may open (crw------- root:root, as /dev/ttyS0 is on some machines), no
    // group at all. One part for each, in the order of the ports.
    void adviceFollowsTheNodesGroup_data()
    {
        QTest::addColumn<PortGroups>("groups"); // refused ports and their nodes' groups
        QTest::addColumn<bool>("sudo"); // whether the machine has sudo
        QTest::addColumn<QString>("text"); // the box's text; %1 to %4 the nodes of COM1 to COM4;
                                           // {adduser G} the command that adds the user to G

        const QString dialoutZh = QStringLiteral("当前用户没有读写下列串口设备的权限：\n%1\n请把用户加入 dialout 组，"
                                                 "然后注销并重新登录：\n    {adduser dialout}");
        const QString dialoutEn = QStringLiteral("You may not read and write these serial port devices:\n%1\n"
                                                 "Add yourself to the group dialout, then log out and log in again:\n"
                                                 "    {adduser dialout}");
        const QString uucpZh = QStringLiteral("当前用户没有读写下列串口设备的权限：\n%1\n请把用户加入 uucp 组，"
                                              "然后注销并重新登录：\n    {adduser uucp}");
        const QString uucpEn = QStringLiteral("You may not read and write these serial port devices:\n%1\n"
                                              "Add yourself to the group uucp, then log out and log in again:\n"
                                              "    {adduser uucp}");
        const QString rootZh =
            QStringLiteral("下列串口设备只有 root 可以读写，加入任何组都没有用：\n%1\n"
                           "请以 root 身份使用，或请管理员添加一条 udev 规则，把设备交给一个组（例如 dialout）。");
        const QString rootEn = QStringLiteral(
            "Only root may read and write these serial port devices; no group gives access to them:\n%1\n"
            "Use them as root, or have an administrator add a udev rule that gives them a group (such as dialout).");
        // "    COM2  %2": the node goes in when the rig has made it.
        const auto line = [](int port) { return QStringLiteral("    COM%1  %").arg(port) + QString::number(port); };
        const auto parts = [](const QStringList &chinese, const QStringList &english) {
            return (chinese + english).join(QStringLiteral("\n\n"));
        };

        // clang-format off
        QTest::newRow("dialout: join it") << PortGroups {{1, "dialout"}} << false
            << parts({dialoutZh.arg(line(1))}, {dialoutEn.arg(line(1))});
        QTest::newRow("another group: join that one") << PortGroups {{1, "uucp"}} << false
            << parts({uucpZh.arg(line(1))}, {uucpEn.arg(line(1))});
        QTest::newRow("dialout, on a machine with sudo") << PortGroups {{1, "dialout"}} << true
            << parts({dialoutZh.arg(line(1))}, {dialoutEn.arg(line(1))});
        QTest::newRow("root only: no group helps") << PortGroups {{1, ""}} << false
            << parts({rootZh.arg(line(1))}, {rootEn.arg(line(1))});
        QTest::newRow("all three, each node under its own advice")
            << PortGroups {{1, ""}, {2, "dialout"}, {3, "uucp"}, {4, "dialout"}} << false
            << parts({rootZh.arg(line(1)), dialoutZh.arg(line(2) + "\n" + line(4)), uucpZh.arg(line(3))},
                     {rootEn.arg(line(1)), dialoutEn.arg(line(2) + "\n" + line(4)), uucpEn.arg(line(3))});
        // clang-format on
    }
    void adviceFollowsTheNodesGroup()
    {
        QFETCH(PortGroups, groups);
        QFETCH(bool, sudo);
        QFETCH(QString, text);
        const SudoOnPath path(sudo);
        // sudo where the machine has it, else su - (root's PATH has adduser); the user's own name.
        const QString command =
            sudo ? QStringLiteral("sudo adduser %1 \\1") : QStringLiteral("su - -c 'adduser %1 \\1'");
        text.replace(QRegularExpression(QStringLiteral("\\{adduser (\\w+)\\}")), command.arg(testUserName()));

        QMap<int, int> refusals;
        for (auto port = groups.cbegin(); port != groups.cend(); ++port)
            refusals.insert(port.key(), core::kPortAccessDenied);
        AccessRig rig({5}, refusals);
        for (auto port = groups.cbegin(); port != groups.cend(); ++port)
            rig.groups.insert(rig.ports.pathOf(port.key()), port.value());
        rig.window->startUp();

        for (int port = 1; port <= 4; ++port)
            text.replace(QLatin1Char('%') + QString::number(port), rig.ports.pathOf(port));
        QCOMPARE(rig.warningText(), text);
    }

    // Said once: choosing ports later, or a language, shows no further warning.
    void saidOnlyOnce()
    {
        AccessRig rig({5}, {{6, core::kPortAccessDenied}});
        rig.window->startUp();
        const QString said = rig.standardError;
        QVERIFY(!said.isEmpty());
        rig.window->COM_Combo->setCurrentIndex(0);
        Q_EMIT rig.window->COM_Combo->activated(0);
        QTest::mouseClick(rig.window->Option1.at(1), Qt::LeftButton);
        QCOMPARE(rig.standardError, said);
        QCOMPARE(rig.boxes.shown.size(), 0);
    }

    // Two adapters told apart by their tooltips; a port the system knows nothing of shows its
    // node alone. The labels follow the language.
    void toolTipsNameTheAdapter()
    {
        AccessRig rig({5, 6, 9}, {});
        rig.adapters.insert(rig.ports.pathOf(5), {"FT232R USB UART", "FTDI", "A50285BI"});
        rig.adapters.insert(rig.ports.pathOf(6), {"CP2102 USB to UART Bridge Controller", "Silicon Labs", {}});
        rig.window->startUp();
        const auto tip = [&rig](
                             int entry) { return rig.window->COM_Combo->itemData(entry, Qt::ToolTipRole).toString(); };
        QCOMPARE(
            tip(0), rig.ports.pathOf(5) + QStringLiteral("\n适配器：FT232R USB UART\n制造商：FTDI\n序列号：A50285BI"));
        QCOMPARE(tip(1),
            rig.ports.pathOf(6)
                + QStringLiteral("\n适配器：CP2102 USB to UART Bridge Controller\n制造商：Silicon Labs"));
        QCOMPARE(tip(2), rig.ports.pathOf(9));

        QTest::mouseClick(rig.window->Option1.at(1), Qt::LeftButton);
        QCOMPARE(tip(0),
            rig.ports.pathOf(5) + QStringLiteral("\nAdapter: FT232R USB UART\nMaker: FTDI\nSerial number: A50285BI"));
        QCOMPARE(tip(2), rig.ports.pathOf(9));
    }
};

QTEST_MAIN(TestPortAccess)
#include "tst_port_access.moc"
