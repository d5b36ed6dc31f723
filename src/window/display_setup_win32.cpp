#include "display_setup.h"

#include <QFont>

namespace window {

// A Windows session always has its desktop to show the window on.
bool displayAvailable(const QStringList &) { return true; }

void addFontSubstitutes()
{
    // The window's Chinese texts are set in 宋体, the name Chinese Windows gives SimSun. Windows
    // in other languages may know the font only as SimSun, or have Microsoft YaHei instead;
    // WenQuanYi Micro Hei stands in where neither is installed (under Wine, for the tests).
    QFont::insertSubstitutions(QStringLiteral("宋体"),
        {QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei")});
}

} // namespace window
