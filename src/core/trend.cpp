/*
 * Turns poll samples, history events and poll record files into trend rows and marks, and reduces
 * a time range of rows to per-column summaries (min, max, samples, gaps, inputs) or to overall
 * statistics. Rows must be sorted by wallMs, since every range lookup is a binary search through
 * trendLowerBound. TrendBlocks keeps, for each level, blocks of rows grouped by their running row
 * index shifted right by that level's shift, with min, max and sum already folded. The TrendData
 * overloads pass those blocks to visit when blocks.size() equals the row count, and otherwise fall
 * back to a plain scan of the rows.
 */
#include "core/trend.h"

#include "core/decoding.h"
#include "core/event_csv.h"
#include "core/failure.h"
#include "core/sample_csv.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace core {
namespace {

// The record's columns the trend reads, by their names in the header.
constexpr std::array<const char *, kTrendSeriesCount> kSeriesColumns {"vout_v", "iout_a", "pwm_pct", "dc_v"};

// One CSV line split into its fields (RFC 4180 quoting, as csvField writes it). False
// when a quote is left open.
bool splitCsvLine(const QString &line, QStringList &fields)
{
    // Example: a,"b""c", gives three fields: a, b"c and an empty one. A quote also opens quoting
    // in the middle of an unquoted field.
    fields.clear();
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'"') {
                // Inside quotes, a doubled quote is one literal quote, and the second one is
                // skipped.
                if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    // The last field is always appended, so n commas outside quotes give n + 1 fields, and an
    // empty line gives one empty field.
    fields.append(field);
    return !quoted;
}

// Nullopt when the text is not an integer, and also when it is empty.
std::optional<int> optionalInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Builds a reply laid out as a register read: a zero address byte, the function, the byte count,
// each register high byte first, and two trailing zero bytes. This lets decodeNumbers read it as
// it would read a reply from the port. Example: 4 registers give 3 + 8 + 2 = 13 bytes with a byte
// count of 8. The History argument is not read.
TrendRow trendRow(const History &, const Sample &sample)
{
    TrendRow row {.wallMs = sample.wallMs};
    if (!sample.hasFirst)
        return row;
    // The numbers and inputs alone, from the first read's registers, not the whole cycle with its
    // texts: opening the trend on a day of history takes every sample kept.
    QByteArray reply(qsizetype(3 + 2 * sample.first.size() + 2), '\0');
    reply[1] = char(kReadRegisters);
    reply[2] = char(2 * sample.first.size());
    for (std::size_t i = 0; i < sample.first.size(); ++i) {
        reply[qsizetype(3 + 2 * i)] = char(sample.first[i] >> 8);
        reply[qsizetype(4 + 2 * i)] = char(sample.first[i] & 0xFF);
    }
    row.hasValues = true;
    try {
        const DecodedNumbers numbers = decodeNumbers(reply);
        row.values = {numbers.vout_v, numbers.iout_a, numbers.pwm_pct, numbers.dc_v};
        // The inputs come from the low byte of register kInputsRegister. Input i sets bit i, so
        // inputs true, false, true, false give 0b0101 = 5.
        const InputStates inputs = inputStates(std::uint8_t(sample.first[std::size_t(kInputsRegister)] & 0xFF));
        for (int i = 0; i < 4; ++i)
            row.inputs |= inputs[std::size_t(i)] ? std::uint8_t(1u << i) : 0;
    } catch (const Failure &) {
        // As the history's own result has it: no numbers when the registers could not be decoded.
    }
    return row;
}

TrendMark trendMark(const HistoryEvent &event)
{
    // coefficientBefore is always copied; coefficientAfter is copied only when the event has one,
    // and otherwise keeps the mark's default.
    TrendMark mark {.wallMs = event.wallMs, .kind = event.kind, .status = eventStatus(event)};
    mark.coefficientBefore = event.coefficientBefore;
    if (event.coefficientAfter)
        mark.coefficientAfter = *event.coefficientAfter;
    return mark;
}

// Index of the first row with wallMs at or after the given time, or rows.size() when there is
// none. Example: row times 10, 20, 30 and a time of 20 give 1.
std::size_t trendLowerBound(std::span<const TrendRow> rows, std::int64_t wallMs)
{
    return std::size_t(std::partition_point(rows.begin(), rows.end(), [wallMs](const TrendRow &row) {
        return row.wallMs < wallMs;
    }) - rows.begin());
}

// Only rows in [fromMs, toMs) are counted. A row goes to column (wallMs - fromMs) * columns /
// span, which stays below columns because wallMs < toMs. Example: fromMs 0, toMs 1000, 4 columns:
// a row at 499 goes to 1996 / 1000 = column 1, and a row at 999 goes to column 3. With no columns
// or an empty range, every column stays empty.
std::vector<TrendColumn> reduceToColumns(
    std::span<const TrendRow> rows, int series, std::int64_t fromMs, std::int64_t toMs, int columns)
{
    std::vector<TrendColumn> result(std::size_t(std::max(columns, 0)));
    if (columns <= 0 || toMs <= fromMs)
        return result;
    const auto span = toMs - fromMs;
    for (std::size_t i = trendLowerBound(rows, fromMs); i < rows.size() && rows[i].wallMs < toMs; ++i) {
        const TrendRow &row = rows[i];
        // 128-bit free: a span of years in ms times a few thousand columns fits 64 bits.
        const auto c = std::size_t((row.wallMs - fromMs) * columns / span);
        TrendColumn &column = result[c];
        column.inputs |= row.inputs;
        // A row without values counts as a gap, but its inputs still join the column.
        if (!row.hasValues) {
            ++column.gaps;
            continue;
        }
        const double value = row.values[std::size_t(series)];
        if (column.samples == 0) {
            column.min = column.max = value;
        } else {
            column.min = std::min(column.min, value);
            column.max = std::max(column.max, value);
        }
        ++column.samples;
    }
    return result;
}

namespace {

// Folds one row into a block. Rows with values update the min, max and sum of every series and
// count as samples. Other rows count as gaps. Inputs from every row are ORed in.
void addRow(TrendBlocks::Block &block, const TrendRow &row)
{
    block.inputs |= row.inputs;
    if (!row.hasValues) {
        ++block.gaps;
        return;
    }
    for (std::size_t s = 0; s < std::size_t(kTrendSeriesCount); ++s) {
        const double value = row.values[s];
        if (block.samples == 0) {
            block.min[s] = block.max[s] = block.sum[s] = value;
        } else {
            block.min[s] = std::min(block.min[s], value);
            block.max[s] = std::max(block.max[s], value);
            block.sum[s] += value;
        }
    }
    ++block.samples;
}

// Merges one summary, either a block or a single row, into a column. With zero samples only the
// gaps and inputs are added, so the min and max of an empty summary never reach the column.
void addToColumn(TrendColumn &column, double min, double max, int samples, int gaps, std::uint8_t inputs)
{
    column.inputs |= inputs;
    column.gaps += gaps;
    if (samples == 0)
        return;
    if (column.samples == 0) {
        column.min = min;
        column.max = max;
    } else {
        column.min = std::min(column.min, min);
        column.max = std::max(column.max, max);
    }
    column.samples += samples;
}

} // namespace

void TrendBlocks::append(const TrendRow &row)
{
    // The new row's running index also counts dropped rows, so a drop never renumbers the blocks.
    const std::uint64_t global = dropped_ + size_;
    for (std::size_t level = 0; level < kLevelShifts.size(); ++level) {
        auto &blocks = levels_[level];
        const std::uint64_t number = global >> kLevelShifts[level];
        if (blocks.empty())
            firstBlock_[level] = number;
        // A block opens when the row's block number lies past the last block kept. Example: shift
        // 4 and running index 35 give block 2. With firstBlock_ 0 and two blocks, 0 + 2 <= 2, so a
        // third block opens.
        if (blocks.empty() || firstBlock_[level] + blocks.size() <= number)
            blocks.emplace_back();
        addRow(blocks.back(), row);
    }
    ++size_;
}

void TrendBlocks::dropFront(std::size_t count)
{
    // The count is clamped to the rows held, so dropping more than size_ empties the blocks.
    count = std::min(count, size_);
    dropped_ += count;
    size_ -= count;
    // A block partly dropped stays (its start lies before the first row, so it is never read).
    for (std::size_t level = 0; level < kLevelShifts.size(); ++level) {
        auto &blocks = levels_[level];
        const std::uint64_t firstKept = dropped_ >> kLevelShifts[level];
        // Erases the blocks whose number is below dropped_ >> shift, which are the blocks wholly
        // before the first kept row. The inner min keeps the subtraction from wrapping, and the
        // outer min caps it at the blocks held. Example: shift 4, firstBlock_ 0, dropped_ 35:
        // firstKept is 2, so blocks 0 and 1 go.
        const auto gone =
            std::size_t(std::min<std::uint64_t>(firstKept - std::min(firstKept, firstBlock_[level]), blocks.size()));
        blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(gone));
        firstBlock_[level] += gone;
    }
}

// A fresh TrendBlocks resets dropped_, size_ and every level, so running indices restart at 0 for
// the given rows.
void TrendBlocks::rebuild(std::span<const TrendRow> rows)
{
    *this = TrendBlocks();
    for (const TrendRow &row : rows)
        append(row);
}

std::vector<TrendColumn> reduceToColumns(
    const TrendData &data, int series, std::int64_t fromMs, std::int64_t toMs, int columns)
{
    const std::span<const TrendRow> rows = data.rows;
    // The blocks are used only when they hold exactly as many rows as data.rows; otherwise the
    // plain scan gives the same columns.
    if (data.blocks.size() != rows.size())
        return reduceToColumns(rows, series, fromMs, toMs, columns);
    std::vector<TrendColumn> result(std::size_t(std::max(columns, 0)));
    if (columns <= 0 || toMs <= fromMs)
        return result;
    const auto span = toMs - fromMs;
    const auto s = std::size_t(series);
    std::size_t begin = trendLowerBound(rows, fromMs);
    // Columns are filled in order, each starting where the last one ended. Once the rows run out,
    // the remaining columns stay empty.
    for (int c = 0; c < columns && begin < rows.size(); ++c) {
        // Column c holds the rows with (wallMs - fromMs) * columns / span == c: those before the
        // first time of column c + 1, ceil((c + 1) * span / columns) after fromMs.
        const std::int64_t endMs = fromMs + ((std::int64_t(c) + 1) * span + columns - 1) / columns;
        const std::size_t end = begin + trendLowerBound(rows.subspan(begin), endMs);
        TrendColumn &column = result[std::size_t(c)];
        data.blocks.visit(
            rows, begin, end,
            [&](const TrendBlocks::Block &block) {
                addToColumn(column, block.min[s], block.max[s], block.samples, block.gaps, block.inputs);
            },
            [&](const TrendRow &row) {
                const double value = row.values[s];
                // A row without values adds zero samples and one gap, so its value is ignored and
                // only its inputs count.
                addToColumn(column, value, value, row.hasValues ? 1 : 0, row.hasValues ? 0 : 1, row.inputs);
            });
        begin = end;
    }
    return result;
}

std::optional<TrendStatistics> trendStatistics(
    const TrendData &data, int series, std::int64_t fromMs, std::int64_t toMs)
{
    const std::span<const TrendRow> rows = data.rows;
    // Same fallback as the columns when the blocks do not match the rows.
    if (data.blocks.size() != rows.size())
        return trendStatistics(rows, series, fromMs, toMs);
    const auto s = std::size_t(series);
    TrendColumn column;
    double sum = 0;
    data.blocks.visit(
        rows, trendLowerBound(rows, fromMs), trendLowerBound(rows, toMs),
        [&](const TrendBlocks::Block &block) {
            addToColumn(column, block.min[s], block.max[s], block.samples, block.gaps, block.inputs);
            // A block's sum is added only when it has samples, because addRow fills the sums only
            // from rows with values.
            if (block.samples > 0)
                sum += block.sum[s];
        },
        [&](const TrendRow &row) {
            if (!row.hasValues)
                return;
            addToColumn(column, row.values[s], row.values[s], 1, 0, row.inputs);
            sum += row.values[s];
        });
    // Nullopt when no row in [fromMs, toMs) has values; otherwise mean is sum / samples.
    if (column.samples == 0)
        return std::nullopt;
    return TrendStatistics {
        .min = column.min, .max = column.max, .mean = sum / column.samples, .samples = column.samples};
}

std::optional<TrendStatistics> trendStatistics(
    std::span<const TrendRow> rows, int series, std::int64_t fromMs, std::int64_t toMs)
{
    TrendStatistics statistics;
    double sum = 0;
    // Rows without values are skipped. Example: values 2, 4 and 9 give min 2, max 9, mean 5 and 3
    // samples.
    for (std::size_t i = trendLowerBound(rows, fromMs); i < rows.size() && rows[i].wallMs < toMs; ++i) {
        if (!rows[i].hasValues)
            continue;
        const double value = rows[i].values[std::size_t(series)];
        if (statistics.samples == 0) {
            statistics.min = statistics.max = value;
        } else {
            statistics.min = std::min(statistics.min, value);
            statistics.max = std::max(statistics.max, value);
        }
        sum += value;
        ++statistics.samples;
    }
    if (statistics.samples == 0)
        return std::nullopt;
    statistics.mean = sum / statistics.samples;
    return statistics;
}

bool readTrendRecord(
    QIODevice &file, TrendData &data, QString *error, const std::function<bool(qint64 bytesRead)> &progress)
{
    // The first bad line ends the read with "line N: why" in *error, when error is given. Rows,
    // marks and sourceLines from earlier lines stay in data.
    const auto fail = [error](qint64 line, const QString &why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return false;
    };
    QStringList header;
    const QString headerLine = QString::fromUtf8(file.readLine()).trimmed();
    // The file's first line, trimmed, must equal sampleCsvHeader(). The column positions are then
    // looked up in that header text.
    if (!splitCsvLine(sampleCsvHeader(), header) || headerLine != sampleCsvHeader())
        return fail(1, QStringLiteral("not the header of a poll record"));
    std::array<qsizetype, kTrendSeriesCount> seriesColumn {};
    for (int s = 0; s < kTrendSeriesCount; ++s)
        seriesColumn[std::size_t(s)] = header.indexOf(QString::fromLatin1(kSeriesColumns[std::size_t(s)]));
    const qsizetype firstInput = header.indexOf(QString::fromLatin1(kInputNames[0]));
    const qsizetype coefficientColumn = header.indexOf(QStringLiteral("coefficient"));
    const qsizetype statusColumn = header.indexOf(QStringLiteral("status"));

    QStringList fields;
    qint64 lineNumber = 1;
    while (!file.atEnd()) {
        ++lineNumber;
        const qint64 lineStart = file.pos();
        QString line = QString::fromUtf8(file.readLine());
        // Strips every trailing LF and CR, so CRLF files read like LF files.
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        // An empty last line ends the read. An empty line elsewhere splits into one field and
        // fails the field-count check.
        if (line.isEmpty() && file.atEnd())
            break;
        if (!splitCsvLine(line, fields))
            return fail(lineNumber, QStringLiteral("a quote is left open"));
        if (fields.size() != header.size())
            return fail(lineNumber, QStringLiteral("%1 fields, not %2").arg(fields.size()).arg(header.size()));
        const QDateTime time = QDateTime::fromString(fields[0], Qt::ISODateWithMs);
        if (!time.isValid())
            return fail(lineNumber, QStringLiteral("\"%1\" is not a time").arg(fields[0]));
        const QString &status = fields[statusColumn];
        const std::int64_t wallMs = time.toMSecsSinceEpoch();
        // Status lines starting with "calibration " or "configuration read " become marks rather
        // than rows. Their coefficientAfter is the coefficient field as an integer, or none when
        // it is empty or not an integer.
        if (status.startsWith(QStringLiteral("calibration "))
            || status.startsWith(QStringLiteral("configuration read "))) {
            TrendMark mark {.wallMs = wallMs,
                .kind = status.startsWith(QStringLiteral("calibration ")) ? HistoryEvent::Kind::Calibration
                                                                          : HistoryEvent::Kind::ConfigurationRead,
                .status = status};
            mark.coefficientAfter = optionalInteger(fields[coefficientColumn]);
            data.marks.push_back(mark);
            // sourceLines gets the time and the byte offset of the line's start, for marks and
            // rows alike, in file order.
            data.sourceLines.emplace_back(wallMs, lineStart);
            continue;
        }
        if (status.isEmpty())
            return fail(lineNumber, QStringLiteral("no status"));
        // Rows may share a time but must never go back in time. Marks are not checked here, since
        // they are sorted after the loop.
        if (!data.rows.empty() && wallMs < data.rows.back().wallMs)
            return fail(lineNumber, QStringLiteral("earlier than the line before it"));
        TrendRow row {.wallMs = wallMs};
        // A row has values when its first series field is non-empty. Every series must then parse
        // as a number, and the four input fields must be exactly 0 or 1. Example: inputs 1, 0, 0,
        // 1 give 0b1001 = 9.
        row.hasValues = !fields[seriesColumn[0]].isEmpty();
        if (row.hasValues) {
            for (int s = 0; s < kTrendSeriesCount; ++s) {
                bool ok = false;
                row.values[std::size_t(s)] = fields[seriesColumn[std::size_t(s)]].toDouble(&ok);
                if (!ok)
                    return fail(lineNumber,
                        QStringLiteral("%1 \"%2\" is not a number")
                            .arg(header[seriesColumn[std::size_t(s)]], fields[seriesColumn[std::size_t(s)]]));
            }
            for (int i = 0; i < 4; ++i) {
                const QString &input = fields[firstInput + i];
                if (input != u'0' && input != u'1')
                    return fail(
                        lineNumber, QStringLiteral("%1 \"%2\" is neither 0 nor 1").arg(header[firstInput + i], input));
                row.inputs |= input == u'1' ? std::uint8_t(1u << i) : 0;
            }
        }
        data.rows.push_back(row);
        data.sourceLines.emplace_back(wallMs, lineStart);
        // The progress callback gets the bytes read at every 4096th line number, with header and
        // mark lines counted. If it returns false, the read fails with "stopped".
        if (progress && lineNumber % 4096 == 0 && !progress(file.pos()))
            return fail(lineNumber, QStringLiteral("stopped"));
    }
    // Marks in the order of time, whatever order the file had them in.
    std::stable_sort(data.marks.begin(), data.marks.end(),
        [](const TrendMark &a, const TrendMark &b) { return a.wallMs < b.wallMs; });
    return true;
}

} // namespace core
