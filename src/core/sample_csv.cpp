#include "core/sample_csv.h"

#include "core/record_text.h"

namespace records {
namespace {

using Number = double monitor::DecodedNumbers::*;
struct NumberColumn
{
    const char *name;
    Number member;
};
constexpr std::array<NumberColumn, 14> kNumberColumns {{
    {"vout_v", &monitor::DecodedNumbers::vout_v},
    {"iout_a", &monitor::DecodedNumbers::iout_a},
    {"pwm_pct", &monitor::DecodedNumbers::pwm_pct},
    {"dc_v", &monitor::DecodedNumbers::dc_v},
    {"time_s", &monitor::DecodedNumbers::time_s},
    {"mult", &monitor::DecodedNumbers::mult},
    {"time_total_s", &monitor::DecodedNumbers::time_total_s},
    {"preset_pct", &monitor::DecodedNumbers::preset_pct},
    {"preset_v", &monitor::DecodedNumbers::preset_v},
    {"limit_pct", &monitor::DecodedNumbers::limit_pct},
    {"limit_low_v", &monitor::DecodedNumbers::limit_low_v},
    {"limit_high_v", &monitor::DecodedNumbers::limit_high_v},
    {"pwm_setpoint_pct", &monitor::DecodedNumbers::pwm_setpoint_pct},
    {"version", &monitor::DecodedNumbers::version},
}};

} // namespace

QStringList numberNames()
{
    QStringList names;
    for (const NumberColumn &column : kNumberColumns)
        names.append(QString::fromLatin1(column.name));
    return names;
}

QStringList numberTexts(const monitor::DecodedNumbers &numbers)
{
    QStringList texts;
    for (const NumberColumn &column : kNumberColumns)
        texts.append(decimalText(numbers.*column.member));
    return texts;
}

QString readCause(const modlink::BlockRead &read)
{
    switch (read.fault) {
    case modlink::ReadFault::None: return QStringLiteral("ok");
    case modlink::ReadFault::PortNotOpen: return QStringLiteral("port not open");
    case modlink::ReadFault::PortFailure: return QStringLiteral("port failure");
    case modlink::ReadFault::NoReply: return QStringLiteral("time-out");
    case modlink::ReadFault::WrongLength: return QStringLiteral("wrong length");
    case modlink::ReadFault::BadCrc: return QStringLiteral("bad CRC");
    }
    return {};
}

bool firstBlockKept(const monitor::PollResult &result)
{
    return result.outcome == monitor::CycleOutcome::SecondReadFailed
        || result.outcome == monitor::CycleOutcome::CalFactorInvalid;
}

QString cycleStatus(const monitor::PollResult &result)
{
    switch (result.outcome) {
    case monitor::CycleOutcome::Good: return QStringLiteral("ok");
    case monitor::CycleOutcome::PortNotOpen: return QStringLiteral("port not open");
    case monitor::CycleOutcome::Failure: return QStringLiteral("bad reply");
    case monitor::CycleOutcome::FirstReadFailed: return readCause(result.failedRead);
    case monitor::CycleOutcome::SecondReadFailed:
        return QStringLiteral("%1 (%2)").arg(readCause(result.failedRead), modlink::kSecondBlock.name());
    case monitor::CycleOutcome::CalFactorInvalid: return QStringLiteral("bad coefficient");
    case monitor::CycleOutcome::Skipped: break;
    }
    return QStringLiteral("skipped");
}

QString sampleCsvHeader()
{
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

QString sampleCsvRow(const QDateTime &time, const monitor::PollResult &result)
{
    // Built in one string, field after field: the watch writes a row every cycle.
    QString row = isoTimestamp(time);
    row.reserve(400);
    const bool firstBlock = result.good() || firstBlockKept(result);
    for (const ValueColumn &column : kValueColumns) {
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
    if (result.good() && result.roundTrip)
        row += QString::number(double(result.roundTrip->count()) / 1000.0, 'f', 3);
    return row;
}

} // namespace records
