#pragma once

#include "core/adapters.h"
#include "core/calibration_record.h"
#include "core/history.h"
#include "core/recording.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPoint;

namespace widgets {
class MessageBoxes;
} // namespace widgets

namespace window {

class MainWindow;

// Asks for a file to write: the dialog's title and filter; an empty path when the operator
// cancels. The real one is the system's file dialog, which asks before a file is replaced.
using AskSaveFile = std::function<QString(const QString &title, const QString &filter)>;

// The window's record and calibration record, reached through its context menu and Ctrl+R: from
// Record… on, one CSV row a poll cycle (and one for each calibration and configuration read),
// made by the same functions as `zemtar-cli watch --csv`, with FILE.json beside it; the title
// says so meanwhile. A write that fails stops the record and says so once; the poll goes on.
// After a calibration, Save calibration record… writes the calibration's record whole.
class WindowRecord : public QObject
{
    Q_OBJECT
public:
    WindowRecord(MainWindow &window, core::History &history, widgets::MessageBoxes &messageBoxes,
        AskSaveFile askSaveFile, core::AdapterLookup adapters);
    ~WindowRecord() override;

    // Starts a record at `path` (--record refuses a file that is there; Record… has asked).
    // False, with `error` saying why, when it cannot; nothing is recorded then.
    bool start(const QString &path, core::Recording::Existing existing, QString *error);
    // Ends the record, saying so in FILE.json.
    void stop();
    bool recording() const { return recording_ != nullptr; }
    QString path() const;

    // Record… or Stop recording, as the menu and Ctrl+R offer it.
    void toggle();
    // The context menu, its texts in the window's language, at a point of the screen.
    void showMenu(const QPoint &globalPosition);
    QAction &recordAction() const { return *recordAction_; }
    QAction &saveCalibrationAction() const { return *saveCalibrationAction_; }
    // The context menu itself, where the window's other ways (the trend) join it.
    QMenu &menu() const { return *menu_; }
    // Sets the menu's texts in the window's language.
    void applyLanguage();
    // " — ● REC" while recording, else nothing.
    QString titleSuffix() const;

    // The calibration's texts and coefficient as the Set click found them.
    void calibrationBegan(const QString &dcText, const QString &entryText, std::int16_t Cal_Factor);
    void calibrationEnded(const core::CalibrationResult &result);
    // The record of the last calibration, once it is complete (for a written coefficient, after
    // the first good poll that follows it).
    const std::optional<core::CalibrationFacts> &calibrationRecord() const { return calibrationRecord_; }
    // Asks for a file and writes the calibration record to it whole, or not at all; says which.
    void saveCalibrationRecord();

Q_SIGNALS:
    // A record started or stopped (the title changes with it).
    void recordingChanged();

private:
    core::RecordingFacts facts() const;
    void sampleAdded(const core::Sample &sample);
    void eventAdded(const core::HistoryEvent &event);
    void writeFailed();
    bool chinese() const;

    MainWindow &window_;
    core::History &history_;
    widgets::MessageBoxes &messageBoxes_;
    AskSaveFile askSaveFile_;
    core::AdapterLookup adapters_;
    mutable QString adapterDevice_;
    mutable core::AdapterDetails adapter_;
    std::unique_ptr<core::Recording> recording_;
    std::unique_ptr<QMenu> menu_;
    QAction *recordAction_ = nullptr;
    QAction *saveCalibrationAction_ = nullptr;
    // The calibration under way or just ended, until its record is complete.
    std::optional<core::CalibrationFacts> pendingCalibration_;
    bool waitingForPollAfterCalibration_ = false;
    std::optional<core::CalibrationFacts> calibrationRecord_;
};

} // namespace window
