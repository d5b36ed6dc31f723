#pragma once

#include "core/history.h"

#include <QIODevice>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What the trend draws: the output voltage and current, the PWM and the DC supply over wall-clock
// time, the four inputs, and the calibrations and configuration reads as marks. Made from the
// history while a program runs, or read back from a record either program wrote.
namespace core {

enum TrendSeries { kTrendVout = 0, kTrendIout = 1, kTrendPwm = 2, kTrendDc = 3 };
inline constexpr int kTrendSeriesCount = 4;

// One poll cycle as the trend draws it. A cycle that read no values is a gap, never a zero.
struct TrendRow
{
    std::int64_t wallMs = 0;
    bool hasValues = false;
    std::array<double, kTrendSeriesCount> values {}; // Vout V, Iout A, PWM %, DC V
    std::uint8_t inputs = 0; // bit i: input i (UP, DOWN, PRESET, VIN EN) active
};

// A calibration or a configuration read.
struct TrendMark
{
    std::int64_t wallMs = 0;
    HistoryEvent::Kind kind = HistoryEvent::Kind::Calibration;
    QString status; // as the record's status column says it: "calibration written"
    std::optional<int> coefficientBefore {};
    std::optional<int> coefficientAfter {};
};

TrendRow trendRow(const History &history, const Sample &sample);
TrendMark trendMark(const HistoryEvent &event);

// What one pixel column of a plot covers: the lowest and highest value of the cycles in it, so
// that a single cycle's spike stays visible however many cycles share the column, and how many
// cycles in it read no value.
struct TrendColumn
{
    double min = 0;
    double max = 0;
    int samples = 0; // cycles with a value
    int gaps = 0; // cycles without one
    std::uint8_t inputs = 0; // bit i: input i active in some cycle of the column
    bool hasValue() const { return samples > 0; }
};

// Summaries of the rows in aligned blocks of 4, 16, 64, 256, 1024 and 4096 rows (each series'
// min, max and sum, the cycles with and without values, the inputs seen active), kept as rows
// come and go, so that reducing a day of rows to a few hundred columns reads a few blocks per
// column instead of every row. Blocks are aligned to the rows' count since the first one kept,
// so dropping the oldest rows leaves the others' blocks as they are.
class TrendBlocks
{
public:
    static constexpr std::array<int, 6> kLevelShifts {2, 4, 6, 8, 10, 12};

    struct Block
    {
        std::array<double, kTrendSeriesCount> min {};
        std::array<double, kTrendSeriesCount> max {};
        std::array<double, kTrendSeriesCount> sum {};
        int samples = 0;
        int gaps = 0;
        std::uint8_t inputs = 0;
    };

    // Rows in the blocks; equal to the rows' count while the blocks follow them.
    std::size_t size() const { return size_; }
    // After rows.push_back(row).
    void append(const TrendRow &row);
    // After the oldest `count` rows were erased.
    void dropFront(std::size_t count);
    void rebuild(std::span<const TrendRow> rows);

    // Calls block(const Block &) or row(const TrendRow &) for the rows [begin, end) of `rows`
    // (which the blocks follow), using the largest blocks that lie wholly inside.
    template <typename OnBlock, typename OnRow>
    void visit(std::span<const TrendRow> rows, std::size_t begin, std::size_t end, OnBlock &&block, OnRow &&row) const
    {
        while (begin < end) {
            const std::uint64_t global = dropped_ + begin;
            bool used = false;
            for (std::size_t level = kLevelShifts.size(); level-- > 0;) {
                const int shift = kLevelShifts[level];
                const std::uint64_t width = std::uint64_t(1) << shift;
                if ((global & (width - 1)) != 0 || begin + width > end)
                    continue;
                block(levels_[level][std::size_t((global >> shift) - firstBlock_[level])]);
                begin += std::size_t(width);
                used = true;
                break;
            }
            if (!used)
                row(rows[begin++]);
        }
    }

private:
    std::array<std::vector<Block>, kLevelShifts.size()> levels_;
    std::array<std::uint64_t, kLevelShifts.size()> firstBlock_ {}; // global number of levels_[l][0]
    std::uint64_t dropped_ = 0; // rows dropped from the front since the first one kept
    std::size_t size_ = 0;
};

struct TrendData
{
    std::vector<TrendRow> rows; // oldest first
    TrendBlocks blocks; // follows rows where kept up; the plain rows are read where it does not
    std::vector<TrendMark> marks;
    // Of a record read back: each row's and mark's time and where its line starts in the file, in
    // the file's order, to write a stretch of it again as it was.
    std::vector<std::pair<std::int64_t, qint64>> sourceLines;
};

// The first row at or after `wallMs` (rows.size() when none).
std::size_t trendLowerBound(std::span<const TrendRow> rows, std::int64_t wallMs);

// Reduces one series of the rows to `columns` pixel columns over [fromMs, toMs): column c covers
// fromMs + c * (toMs - fromMs) / columns onwards. Rows outside the stretch are left out.
std::vector<TrendColumn> reduceToColumns(
    std::span<const TrendRow> rows, int series, std::int64_t fromMs, std::int64_t toMs, int columns);
// The same, reading the blocks where they follow the rows (the same columns, in fewer steps).
std::vector<TrendColumn> reduceToColumns(
    const TrendData &data, int series, std::int64_t fromMs, std::int64_t toMs, int columns);

// Lowest, highest and mean value of a series over the rows of [fromMs, toMs); none when no row
// there has a value.
struct TrendStatistics
{
    double min = 0;
    double max = 0;
    double mean = 0;
    int samples = 0;
};
std::optional<TrendStatistics> trendStatistics(
    std::span<const TrendRow> rows, int series, std::int64_t fromMs, std::int64_t toMs);
// The same, min and max and the count from the blocks where they follow the rows; the mean adds
// the blocks' sums, so it may differ from the plain sum in the last bits of a double.
std::optional<TrendStatistics> trendStatistics(
    const TrendData &data, int series, std::int64_t fromMs, std::int64_t toMs);

// Reads a record written by `zemtar-cli watch --csv` or the window's record (the CSV of
// sampleCsvHeader()) into `data`, a line at a time. False, with `error` naming the line
// (from 1), when the file is not such a record. `progress` is called now and then with the bytes
// read so far and may ask to stop by returning false.
bool readTrendRecord(
    QIODevice &file, TrendData &data, QString *error, const std::function<bool(qint64 bytesRead)> &progress = {});

} // namespace core
