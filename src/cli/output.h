#pragma once

#include "cli/exit_status.h"
#include "cli/port_choice.h"
#include "core/decoding.h"
#include "core/poll_cycle.h"
#include "core/record_text.h"
#include "core/sample_csv.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

// What zemtar-cli prints: the names of the values, JSON with its keys in a fixed order, CSV,
// time stamps, and the lines of standard output and standard error.
namespace cli {

// The names of the values and the text forms are the records' (the core's), shared with the
// window's files.
using core::csvField;
using core::csvLine;
using core::isoTimestamp;
using core::jsonArray;
using core::jsonObject;
using core::jsonValue;
using core::kInputKeys;
using core::kInputNames;
using core::kValueColumns;
using core::ValueColumn;

// The version of the JSON the commands print, its first member "format". It changes when a key
// changes its meaning or goes. 2: `read` prints a reading whose second read failed, with
// "status" (new), the registers 21 to 40 and the coefficient null; numbers are the decimals the
// registers make.
inline constexpr int kJsonFormat = 2;

// The reading of `read --json`: port, address, status, the 41 registers (null where not read),
// the texts, the inputs, the coefficient (null unless both blocks were read), and `values` (JSON
// text already) when given.
// `afterPort` goes after "device", `atEnd` after "values" (watch: the time, the round trip).
using JsonMembers = QList<std::pair<QString, QString>>;
QString readingJson(const core::PollResult &reading, const PortChoice &port, int address, const QString &values = {},
    const JsonMembers &afterPort = {}, const JsonMembers &atEnd = {});
// The members that name the port in every command's JSON: "port" ("COM5", or null for a port
// given by its path) and "device" (the path).
QList<std::pair<QString, QString>> portJson(const PortChoice &port);
// The reading of `read`: one value a line, its name first; the coefficient "unknown (status)"
// when only the first block was kept.
QStringList readingLines(const core::PollResult &reading);

// A line of `watch` without --csv (with it, the records' CSV row).
QString watchLine(const QDateTime &time, const core::PollResult &result, const QString &device);

// A line on standard output (flushed when asked). A write that fails ends the command:
// printLine throws CommandFailure(OutputFailed) naming the error; tryPrintLine (for a handler
// inside the event loop, which must not throw) returns false and keeps the failure for
// outputFailure(). After the first failure nothing more is written.
void printLine(const QString &text, bool flush = false);
bool tryPrintLine(const QString &text, bool flush = false);
// Writes out what standard output still buffers; false when that, or any write before, failed.
bool flushOutput();
// The failure of the first write to standard output that failed, as a command failure.
CommandFailure outputFailure();
// True once a write to standard output failed because its reader went away (a broken pipe):
// main() then ends the program by SIGPIPE, quietly, after every lock is released.
bool readerWentAway();
// The reader of the trace on standard error, or of a trace pipe, went away: the same end.
void noteReaderWentAway();
// "zemtar-cli: <text>" on standard error, on one line: control characters that the text carries
// (a path with a line break or an escape sequence in it) are shown as \n, \t, \xHH, never
// passed to the terminal.
void printError(const QString &text);
// The text with its control characters written as \n, \r, \t and \xHH.
QString printable(const QString &text);

} // namespace cli
