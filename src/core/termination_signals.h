#pragma once

#include <QObject>

namespace core {

// SIGTERM (a logout, kill, a service manager), SIGHUP (the terminal went away) and SIGINT
// (Ctrl+C) turned into a signal of the event thread, so that the program can end as it ends
// itself instead of being cut off with its port lock and temporary files left behind. The
// system's signal handler only writes the signal's number into a pipe; `received` is raised
// when the event loop, or any event pump inside a wait or a message box, reads it.
//
// On Windows the console's events and the end of the session stand for the three signals, with
// their numbers: Ctrl+C and Ctrl+Break for SIGINT, the console closed for SIGHUP, a logoff or a
// shutdown for SIGTERM.
//
// One instance at a time: the handler has one pipe. Destroying it gives the three signals back
// their default action.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or a handler could not be set up; the signals then keep their default.
    bool isWatching() const { return watcher_ != nullptr; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    // What carries the handler's news into the event thread: on Linux a notifier on the pipe,
    // on Windows (termination_signals_win32.cpp) the receiver of the console's events.
    QObject *watcher_ = nullptr;
};

} // namespace core
