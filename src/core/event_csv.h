#pragma once

#include "core/history.h"

#include <QString>

// A calibration or a configuration read as a row of the same CSV as the poll's cycles
// (sampleCsvHeader()): its time, the coefficient it left, and a status of its own;
// every other column empty.
namespace core {

// "calibration written", "calibration rejected", "calibration unanswered", "calibration port
// lost", "calibration port failure", "calibration cancelled"; "configuration read complete",
// "configuration read error", "configuration read failed".
QString eventStatus(const HistoryEvent &event);
// The row, without a line break. The coefficient column holds the coefficient the event wrote or
// read, and is empty when it did neither.
QString eventCsvRow(const HistoryEvent &event);

} // namespace core
