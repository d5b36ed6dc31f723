#include "core/record_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace core {

QString isoTimestamp(const QDateTime &time)
{
    const int offsetSeconds = time.offsetFromUtc();
    const int offsetMinutes = std::abs(offsetSeconds) / 60;
    const QDate date = time.date();
    const QTime clock = time.time();
    if (date.year() < 0 || date.year() > 9999) {
        // Outside four digits of years, as Qt writes them.
        return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
            + QStringLiteral("%1%2:%3")
                  .arg(offsetSeconds < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                  .arg(offsetMinutes / 60, 2, 10, QLatin1Char('0'))
                  .arg(offsetMinutes % 60, 2, 10, QLatin1Char('0'));
    }
    // Written from the parts: the watch writes a time stamp every cycle, and QDateTime::toString
    // costs ten times as much.
    char text[] = "0000-00-00T00:00:00.000+00:00";
    const auto put = [&text](int at, int width, int value) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = char('0' + value % 10);
    };
    put(0, 4, date.year());
    put(5, 2, date.month());
    put(8, 2, date.day());
    put(11, 2, clock.hour());
    put(14, 2, clock.minute());
    put(17, 2, clock.second());
    put(20, 3, clock.msec());
    text[23] = offsetSeconds < 0 ? '-' : '+';
    put(24, 2, offsetMinutes / 60);
    put(27, 2, offsetMinutes % 60);
    return QString::fromLatin1(text, sizeof text - 1);
}

namespace {

constexpr double kPowersOfTen[] = {1.0, 10.0, 100.0, 1000.0};

// The common case of a register's value: a number that, taken to 15 significant digits, has at
// most three decimals (24.5, -1.7000000000000002, 2.75). The value x 10^d is then a whole number
// to within a quarter of the last of the 15 digits for the least such d; the product strays by
// at most 0.12 of that unit, so that the value lies within less than half a unit of the whole
// number / 10^d, which is then its 15-digit form. Written from the whole number, as the long way
// writes it: no trailing zeros, never "-0". Returns false where it does not apply.
bool appendFewDecimals(QString &line, double value, int digitsBeforePoint)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e9))
        return false;
    // A quarter of the unit of the 15th significant digit (10^(digits before the point - 15)), at
    // 10^d times the value; below 10^9 at most 9 digits stand before the point.
    constexpr double kUnits[] = {1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6};
    double quarterUnit = 0.25 * kUnits[std::clamp(digitsBeforePoint, 1, 9) - 1];
    for (int d = 0; d < 4; ++d, quarterUnit *= 10) {
        const double scaled = magnitude * kPowersOfTen[d];
        const double whole = std::round(scaled);
        if (std::fabs(scaled - whole) > quarterUnit)
            continue;
        auto digits = static_cast<std::uint64_t>(whole);
        int decimals = d;
        while (decimals > 0 && digits % 10 == 0) {
            digits /= 10;
            --decimals;
        }
        char text[24];
        int at = sizeof text;
        for (int i = 0; i < decimals; ++i, digits /= 10)
            text[--at] = char('0' + digits % 10);
        if (decimals > 0)
            text[--at] = '.';
        do {
            text[--at] = char('0' + digits % 10);
            digits /= 10;
        } while (digits != 0);
        if (value < 0 && whole != 0)
            text[--at] = '-';
        line += QLatin1StringView(text + at, text + sizeof text);
        return true;
    }
    return false;
}

} // namespace

QString decimalText(double value)
{
    QString text;
    appendDecimalText(text, value);
    return text;
}

void appendDecimalText(QString &line, double value)
{
    if (!std::isfinite(value)) {
        line += QLatin1StringView("null");
        return;
    }
    // Fifteen significant digits: as many decimals as the magnitude leaves of them.
    const int digitsBeforePoint = value == 0 ? 1 : std::max(1, int(std::floor(std::log10(std::fabs(value)))) + 1);
    const int decimals = std::max(0, 15 - digitsBeforePoint);
    if (appendFewDecimals(line, value, digitsBeforePoint))
        return;
    // The shortest text that reads back as the value is the value taken to those decimals
    // whenever it has no more of them: below 10^15 a double lies closer to that text than half
    // the last decimal's unit. It is the common case, and far cheaper than rounding with Qt.
    if (std::fabs(value) < 1e15) {
        char shortest[32];
        const auto [end, error] = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::fixed);
        if (error == std::errc()) {
            const char *point = std::find(shortest, end, '.');
            if (point == end || end - point - 1 <= decimals) {
                const QLatin1StringView text(shortest, end);
                line += text == QLatin1StringView("-0") ? QLatin1StringView("0") : text;
                return;
            }
        }
    }
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        qsizetype length = text.size();
        while (text.at(length - 1) == u'0')
            --length;
        if (text.at(length - 1) == u'.')
            --length;
        text.truncate(length);
    }
    line += text == u"-0" ? QStringLiteral("0") : text;
}

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void appendCsvField(QString &line, const QString &text)
{
    const auto plain = [](QChar c) { return c != u',' && c != u'"' && c != u'\n' && c != u'\r'; };
    if (std::all_of(text.cbegin(), text.cend(), plain))
        line += text;
    else
        line += csvField(text);
}

QString csvLine(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        appendCsvField(line, fields[i]);
    }
    return line;
}

QString jsonValue(const QJsonValue &value)
{
    // Qt writes the value inside an array; its escaping is what JSON readers expect.
    const QByteArray text = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

QString jsonObject(const JsonMembers &members)
{
    QStringList parts;
    for (const auto &[key, value] : members)
        parts.append(jsonValue(key) + QStringLiteral(": ") + value);
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

QString jsonArray(const QStringList &items) { return u'[' + items.join(QStringLiteral(", ")) + u']'; }

QString jsonTextOrNull(const QString &text) { return text.isEmpty() ? QStringLiteral("null") : jsonValue(text); }

} // namespace core
