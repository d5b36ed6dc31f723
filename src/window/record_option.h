#pragma once

#include <QCommandLineOption>

class QCommandLineParser;

namespace window {

class MainWindow;

// --record FILE: the window records the poll from its start, for an unattended bench.
QCommandLineOption recordOption();
// Starts the record that --record asks for, before the window's start-up. A FILE that exists or
// cannot be created is refused with one line on standard error: false, and the program ends with
// the usage status before the window opens. True without --record.
bool startRecordOption(const QCommandLineParser &parser, const QCommandLineOption &option, MainWindow &window);

} // namespace window
