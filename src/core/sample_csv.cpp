/*
 * Turns one poll cycle into a CSV row and names its columns. The header and the row walk the same
 * tables in the same order, so each field lands under its heading. kNumberColumns pairs each
 * number column's heading with a pointer to the DecodedNumbers member it prints, while
 * kValueColumns and kInputNames come from the header. cycleStatus turns a cycle's outcome into its
 * status text and borrows readCause's words for a failed read. A row leaves a field empty rather
 * than dropping it, so every row keeps the header's field count.
 */
#include "core/sample_csv.h"

#include "core/record_text.h"

namespace core {
namespace {

using Number = double DecodedNumbers::*;
struct NumberColumn
{
    const char *name;
    Number member;
};
// This order is the column order of both numberNames and numberTexts, so a new member added here
// appears in both at once; the count in the type must match the entries.
constexpr std::array<NumberColumn, 14> kNumberColumns {{
    {"vout_v", &DecodedNumbers::vout_v},
    {"iout_a", &DecodedNumbers::iout_a},
    {"pwm_pct", &DecodedNumbers::pwm_pct},
    {"dc_v", &DecodedNumbers::dc_v},
    {"time_s", &DecodedNumbers::time_s},
    {"mult", &DecodedNumbers::mult},
    {"time_total_s", &DecodedNumbers::time_total_s},
    {"preset_pct", &DecodedNumbers::preset_pct},
    {"preset_v", &DecodedNumbers::preset_v},
    {"limit_pct", &DecodedNumbers::limit_pct},
    {"limit_low_v", &DecodedNumbers::limit_low_v},
    {"limit_high_v", &DecodedNumbers::limit_high_v},
    {"pwm_setpoint_pct", &DecodedNumbers::pwm_setpoint_pct},
    {"version", &DecodedNumbers::version},
}};

} // namespace

QStringList numberNames()
{
    QStringList names;
    for (const NumberColumn &column : kNumberColumns)
        names.append(QString::fromLatin1(column.name));
    return names;
}

QStringList numberTexts(const DecodedNumbers &numbers)
{
    QStringList texts;
    // `numbers.*column.member` reads whichever double the column points at, so one loop serves all
    // fourteen columns.
    for (const NumberColumn &column : kNumberColumns)
        texts.append(decimalText(numbers.*column.member));
    return texts;
}

QString readCause(const BlockRead &read)
{
    switch (read.fault) {
    case ReadFault::None: return QStringLiteral("ok");
    case ReadFault::PortNotOpen: return QStringLiteral("port not open");
    case ReadFault::PortFailure: return QStringLiteral("port failure");
    case ReadFault::NoReply: return QStringLiteral("time-out");
    case ReadFault::WrongLength: return QStringLiteral("wrong length");
    case ReadFault::BadCrc: return QStringLiteral("bad CRC");
    }
    // Reached only for a value outside the enumerators, which gives an empty cause.
    return {};
}

bool firstBlockKept(const PollResult &result)
{
    return result.outcome == CycleOutcome::SecondReadFailed || result.outcome == CycleOutcome::CalFactorInvalid;
}

QString cycleStatus(const PollResult &result)
{
    switch (result.outcome) {
    case CycleOutcome::Good: return QStringLiteral("ok");
    case CycleOutcome::PortNotOpen: return QStringLiteral("port not open");
    case CycleOutcome::Failure: return QStringLiteral("bad reply");
    // A failed first read reports only its cause. A failed second read adds kSecondBlock's name in
    // brackets, so the two can be told apart in the status column.
    case CycleOutcome::FirstReadFailed: return readCause(result.failedRead);
    case CycleOutcome::SecondReadFailed:
        return QStringLiteral("%1 (%2)").arg(readCause(result.failedRead), kSecondBlock.name());
    case CycleOutcome::CalFactorInvalid: return QStringLiteral("bad coefficient");
    // Skipped breaks out to the fallback below, which also covers any value outside the
    // enumerators.
    case CycleOutcome::Skipped: break;
    }
    return QStringLiteral("skipped");
}

QString sampleCsvHeader()
{
    // Fields: timestamp, 10 texts, 4 inputs, coefficient, status, 14 numbers, round trip, which
    // makes 32. sampleCsvRow must emit them in exactly this order.
    QStringList fields {QStringLiteral("timestamp")};
    for (const ValueColumn &column : kValueColumns)
        fields.append(QString::fromLatin1(column.name));
    for (const char *input : kInputNames)
        fields.append(QString::fromLatin1(input));
    fields.append({QStringLiteral("coefficient"), QStringLiteral("status")});
    fields.append(numberNames());
    fields.append(QStringLiteral("round_trip_ms"));
    return csvLine(fields);
}

QString sampleCsvRow(const QDateTime &time, const PollResult &result)
{
    // Built in one string, field after field: the watch writes a row every cycle.
    QString row = isoTimestamp(time);
    // Only a capacity hint; a longer row still grows as needed.
    row.reserve(400);
    // Gates the texts, inputs and numbers together: a cycle that read nothing gets empty fields
    // for all of them.
    const bool firstBlock = result.good() || firstBlockKept(result);
    for (const ValueColumn &column : kValueColumns) {
        // The comma is written even when the field stays empty, so later fields keep their
        // positions.
        row += u',';
        if (firstBlock)
            appendCsvField(row, result.values.*column.text);
    }
    for (const bool active : result.values.inputs) {
        row += u',';
        if (firstBlock)
            row += active ? u'1' : u'0';
    }
    row += u',';
    // Only a good cycle has a coefficient; a cycle that kept its first block leaves this field
    // empty.
    if (result.good())
        row += QString::number(result.coefficient);
    row += u',';
    appendCsvField(row, cycleStatus(result));
    for (const NumberColumn &column : kNumberColumns) {
        row += u',';
        if (firstBlock)
            appendDecimalText(row, result.numbers.*column.member);
    }
    row += u',';
    // The count is divided by 1000 and printed with three decimals, so a count of 12345 prints as
    // 12.345.
    if (result.good() && result.roundTrip)
        row += QString::number(double(result.roundTrip->count()) / 1000.0, 'f', 3);
    return row;
}

} // namespace core
