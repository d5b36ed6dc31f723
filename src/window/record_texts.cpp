/*
 * Builds the record and calibration record texts and messages in Chinese or English, chosen by the
 * chinese flag; each function returns a finished string or widgets::Message with the path and
 * reason already filled in.
 */
#include "window/record_texts.h"

namespace window {

QString recordText(RecordText id, bool chinese)
{
    switch (id) {
    case RecordText::RecordAction: return chinese ? QStringLiteral("记录…") : QStringLiteral("Record…");
    case RecordText::StopAction: return chinese ? QStringLiteral("停止记录") : QStringLiteral("Stop recording");
    case RecordText::SaveCalibrationAction:
        return chinese ? QStringLiteral("保存校准记录…") : QStringLiteral("Save calibration record…");
    case RecordText::TitleSuffix: return chinese ? QStringLiteral(" — ● 记录中") : QStringLiteral(" — ● REC");
    case RecordText::RecordDialogTitle:
        return chinese ? QStringLiteral("记录到文件") : QStringLiteral("Record to a file");
    case RecordText::CalibrationDialogTitle:
        return chinese ? QStringLiteral("保存校准记录") : QStringLiteral("Save the calibration record");
    case RecordText::CsvFilter:
        return chinese ? QStringLiteral("CSV 文件 (*.csv)") : QStringLiteral("CSV files (*.csv)");
    case RecordText::JsonFilter:
        return chinese ? QStringLiteral("JSON 文件 (*.json)") : QStringLiteral("JSON files (*.json)");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer, and
    // yields an empty string.
    return {};
}

// Both languages use the Warning icon and put path as %1 and reason as %2, with a second line
// saying that polling goes on.
widgets::Message recordFailedMessage(const QString &path, const QString &reason, bool chinese)
{
    if (chinese)
        return {.text = QStringLiteral("无法写入记录 %1：%2\n记录已停止，监测继续。").arg(path, reason),
            .title = QStringLiteral("记录已停止"),
            .icon = widgets::MessageIcon::Warning};
    // The two-argument arg fills both placeholders in one pass, so a % sequence inside path is not
    // taken as a placeholder for reason.
    return {.text = QStringLiteral("The record %1 cannot be written: %2\nRecording has stopped; polling goes on.")
                        .arg(path, reason),
        .title = QStringLiteral("Recording stopped"),
        .icon = widgets::MessageIcon::Warning};
}

// The saved message sets no icon and leaves the Message's default; the failure message below sets
// Warning.
widgets::Message calibrationRecordSavedMessage(const QString &path, bool chinese)
{
    if (chinese)
        return {.text = QStringLiteral("校准记录已保存到 %1。").arg(path), .title = QStringLiteral("校准记录")};
    return {.text = QStringLiteral("The calibration record was saved to %1.").arg(path),
        .title = QStringLiteral("Calibration record")};
}

widgets::Message calibrationRecordFailedMessage(const QString &path, const QString &reason, bool chinese)
{
    if (chinese)
        return {.text = QStringLiteral("校准记录未保存到 %1：%2").arg(path, reason),
            .title = QStringLiteral("校准记录"),
            .icon = widgets::MessageIcon::Warning};
    return {.text = QStringLiteral("The calibration record was not saved to %1: %2").arg(path, reason),
        .title = QStringLiteral("Calibration record"),
        .icon = widgets::MessageIcon::Warning};
}

} // namespace window
