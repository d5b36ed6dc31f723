#pragma once

#include "core/history.h"
#include "core/trend.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace widgets {
class MessageBoxes;
} // namespace widgets

namespace window {

class MainWindow;
class TrendPlot;

// Asks for a file: the dialog's title and filter; empty when the operator cancels.
using AskFile = std::function<QString(const QString &title, const QString &filter)>;

// The trend: a window of its own showing the history as it grows ("趋势" / "Trend"), or a record
// read back from a file. Spans of 1 min, 10 min, 1 h or everything kept; Pause (Space) freezes
// the picture; a drag zooms, Back returns; Save PNG…, Save CSV… (the stretch shown, in the
// columns of the poll's records) and Open… (a record, into a trend window of its own).
class TrendWindow : public QWidget
{
    Q_OBJECT
public:
    // The history's trend, drawn as it grows. `history` outlives the window.
    TrendWindow(const core::History &history, bool chinese, QWidget *parent = nullptr);
    // A record read back: its rows, and the lines they were read from for Save CSV….
    TrendWindow(core::TrendData data, const QString &path, bool chinese, QWidget *parent = nullptr);
    ~TrendWindow() override;

    void setChinese(bool chinese);
    TrendPlot &plot() const { return *plot_; }
    const core::TrendData &data() const { return data_; }
    // Takes the samples the history has kept since last asked (a timer does it twice a second).
    void takeNewSamples();

    // Seams for the tests: the file dialogs and the message boxes.
    AskFile askSaveFile;
    AskFile askOpenFile;
    std::function<void(const QString &text)> showMessage;

    // Writes the picture shown (at the screen's scale) or the visible stretch's rows; false with
    // `error` when the file could not be written.
    bool savePng(const QString &path, QString *error) const;
    bool saveCsv(const QString &path, QString *error) const;
    // Reads a record in a thread of its own and opens it in a new trend window when done; a record
    // that is not one is refused, naming its line. `opened` is told of the new window.
    void openRecord(const QString &path);
    std::function<void(TrendWindow *)> opened;

Q_SIGNALS:
    // A record has been read (or refused): for the tests.
    void recordRead();

private:
    void build();
    void applyTexts();
    void updateReadout();

    const core::History *history_ = nullptr;
    core::TrendData data_;
    QString recordPath_;
    bool chinese_ = true;
    std::uint64_t samplesTaken_ = 0; // History::added() when last asked
    std::int64_t lastEventSteadyUs_ = -1;
    TrendPlot *plot_ = nullptr;
    QButtonGroup *spans_ = nullptr;
    QPushButton *pauseButton_ = nullptr;
    QPushButton *backButton_ = nullptr;
    QPushButton *savePngButton_ = nullptr;
    QPushButton *saveCsvButton_ = nullptr;
    QPushButton *openButton_ = nullptr;
    QLabel *readout_ = nullptr;
    QLabel *statistics_ = nullptr;
    QTimer *timer_ = nullptr;
};

// The main window's way to the trend: Trend… in its context menu and Ctrl+T, in its language.
class WindowTrend : public QObject
{
    Q_OBJECT
public:
    WindowTrend(MainWindow &window, QMenu &menu);
    ~WindowTrend() override;
    QAction &action() const { return *action_; }
    // Shows the trend, made at its first use, and brings it to the front.
    void show();
    TrendWindow *trend() const { return trend_; }
    void applyLanguage();

private:
    MainWindow &window_;
    QAction *action_ = nullptr;
    QPointer<TrendWindow> trend_;
};

} // namespace window
