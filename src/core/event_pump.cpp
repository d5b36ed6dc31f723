/*
 * Both calls run Qt's processEvents; waitForNextEvent adds WaitForMoreEvents, so it sleeps until
 * something arrives.
 */
#include "event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace core {

void pumpPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void waitForNextEvent() { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); }

} // namespace core
