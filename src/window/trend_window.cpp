/*
 * TrendWindow either follows a live core::History or shows a record read back from a file. In live
 * mode a 500 ms timer copies the samples the history gained into data_.rows and data_.blocks,
 * trims them to a day's worth a block at a time, and turns new history events into marks. In
 * record mode the rows come in through the constructor and never change. build() creates the
 * TrendPlot over data_ together with the span, pause, back, save and open controls, and each
 * viewChanged from the plot refreshes the readout labels. Save CSV writes the visible stretch:
 * from the history with its events merged in by time, or by copying the record's own lines.
 * WindowTrend gives the main window an action that creates one live trend window on first use and
 * keeps its language in step.
 */
#include "window/trend_window.h"

#include "core/event_csv.h"
#include "core/recording.h"
#include "core/sample_csv.h"
#include "window/captions.h"
#include "window/file_dialogs.h"
#include "window/main_window.h"
#include "window/trend_plot.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace window {
namespace {

// How often the trend takes what the history kept: the poll's own rate.
constexpr int kRefreshMs = 500;
// Rows beyond a day's are dropped a block at a time, as the history drops its samples.
constexpr std::size_t kDropBlock = 4096;

// Both literals are decoded as UTF-8 whichever one is chosen, so the English text may hold
// non-ASCII characters such as "…".
QString text(bool chinese, const char *zh, const char *en)
{
    return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

} // namespace

TrendWindow::TrendWindow(const core::History &history, bool chinese, QWidget *parent)
    : QWidget(parent, Qt::Window), history_(&history), chinese_(chinese)
{
    build();
    // samplesTaken_ starts at 0, so fresh = min(added, size) and this first call copies every
    // sample the history holds now.
    takeNewSamples();
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &TrendWindow::takeNewSamples);
    timer_->start();
}

// history_ stays null here, so takeNewSamples returns at once and saveCsv copies lines from
// recordPath_ instead of rebuilding them from samples.
TrendWindow::TrendWindow(core::TrendData data, const QString &path, bool chinese, QWidget *parent)
    : QWidget(parent, Qt::Window), data_(std::move(data)), recordPath_(path), chinese_(chinese)
{
    // Blocks whose count differs from the rows' are taken as not built for them, and are rebuilt
    // before the plot reads them.
    if (data_.blocks.size() != data_.rows.size())
        data_.blocks.rebuild(data_.rows);
    build();
    plot_->setSpan(TrendPlot::Span::Everything);
    // setChecked does not emit idClicked, so the span is set on the plot directly and the button
    // is checked only to match it. The exclusive group unchecks button 0, which build checked.
    spans_->button(3)->setChecked(true);
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::build()
{
    setObjectName(QStringLiteral("trendWindow"));
    // Closing destroys the window, and WindowTrend's QPointer then reads null, so the next show
    // builds a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    // The plot keeps a reference to data_, so data_ must stay this same object for the window's
    // whole life. Later changes reach the plot only through dataChanged().
    plot_ = new TrendPlot(data_, this);
    auto *buttons = new QHBoxLayout;
    spans_ = new QButtonGroup(this);
    const std::array<TrendPlot::Span, 4> spans {
        TrendPlot::Span::OneMinute, TrendPlot::Span::TenMinutes, TrendPlot::Span::OneHour, TrendPlot::Span::Everything};
    for (std::size_t i = 0; i < spans.size(); ++i) {
        auto *button = new QPushButton(this);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("span%1").arg(i));
        // The ids 0 to 3 are indexes into spans. The lambda below maps them back, and applyTexts
        // and the record constructor rely on them.
        spans_->addButton(button, int(i));
        buttons->addWidget(button);
    }
    spans_->button(0)->setChecked(true);
    // spans is captured by value because the array lives only for the duration of build().
    connect(spans_, &QButtonGroup::idClicked, this, [this, spans](int id) { plot_->setSpan(spans[std::size_t(id)]); });
    const auto addButton = [&](const char *name) {
        auto *button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
        return button;
    };
    buttons->addSpacing(8);
    pauseButton_ = addButton("pauseButton");
    pauseButton_->setCheckable(true);
    // The button's checked state is the single source of the pause, and the Space shortcut toggles
    // the button rather than the plot, so the two never disagree.
    connect(pauseButton_, &QPushButton::toggled, plot_, &TrendPlot::setPaused);
    backButton_ = addButton("backButton");
    connect(backButton_, &QPushButton::clicked, plot_, &TrendPlot::zoomBack);
    buttons->addStretch(1);
    savePngButton_ = addButton("savePngButton");
    saveCsvButton_ = addButton("saveCsvButton");
    openButton_ = addButton("openButton");

    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("cursorReadout"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statistics_ = new QLabel(this);
    statistics_->setObjectName(QStringLiteral("statistics"));
    statistics_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(plot_, 1);
    layout->addWidget(readout_);
    layout->addWidget(statistics_);

    // Space pauses wherever the focus is but on a button, which Space presses.
    auto *space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(space, &QShortcut::activated, pauseButton_, &QPushButton::toggle);
    auto *back = new QShortcut(QKeySequence(Qt::Key_Backspace), this);
    connect(back, &QShortcut::activated, plot_, &TrendPlot::zoomBack);
    // Any view change from the plot (cursor, zoom, span, new rows) refreshes both labels and
    // whether Back is enabled.
    connect(plot_, &TrendPlot::viewChanged, this, &TrendWindow::updateReadout);

    // These are defaults only. The button lambdas call through the members at click time, so tests
    // can replace them after construction.
    askSaveFile = [this](const QString &title, const QString &filter) { return askFileToSave(this, title, filter); };
    askOpenFile = [this](const QString &title, const QString &filter) { return askFileToOpen(this, title, filter); };
    showMessage = [this](const QString &message) { QMessageBox::warning(this, windowTitle(), message); };
    connect(savePngButton_, &QPushButton::clicked, this, [this] {
        const QString path =
            askSaveFile(savePngButton_->text(), text(chinese_, "PNG 图片 (*.png)", "PNG images (*.png)"));
        QString error;
        // An empty path means the dialog was cancelled: nothing is written and no message is
        // shown.
        if (!path.isEmpty() && !savePng(path, &error))
            showMessage(error);
    });
    connect(saveCsvButton_, &QPushButton::clicked, this, [this] {
        const QString path =
            askSaveFile(saveCsvButton_->text(), text(chinese_, "CSV 文件 (*.csv)", "CSV files (*.csv)"));
        QString error;
        if (!path.isEmpty() && !saveCsv(path, &error))
            showMessage(error);
    });
    connect(openButton_, &QPushButton::clicked, this, [this] {
        const QString path = askOpenFile(
            openButton_->text(), text(chinese_, "记录 (*.csv);;所有文件 (*)", "Records (*.csv);;All files (*)"));
        if (!path.isEmpty())
            openRecord(path);
    });
    // This sets every caption, including the plot's, and fills the readout for the first time.
    setChinese(chinese_);
    resize(900, 620);
    // The plot takes focus so that the arrow, Home and End keys move the cursor straight away.
    plot_->setFocus();
}

void TrendWindow::setChinese(bool chinese)
{
    chinese_ = chinese;
    applyTexts();
}

void TrendWindow::applyTexts()
{
    QString title = text(chinese_, "趋势", "Trend");
    // Only a record window carries its file's name in the title.
    if (!recordPath_.isEmpty())
        title += QStringLiteral(" — ") + QFileInfo(recordPath_).fileName();
    setWindowTitle(title);
    setAccessibleName(title);
    const std::array<const char *, 4> zh {"1 分钟", "10 分钟", "1 小时", "全部"};
    const std::array<const char *, 4> en {"1 min", "10 min", "1 h", "Everything"};
    for (int i = 0; i < 4; ++i) {
        QAbstractButton *button = spans_->button(i);
        button->setText(text(chinese_, zh[std::size_t(i)], en[std::size_t(i)]));
        button->setAccessibleName(text(chinese_, "时间跨度 ", "Span ") + button->text());
    }
    pauseButton_->setText(text(chinese_, "暂停", "Pause"));
    backButton_->setText(text(chinese_, "返回", "Back"));
    backButton_->setToolTip(text(chinese_, "缩放返回 (Backspace)", "Back from the zoom (Backspace)"));
    savePngButton_->setText(text(chinese_, "保存 PNG…", "Save PNG…"));
    saveCsvButton_->setText(text(chinese_, "保存 CSV…", "Save CSV…"));
    openButton_->setText(text(chinese_, "打开…", "Open…"));
    readout_->setAccessibleName(text(chinese_, "光标读数", "Cursor readout"));
    statistics_->setAccessibleName(text(chinese_, "可见段统计", "Statistics of the stretch shown"));
    plot_->setChinese(chinese_);
    // The readout's hint text and the statistics change language too.
    updateReadout();
}

void TrendWindow::updateReadout()
{
    const QString readout = plot_->cursorReadout();
    // An empty readout means the cursor is hidden, and a hint is shown in its place.
    readout_->setText(readout.isEmpty()
            ? text(chinese_, "光标: 移动鼠标或按左右键", "Cursor: move the mouse or press Left/Right")
            : readout);
    statistics_->setText(plot_->statisticsText());
    backButton_->setEnabled(plot_->zoomed());
}

void TrendWindow::takeNewSamples()
{
    if (!history_)
        return;
    // added() counts every sample ever added, so the difference from the last call counts new ones
    // even after the history has dropped old ones. The result is capped at size() because samples
    // dropped before they were taken are gone. For example, samplesTaken_ 1000, added 1600 and
    // size 500 give fresh 500: indexes 0 to 499.
    const std::uint64_t added = history_->added();
    const std::size_t fresh = std::size_t(std::min<std::uint64_t>(added - samplesTaken_, history_->size()));
    samplesTaken_ = added;
    bool changed = fresh > 0;
    // The fresh samples are the last `fresh` entries, taken oldest first so the rows stay in time
    // order.
    for (std::size_t i = history_->size() - fresh; i < history_->size(); ++i) {
        data_.rows.push_back(core::trendRow(*history_, history_->at(i)));
        // Blocks are appended in step with the rows, so their sizes stay equal.
        data_.blocks.append(data_.rows.back());
    }
    // Rows are trimmed only once they exceed kHistorySamples by more than kDropBlock, and then
    // back to exactly kHistorySamples. The costly erase from the front therefore runs about once
    // per 4096 new rows instead of on every sample.
    if (data_.rows.size() > core::kHistorySamples + kDropBlock) {
        const std::size_t dropped = data_.rows.size() - core::kHistorySamples;
        data_.rows.erase(data_.rows.begin(), data_.rows.begin() + std::ptrdiff_t(dropped));
        data_.blocks.dropFront(dropped);
    }
    // All events are scanned on each tick, and only those with a steadyUs above the last one taken
    // count as new, so the list is expected in increasing steadyUs order. Starting at -1 admits an
    // event at 0.
    for (const core::HistoryEvent &event : history_->events()) {
        if (event.steadyUs <= lastEventSteadyUs_)
            continue;
        lastEventSteadyUs_ = event.steadyUs;
        data_.marks.push_back(core::trendMark(event));
        changed = true;
    }
    // The plot is redrawn only when a row or a mark actually arrived.
    if (changed)
        plot_->dataChanged();
}

// Only the plot widget is grabbed, without the buttons or the labels.
bool TrendWindow::savePng(const QString &path, QString *error) const
{
    // grab() paints at the screen's scale.
    if (plot_->grab().save(path, "PNG"))
        return true;
    if (error)
        *error = text(chinese_, "无法写入 %1", "Cannot write %1").arg(path);
    return false;
}

bool TrendWindow::saveCsv(const QString &path, QString *error) const
{
    // Named apart, not bound as a pair: the lambda below captures `from`.
    const std::pair<std::int64_t, std::int64_t> range = plot_->visibleRange();
    const std::int64_t from = range.first;
    const std::int64_t to = range.second;
    // The header is always written, so an empty stretch still yields a file holding just that
    // line.
    QByteArray bytes = core::sampleCsvHeader().toUtf8() + '\n';
    if (history_) {
        // The samples and events of the stretch, in order of time, as the window's record writes them.
        auto event = history_->events().begin();
        const auto writeEventsBefore = [&](std::int64_t wallMs) {
            for (; event != history_->events().end() && event->wallMs < wallMs; ++event) {
                if (event->wallMs >= from)
                    bytes += core::eventCsvRow(*event).toUtf8() + '\n';
            }
        };
        for (std::size_t i = 0; i < history_->size(); ++i) {
            const core::Sample &sample = history_->at(i);
            if (sample.wallMs < from || sample.wallMs >= to)
                continue;
            writeEventsBefore(sample.wallMs);
            bytes += core::sampleCsvRow(sample.wallTime(), history_->result(sample)).toUtf8() + '\n';
        }
        // This writes the events that fall after the last sample but before the end of the
        // stretch.
        writeEventsBefore(to);
    } else {
        // A record's own lines, as they were.
        QFile source(recordPath_);
        if (!source.open(QIODevice::ReadOnly)) {
            if (error)
                *error = source.errorString();
            return false;
        }
        // sourceLines pairs each row's wall time with the byte offset of its line. A last line
        // without a newline gets one so the rows stay separate.
        for (const auto &[wallMs, offset] : data_.sourceLines) {
            if (wallMs < from || wallMs >= to)
                continue;
            source.seek(offset);
            QByteArray line = source.readLine();
            if (!line.endsWith('\n'))
                line += '\n';
            bytes += line;
        }
    }
    // An empty string from replaceWhole is treated as success; anything else is the message shown.
    const QString failure = core::replaceWhole(path, bytes);
    if (failure.isEmpty())
        return true;
    if (error)
        *error = failure;
    return false;
}

void TrendWindow::openRecord(const QString &path)
{
    struct Reading
    {
        core::TrendData data;
        QString error;
        bool ok = false;
    };
    // Both lambdas share ownership of Reading, so it lives until the later of the two finishes.
    // The worker writes only into Reading; the window is touched only in the finished handler,
    // which runs in this object's thread.
    auto reading = std::make_shared<Reading>();
    // Read in a thread of its own: a day's record takes a while, and the window keeps drawing.
    QThread *thread = QThread::create([path, reading] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            reading->error = file.errorString();
            return;
        }
        reading->ok = core::readTrendRecord(file, reading->data, &reading->error);
        // The blocks too: a day's rows take some tens of milliseconds.
        if (reading->ok)
            reading->data.blocks.rebuild(reading->data.rows);
    });
    // Open stays disabled while a read is running, so this window runs at most one read at a time.
    openButton_->setEnabled(false);
    connect(thread, &QThread::finished, this, [this, thread, reading, path] {
        // deleteLater frees the QThread after this handler has returned.
        thread->deleteLater();
        openButton_->setEnabled(true);
        if (!reading->ok) {
            showMessage(text(chinese_, "%1 不是记录: %2", "%1 is not a record: %2")
                            .arg(QFileInfo(path).fileName(), reading->error));
        } else {
            // The new window has no parent and deletes itself on close. The path gives it its
            // title and the lines for Save CSV.
            auto *window = new TrendWindow(std::move(reading->data), path, chinese_);
            window->show();
            if (opened)
                opened(window);
        }
        // This is emitted whether the record was opened or refused.
        Q_EMIT recordRead();
    });
    thread->start();
}

WindowTrend::WindowTrend(MainWindow &window, QMenu &menu) : QObject(&window), window_(window)
{
    action_ = menu.addAction(QString());
    action_->setObjectName(QStringLiteral("trendAction"));
    // Because the action is added to the main window itself, Ctrl+T works anywhere in that window,
    // not just while the menu is open.
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    action_->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action_);
    connect(action_, &QAction::triggered, this, &WindowTrend::show);
    connect(&window, &MainWindow::languageApplied, this, &WindowTrend::applyLanguage);
    applyLanguage();
}

// The trend window has no parent, so it is not deleted along with the main window. It is deleted
// here if it is still open; data() returns null after it has closed.
WindowTrend::~WindowTrend() { delete trend_.data(); }

void WindowTrend::applyLanguage()
{
    const bool chinese = isChinese(window_.Language);
    action_->setText(text(chinese, "趋势…", "Trend…"));
    if (trend_)
        trend_->setChinese(chinese);
}

void WindowTrend::show()
{
    // The window is built on first use and again after each close. A new one reads the whole
    // history afresh.
    if (!trend_)
        trend_ = new TrendWindow(window_.history(), isChinese(window_.Language));
    trend_->show();
    trend_->raise();
    trend_->activateWindow();
}

} // namespace window
