#include "core/event_csv.h"
#include "core/history.h"
#include "core/sample_csv.h"
#include "core/trend.h"
#include "window/trend_plot.h"
#include "window/trend_window.h"
#include "window_rig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace window;
using core::TrendData;
using core::TrendRow;

namespace {

constexpr std::int64_t kStartMs = 1767225600000; // 2026-01-01 00:00:00 UTC

// Ten minutes at the poll's 2 Hz: Vout a slow ramp with one cycle's spike to 30 V at 04:00, ten
// failed cycles at 06:00, UP active for the first two minutes and VIN EN throughout, and a
// calibration at 07:30 from 1000 to 1010.
TrendData fixedHistory()
{
    TrendData data;
    for (int i = 0; i < 1200; ++i) {
        TrendRow row {.wallMs = kStartMs + 500 * std::int64_t(i)};
        row.hasValues = i < 720 || i >= 730;
        const double ramp = 12.0 + 0.01 * i;
        row.values = {i == 480 ? 30.0 : ramp, 1.0 + (i % 120) / 100.0, 50.0 + (i / 240) * 5.0, 24.0 - 0.001 * i};
        row.inputs = std::uint8_t((i < 240 ? 1 : 0) | 8);
        data.rows.push_back(row);
    }
    data.marks.push_back({.wallMs = kStartMs + 450000,
        .kind = core::HistoryEvent::Kind::Calibration,
        .status = QStringLiteral("calibration written"),
        .coefficientBefore = 1000,
        .coefficientAfter = 1010});
    return data;
}

QString picturesDir() { return QStringLiteral(ZEMTAR_TREND_PICTURES_DIR); }

// A record as both programs write it: the header, two good cycles, a failed one, a calibration.
QString recordText()
{
    core::History history;
    QByteArray first(5 + 42, '\0');
    first[2] = 42;
    first[3] = 0;
    first[4] = char(245); // Vout 24.5 V
    first[3 + 40] = 0;
    first[4 + 40] = char(0xFF); // every input active
    QByteArray second(5 + 40, '\0');
    second[2] = 40;
    second[3 + 12] = 0x03;
    second[4 + 12] = char(0xE8); // register 27: 1000
    core::PollResult good {.outcome = core::CycleOutcome::Good};
    good.firstReply = first;
    good.secondReply = second;
    good.values = core::decodeFirstBlock(first);
    good.numbers = core::decodeNumbers(first);
    good.coefficient = 1000;
    core::PollResult failed {
        .outcome = core::CycleOutcome::FirstReadFailed, .failedRead = {.fault = core::ReadFault::NoReply}};
    QString text = core::sampleCsvHeader() + u'\n';
    const auto add = [&](const core::PollResult &result, std::int64_t atMs) {
        history.add(result, atMs, atMs * 1000);
        text += core::sampleCsvRow(history.newest().wallTime(), history.result(history.newest())) + u'\n';
    };
    add(good, kStartMs);
    add(good, kStartMs + 500);
    add(failed, kStartMs + 1000);
    history.addEvent({.wallMs = kStartMs + 1200,
        .steadyUs = 0,
        .kind = core::HistoryEvent::Kind::Calibration,
        .coefficientBefore = 1000,
        .coefficientAfter = 1010});
    text += core::eventCsvRow(history.events().back()) + u'\n';
    add(good, kStartMs + 1500);
    return text;
}

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

class TestTrendWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void picture_data();
    void picture();
    void pictureMovingOnAsDrawnWhole_data();
    void pictureMovingOnAsDrawnWhole();
    void spansAndPause();
    void zoomAndBack();
    void cursorReadout();
    void opensARecord();
    void refusesAMalformedRecord();
    void savesTheVisibleStretch();
    void openedFromTheMainWindow();
};

void TestTrendWindow::initTestCase()
{
    // The time along the axis as the pictures have it.
    qputenv("TZ", "UTC");
    tzset();
}

void TestTrendWindow::picture_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("chinese") << true;
    QTest::newRow("english") << false;
}

// The fixed history as the plot paints it, against the picture made once and checked by eye.
void TestTrendWindow::picture()
{
    QFETCH(bool, chinese);
    const TrendData data = fixedHistory();
    TrendPlot plot(data);
    plot.setChinese(chinese);
    plot.setSpan(TrendPlot::Span::Everything);
    plot.resize(480, 360);
    plot.setCursorTime(kStartMs + 180000);
    const QImage picture = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString file = QStringLiteral("trend-%1.png").arg(chinese ? "chinese" : "english");
    const QString writeDir = qEnvironmentVariable("ZEMTAR_WRITE_TREND_PICTURES");
    if (!writeDir.isEmpty()) {
        QVERIFY(picture.save(QDir(writeDir).filePath(file)));
        return;
    }
    const QImage reference = QImage(QDir(picturesDir()).filePath(file)).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!reference.isNull(), qPrintable(file));
    QCOMPARE(picture.size(), reference.size());
    QVERIFY2(picture == reference, qPrintable(file + QStringLiteral(" differs")));
}

void TestTrendWindow::pictureMovingOnAsDrawnWhole_data()
{
    QTest::addColumn<int>("startRows");
    QTest::addColumn<int>("keptRows");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<int>("pauseAt");
    QTest::addColumn<bool>("chinese");
    // Columns of a few cycles each: the picture moves on by some columns each cycle, and the
    // column's duration grows with what is kept.
    QTest::newRow("a minute, growing") << 100 << 100000 << 300 << -1 << false;
    // Columns of some 40 cycles: most cycles redraw the last column alone; the oldest rows go
    // 512 at a time, taking a spike (a new scale) with them now and then.
    QTest::newRow("two hours kept, the oldest dropped") << 14000 << 14400 << 1500 << -1 << true;
    QTest::newRow("paused while rows come and go") << 14000 << 14400 << 900 << 300 << false;
}

// A picture kept up cycle by cycle is the picture a plot draws from scratch, pixel for pixel: the
// spikes of one cycle, the failed cycles, the inputs' bars and the scales included.
void TestTrendWindow::pictureMovingOnAsDrawnWhole()
{
    QFETCH(int, startRows);
    QFETCH(int, keptRows);
    QFETCH(int, cycles);
    QFETCH(int, pauseAt);
    QFETCH(bool, chinese);
    TrendData data;
    const auto add = [&data, keptRows](std::int64_t i) {
        TrendRow row {.wallMs = kStartMs + 500 * i};
        row.hasValues = i % 331 >= 3; // three failed cycles now and then
        const double wave = double((i * 7) % 97);
        // A one-cycle spike every 1,009 cycles, higher for each.
        row.values = {i % 1009 == 0 ? 200.0 + double(i / 1009) : wave, double(i % 50), 50.0 + double(i / 600),
            24.0 - wave / 100.0};
        row.inputs = std::uint8_t((i / 45) & 0x0F);
        data.rows.push_back(row);
        data.blocks.append(row);
        if (data.rows.size() > std::size_t(keptRows) + 511) {
            const std::size_t dropped = data.rows.size() - std::size_t(keptRows);
            data.rows.erase(data.rows.begin(), data.rows.begin() + std::ptrdiff_t(dropped));
            data.blocks.dropFront(dropped);
        }
    };
    std::int64_t i = 0;
    for (; i < startRows; ++i)
        add(i);
    TrendPlot plot(data);
    plot.setChinese(chinese);
    plot.setSpan(TrendPlot::Span::Everything);
    plot.resize(480, 360);
    plot.grab();
    for (int cycle = 0; cycle < cycles; ++cycle, ++i) {
        add(i);
        if (cycle == pauseAt)
            plot.setPaused(true);
        plot.dataChanged();
        const QImage moved = plot.grab().toImage();
        if (cycle % 5 != 4 && cycle != cycles - 1)
            continue; // compared every fifth cycle, and after the last
        TrendPlot fresh(data);
        fresh.setChinese(chinese);
        fresh.setSpan(TrendPlot::Span::Everything);
        fresh.resize(480, 360);
        if (plot.paused())
            fresh.zoomTo(plot.visibleRange().first, plot.visibleRange().second);
        QCOMPARE(fresh.visibleRange(), plot.visibleRange());
        const QImage whole = fresh.grab().toImage();
        if (moved != whole) {
            QTemporaryDir dir;
            dir.setAutoRemove(false);
            moved.save(dir.filePath(QStringLiteral("moved.png")));
            whole.save(dir.filePath(QStringLiteral("whole.png")));
            QFAIL(qPrintable(QStringLiteral("cycle %1: the picture differs from one drawn whole (both in %2)")
                                 .arg(cycle)
                                 .arg(dir.path())));
        }
    }
}

void TestTrendWindow::spansAndPause()
{
    TrendData data = fixedHistory();
    TrendPlot plot(data);
    plot.resize(664, 360); // a plot area 592 pixels wide
    const std::int64_t newest = data.rows.back().wallMs;
    using Range = std::pair<std::int64_t, std::int64_t>;
    plot.setSpan(TrendPlot::Span::OneMinute);
    QCOMPARE(plot.visibleRange(), Range(newest + 1 - 60000, newest + 1));
    plot.setSpan(TrendPlot::Span::TenMinutes);
    QCOMPARE(plot.visibleRange(), Range(newest + 1 - 600000, newest + 1));
    plot.setSpan(TrendPlot::Span::OneHour);
    QCOMPARE(plot.visibleRange(), Range(newest + 1 - 3600000, newest + 1));
    // Everything kept: 599.5 s in 592 columns of 1,024 ms at multiples of it since 1970, the
    // oldest cycle 6 columns in, the newest in the last column.
    plot.setSpan(TrendPlot::Span::Everything);
    QCOMPARE(plot.visibleRange(), Range(kStartMs - 6 * 1024, kStartMs + 586 * 1024));

    // Paused, the picture stays while rows go on coming; resumed, it follows the present again.
    plot.setSpan(TrendPlot::Span::OneMinute);
    plot.setPaused(true);
    data.rows.push_back({.wallMs = newest + 500});
    plot.dataChanged();
    QCOMPARE(plot.visibleRange(), Range(newest + 1 - 60000, newest + 1));
    plot.setPaused(false);
    QCOMPARE(plot.visibleRange(), Range(newest + 501 - 60000, newest + 501));

    // Space pauses in the window, and a button does too.
    core::History history;
    TrendWindow window(history, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window.plot(), Qt::Key_Space);
    QVERIFY(window.plot().paused());
    QTest::keyClick(&window.plot(), Qt::Key_Space);
    QVERIFY(!window.plot().paused());
    window.findChild<QAbstractButton *>(QStringLiteral("pauseButton"))->click();
    QVERIFY(window.plot().paused());
    QCOMPARE(window.windowTitle(), QStringLiteral("Trend"));
    QCOMPARE(window.accessibleName(), QStringLiteral("Trend"));
    window.setChinese(true);
    QCOMPARE(window.windowTitle(), QStringLiteral("趋势"));
    QCOMPARE(window.accessibleName(), QStringLiteral("趋势"));
}

void TestTrendWindow::zoomAndBack()
{
    const TrendData data = fixedHistory();
    TrendPlot plot(data);
    plot.setSpan(TrendPlot::Span::Everything);
    plot.resize(664, 360); // a plot area 592 pixels wide from x 64
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    const auto whole = plot.visibleRange();
    // A drag from a quarter to half of the plot's width zooms into that stretch.
    const int left = 64 + 592 / 4;
    const int right = 64 + 592 / 2;
    QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(left, 100));
    QTest::mouseMove(&plot, QPoint(right, 100));
    QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(right, 100));
    QVERIFY(plot.zoomed());
    const auto zoomed = plot.visibleRange();
    const std::int64_t length = whole.second - whole.first;
    QVERIFY(std::abs(zoomed.first - (whole.first + length / 4)) <= length / 592 + 1);
    QVERIFY(std::abs(zoomed.second - (whole.first + length / 2)) <= length / 592 + 1);
    // A zoom within the zoom, then back twice by Backspace.
    plot.zoomTo(zoomed.first, zoomed.first + 1000);
    QTest::keyClick(&plot, Qt::Key_Backspace);
    QCOMPARE(plot.visibleRange(), zoomed);
    QTest::keyClick(&plot, Qt::Key_Backspace);
    QVERIFY(!plot.zoomed());
    QCOMPARE(plot.visibleRange(), whole);
    // A click without a drag zooms nowhere.
    QTest::mouseClick(&plot, Qt::LeftButton, {}, QPoint(left, 100));
    QVERIFY(!plot.zoomed());
}

void TestTrendWindow::cursorReadout()
{
    const TrendData data = fixedHistory();
    TrendPlot plot(data);
    plot.setChinese(false);
    plot.setSpan(TrendPlot::Span::Everything);
    plot.resize(664, 360);
    // The cycle at 00:04:00 (the spike), and a moment later still reads it.
    plot.setCursorTime(kStartMs + 240000);
    QCOMPARE(
        plot.cursorReadout(), QStringLiteral("00:04:00.000, Vout 30 V, Iout 1 A, PWM 60 %, DC 23.52 V, inputs VIN EN"));
    plot.setCursorTime(kStartMs + 240499);
    QVERIFY(plot.cursorReadout().contains(QStringLiteral("Vout 30 V")));
    // A failed cycle reads no values.
    plot.setCursorTime(kStartMs + 361000);
    QCOMPARE(plot.cursorReadout(), QStringLiteral("00:06:01.000, no values"));
    plot.setChinese(true);
    QCOMPARE(plot.cursorReadout(), QStringLiteral("00:06:01.000, 无数值"));
    // The keys move it a pixel column (about 1 s here) at a time, Shift ten.
    plot.setChinese(false);
    plot.setCursorTime(kStartMs + 10000);
    QTest::keyClick(&plot, Qt::Key_Right);
    const std::int64_t column = (plot.visibleRange().second - plot.visibleRange().first) / 592;
    QCOMPARE(*plot.cursorTime(), kStartMs + 10000 + column);
    QTest::keyClick(&plot, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(*plot.cursorTime(), kStartMs + 10000 - 9 * column);
    QTest::keyClick(&plot, Qt::Key_Home);
    QCOMPARE(*plot.cursorTime(), plot.visibleRange().first);
    // The stretch's figures: the spike is its Vout maximum; the failed cycles count nowhere.
    QVERIFY2(plot.statisticsText().startsWith(QStringLiteral("Vout (V): min 12, max 30, mean ")),
        qPrintable(plot.statisticsText()));
    plot.zoomTo(kStartMs + 360000, kStartMs + 365000);
    QVERIFY2(plot.statisticsText().startsWith(QStringLiteral("Vout: -\n")), qPrintable(plot.statisticsText()));
    QCOMPARE(plot.accessibleDescription(), plot.cursorReadout());
}

void TestTrendWindow::opensARecord()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("watch.csv"));
    QVERIFY(writeFile(path, recordText()));
    core::History history;
    TrendWindow window(history, false);
    TrendWindow *opened = nullptr;
    window.opened = [&opened](TrendWindow *trend) { opened = trend; };
    QString message;
    window.showMessage = [&message](const QString &text) { message = text; };
    QSignalSpy read(&window, &TrendWindow::recordRead);
    window.openRecord(path);
    QVERIFY(read.wait(10000));
    QVERIFY2(opened, qPrintable(message));
    std::unique_ptr<TrendWindow> owned(opened);
    QCOMPARE(opened->windowTitle(), QStringLiteral("Trend — watch.csv"));
    QCOMPARE(opened->data().rows.size(), std::size_t(4));
    QCOMPARE(opened->data().rows[0].values[core::kTrendVout], 24.5);
    QCOMPARE(opened->data().rows[0].inputs, std::uint8_t(15));
    QVERIFY(!opened->data().rows[2].hasValues);
    QCOMPARE(opened->data().marks.size(), std::size_t(1));
    QCOMPARE(opened->plot().span(), TrendPlot::Span::Everything);
    const auto [from, to] = opened->plot().visibleRange();
    QVERIFY(from <= kStartMs && from > kStartMs - 1000);
    QVERIFY(to > kStartMs + 1500 && to < kStartMs + 2500);
}

void TestTrendWindow::refusesAMalformedRecord()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.csv"));
    QString text = recordText();
    text.insert(
        text.indexOf(u'\n', text.indexOf(u'\n') + 1) + 1, QStringLiteral("2026-01-01T00:00:00.700+00:00,oops\n"));
    QVERIFY(writeFile(path, text));
    core::History history;
    TrendWindow window(history, false);
    bool opened = false;
    window.opened = [&opened](TrendWindow *trend) {
        opened = true;
        delete trend;
    };
    QString message;
    window.showMessage = [&message](const QString &text) { message = text; };
    QSignalSpy read(&window, &TrendWindow::recordRead);
    window.openRecord(path);
    QVERIFY(read.wait(10000));
    QVERIFY(!opened);
    QCOMPARE(message, QStringLiteral("broken.csv is not a record: line 3: 2 fields, not 32"));
}

// Save CSV… writes the rows of the stretch shown, as they were written; Save PNG… the picture.
void TestTrendWindow::savesTheVisibleStretch()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("watch.csv"));
    const QString text = recordText();
    QVERIFY(writeFile(path, text));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    TrendData data;
    QVERIFY(core::readTrendRecord(file, data, nullptr));
    TrendWindow window(std::move(data), path, false);
    const QStringList lines = text.split(u'\n');
    const QString whole = dir.filePath(QStringLiteral("whole.csv"));
    QVERIFY(window.saveCsv(whole, nullptr));
    QFile written(whole);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), text);
    // From the second cycle to before the last: the failed cycle and the calibration.
    window.plot().zoomTo(kStartMs + 500, kStartMs + 1500);
    const QString part = dir.filePath(QStringLiteral("part.csv"));
    QVERIFY(window.saveCsv(part, nullptr));
    QFile partFile(part);
    QVERIFY(partFile.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(partFile.readAll()), QStringList(lines.mid(0, 1) + lines.mid(2, 3)).join(u'\n') + u'\n');

    const QString png = dir.filePath(QStringLiteral("trend.png"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.savePng(png, nullptr));
    QCOMPARE(QImage(png).size(), window.plot().size() * window.plot().devicePixelRatio());
    QString error;
    QVERIFY(!window.savePng(QStringLiteral("/dev/full/trend.png"), &error));
}

// Ctrl+T opens the trend beside the main window, in its language; the trend takes the cycles the
// window polls, and the main window stays where and as it was.
void TestTrendWindow::openedFromTheMainWindow()
{
    WindowRig rig({5});
    window::MainWindow &window = rig.startAndShow();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QRect geometry = window.geometry();
    QCOMPARE(window.trend().action().text(), QStringLiteral("趋势…"));
    QVERIFY(!window.trend().trend());
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    TrendWindow *trend = window.trend().trend();
    QVERIFY(trend);
    QVERIFY(trend->isVisible());
    QCOMPARE(trend->windowTitle(), QStringLiteral("趋势"));
    window.Option1.at(1)->click();
    QCOMPARE(trend->windowTitle(), QStringLiteral("Trend"));
    QCOMPARE(trend->accessibleName(), QStringLiteral("Trend"));
    QCOMPARE(window.trend().action().text(), QStringLiteral("Trend…"));
    // The poll's cycles reach the trend (the module on COM5 answers them).
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(trend->data().rows.begin(), trend->data().rows.end(),
                                 [](const TrendRow &row) { return row.hasValues; }),
        20000);
    QCOMPARE(window.geometry(), geometry);
    // Ctrl+T again brings the same trend to the front.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(window.trend().trend(), trend);
}

QTEST_MAIN(TestTrendWindow)
#include "tst_trend_window.moc"
