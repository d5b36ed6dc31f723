#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace window {

// The exit statuses of the programs with the window that they choose themselves.
inline constexpr int kUsageStatus = 2; // an option the program does not take, or a bad value
inline constexpr int kNoDisplayStatus = 3; // no display to show the window on

// The command line as text, for what a program decides before its QApplication exists.
QStringList commandLineOf(int argc, char *argv[]);

// The command line without Qt's own options and their values (-platform offscreen, -style=fusion,
// -reverse, with one dash or two): what a QApplication would leave of it. A program checks its own
// options on it before it looks for a display, so that an option that is neither the program's
// nor Qt's is a usage error with a display or without.
QStringList withoutQtOptions(const QStringList &arguments);

// Parses the program's options, less Qt's own, into the parser: an empty text when they are
// right, else the usage error to say (an unknown option, a missing value, a stray argument).
QString usageError(QCommandLineParser &parser, const QStringList &arguments);

// Whether Qt has somewhere to show a window. On Windows always (the session's desktop); on Linux
// a platform chosen with QT_QPA_PLATFORM or with Qt's own option -platform, an X server
// (DISPLAY) or a Wayland compositor (WAYLAND_DISPLAY). Without one, QApplication's constructor
// ends the program with SIGABRT and advice that does not apply ("Reinstalling the application
// may fix this problem"), so the programs ask first.
bool displayAvailable(const QStringList &arguments);

// Tells Qt the fonts that the system knows under another name than the window's layout gives
// (宋体 on Windows outside China). Called once the QApplication exists.
void addFontSubstitutes();

// The one line a program with the window says when there is no display.
QString noDisplayText(const QString &program);

// The options that a program with the window answers before it needs a display: -h, --help and
// -v, --version. Added to the program's parser, so that its help lists them with its own.
void addHelpAndVersionOptions(QCommandLineParser &parser);

// Answers --help and --version on standard output, before there is a QApplication: returns true
// when the program has answered and ends with status 0. The parser has the program's options and
// those of addHelpAndVersionOptions().
bool answeredHelpOrVersion(QCommandLineParser &parser, const QStringList &arguments, const QString &program);

} // namespace window
