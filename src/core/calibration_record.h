#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The record of one calibration: what `zemtar-cli calibrate --json` prints, what the window saves
// and what a bench appends to its file, one JSON object on one line, made in one place.
namespace core {

// The version of the calibration record, its first member "format": it goes up when a key
// changes its meaning or goes.
inline constexpr int kCalibrationRecordFormat = 2;

// How a calibration ended, as far as the module is concerned.
enum class CalibrationVerdict {
    NotWritten, // no step went out, or what went out cannot have changed the coefficient
    WrittenNotConfirmed, // steps went out, and the read-back did not show the new coefficient
    WrittenAndConfirmed, // every step answered, and the module holds the new coefficient
};

// "not written", "written, not confirmed", "written and confirmed".
QString verdictText(CalibrationVerdict verdict);

// The facts of one calibration. Texts left empty and numbers left out are null in the record.
struct CalibrationFacts
{
    QDateTime time; // when the calibration began (its first read)
    QString tool; // "zemtar-cli", "zemtar"
    QString toolVersion;
    QString operatorName; // who calibrated
    QString referenceId; // the reference meter's asset or serial number; empty: not given
    QString host; // the computer's name
    QString port; // "COM5"; empty for a port given by its path
    QString device; // "/dev/ttyUSB0"
    QString adapterMaker; // where the system knows the adapter
    QString adapterProduct;
    QString adapterSerial;
    int address = 1; // the module read before and after
    QString moduleVersion; // the Version text, "V1.2"
    std::optional<double> measuredV; // the reference the meter showed
    std::optional<double> dcBeforeV; // the DC value the new coefficient was computed from
    std::optional<int> coefficientBefore;
    std::optional<int> coefficientWritten; // computed and sent (or about to be)
    std::optional<double> dcAfterV; // read back after the steps
    std::optional<int> coefficientAfter;
    int stepsSent = 0; // 0 to 4: the steps whose request went out
    CalibrationVerdict verdict = CalibrationVerdict::NotWritten;
    QString why; // why not confirmed or not written; empty when confirmed
    int exitStatus = 0;
};

// The record as one JSON object on one line, its keys in this order: format, time (ISO 8601 with
// the UTC offset, to the millisecond), tool, tool_version, operator, reference_id, host, port, device, adapter {maker,
// product, serial}, address, module_version, measured_v, dc_before_v, coefficient_before, coefficient_written,
// dc_after_v, coefficient_after, steps_sent, verdict, why, exit_status.
QString calibrationRecordJson(const CalibrationFacts &facts);

} // namespace core
