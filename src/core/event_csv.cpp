#include "core/event_csv.h"

#include "core/record_text.h"
#include "core/sample_csv.h"

namespace records {

QString eventStatus(const monitor::HistoryEvent &event)
{
    if (event.kind == monitor::HistoryEvent::Kind::ConfigurationRead) {
        switch (static_cast<settings::ConfigurationOutcome>(event.outcome)) {
        case settings::ConfigurationOutcome::Complete: return QStringLiteral("configuration read complete");
        case settings::ConfigurationOutcome::ReadError: return QStringLiteral("configuration read error");
        case settings::ConfigurationOutcome::CommunicationFailure: break;
        }
        return QStringLiteral("configuration read failed");
    }
    switch (static_cast<settings::CalibrationOutcome>(event.outcome)) {
    case settings::CalibrationOutcome::Written: return QStringLiteral("calibration written");
    case settings::CalibrationOutcome::Rejected: return QStringLiteral("calibration rejected");
    case settings::CalibrationOutcome::StepUnanswered: return QStringLiteral("calibration unanswered");
    case settings::CalibrationOutcome::PortLost: return QStringLiteral("calibration port lost");
    case settings::CalibrationOutcome::PortFailure: return QStringLiteral("calibration port failure");
    case settings::CalibrationOutcome::Cancelled: break;
    }
    return QStringLiteral("calibration cancelled");
}

QString eventCsvRow(const monitor::HistoryEvent &event)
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

} // namespace records
