#pragma once

#include "widgets/message_boxes.h"

#include <QString>

// The texts of the window's record and calibration record, in both languages: the context menu,
// the title's mark while a record is written, the file dialogs and the messages.
namespace window {

enum class RecordText {
    RecordAction, // "Record…"
    StopAction, // "Stop recording"
    SaveCalibrationAction, // "Save calibration record…"
    TitleSuffix, // " — ● REC"
    RecordDialogTitle,
    CalibrationDialogTitle,
    CsvFilter,
    JsonFilter,
};
QString recordText(RecordText id, bool chinese);

// The record stopped (or could not start) because a write failed: `path` and the system's words.
widgets::Message recordFailedMessage(const QString &path, const QString &reason, bool chinese);
// The calibration record was written whole to `path`, or not at all (`reason` says why).
widgets::Message calibrationRecordSavedMessage(const QString &path, bool chinese);
widgets::Message calibrationRecordFailedMessage(const QString &path, const QString &reason, bool chinese);

} // namespace window
