/*
 * Turns SIGINT and SIGTERM into the Qt signal stopRequested: the handler writes the signal's
 * number as one byte into a non-blocking pipe, and a socket notifier on its read end drains it and
 * emits in the event loop. install() makes the pipe before setting the handlers; the destructor
 * restores default handling before closing the pipe.
 */
#include "cli/stop_signals.h"

#include <QFile>
#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace cli {
namespace {

// File scope, shared by every instance; it is why only one may be installed at a time.
int signalPipe[2] = {-1, -1};

void forwardSignal(int signalNumber)
{
    const auto byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool setHandler(void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent) { }

StopSignals::~StopSignals()
{
    if (!installed_)
        return;
    // Default handling first, so a signal arriving now never writes into a closed pipe.
    setHandler(SIG_DFL);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

bool StopSignals::install()
{
    if (installed_)
        return true;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        QFile pipe;
        if (pipe.open(signalPipe[0], QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
            char drained[16];
            // Non-blocking, so this ends once the pipe is empty; several bytes waiting give one
            // stopRequested.
            while (pipe.read(drained, sizeof drained) > 0) { }
        }
        Q_EMIT stopRequested();
    });
    installed_ = true;
    return setHandler(forwardSignal);
}

} // namespace cli
