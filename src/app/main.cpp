// zemtar: the service tool. Creates the main window, which runs its start-up (the port scan and
// the selection of the last listed port) before it is first shown, and then runs the event loop.
// The program ends through the window's exit question, or without a question when the system
// asks it to end (SIGTERM, SIGHUP, SIGINT); both release the port first.
//
// It takes --help and --version, which need no display, --record FILE, and Qt's own options;
// nothing else.

#include "core/termination_signals.h"
#include "window/display_setup.h"
#include "window/main_window.h"
#include "window/record_option.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

void complain(const QString &text) { std::fprintf(stderr, "zemtar: %s\n", qPrintable(text)); }

} // namespace

int main(int argc, char *argv[])
{
    const QString program = QStringLiteral("zemtar");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The ZEMTAR service tool: watches and calibrates one ZEMTAR field module on a serial port\n"
                       "(COM1 to COM16). It has no options of its own beyond these; Qt's own (such as -platform)\n"
                       "work as in every Qt program. It needs a display (exit status 3 without one)."));
    window::addHelpAndVersionOptions(parser);
    const QCommandLineOption recordOption = window::recordOption();
    parser.addOption(recordOption);
    const QStringList arguments = window::commandLineOf(argc, argv);
    if (window::answeredHelpOrVersion(parser, arguments, program))
        return 0;
    // An option that is neither the program's nor Qt's is a usage error, display or not.
    if (const QString error = window::usageError(parser, arguments); !error.isEmpty()) {
        complain(error);
        return window::kUsageStatus;
    }
    if (!window::displayAvailable(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(window::noDisplayText(program)));
        return window::kNoDisplayStatus;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(program);
    QApplication::setDesktopFileName(QStringLiteral("zemtar"));
    window::addFontSubstitutes();
    // Watched from the start: a signal that comes while the window is being built waits in the
    // watcher until the window can end the program.
    core::TerminationSignals terminationSignals;

    window::MainWindow window;
    QObject::connect(
        &terminationSignals, &core::TerminationSignals::received, &window, &window::MainWindow::endWithoutAsking);
    QApplication::setWindowIcon(window.windowIcon()); // for the message boxes too
    if (!window::startRecordOption(parser, recordOption, window))
        return window::kUsageStatus;
    window.startUp();
    window.showCentred();
    return QApplication::exec();
}
