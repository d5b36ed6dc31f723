#include "cli/output.h"

#include "cli/module_view.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cli {
namespace {

constexpr int kNameWidth = 15; // "PWM set-point" and a gap

QString inputsText(const monitor::InputStates &inputs)
{
    QStringList active;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i])
            active.append(QString::fromLatin1(kInputNames[i]));
    }
    return active.isEmpty() ? QStringLiteral("none") : active.join(QStringLiteral(", "));
}

} // namespace

QString jsonValue(const QJsonValue &value)
{
    // Qt writes the value inside an array; its escaping is what JSON readers expect.
    const QByteArray text = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

QString jsonObject(const QList<std::pair<QString, QString>> &members)
{
    QStringList parts;
    for (const auto &[key, value] : members)
        parts.append(jsonValue(key) + QStringLiteral(": ") + value);
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

QString jsonArray(const QStringList &items) { return u'[' + items.join(QStringLiteral(", ")) + u']'; }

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

QList<std::pair<QString, QString>> portJson(const PortChoice &port)
{
    return {{QStringLiteral("port"), port.name.isEmpty() ? QStringLiteral("null") : jsonValue(port.name)},
        {QStringLiteral("device"), jsonValue(port.device)}};
}

QString readingJson(const monitor::PollResult &reading, const PortChoice &port, int address, const QString &values)
{
    QStringList registers;
    for (const int value : reading.registers())
        registers.append(QString::number(value));
    QList<std::pair<QString, QString>> texts;
    for (const ValueColumn &column : kValueColumns)
        texts.append({QString::fromLatin1(column.key), jsonValue(reading.values.*column.text)});
    QList<std::pair<QString, QString>> inputs;
    for (std::size_t i = 0; i < kInputKeys.size(); ++i)
        inputs.append({QString::fromLatin1(kInputKeys[i]), jsonValue(reading.values.inputs[i])});
    return jsonObject(QList<std::pair<QString, QString>> {{QStringLiteral("format"), QString::number(kJsonFormat)}}
        + portJson(port)
        + QList<std::pair<QString, QString>> {
            {QStringLiteral("address"), QString::number(address)},
            {QStringLiteral("first_register"), QStringLiteral("0")},
            {QStringLiteral("registers"), jsonArray(registers)},
            {QStringLiteral("texts"), jsonObject(texts)},
            {QStringLiteral("inputs"), jsonObject(inputs)},
            {QStringLiteral("coefficient"), QString::number(reading.coefficient)},
        }
        + (values.isEmpty() ? QList<std::pair<QString, QString>> {}
                            : QList<std::pair<QString, QString>> {{QStringLiteral("values"), values}}));
}

QStringList readingLines(const monitor::PollResult &reading)
{
    QStringList lines;
    auto add = [&lines](
                   const QString &name, const QString &value) { lines.append(name.leftJustified(kNameWidth) + value); };
    for (const ValueColumn &column : kValueColumns)
        add(QString::fromLatin1(column.name), reading.values.*column.text);
    for (std::size_t i = 0; i < kInputNames.size(); ++i)
        add(QString::fromLatin1(kInputNames[i]),
            reading.values.inputs[i] ? QStringLiteral("active") : QStringLiteral("inactive"));
    add(QStringLiteral("coefficient"), QString::number(reading.coefficient));
    return lines;
}

QString watchCsvHeader()
{
    QStringList fields {QStringLiteral("timestamp")};
    for (const ValueColumn &column : kValueColumns)
        fields.append(QString::fromLatin1(column.name));
    for (const char *input : kInputNames)
        fields.append(QString::fromLatin1(input));
    fields.append({QStringLiteral("coefficient"), QStringLiteral("status")});
    return csvLine(fields);
}

QString watchCsvLine(const QDateTime &time, const monitor::PollResult &result)
{
    QStringList fields {isoTimestamp(time)};
    if (result.good()) {
        const monitor::PollResult &reading = result;
        for (const ValueColumn &column : kValueColumns)
            fields.append(reading.values.*column.text);
        for (const bool active : reading.values.inputs)
            fields.append(active ? QStringLiteral("1") : QStringLiteral("0"));
        fields.append(QString::number(reading.coefficient));
    } else {
        // A failed cycle leaves the value columns empty.
        for (qsizetype i = 0; i < qsizetype(kValueColumns.size() + kInputNames.size()) + 1; ++i)
            fields.append(QString());
    }
    fields.append(causeOf(result));
    return csvLine(fields);
}

QString watchLine(const QDateTime &time, const monitor::PollResult &result, const QString &device)
{
    QStringList parts {isoTimestamp(time)};
    if (!result.good()) {
        parts.append(QStringLiteral("failed: %1").arg(messageOf(result, device)));
        return parts.join(QStringLiteral("  "));
    }
    const monitor::PollResult &reading = result;
    for (const ValueColumn &column : kValueColumns)
        parts.append(QString::fromLatin1(column.name) + u' ' + reading.values.*column.text);
    parts.append(QStringLiteral("inputs ") + inputsText(reading.values.inputs));
    parts.append(QStringLiteral("coefficient %1").arg(reading.coefficient));
    return parts.join(QStringLiteral("  "));
}

namespace {

// errno of the first write to standard output that failed; 0 while none has. A broken pipe gets
// here only while a calibration's steps hold SIGPIPE off; otherwise SIGPIPE ends the program
// quietly, as a reader that went away expects.
int outputErrno = 0;

bool written(bool ok)
{
    if (!ok && outputErrno == 0)
        outputErrno = errno != 0 ? errno : EIO;
    return outputErrno == 0;
}

} // namespace

bool tryPrintLine(const QString &text, bool flush)
{
    if (outputErrno != 0)
        return false;
    const QByteArray bytes = text.toUtf8() + '\n';
    errno = 0;
    if (!written(std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
            == static_cast<std::size_t>(bytes.size())))
        return false;
    return !flush || written(std::fflush(stdout) == 0);
}

void printLine(const QString &text, bool flush)
{
    if (!tryPrintLine(text, flush))
        throw outputFailure();
}

bool flushOutput()
{
    if (outputErrno != 0)
        return false;
    errno = 0;
    return written(std::fflush(stdout) == 0 && std::ferror(stdout) == 0);
}

CommandFailure outputFailure()
{
    return CommandFailure(ExitStatus::OutputFailed,
        QStringLiteral("cannot write to standard output: %1").arg(QString::fromLocal8Bit(std::strerror(outputErrno))));
}

void printError(const QString &text)
{
    const QByteArray bytes = "zemtar-cli: " + text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace cli
