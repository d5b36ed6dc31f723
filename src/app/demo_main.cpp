// zemtar-demo: the tool's window on a virtual module, for trying the tool without hardware. The
// module runs in this process on a pseudo-terminal that the tool sees as COM5, the only port it
// lists, so the start-up opens it and polling starts at once. Its values drift, its inputs switch,
// and a calibration to 24.0 V corrects its DC reading.
//
// With --screenshot the window is grabbed after a few seconds of polling, saved as a PNG, and the
// program ends; without a display the window is drawn offscreen for it. Without --screenshot the
// window needs a display, as zemtar's does.
//
// However it ends (the exit question, SIGTERM, SIGHUP, SIGINT), it releases the port, closes the
// module and removes the module's temporary folder.

#include "core/termination_signals.h"
#include "virtual_module/drifting_module.h"
#include "window/display_setup.h"
#include "window/main_window.h"
#include "window/record_option.h"
#include "window/trend_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kDemoPort = 5;
constexpr int kDefaultScreenshotSeconds = 4;
// Ends a screenshot run that hangs, whatever the reason.
constexpr auto kScreenshotWatchdogMargin = std::chrono::seconds(20);

void complain(const QString &text) { std::fprintf(stderr, "zemtar-demo: %s\n", qPrintable(text)); }

} // namespace

int main(int argc, char *argv[])
{
    const QString program = QStringLiteral("zemtar-demo");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The ZEMTAR service tool on a virtual module: the window polls a simulated module on COM5\n"
                       "(a pseudo-terminal), so polling, the lamps, the inputs, both languages and a calibration\n"
                       "can be tried without hardware. The window needs a display (exit status 3 without one);\n"
                       "--screenshot works without."));
    window::addHelpAndVersionOptions(parser);
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the window as a PNG at <path> and end."), QStringLiteral("path"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
        QStringLiteral("With --screenshot: seconds of polling before the picture (default %1).")
            .arg(kDefaultScreenshotSeconds),
        QStringLiteral("n"), QString::number(kDefaultScreenshotSeconds));
    const QCommandLineOption languageOption(QStringLiteral("language"),
        QStringLiteral("chinese (the default) or english."), QStringLiteral("language"), QStringLiteral("chinese"));
    const QCommandLineOption recordOption = window::recordOption();
    const QCommandLineOption trendOption(QStringLiteral("trend"),
        QStringLiteral("Open the trend at once (as Ctrl+T does); with --screenshot, the picture is of the trend."));
    parser.addOptions({screenshotOption, secondsOption, languageOption, recordOption, trendOption});
    const QStringList arguments = window::commandLineOf(argc, argv);
    if (window::answeredHelpOrVersion(parser, arguments, program))
        return 0;
    // The options are checked before the display is looked for: a wrong one is a usage error
    // with a display or without.
    if (const QString error = window::usageError(parser, arguments); !error.isEmpty()) {
        complain(error);
        return window::kUsageStatus;
    }
    const QString language = parser.value(languageOption).toLower();
    if (language != QLatin1String("chinese") && language != QLatin1String("english")) {
        complain(QStringLiteral("--language takes chinese or english"));
        return window::kUsageStatus;
    }
    bool secondsValid = false;
    const int seconds = parser.value(secondsOption).toInt(&secondsValid);
    if (!secondsValid || seconds < 1 || seconds > 600) {
        complain(QStringLiteral("--seconds takes a whole number from 1 to 600"));
        return window::kUsageStatus;
    }

    // A screenshot needs no display: without one, the window is drawn on Qt's offscreen platform,
    // chosen with Qt's own option, which leaves the environment as the user set it.
    std::vector<char *> qtArguments(argv, argv + argc);
    static char platformOption[] = "-platform";
    static char offscreenPlatform[] = "offscreen";
    if (!window::displayAvailable(arguments)) {
        if (!parser.isSet(screenshotOption)) {
            std::fprintf(stderr, "%s\n", qPrintable(window::noDisplayText(program)));
            return window::kNoDisplayStatus;
        }
        qtArguments.insert(qtArguments.begin() + 1, {platformOption, offscreenPlatform});
    }
    int qtArgumentCount = static_cast<int>(qtArguments.size());
    qtArguments.push_back(nullptr);

    QApplication app(qtArgumentCount, qtArguments.data());
    QApplication::setApplicationName(program);
    QApplication::setDesktopFileName(QStringLiteral("zemtar"));
    core::TerminationSignals terminationSignals;

    QTemporaryDir portFolder;
    if (!portFolder.isValid()) {
        complain(QStringLiteral("cannot make a temporary folder: %1").arg(portFolder.errorString()));
        return 1;
    }
    const QString portLink = portFolder.filePath(QStringLiteral("COM%1").arg(kDemoPort));
    virtual_module::DriftingModule module;
    module.module().setPacing(
        virtual_module::Pacing::LineRate); // replies take their time on the line, as a real module's do
    if (!module.open(portLink)) {
        complain(QStringLiteral("cannot start the virtual module: %1").arg(module.errorString()));
        return 1;
    }

    window::MainWindowSeams seams;
    // The module is the only port there is: no real serial port is probed or opened.
    seams.portMap = [portLink](int port) { return port == kDemoPort ? portLink : QString(); };
    seams.endProgram = [&module, &portFolder] {
        module.close();
        portFolder.remove();
        std::fflush(nullptr);
        std::_Exit(EXIT_SUCCESS);
    };
    window::MainWindow window(std::move(seams));
    QObject::connect(
        &terminationSignals, &core::TerminationSignals::received, &window, &window::MainWindow::endWithoutAsking);
    QApplication::setWindowIcon(window.windowIcon()); // for the message boxes too
    if (!window::startRecordOption(parser, recordOption, window)) {
        module.close();
        portFolder.remove();
        return window::kUsageStatus;
    }
    window.startUp();
    if (language == QLatin1String("english"))
        window.Option1.at(1)->click();
    window.showCentred();
    const bool trend = parser.isSet(trendOption);
    if (trend)
        window.trend().show();

    if (parser.isSet(screenshotOption)) {
        const QString path = QDir::current().absoluteFilePath(parser.value(screenshotOption));
        QTimer::singleShot(std::chrono::seconds(seconds), &window, [&window, path, trend] {
            QWidget *shown = trend ? static_cast<QWidget *>(window.trend().trend()) : &window;
            if (!shown->grab().save(path, "PNG")) {
                complain(QStringLiteral("cannot save the screenshot at %1").arg(path));
                QCoreApplication::exit(1);
                return;
            }
            std::printf("%s\n", qPrintable(path));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(std::chrono::seconds(seconds) + kScreenshotWatchdogMargin, &window, [] {
            complain(QStringLiteral("no screenshot in time"));
            std::fflush(nullptr);
            std::_Exit(1);
        });
    }
    return QApplication::exec();
}
