#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The text forms that the records of both programs share: time stamps, numbers, CSV fields and
// JSON written in a fixed key order, so that the command line's output and the window's files
// read the same.
namespace core {

// ISO 8601 with milliseconds and the offset from UTC, always as +hh:mm or -hh:mm:
// 2025-03-01T14:05:09.042+01:00.
QString isoTimestamp(const QDateTime &time);

// A value the module's registers make, as the decimal they mean: the registers hold tenths and
// hundredths, and their products (Mult x Time) hundredths, so the double is first taken to 15
// significant digits, which removes the binary noise of the arithmetic (2.7500000000000004 is
// 2.75, -1.7000000000000002 is -1.7), then written in its shortest plain form: no exponent, no
// trailing zeros, never "-0" (1000000 stays 1000000). A value that is not finite gives "null",
// which is what JSON makes of it.
QString decimalText(double value);
// The same, added to a line being built.
void appendDecimalText(QString &line, double value);

// A CSV field, quoted when it holds a comma, a quote or a line break (RFC 4180), and a line of
// them.
QString csvField(const QString &text);
QString csvLine(const QStringList &fields);
// Adds a field to a line being built (the comma before it is the caller's).
void appendCsvField(QString &line, const QString &text);

// One JSON value as text (strings quoted and escaped), and objects whose members keep the order
// given; the values are JSON text already. Compact, on one line: ", " and ": " between the parts.
using JsonMembers = QList<std::pair<QString, QString>>;
QString jsonValue(const QJsonValue &value);
QString jsonObject(const JsonMembers &members);
QString jsonArray(const QStringList &items);
// A string, or null for an empty one.
QString jsonTextOrNull(const QString &text);

} // namespace core
