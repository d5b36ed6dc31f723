#include "cli/commands.h"
#include "cli/output.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <array>

namespace cli {
namespace {

QString textOf(const QJsonValue &value, const QString &absent = QStringLiteral("-"))
{
    if (value.isString() && !value.toString().isEmpty())
        return printable(value.toString());
    if (value.isDouble())
        return QString::number(value.toDouble());
    return absent;
}

// One row of the table: time, operator, module, before -> after, verdict.
std::array<QString, 5> rowOf(const QJsonObject &record)
{
    // The module: where it hangs (the port, or its device), its address and its version.
    QString module = textOf(record.value(QLatin1String("port")), QString());
    if (module.isEmpty())
        module = textOf(record.value(QLatin1String("device")));
    module += QStringLiteral(" #%1").arg(textOf(record.value(QLatin1String("address"))));
    const QString version = textOf(record.value(QLatin1String("module_version")), QString());
    if (!version.isEmpty())
        module += u' ' + version;
    const QString coefficients =
        QStringLiteral("%1 → %2").arg(textOf(record.value(QLatin1String("coefficient_before")), QStringLiteral("?")),
            textOf(record.value(QLatin1String("coefficient_after")), QStringLiteral("?")));
    return {textOf(record.value(QLatin1String("time"))), textOf(record.value(QLatin1String("operator"))), module,
        coefficients, textOf(record.value(QLatin1String("verdict")))};
}

} // namespace

// Prints a record file of calibrate --record as a table a person reads. A line that is no record
// is said on standard error with its number and left out; the others are shown.
ExitStatus runRecords(const Invocation &invocation)
{
    QFile file(invocation.recordsFile);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandFailure(ExitStatus::Usage,
            QStringLiteral("the record file %1 cannot be read (%2)").arg(invocation.recordsFile, file.errorString()));
    QList<std::array<QString, 5>> rows {{QStringLiteral("time"), QStringLiteral("operator"), QStringLiteral("module"),
        QStringLiteral("before → after"), QStringLiteral("verdict")}};
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject() || !document.object().contains(QLatin1String("verdict"))) {
            printError(QStringLiteral("%1, line %2: not a calibration record; left out")
                           .arg(invocation.recordsFile)
                           .arg(lineNumber));
            continue;
        }
        rows.append(rowOf(document.object()));
    }
    std::array<qsizetype, 5> widths {};
    for (const auto &row : std::as_const(rows)) {
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    for (const auto &row : std::as_const(rows)) {
        QStringList cells;
        for (std::size_t c = 0; c < row.size(); ++c)
            cells.append(c + 1 < row.size() ? row[c].leftJustified(widths[c]) : row[c]);
        printLine(cells.join(QStringLiteral("  ")));
    }
    return ExitStatus::Done;
}

} // namespace cli
