/*
 * Turns a history event into a CSV row that lines up with the poll's sample rows. The row holds
 * the wall-clock timestamp, blanks for every value and input column, the coefficient, a status
 * phrase, and then trailing blanks.
 */
#include "core/event_csv.h"

#include "core/record_text.h"
#include "core/sample_csv.h"

namespace core {

QString eventStatus(const HistoryEvent &event)
{
    if (event.kind == HistoryEvent::Kind::ConfigurationRead) {
        // The outcome is stored as a plain number and cast to its kind's enum. Any value matching
        // no case falls out of the switch and gets the "failed" wording, or the "cancelled"
        // wording below.
        switch (static_cast<ConfigurationOutcome>(event.outcome)) {
        case ConfigurationOutcome::Complete: return QStringLiteral("configuration read complete");
        case ConfigurationOutcome::ReadError: return QStringLiteral("configuration read error");
        case ConfigurationOutcome::CommunicationFailure: break;
        }
        return QStringLiteral("configuration read failed");
    }
    switch (static_cast<CalibrationOutcome>(event.outcome)) {
    case CalibrationOutcome::Written: return QStringLiteral("calibration written");
    case CalibrationOutcome::Rejected: return QStringLiteral("calibration rejected");
    case CalibrationOutcome::StepUnanswered: return QStringLiteral("calibration unanswered");
    case CalibrationOutcome::PortLost: return QStringLiteral("calibration port lost");
    case CalibrationOutcome::PortFailure: return QStringLiteral("calibration port failure");
    case CalibrationOutcome::Cancelled: break;
    }
    return QStringLiteral("calibration cancelled");
}

QString eventCsvRow(const HistoryEvent &event)
{
    QStringList fields {isoTimestamp(event.wallTime())};
    // One blank per value column and per input name, so the coefficient lands in the column sample
    // rows use for it.
    for (std::size_t i = 0; i < kValueColumns.size() + kInputNames.size(); ++i)
        fields.append(QString());
    fields.append(event.coefficientAfter ? QString::number(*event.coefficientAfter) : QString());
    fields.append(eventStatus(event));
    // Trailing blanks, one per number name plus one, fill the columns after the status.
    for (qsizetype i = 0; i < numberNames().size() + 1; ++i)
        fields.append(QString());
    return csvLine(fields);
}

} // namespace core
