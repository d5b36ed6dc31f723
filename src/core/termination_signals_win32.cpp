#include "core/termination_signals.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <atomic>

#include <windows.h>

namespace core {

namespace {

// The numbers the programs know from Linux; Windows' own C library has no SIGHUP.
constexpr int kSigHup = 1;
constexpr int kSigInt = 2;
constexpr int kSigTerm = 15;

std::atomic<TerminationSignals *> instance {nullptr};

void forward(int signalNumber)
{
    TerminationSignals *watcher = instance.load();
    if (!watcher)
        return;
    QMetaObject::invokeMethod(
        watcher, [watcher, signalNumber] { Q_EMIT watcher->received(signalNumber); }, Qt::QueuedConnection);
}

// Runs in a thread of its own that the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: forward(kSigInt); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        forward(event == CTRL_CLOSE_EVENT ? kSigHup : kSigTerm);
        // The system ends the process as soon as this returns: wait here for the program to end
        // itself. The system gives it a few seconds at most.
        ::Sleep(INFINITE);
        return TRUE;
    default: return FALSE;
    }
}

// A program with a window learns of the end of the session from its windows, not from a
// console: the system ends the process once every window has answered WM_ENDSESSION, so the
// signal is raised before the answer.
class SessionEndFilter : public QAbstractNativeEventFilter
{
public:
    explicit SessionEndFilter(TerminationSignals &watcher) : watcher_(watcher) { }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_ENDSESSION && msg->wParam)
            Q_EMIT watcher_.received(kSigTerm);
        return false;
    }

private:
    TerminationSignals &watcher_;
};

SessionEndFilter *sessionEndFilter = nullptr;

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    Q_ASSERT_X(!instance.load(), "TerminationSignals", "one instance at a time");
    if (instance.load() || !::SetConsoleCtrlHandler(onConsoleEvent, TRUE))
        return;
    instance = this;
    watcher_ = this;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        sessionEndFilter = new SessionEndFilter(*this);
        app->installNativeEventFilter(sessionEndFilter);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!watcher_)
        return;
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    instance = nullptr;
    if (sessionEndFilter) {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(sessionEndFilter);
        delete sessionEndFilter;
        sessionEndFilter = nullptr;
    }
}

} // namespace core
