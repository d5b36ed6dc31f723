#include "core/event_csv.h"

#include "core/record_text.h"
#include "core/sample_csv.h"

namespace core {

QString eventStatus(const core::HistoryEvent &event)
{
    if (event.kind == core::HistoryEvent::Kind::ConfigurationRead) {
        switch (static_cast<core::ConfigurationOutcome>(event.outcome)) {
        case core::ConfigurationOutcome::Complete: return QStringLiteral("configuration read complete");
        case core::ConfigurationOutcome::ReadError: return QStringLiteral("configuration read error");
        case core::ConfigurationOutcome::CommunicationFailure: break;
        }
        return QStringLiteral("configuration read failed");
    }
    switch (static_cast<core::CalibrationOutcome>(event.outcome)) {
    case core::CalibrationOutcome::Written: return QStringLiteral("calibration written");
    case core::CalibrationOutcome::Rejected: return QStringLiteral("calibration rejected");
    case core::CalibrationOutcome::StepUnanswered: return QStringLiteral("calibration unanswered");
    case core::CalibrationOutcome::PortLost: return QStringLiteral("calibration port lost");
    case core::CalibrationOutcome::PortFailure: return QStringLiteral("calibration port failure");
    case core::CalibrationOutcome::Cancelled: break;
    }
    return QStringLiteral("calibration cancelled");
}

QString eventCsvRow(const core::HistoryEvent &event)
{
    QStringList fields {isoTimestamp(event.wallTime())};
    for (std::size_t i = 0; i < kValueColumns.size() + kInputNames.size(); ++i)
        fields.append(QString());
    fields.append(event.coefficientAfter ? QString::number(*event.coefficientAfter) : QString());
    fields.append(eventStatus(event));
    for (qsizetype i = 0; i < numberNames().size() + 1; ++i)
        fields.append(QString());
    return csvLine(fields);
}

} // namespace core
