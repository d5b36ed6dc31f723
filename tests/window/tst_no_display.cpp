// The programs with the window on a machine without a display (over ssh, in a container): --help
// and --version answer, and the window says in one line that it needs a display and ends with a
// status of its own, where Qt would end the program with SIGABRT. The programs run as processes
// of their own with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kProgramDeadlineMs = 30000;

const QString kNoDisplayEnd = QStringLiteral(": the window needs a display, and there is none (neither DISPLAY nor "
                                             "WAYLAND_DISPLAY is set); `zemtar-demo --screenshot FILE` or "
                                             "QT_QPA_PLATFORM=offscreen runs without one\n");

struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString output;
    QString error;
};

Run runWithoutDisplay(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("TMPDIR"), folder); // the demo's pty link goes here
    // Where Qt keeps its runtime files once it runs (a folder of the user's own, 0700), so that it
    // has nothing to say about it on standard error.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(kProgramDeadlineMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.error = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

class TestNoDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outputStart"); // standard output starts so
        QTest::addColumn<QString>("error"); // standard error, whole

        const QString zemtar = QStringLiteral(ZEMTAR_PROGRAM);
        const QString demo = QStringLiteral(ZEMTAR_DEMO);
        // clang-format off
        QTest::newRow("zemtar --help") << zemtar << QStringList {"--help"} << 0
                                       << "Usage: zemtar [options]\n" << "";
        QTest::newRow("zemtar -h") << zemtar << QStringList {"-h"} << 0 << "Usage: zemtar [options]\n" << "";
        QTest::newRow("zemtar --version") << zemtar << QStringList {"--version"} << 0 << "zemtar 0.1.0\n" << "";
        QTest::newRow("zemtar") << zemtar << QStringList {} << 3 << "" << "zemtar" + kNoDisplayEnd;
        QTest::newRow("zemtar, Qt's -reverse is no -v") << zemtar << QStringList {"-reverse"} << 3 << ""
                                                      << "zemtar" + kNoDisplayEnd;
        // Qt's own -platform chooses where the window goes: the display is there, the option not.
        QTest::newRow("zemtar -platform offscreen --bogus")
            << zemtar << QStringList {"-platform", "offscreen", "--bogus"} << 2 << ""
            << "zemtar: Unknown option 'bogus'.\n";
        // An option that is neither the program's nor Qt's is a usage error before the display is
        // looked for; Qt's own, with their values, are not.
        QTest::newRow("zemtar --bogus") << zemtar << QStringList {"--bogus"} << 2 << ""
                                        << "zemtar: Unknown option 'bogus'.\n";
        QTest::newRow("zemtar stray") << zemtar << QStringList {"stray"} << 2 << ""
                                      << "zemtar: unexpected argument stray\n";
        QTest::newRow("zemtar -style fusion -stylesheet=a.qss --reverse")
            << zemtar << QStringList {"-style", "fusion", "-stylesheet=a.qss", "--reverse"} << 3 << ""
            << "zemtar" + kNoDisplayEnd;
        QTest::newRow("zemtar-demo --bogus") << demo << QStringList {"--bogus"} << 2 << ""
                                             << "zemtar-demo: Unknown option 'bogus'.\n";
        QTest::newRow("zemtar-demo --language french") << demo << QStringList {"--language", "french"} << 2 << ""
                                                       << "zemtar-demo: --language takes chinese or english\n";
        QTest::newRow("zemtar-demo --help") << demo << QStringList {"--help"} << 0
                                            << "Usage: zemtar-demo [options]\n" << "";
        QTest::newRow("zemtar-demo --version") << demo << QStringList {"--version"} << 0
                                               << "zemtar-demo 0.1.0\n" << "";
        QTest::newRow("zemtar-demo") << demo << QStringList {} << 3 << "" << "zemtar-demo" + kNoDisplayEnd;
        QTest::newRow("zemtar-demo --language english")
            << demo << QStringList {"--language", "english"} << 3 << "" << "zemtar-demo" + kNoDisplayEnd;
        // clang-format on
    }
    void answers()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, outputStart);
        QFETCH(QString, error);

        QTemporaryDir folder;
        const Run run = runWithoutDisplay(program, arguments, folder.path());
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.error, error);
        if (outputStart.isEmpty())
            QCOMPARE(run.output, QString());
        else
            QVERIFY2(run.output.startsWith(outputStart), qPrintable(run.output));
    }

    // The help names every option of the program, and no option of Qt's own help.
    void helpListsTheOptions_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("options");

        QTest::newRow("zemtar") << QStringLiteral(ZEMTAR_PROGRAM) << QStringList {"-h, --help", "-v, --version"};
        QTest::newRow("zemtar-demo") << QStringLiteral(ZEMTAR_DEMO)
                                     << QStringList {"-h, --help", "-v, --version", "--screenshot <path>",
                                            "--seconds <n>", "--language <language>"};
    }
    void helpListsTheOptions()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, options);

        QTemporaryDir folder;
        const Run run = runWithoutDisplay(program, {QStringLiteral("--help")}, folder.path());
        QCOMPARE(run.exitCode, 0);
        for (const QString &option : options)
            QVERIFY2(run.output.contains(QStringLiteral("  ") + option), qPrintable(run.output));
        QVERIFY2(!run.output.contains(QStringLiteral("--help-all")), qPrintable(run.output));
    }

    // The demo's screenshot draws the window offscreen by itself.
    void demoScreenshotWithoutDisplay()
    {
        QTemporaryDir folder;
        const QString shot = folder.filePath(QStringLiteral("shot.png"));
        const Run run = runWithoutDisplay(QStringLiteral(ZEMTAR_DEMO),
            {QStringLiteral("--screenshot"), shot, QStringLiteral("--seconds"), QStringLiteral("1")}, folder.path());
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output, shot + QLatin1Char('\n'));
        QCOMPARE(QImage(shot).size(), QSize(619, 231));
    }
};

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_no_display.moc"
