#pragma once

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
struct ValueColumn
{
    const char *name;
    QString monitor::DecodedFirstBlock::*text;
};
inline constexpr std::array<ValueColumn, 10> kValueColumns {{
    {"Vout", &monitor::DecodedFirstBlock::vout},
    {"Iout", &monitor::DecodedFirstBlock::iout},
    {"PWM", &monitor::DecodedFirstBlock::pwmOut},
    {"DC", &monitor::DecodedFirstBlock::dc},
    {"Time", &monitor::DecodedFirstBlock::time},
    {"Mult", &monitor::DecodedFirstBlock::mult},
    {"Preset", &monitor::DecodedFirstBlock::preset},
    {"Limit", &monitor::DecodedFirstBlock::limit},
    {"PWM set-point", &monitor::DecodedFirstBlock::pwmSetPoint},
    {"Version", &monitor::DecodedFirstBlock::version},
}};

// The inputs in the order of monitor::InputStates.
inline constexpr std::array<const char *, 4> kInputNames {"UP", "DOWN", "PRESET", "VIN EN"};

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
QString readingJson(const monitor::PollResult &reading, const QString &port, int address, const QString &values = {});
// The reading of `read`: one value a line, its name first.
QStringList readingLines(const monitor::PollResult &reading);

// The lines of `watch`, with --csv or without.
QString watchCsvHeader();
QString watchCsvLine(const QDateTime &time, const monitor::PollResult &result);
QString watchLine(const QDateTime &time, const monitor::PollResult &result, const QString &device);

// A line on standard output (flushed when asked), or "zemtar-cli: <text>" on standard error.
void printLine(const QString &text, bool flush = false);
void printError(const QString &text);

} // namespace cli
