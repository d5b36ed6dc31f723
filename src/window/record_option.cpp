/*
 * Defines the --record option, which takes a file argument, and starts the window's record from
 * it, reporting a refusal on standard error.
 */
#include "window/record_option.h"

#include "window/main_window.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace window {

QCommandLineOption recordOption()
{
    return QCommandLineOption(QStringLiteral("record"),
        QStringLiteral("Record the poll from the start: one CSV row a cycle in <file> (as zemtar-cli watch --csv "
                       "writes them), and who and what was recorded in <file>.json. A file that exists is refused."),
        QStringLiteral("file"));
}

bool startRecordOption(const QCommandLineParser &parser, const QCommandLineOption &option, MainWindow &window)
{
    if (!parser.isSet(option))
        return true;
    QString error;
    // With Existing::Refuse, start returns false for a file that is already there and fills error
    // with the reason printed below.
    if (window.record().start(parser.value(option), core::Recording::Existing::Refuse, &error))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(error));
    std::fflush(stderr);
    return false;
}

} // namespace window
