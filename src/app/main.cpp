// zemtar: the service tool. Creates the main window, which runs its start-up (the port scan and
// the selection of the last listed port) before it is first shown, and then runs the event loop.
// The program ends only through the window's exit question.

#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zemtar"));
    QApplication::setDesktopFileName(QStringLiteral("zemtar"));

    ui::MainWindow window;
    QApplication::setWindowIcon(window.windowIcon()); // for the message boxes too
    window.startUp();
    window.showCentred();
    return QApplication::exec();
}
