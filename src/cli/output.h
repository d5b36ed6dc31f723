#pragma once

#include "cli/exit_status.h"
#include "cli/port_choice.h"
#include "core/decoding.h"
#include "core/poll_cycle.h"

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

// The ten texts of the first block, named and ordered as the command line prints them: the output
// values, the DC supply, the input potentiometer, the version.
// `name` heads the CSV column and the text line; `key` names the value in JSON, where jq reaches it
// without quoting.
struct ValueColumn
{
    const char *name;
    const char *key;
    QString monitor::DecodedFirstBlock::*text;
};
inline constexpr std::array<ValueColumn, 10> kValueColumns {{
    {"Vout", "vout", &monitor::DecodedFirstBlock::vout},
    {"Iout", "iout", &monitor::DecodedFirstBlock::iout},
    {"PWM", "pwm", &monitor::DecodedFirstBlock::pwmOut},
    {"DC", "dc", &monitor::DecodedFirstBlock::dc},
    {"Time", "time", &monitor::DecodedFirstBlock::time},
    {"Mult", "mult", &monitor::DecodedFirstBlock::mult},
    {"Preset", "preset", &monitor::DecodedFirstBlock::preset},
    {"Limit", "limit", &monitor::DecodedFirstBlock::limit},
    {"PWM set-point", "pwm_set_point", &monitor::DecodedFirstBlock::pwmSetPoint},
    {"Version", "version", &monitor::DecodedFirstBlock::version},
}};

// The inputs in the order of monitor::InputStates, as the window and CSV name them, and as JSON
// keys.
inline constexpr std::array<const char *, 4> kInputNames {"UP", "DOWN", "PRESET", "VIN EN"};
inline constexpr std::array<const char *, 4> kInputKeys {"up", "down", "preset", "vin_en"};

// The version of the JSON the commands print, its first member "format". It changes when a key
// changes its meaning or goes.
inline constexpr int kJsonFormat = 1;

// One JSON value as text (strings quoted and escaped), and objects whose members keep the order
// given; the values are JSON text already. Compact, on one line: ", " and ": " between the parts.
QString jsonValue(const QJsonValue &value);
QString jsonObject(const QList<std::pair<QString, QString>> &members);
QString jsonArray(const QStringList &items);

// A CSV field, quoted when it holds a comma, a quote or a line break (RFC 4180), and a line of
// them.
QString csvField(const QString &text);
QString csvLine(const QStringList &fields);

// ISO 8601 with milliseconds and the offset from UTC, always as +hh:mm or -hh:mm:
// 2025-03-01T14:05:09.042+01:00.
QString isoTimestamp(const QDateTime &time);

// The reading of `read --json`: port, address, the 41 registers, the texts, the inputs, the
// coefficient, and `values` (JSON text already) when given.
QString readingJson(
    const monitor::PollResult &reading, const PortChoice &port, int address, const QString &values = {});
// The members that name the port in every command's JSON: "port" ("COM5", or null for a port
// given by its path) and "device" (the path).
QList<std::pair<QString, QString>> portJson(const PortChoice &port);
// The reading of `read`: one value a line, its name first.
QStringList readingLines(const monitor::PollResult &reading);

// The lines of `watch`, with --csv or without.
QString watchCsvHeader();
QString watchCsvLine(const QDateTime &time, const monitor::PollResult &result);
QString watchLine(const QDateTime &time, const monitor::PollResult &result, const QString &device);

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
// "zemtar-cli: <text>" on standard error.
void printError(const QString &text);

} // namespace cli
