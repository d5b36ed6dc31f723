#include "widgets/repaint_hold.h"

#include "core/scoped_flag.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace widgets {

RepaintHold::RepaintHold(QWidget &window, std::chrono::milliseconds limit) : window_(window)
{
    limit_.setSingleShot(true);
    limit_.setTimerType(Qt::PreciseTimer);
    limit_.setInterval(limit);
    connect(&limit_, &QTimer::timeout, this, &RepaintHold::paintHeld);
    // Qt's repaint manager asks a window for its repaint with one update request to the window
    // at a time, and asks again only once that request has been served.
    window_.installEventFilter(this);
}

RepaintHold::Scope::Scope(RepaintHold &hold) : hold_(hold) { ++hold_.depth_; }

RepaintHold::Scope::~Scope()
{
    if (--hold_.depth_ == 0)
        hold_.release();
}

bool RepaintHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &window_ || event->type() != QEvent::UpdateRequest || depth_ == 0 || painting_)
        return false;
    requestHeld_ = true;
    if (!limit_.isActive())
        limit_.start();
    return true;
}

void RepaintHold::release()
{
    limit_.stop();
    if (requestHeld_)
        paintHeld();
}

void RepaintHold::paintHeld()
{
    if (!requestHeld_)
        return;
    requestHeld_ = false;
    const core::ScopedFlag painting(painting_);
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window_, &request);
}

} // namespace widgets
