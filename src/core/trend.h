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
namespace monitor {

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

struct TrendData
{
    std::vector<TrendRow> rows; // oldest first
    std::vector<TrendMark> marks;
    // Of a record read back: each row's and mark's time and where its line starts in the file, in
    // the file's order, to write a stretch of it again as it was.
    std::vector<std::pair<std::int64_t, qint64>> sourceLines;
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
    bool hasValue() const { return samples > 0; }
};

// The first row at or after `wallMs` (rows.size() when none).
std::size_t trendLowerBound(std::span<const TrendRow> rows, std::int64_t wallMs);

// Reduces one series of the rows to `columns` pixel columns over [fromMs, toMs): column c covers
// fromMs + c * (toMs - fromMs) / columns onwards. Rows outside the stretch are left out.
std::vector<TrendColumn> reduceToColumns(
    std::span<const TrendRow> rows, int series, std::int64_t fromMs, std::int64_t toMs, int columns);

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

// Reads a record written by `zemtar-cli watch --csv` or the window's record (the CSV of
// records::sampleCsvHeader()) into `data`, a line at a time. False, with `error` naming the line
// (from 1), when the file is not such a record. `progress` is called now and then with the bytes
// read so far and may ask to stop by returning false.
bool readTrendRecord(
    QIODevice &file, TrendData &data, QString *error, const std::function<bool(qint64 bytesRead)> &progress = {});

} // namespace monitor
