/*
 * Parses "baud,parity,data bits,stop bits" text into LineSettings, trimming each field. Any field
 * that is wrong in form or range gives nothing.
 */
#include "core/line_settings.h"

#include <QStringList>

namespace core {

std::optional<LineSettings> parseLineSettings(const QString &text)
{
    // Exactly four fields: "9600,n,8" fails, and so does "9600,n,8,2,x".
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    LineSettings line;
    bool ok = false;
    line.baud = parts[0].trimmed().toInt(&ok);
    // toInt rejects text that is not a number; a baud of 0 or below fails too.
    if (!ok || line.baud <= 0)
        return std::nullopt;
    // Parity is not case-sensitive, so "N" works like "n".
    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        line.parity = LineSettings::Parity::None;
    else if (parity == QLatin1String("e"))
        line.parity = LineSettings::Parity::Even;
    else if (parity == QLatin1String("o"))
        line.parity = LineSettings::Parity::Odd;
    else if (parity == QLatin1String("m"))
        line.parity = LineSettings::Parity::Mark;
    else if (parity == QLatin1String("s"))
        line.parity = LineSettings::Parity::Space;
    else
        return std::nullopt;
    line.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || line.dataBits < 5 || line.dataBits > 8)
        return std::nullopt;
    // Stop bits are compared as exact text after trimming: "1.0" fails.
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        line.stopBits = LineSettings::StopBits::One;
    else if (stop == QLatin1String("1.5"))
        line.stopBits = LineSettings::StopBits::OneAndHalf;
    else if (stop == QLatin1String("2"))
        line.stopBits = LineSettings::StopBits::Two;
    else
        return std::nullopt;
    return line;
}

} // namespace core
