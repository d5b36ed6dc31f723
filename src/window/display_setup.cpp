#include "display_setup.h"

#include "core/event_pump.h"

#include <QByteArray>
#include <QtGlobal>

namespace ui {

void prepareDisplay()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
    toolkit::chooseEventLoop();
}

} // namespace ui
