// zemtar: the service tool. Creates the main window, which runs its start-up (the port scan and
// the selection of the last listed port) before it is first shown, and then runs the event loop.
// The program ends through the window's exit question, or without a question when the system
// asks it to end (SIGTERM, SIGHUP, SIGINT); both release the port first.

#include "core/termination_signals.h"
#include "window/display_setup.h"
#include "window/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ui::prepareDisplay();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zemtar"));
    QApplication::setDesktopFileName(QStringLiteral("zemtar"));
    // Watched from the start: a signal that comes while the window is being built waits in the
    // watcher until the window can end the program.
    toolkit::TerminationSignals terminationSignals;

    ui::MainWindow window;
    QObject::connect(
        &terminationSignals, &toolkit::TerminationSignals::received, &window, &ui::MainWindow::endWithoutAsking);
    QApplication::setWindowIcon(window.windowIcon()); // for the message boxes too
    window.startUp();
    window.showCentred();
    return QApplication::exec();
}
