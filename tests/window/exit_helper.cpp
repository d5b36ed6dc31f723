// The tool's window with the real end of the program, for tst_exit_process. The first argument
// is the path that stands for COM5. As soon as a poll waits for its reply, the window is asked
// to close, and the exit question is answered OK: the process must end there.

#include "scripted_message_boxes.h"

#include "core/transactions.h"
#include "window/main_window.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString portPath = QString::fromLocal8Bit(argv[1]);

    ScriptedMessageBoxes boxes;
    boxes.fallback = widgets::MessageAnswer::Ok;
    window::MainWindowSeams seams;
    seams.portMap = [portPath](int port) { return port == 5 ? portPath : QString(); };
    seams.messageBoxes = &boxes;
    window::MainWindow window(std::move(seams));
    window.startUp();
    window.show();

    // Looks a few times a poll for a waiting exchange; the look runs inside the wait's pump.
    QTimer watch;
    watch.setInterval(std::chrono::milliseconds(5));
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (!window.transactions().exchangeWaiting())
            return;
        watch.stop();
        std::printf("closing\n");
        std::fflush(stdout);
        window.close();
    });
    watch.start();
    QApplication::exec();
    return 3; // not reached: OK ends the process
}
