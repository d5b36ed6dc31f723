#include "event_pump.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QtGlobal>

namespace toolkit {

void pumpPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void waitForNextEvent() { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); }

void chooseEventLoop()
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}

} // namespace toolkit
