#include "display_setup.h"

#include <QtGlobal>

namespace window {

namespace {

// Qt takes its own options with one dash or two.
bool isPlatformOption(const QString &argument)
{
    return argument == QLatin1String("-platform") || argument == QLatin1String("--platform");
}

} // namespace

bool displayAvailable(const QStringList &arguments)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (isPlatformOption(arguments.at(i)))
            return true;
    }
    return false;
}

// fontconfig answers 宋体 with the CJK font it has: nothing to add.
void addFontSubstitutes() { }

} // namespace window
