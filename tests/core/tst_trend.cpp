/*
 * Checks the trend reduction and the reading of poll records. Rows of timed readings are reduced
 * to pixel columns and to statistics over a stretch of time, both from the plain rows and from the
 * blocks kept beside them, and the two ways must agree. A record built from a live history is read
 * back and must match the history's own rows and marks. Malformed records must be refused, with
 * the reason naming the line. Stretches are half-open: a row at the end time is left out.
 */
#include "core/event_csv.h"
#include "core/history.h"
#include "core/sample_csv.h"
#include "core/trend.h"

#include <QBuffer>
#include <QTest>

using namespace core;

namespace {

constexpr std::int64_t kStartMs = 1767225600000; // 2026-01-01 00:00 UTC

// Rows 500 ms apart from kStartMs, Vout as given; NaN stands for a cycle that read nothing.
std::vector<TrendRow> voutRows(const QList<double> &values)
{
    // Row i sits at kStartMs + 500·i, so the fourth value (i = 3) lands 1500 ms after the start.
    std::vector<TrendRow> rows;
    for (qsizetype i = 0; i < values.size(); ++i) {
        TrendRow row {.wallMs = kStartMs + 500 * i};
        // A NaN row keeps hasValues false and leaves values untouched, which is how a failed cycle
        // is written.
        row.hasValues = !std::isnan(values[i]);
        if (row.hasValues)
            row.values[kTrendVout] = values[i];
        rows.push_back(row);
    }
    return rows;
}

// A column as "min..max/samples/gaps", "-" for one that nothing fell in.
QString columnText(const TrendColumn &column)
{
    // Nothing at all fell in this column.
    if (column.samples == 0 && column.gaps == 0)
        return QStringLiteral("-");
    // Only failed cycles fell in: there is no min or max to show, just the gap count.
    if (column.samples == 0)
        return QStringLiteral("gap/%1").arg(column.gaps);
    // For example, min 2, max 7, three samples and one gap give "2..7/3/1".
    return QStringLiteral("%1..%2/%3/%4").arg(column.min).arg(column.max).arg(column.samples).arg(column.gaps);
}

// Builds a read reply: byte 0 is 1, byte 1 is 3, byte 2 is the byte count, then `count` registers,
// then two trailing zero bytes, giving 5 + 2·count in all.
QByteArray reply(int count, std::map<int, int> registers)
{
    QByteArray bytes(5 + 2 * count, '\0');
    bytes[0] = 1;
    bytes[1] = 3;
    bytes[2] = char(2 * count);
    for (const auto &[r, value] : registers) {
        // Register r is big-endian at bytes 3+2r and 4+2r; for example, 2412 (0x096C) at r = 3
        // puts 0x09 in byte 9 and 0x6C in byte 10.
        bytes[3 + 2 * r] = char(value >> 8);
        bytes[4 + 2 * r] = char(value & 0xFF);
    }
    return bytes;
}

} // namespace

// QtTest runs each slot whose name ends in _data once per row that it adds, before the slot of the
// same name without the suffix.
class TestTrend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reducesToPixelColumns_data();
    void reducesToPixelColumns();
    void blocksReduceAsThePlainRows_data();
    void blocksReduceAsThePlainRows();
    void statisticsOfAStretch();
    void readsARecordBack();
    void refusesAMalformedRecord_data();
    void refusesAMalformedRecord();
};

void TestTrend::reducesToPixelColumns_data()
{
    const double gap = std::nan("");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<qint64>("fromMs");
    QTest::addColumn<qint64>("toMs");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("expected");

    // Four rows at 0, 500, 1000 and 1500 ms over [0, 2000) in four columns give one 500 ms column
    // per row.
    QTest::newRow("one cycle a column") << QList<double> {1, 2, 3, 4} << qint64(0) << qint64(2000) << 4
                                        << QStringList {"1..1/1/0", "2..2/1/0", "3..3/1/0", "4..4/1/0"};
    // 100 cycles in 2 columns: the one cycle at 30 V stays in its column's maximum.
    QList<double> spike(100, 12.0);
    // 100 rows span 0..49500 ms, and each of the two columns is 25000 ms wide, so index 73 (36500
    // ms) falls in the second column.
    spike[73] = 30.0;
    QTest::newRow("a one-cycle spike survives")
        << spike << qint64(0) << qint64(50000) << 2 << QStringList {"12..12/50/0", "12..30/50/0"};
    QList<double> dip(100, 12.0);
    // Index 10 (5000 ms) falls in the first column, so that column's minimum drops to -1.5.
    dip[10] = -1.5;
    QTest::newRow("a one-cycle dip survives")
        << dip << qint64(0) << qint64(50000) << 2 << QStringList {"-1.5..12/50/0", "12..12/50/0"};
    QTest::newRow("failed cycles are gaps, not zeros") << QList<double> {5, gap, gap, 7} << qint64(0) << qint64(2000)
                                                       << 4 << QStringList {"5..5/1/0", "gap/1", "gap/1", "7..7/1/0"};
    QTest::newRow("a gap shares a column with a value")
        << QList<double> {5, gap, 6, 7} << qint64(0) << qint64(2000) << 2 << QStringList {"5..5/1/1", "6..7/2/0"};
    QTest::newRow("columns nothing fell in")
        << QList<double> {5, 6} << qint64(0) << qint64(2000) << 4 << QStringList {"5..5/1/0", "6..6/1/0", "-", "-"};
    QTest::newRow("rows outside the stretch are left out") << QList<double> {1, 2, 3, 4, 5, 6} << qint64(1000)
                                                           << qint64(2000) << 2 << QStringList {"3..3/1/0", "4..4/1/0"};
    // Zero columns give an empty result, not an error.
    QTest::newRow("no columns") << QList<double> {1, 2} << qint64(0) << qint64(1000) << 0 << QStringList {};
    // A stretch with equal ends still gives the asked number of columns, all empty.
    QTest::newRow("an empty stretch") << QList<double> {1, 2} << qint64(1000) << qint64(1000) << 2
                                      << QStringList {"-", "-"};
}

void TestTrend::reducesToPixelColumns()
{
    QFETCH(QList<double>, values);
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    QFETCH(int, columns);
    QFETCH(QStringList, expected);
    const std::vector<TrendRow> rows = voutRows(values);
    QStringList texts;
    for (const TrendColumn &column : reduceToColumns(rows, kTrendVout, kStartMs + fromMs, kStartMs + toMs, columns))
        texts.append(columnText(column));
    QCOMPARE(texts, expected);

    // The same through the blocks.
    TrendData data;
    data.rows = rows;
    // The blocks must be rebuilt from the rows before the block overload is used, or it would
    // reduce stale data.
    data.blocks.rebuild(data.rows);
    texts.clear();
    for (const TrendColumn &column : reduceToColumns(data, kTrendVout, kStartMs + fromMs, kStartMs + toMs, columns))
        texts.append(columnText(column));
    QCOMPARE(texts, expected);
}

void TestTrend::blocksReduceAsThePlainRows_data()
{
    QTest::addColumn<int>("dropped"); // oldest rows dropped, as the window drops them
    QTest::addColumn<qint64>("fromMs"); // from the first row kept; -1: from the first row to the last
    QTest::addColumn<qint64>("toMs");
    QTest::addColumn<int>("columns");

    // The counts run from a single column to more columns than there are rows (30000).
    for (const int columns : {1, 3, 97, 800, 2560, 40000}) {
        QTest::addRow("everything in %d columns", columns) << 0 << qint64(-1) << qint64(-1) << columns;
        QTest::addRow("everything after a drop, %d columns", columns) << 4099 << qint64(-1) << qint64(-1) << columns;
    }
    QTest::newRow("a stretch off the blocks' edges") << 1000 << qint64(1234567) << qint64(7654321) << 613;
    QTest::newRow("a stretch past the newest row") << 0 << qint64(9000000) << qint64(20000000) << 500;
    QTest::newRow("a stretch before the oldest row") << 0 << qint64(-5000000) << qint64(3001) << 500;
}

void TestTrend::blocksReduceAsThePlainRows()
{
    QFETCH(int, dropped);
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    QFETCH(int, columns);

    // 30,000 cycles of a drifting, noisy output with one-cycle spikes and dips, single failed
    // cycles, a run of them, a stop of the program (a stretch of time without rows) and inputs that
    // flicker; built a row at a time, the oldest dropped, as the window keeps them.
    TrendData data;
    std::uint32_t noise = 12345;
    std::int64_t wallMs = kStartMs;
    for (int i = 0; i < 30000; ++i) {
        // A linear congruential step; the unsigned arithmetic wraps modulo 2^32, so the noise is
        // the same on every run.
        noise = noise * 1664525u + 1013904223u;
        // The time is advanced before the row is built, so the first row is at kStartMs + 500; at
        // i = 17000 it jumps one hour instead.
        wallMs += i == 17000 ? 3600000 : 500;
        TrendRow row {.wallMs = wallMs};
        // Every 997th cycle fails on its own, and cycles 22000 to 22299 fail as a run of 300.
        row.hasValues = !(i % 997 == 5 || (i >= 22000 && i < 22300));
        for (int s = 0; s < kTrendSeriesCount; ++s)
            row.values[std::size_t(s)] = 12.0 + s + i * 1e-4 + double(noise >> 20) / 4096.0;
        if (i % 1231 == 7)
            row.values[kTrendVout] = 30.0;
        if (i % 1777 == 9)
            row.values[kTrendDc] = -2.5;
        // Usually only bit 0 flickers, every 500th cycle up to four bits change, and a failed
        // cycle reads no inputs.
        row.inputs = row.hasValues ? std::uint8_t((noise >> 8) & (i % 500 == 0 ? 0xF : 0x1)) : 0;
        data.rows.push_back(row);
        // Each row is appended to the blocks as soon as it is pushed, the way the window grows
        // them.
        data.blocks.append(data.rows.back());
    }
    data.rows.erase(data.rows.begin(), data.rows.begin() + dropped);
    // Both sides drop the same count, so the block index stays aligned with the rows; the next
    // line checks this.
    data.blocks.dropFront(std::size_t(dropped));
    QCOMPARE(data.blocks.size(), data.rows.size());
    const std::int64_t from = fromMs < 0 && toMs < 0 ? data.rows.front().wallMs : data.rows.front().wallMs + fromMs;
    // For the whole stretch, the end is one past the last row, because the end is excluded.
    const std::int64_t to = fromMs < 0 && toMs < 0 ? data.rows.back().wallMs + 1 : data.rows.front().wallMs + toMs;

    for (int s = 0; s < kTrendSeriesCount; ++s) {
        const std::vector<TrendColumn> plain = reduceToColumns(data.rows, s, from, to, columns);
        const std::vector<TrendColumn> blocked = reduceToColumns(data, s, from, to, columns);
        QCOMPARE(blocked.size(), plain.size());
        for (std::size_t c = 0; c < plain.size(); ++c) {
            const TrendColumn &a = plain[c];
            const TrendColumn &b = blocked[c];
            // Min and max are compared only where the column has samples.
            if (a.samples != b.samples || a.gaps != b.gaps || a.inputs != b.inputs
                || (a.samples > 0 && (a.min != b.min || a.max != b.max)))
                QFAIL(
                    qPrintable(QStringLiteral("series %1, column %2: %3 in %4 from the rows, %5 in %6 from the blocks")
                                   .arg(s)
                                   .arg(c)
                                   .arg(columnText(a))
                                   .arg(a.inputs)
                                   .arg(columnText(b))
                                   .arg(b.inputs)));
        }
        const auto plainStatistics = trendStatistics(data.rows, s, from, to);
        const auto blockStatistics = trendStatistics(data, s, from, to);
        // Both overloads must agree on whether the stretch holds any sample at all.
        QCOMPARE(bool(blockStatistics), bool(plainStatistics));
        if (!plainStatistics)
            continue;
        QCOMPARE(blockStatistics->min, plainStatistics->min);
        QCOMPARE(blockStatistics->max, plainStatistics->max);
        QCOMPARE(blockStatistics->samples, plainStatistics->samples);
        // The sums are added in another order: equal but for the last bits.
        QVERIFY(std::abs(blockStatistics->mean - plainStatistics->mean) <= 1e-12 * std::abs(plainStatistics->mean));
    }
}

void TestTrend::statisticsOfAStretch()
{
    const std::vector<TrendRow> rows = voutRows({10, std::nan(""), 20, 30, 90});
    // Rows at 0, 500, 1000, 1500 and 2000 ms; [0, 2000) keeps 10, 20 and 30, skips the NaN and
    // leaves out the 90 at the end, so the mean is 60 / 3 = 20.
    const auto statistics = trendStatistics(rows, kTrendVout, kStartMs, kStartMs + 2000);
    QVERIFY(statistics);
    QCOMPARE(statistics->min, 10.0);
    QCOMPARE(statistics->max, 30.0);
    QCOMPARE(statistics->mean, 20.0);
    QCOMPARE(statistics->samples, 3);
    // [500, 1000) holds only the failed row, so there is no statistic at all.
    QVERIFY(!trendStatistics(rows, kTrendVout, kStartMs + 500, kStartMs + 1000));
}

// A record as both programs write it (the same header and row functions): a good cycle, one that
// read nothing, a calibration, and one after it; read back, the trend shows the same values.
void TestTrend::readsARecordBack()
{
    History history;
    PollResult good {.outcome = CycleOutcome::Good};
    // Register 20 carries the inputs; the other four decode to 24.5, 1.2, 50.5 and 24.12, as the
    // checks below expect.
    good.firstReply = reply(21, {{0, 245}, {1, 12}, {2, 505}, {3, 2412}, {20, 0x05}});
    good.secondReply = reply(20, {{6, 1000}});
    good.values = decodeFirstBlock(good.firstReply);
    good.numbers = decodeNumbers(good.firstReply);
    good.coefficient = 1000;
    PollResult failed {.outcome = CycleOutcome::FirstReadFailed, .failedRead = {.fault = core::ReadFault::NoReply}};
    history.add(good, kStartMs, 0);
    // The last argument is the steady clock in microseconds, 1000 times the wall offset here.
    history.add(failed, kStartMs + 500, 500000);
    // The calibration falls between the failed cycle and the next good one, so the record
    // interleaves an event row among the sample rows.
    history.addEvent({.wallMs = kStartMs + 700,
        .steadyUs = 700000,
        .kind = HistoryEvent::Kind::Calibration,
        .outcome = 0,
        .coefficientBefore = 1000,
        .coefficientAfter = 1010});
    history.add(good, kStartMs + 1000, 1000000);

    QString text = core::sampleCsvHeader() + u'\n';
    text += core::sampleCsvRow(history.at(0).wallTime(), history.result(history.at(0))) + u'\n';
    text += core::sampleCsvRow(history.at(1).wallTime(), history.result(history.at(1))) + u'\n';
    text += core::eventCsvRow(history.events().front()) + u'\n';
    // The same good result is added a second time, so rows 0 and 2 should read back alike.
    text += core::sampleCsvRow(history.at(2).wallTime(), history.result(history.at(2))) + u'\n';
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    TrendData data;
    QString error;
    QVERIFY2(readTrendRecord(buffer, data, &error), qPrintable(error));

    // The event row becomes a mark, not a row, so three rows remain.
    QCOMPARE(data.rows.size(), std::size_t(3));
    QCOMPARE(data.rows[0].wallMs, kStartMs);
    QVERIFY(data.rows[0].hasValues);
    QCOMPARE(data.rows[0].values[kTrendVout], 24.5);
    QCOMPARE(data.rows[0].values[kTrendIout], 1.2);
    QCOMPARE(data.rows[0].values[kTrendPwm], 50.5);
    QCOMPARE(data.rows[0].values[kTrendDc], 24.12);
    // The inputs expected are whatever the history's own row yields, rather than a hand-worked bit
    // pattern.
    QCOMPARE(data.rows[0].inputs, std::uint8_t(trendRow(history, history.at(0)).inputs));
    QVERIFY(!data.rows[1].hasValues);
    QCOMPARE(data.marks.size(), std::size_t(1));
    QCOMPARE(data.marks[0].kind, HistoryEvent::Kind::Calibration);
    QCOMPARE(data.marks[0].coefficientAfter, std::optional<int>(1010));
    QCOMPARE(data.marks[0].wallMs, kStartMs + 700);
    // The history's own mark says what the record's does, and the coefficient before it too.
    const TrendMark live = trendMark(history.events().front());
    QCOMPARE(live.status, QStringLiteral("calibration written"));
    QCOMPARE(data.marks[0].status, QStringLiteral("calibration written"));
    QCOMPARE(live.wallMs, data.marks[0].wallMs);
    QCOMPARE(live.coefficientBefore, std::optional<int>(1000));
    QCOMPARE(live.coefficientAfter, std::optional<int>(1010));
    // The history's own rows say the same.
    for (std::size_t i = 0; i < 3; ++i) {
        const TrendRow row = trendRow(history, history.at(i));
        QCOMPARE(row.hasValues, data.rows[i].hasValues);
        QCOMPARE(row.values, data.rows[i].values);
        QCOMPARE(row.inputs, data.rows[i].inputs);
    }
}

void TestTrend::refusesAMalformedRecord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString header = core::sampleCsvHeader() + u'\n';
    const QString good = QStringLiteral("2026-01-01T00:00:00.000+00:00,24.5,1.2,50.5,24.12,0.0,1,0.0,0,0,V0.0,1,0,1,0,"
                                        "1000,ok,24.5,1.2,50.5,24.12,0,1,0,0,0,0,0,0,0,0,104.321\n");
    QTest::newRow("no header") << QStringLiteral("a,b,c\n") + good
                               << QStringLiteral("line 1: not the header of a poll record");
    QTest::newRow("an empty file") << QString() << QStringLiteral("line 1: not the header of a poll record");
    QTest::newRow("too few fields") << header + good + QStringLiteral("2026-01-01T00:00:00.500+00:00,1,2\n")
                                    << QStringLiteral("line 3: 3 fields, not 32");
    QString badTime = good;
    badTime.replace(QStringLiteral("2026-01-01T00:00:00.000"), QStringLiteral("yesterday"));
    QTest::newRow("not a time") << header + good + badTime
                                << QStringLiteral("line 3: \"yesterday+00:00\" is not a time");
    QString badNumber = good;
    badNumber.replace(QStringLiteral(",ok,24.5,"), QStringLiteral(",ok,24,5x,"));
    // "24,5x" adds a comma, so the field count fails before any number is parsed and the error
    // names 33 fields.
    QTest::newRow("not a number") << header + badNumber << QStringLiteral("line 2: 33 fields, not 32");
    QString badValue = good;
    badValue.replace(QStringLiteral(",ok,24.5,"), QStringLiteral(",ok,high,"));
    QTest::newRow("a value that is no number")
        << header + badValue << QStringLiteral("line 2: vout_v \"high\" is not a number");
    QString badInput = good;
    // The replaced field is the third in that run and is reported as PRESET.
    badInput.replace(QStringLiteral(",1,0,1,0,1000,"), QStringLiteral(",1,0,2,0,1000,"));
    QTest::newRow("an input neither 0 nor 1")
        << header + badInput << QStringLiteral("line 2: PRESET \"2\" is neither 0 nor 1");
    QTest::newRow("an open quote") << header + good + QStringLiteral("\"2026\n")
                                   << QStringLiteral("line 3: a quote is left open");
}

void TestTrend::refusesAMalformedRecord()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    TrendData data;
    QString why;
    // On refusal, readTrendRecord returns false and writes its reason into the string it is given.
    QVERIFY(!readTrendRecord(buffer, data, &why));
    QCOMPARE(why, error);
}

// The tests need no GUI, so a plain core application runs them. The moc include below is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestTrend)
#include "tst_trend.moc"
