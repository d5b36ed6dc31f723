#include "event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

namespace core {

namespace {

// Sees every event of the program while a wait runs and ends the wait at the first one.
//
// Qt's event loop on Windows runs the events that were posted (a precise timer's tick, which
// comes from a multimedia timer; a queued call; a notifier's activation) at the start of a round,
// before it looks at the window messages, and counts only the messages as something done. A wait
// for the next event would then run the tick it waits for and go on sleeping. The first event
// seen interrupts the loop instead, so that the wait returns once that event has run.
class FirstEvent : public QObject
{
public:
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        if (!seen) {
            seen = true;
            if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
                dispatcher->interrupt();
        }
        return false;
    }
};

} // namespace

void pumpPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void waitForNextEvent()
{
    FirstEvent firstEvent;
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(&firstEvent);
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    while (!firstEvent.seen);
    app->removeEventFilter(&firstEvent);
}

} // namespace core
