#include "display_setup.h"

#include "core/event_pump.h"

#include <QFont>
#include <QStringList>

namespace ui {

void prepareDisplay()
{
    // The window's Chinese texts are set in 宋体, the name Chinese Windows gives SimSun. Windows
    // in other languages knows the same font as SimSun, and may have Microsoft YaHei instead;
    // WenQuanYi Micro Hei stands in where neither is installed (under Wine, for the tests).
    QFont::insertSubstitutions(QStringLiteral("宋体"),
        {QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei")});
    toolkit::chooseEventLoop();
}

} // namespace ui
