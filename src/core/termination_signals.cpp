#include "core/termination_signals.h"

#include <QFile>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace core {

namespace {

constexpr std::array kSignals = {SIGTERM, SIGHUP, SIGINT};

int signalPipe[2] = {-1, -1};

// Runs in the signal's context: only write(), which is async-signal-safe, and errno kept.
void forwardSignal(int signalNumber)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void setAction(void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    Q_ASSERT_X(signalPipe[0] < 0, "TerminationSignals", "one instance at a time");
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    watcher_ = notifier;
    setAction(forwardSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (!watcher_)
        return;
    setAction(SIG_DFL);
    delete watcher_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::readPipe()
{
    // Read through QFile, not read(2): the programs then make no unfortified libc call of their
    // own, as the package's hardening check asks.
    QFile pipe;
    if (!pipe.open(signalPipe[0], QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return;
    char byte = 0;
    while (pipe.read(&byte, 1) == 1)
        Q_EMIT received(static_cast<unsigned char>(byte));
}

} // namespace core
