/*
 * Builds the one-line JSON record of a calibration from its facts. Each member's value is prepared
 * here as ready JSON text: numbers unquoted, texts through the record-text helpers, and missing
 * values as a bare null. The verdict goes in as its fixed wording from verdictText.
 */
#include "core/calibration_record.h"

#include "core/record_text.h"

namespace core {
namespace {

// An absent double becomes the unquoted word null, so JSON reads it as null rather than as a
// string; a present one goes through decimalText.
QString number(const std::optional<double> &value) { return value ? decimalText(*value) : QStringLiteral("null"); }

// The same for integers, in QString::number's plain decimal form: a coefficient of 1021 is written
// 1021.
QString number(const std::optional<int> &value) { return value ? QString::number(*value) : QStringLiteral("null"); }

} // namespace

QString verdictText(CalibrationVerdict verdict)
{
    switch (verdict) {
    case CalibrationVerdict::NotWritten: return QStringLiteral("not written");
    case CalibrationVerdict::WrittenNotConfirmed: return QStringLiteral("written, not confirmed");
    case CalibrationVerdict::WrittenAndConfirmed: return QStringLiteral("written and confirmed");
    }
    // Reached only by a value outside the three named verdicts; it yields empty text.
    return {};
}

QString calibrationRecordJson(const CalibrationFacts &facts)
{
    // The pairs are given in the record's key order. An invalid time gives null instead of a
    // timestamp. The adapter is a nested object built the same way.
    return jsonObject({
        {QStringLiteral("format"), QString::number(kCalibrationRecordFormat)},
        {QStringLiteral("time"), facts.time.isValid() ? jsonValue(isoTimestamp(facts.time)) : QStringLiteral("null")},
        {QStringLiteral("tool"), jsonTextOrNull(facts.tool)},
        {QStringLiteral("tool_version"), jsonTextOrNull(facts.toolVersion)},
        {QStringLiteral("operator"), jsonTextOrNull(facts.operatorName)},
        {QStringLiteral("reference_id"), jsonTextOrNull(facts.referenceId)},
        {QStringLiteral("host"), jsonTextOrNull(facts.host)},
        {QStringLiteral("port"), jsonTextOrNull(facts.port)},
        {QStringLiteral("device"), jsonTextOrNull(facts.device)},
        {QStringLiteral("adapter"),
            jsonObject({
                {QStringLiteral("maker"), jsonTextOrNull(facts.adapterMaker)},
                {QStringLiteral("product"), jsonTextOrNull(facts.adapterProduct)},
                {QStringLiteral("serial"), jsonTextOrNull(facts.adapterSerial)},
            })},
        {QStringLiteral("address"), QString::number(facts.address)},
        {QStringLiteral("module_version"), jsonTextOrNull(facts.moduleVersion)},
        {QStringLiteral("measured_v"), number(facts.measuredV)},
        {QStringLiteral("dc_before_v"), number(facts.dcBeforeV)},
        {QStringLiteral("coefficient_before"), number(facts.coefficientBefore)},
        {QStringLiteral("coefficient_written"), number(facts.coefficientWritten)},
        {QStringLiteral("dc_after_v"), number(facts.dcAfterV)},
        {QStringLiteral("coefficient_after"), number(facts.coefficientAfter)},
        {QStringLiteral("steps_sent"), QString::number(facts.stepsSent)},
        {QStringLiteral("verdict"), jsonValue(verdictText(facts.verdict))},
        {QStringLiteral("why"), jsonTextOrNull(facts.why)},
        {QStringLiteral("exit_status"), QString::number(facts.exitStatus)},
    });
}

} // namespace core
