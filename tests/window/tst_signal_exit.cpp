#include "virtual_module/virtual_module.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>

// A request to end from the system (SIGTERM from a logout, kill or a service manager; SIGHUP
// when the terminal goes; SIGINT from Ctrl+C), sent as a real signal to a real process: the tool's
// window (signal_helper, wired as zemtar is) and zemtar-demo. Each ends as the exit question's OK
// ends it: at once, with exit status 0, the port released and its lock file gone, and the
// demo's temporary folder with its module's link removed.
namespace {

using std::chrono::milliseconds;

// How long a program may take to start and to end on a busy machine; no timing is asserted.
constexpr int kStartMs = 15000;
constexpr int kEndMs = 10000;

bool isolated() { return qEnvironmentVariable("ZEMTAR_TEST_ISOLATED") == QLatin1String("1"); }

// The serial library's lock files, in the test's own /run/lock (see tests/run_isolated).
QStringList lockFiles() { return QDir(QStringLiteral("/run/lock")).entryList({QStringLiteral("LCK..*")}, QDir::Files); }

struct Ended
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
};

} // namespace

class TestSignalExit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theToolsWindow_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("duringAWait"); // the module answers too late: a poll always waits
        // clang-format off
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGTERM while a poll waits for its reply") << int(SIGTERM) << true;
        // clang-format on
    }
    void theToolsWindow()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, duringAWait);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString port = dir.filePath(QStringLiteral("COM5"));
        virtual_module::VirtualModule module;
        QVERIFY2(module.open(port), qPrintable(module.errorString()));
        if (duringAWait)
            module.setAnswerDelay(milliseconds(1000)); // later than the poll's 400 ms wait

        Ended ended; // before the process: its destructor may still report the end
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel); // its warnings in the test's log
        connect(&tool, &QProcess::finished, this, [&](int code, QProcess::ExitStatus status) {
            ended = {true, status, code};
        });
        tool.start(QStringLiteral(ZEMTAR_SIGNAL_HELPER), {port});
        QVERIFY(tool.waitForStarted());
        // Polling: the port is open and the module has been asked.
        QTRY_VERIFY_WITH_TIMEOUT(!module.requests().isEmpty(), kStartMs);
        if (isolated())
            QCOMPARE(lockFiles().size(), 1);
        const qsizetype asked = module.requests().size();

        QCOMPARE(::kill(pid_t(tool.processId()), signalNumber), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ended.finished, kEndMs);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, 0);
        QCOMPARE(tool.readAllStandardOutput(), QByteArray("ready\n"));
        if (duringAWait)
            QCOMPARE(module.requests().size(), asked); // it ended inside the wait, asking nothing more

        // The port was released: no lock file is left, and another program can open it.
        if (isolated())
            QCOMPARE(lockFiles(), QStringList());
        QSerialPort other(port);
        QVERIFY(other.open(QIODevice::ReadWrite));
    }

    void theDemo_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void theDemo()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir tmp; // the demo's temporary folder goes in here
        QTemporaryDir runtime; // and Qt's runtime folder here, not among the temporary files
        QVERIFY(tmp.isValid() && runtime.isValid());
        Ended ended; // before the process: its destructor may still report the end
        QProcess demo;
        demo.setProcessChannelMode(QProcess::ForwardedErrorChannel); // its warnings in the test's log
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), tmp.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        demo.setProcessEnvironment(environment);
        connect(&demo, &QProcess::finished, this, [&](int code, QProcess::ExitStatus status) {
            ended = {true, status, code};
        });
        demo.start(QStringLiteral(ZEMTAR_DEMO), {});
        QVERIFY(demo.waitForStarted());

        // Running: its module's link in a temporary folder of its own, and, where the test can
        // see the lock files, the port opened.
        const QDir folder(tmp.path());
        const auto moduleLinks = [&folder] {
            QStringList links;
            for (const QString &sub : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QFileInfo link(QDir(folder.filePath(sub)).filePath(QStringLiteral("COM5")));
                if (link.isSymLink())
                    links << link.filePath();
            }
            return links;
        };
        QTRY_COMPARE_WITH_TIMEOUT(moduleLinks().size(), 1, kStartMs);
        if (isolated())
            QTRY_COMPARE_WITH_TIMEOUT(lockFiles().size(), 1, kStartMs);

        QCOMPARE(::kill(pid_t(demo.processId()), signalNumber), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ended.finished, kEndMs);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, 0);
        QCOMPARE(
            folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden), QStringList());
        if (isolated())
            QCOMPARE(lockFiles(), QStringList());
    }
};

QTEST_MAIN(TestSignalExit)
#include "tst_signal_exit.moc"
