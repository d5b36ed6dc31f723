#include "core/record_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdlib>

namespace records {

QString isoTimestamp(const QDateTime &time)
{
    const int offsetSeconds = time.offsetFromUtc();
    const int offsetMinutes = std::abs(offsetSeconds) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
        + QStringLiteral("%1%2:%3")
              .arg(offsetSeconds < 0 ? QStringLiteral("-") : QStringLiteral("+"))
              .arg(offsetMinutes / 60, 2, 10, QLatin1Char('0'))
              .arg(offsetMinutes % 60, 2, 10, QLatin1Char('0'));
}

QString decimalText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null");
    // Fifteen significant digits: as many decimals as the magnitude leaves of them.
    const int digitsBeforePoint = value == 0 ? 1 : std::max(1, int(std::floor(std::log10(std::fabs(value)))) + 1);
    QString text = QString::number(value, 'f', std::max(0, 15 - digitsBeforePoint));
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted.append(csvField(field));
    return quoted.join(u',');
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

} // namespace records
