// The tool's window with the program's own ending on a system request, for tst_signal_exit: as
// zemtar does, the termination signals are watched from the start and end the window's program
// without a question. The first argument is the path that stands for COM5. It prints "ready"
// once the start-up has run; the program never ends by itself.

#include "scripted_message_boxes.h"

#include "core/termination_signals.h"
#include "window/main_window.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    core::TerminationSignals terminationSignals;
    if (argc != 2 || !terminationSignals.isWatching())
        return 2;
    const QString portPath = QString::fromLocal8Bit(argv[1]);

    ScriptedMessageBoxes boxes;
    window::MainWindowSeams seams;
    seams.portMap = [portPath](int port) { return port == 5 ? portPath : QString(); };
    seams.messageBoxes = &boxes;
    window::MainWindow window(std::move(seams));
    QObject::connect(
        &terminationSignals, &core::TerminationSignals::received, &window, &window::MainWindow::endWithoutAsking);
    window.startUp();
    window.show();
    std::printf("ready\n");
    std::fflush(stdout);
    QApplication::exec();
    return 3; // not reached: the signal ends the process
}
