#include "core/event_pump.h"
#include "window/display_setup.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>

// The event loop the programs run: Qt's own, unless the user has set QT_NO_GLIB (empty for
// GLib's). The window's programs choose it in ui::prepareDisplay() before their QApplication,
// zemtar-cli with toolkit::chooseEventLoop() before its QCoreApplication. The loop is chosen once
// per process, when the application is created, so each case runs in a process of its own: this
// program again, asked only to start as the program would and to say which loop it got.
namespace {

constexpr char kReportWindowLoop[] = "--report-window-event-loop";
constexpr char kReportCommandLineLoop[] = "--report-command-line-event-loop";

int reportEventLoop(int argc, char *argv[], bool window)
{
    std::unique_ptr<QCoreApplication> app;
    if (window) {
        ui::prepareDisplay();
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        toolkit::chooseEventLoop();
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
    const char *kind = !loop                     ? "none"
        : loop->inherits("QEventDispatcherGlib") ? "glib"
        : loop->inherits("QEventDispatcherUNIX") ? "qt"
                                                 : loop->metaObject()->className();
    std::puts(kind);
    return 0;
}

} // namespace

class TestEventLoop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theProgramsChooseQtsOwnLoop_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<bool>("set"); // whether QT_NO_GLIB is in the environment
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("expected");
        for (const QByteArray &program : {QByteArray(kReportWindowLoop), QByteArray(kReportCommandLineLoop)}) {
            const QByteArray name = program == kReportWindowLoop ? "window" : "command line";
            QTest::addRow("%s, QT_NO_GLIB unset", name.constData())
                << program << false << QString() << QByteArray("qt");
            QTest::addRow("%s, QT_NO_GLIB empty (the user's choice)", name.constData())
                << program << true << QString() << QByteArray("glib");
            QTest::addRow("%s, QT_NO_GLIB=1", name.constData())
                << program << true << QStringLiteral("1") << QByteArray("qt");
        }
    }
    void theProgramsChooseQtsOwnLoop()
    {
        QFETCH(QByteArray, program);
        QFETCH(bool, set);
        QFETCH(QString, value);
        QFETCH(QByteArray, expected);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_NO_GLIB"));
        if (set)
            environment.insert(QStringLiteral("QT_NO_GLIB"), value);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(program)});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(), expected);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], kReportWindowLoop) == 0)
        return reportEventLoop(argc, argv, true);
    if (argc == 2 && std::strcmp(argv[1], kReportCommandLineLoop) == 0)
        return reportEventLoop(argc, argv, false);
    QCoreApplication app(argc, argv);
    TestEventLoop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_event_loop.moc"
