#include "display_setup.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>

#ifndef ZEMTAR_VERSION
#error "ZEMTAR_VERSION is set by the build"
#endif

namespace window {

namespace {

const QCommandLineOption &helpOption()
{
    static const QCommandLineOption option(
        {QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit (needs no display)."));
    return option;
}

const QCommandLineOption &versionOption()
{
    static const QCommandLineOption option({QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Show the version and exit (needs no display)."));
    return option;
}

} // namespace

QStringList commandLineOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QStringList withoutQtOptions(const QStringList &arguments)
{
    // The options that QApplication and its platform plugins (xcb, wayland) take out of the
    // command line, with a value or without.
    static const QStringList withValue {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowtitle", "qwindowicon", "session", "style", "stylesheet", "qmljsdebugger", "display", "geometry",
        "title", "icon", "name", "visual", "ncols", "im"};
    static const QStringList alone {"reverse", "widgetcount", "testability", "nograb", "dograb", "sync", "cmap"};
    QStringList left;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--")) { // what follows is no option
            left << arguments.mid(i);
            break;
        }
        if (i == 0 || !argument.startsWith(u'-')) {
            left << argument;
            continue;
        }
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1).section(u'=', 0, 0);
        if (withValue.contains(name)) {
            if (!argument.contains(u'='))
                ++i; // the value follows
        } else if (!alone.contains(name)) {
            left << argument;
        }
    }
    return left;
}

QString usageError(QCommandLineParser &parser, const QStringList &arguments)
{
    if (!parser.parse(withoutQtOptions(arguments)))
        return parser.errorText();
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst());
    return {};
}

QString noDisplayText(const QString &program)
{
    return QStringLiteral("%1: the window needs a display, and there is none (neither DISPLAY nor WAYLAND_DISPLAY "
                          "is set); `zemtar-demo --screenshot FILE` or QT_QPA_PLATFORM=offscreen runs without one")
        .arg(program);
}

void addHelpAndVersionOptions(QCommandLineParser &parser)
{
    // -reverse and -stylesheet, options of Qt's own, are words: not -r -e -v ... or -s -t ... -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(helpOption());
    parser.addOption(versionOption());
}

bool answeredHelpOrVersion(QCommandLineParser &parser, const QStringList &arguments, const QString &program)
{
    // Qt's own options (-platform, -style) are not the parser's: what it makes of them does not
    // matter here, only whether -h, --help, -v or --version is there.
    parser.parse(arguments);
    QString text;
    if (parser.isSet(helpOption()))
        text = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
    else if (parser.isSet(versionOption()))
        text = QStringLiteral("%1 %2\n").arg(program, QStringLiteral(ZEMTAR_VERSION));
    else
        return false;
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return true;
}

} // namespace window
