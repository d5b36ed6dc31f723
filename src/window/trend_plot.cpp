#include "window/trend_plot.h"

#include "core/record_text.h"
#include "core/sample_csv.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace window {
namespace {

struct SeriesLook
{
    const char *name;
    const char *unit;
    QColor colour;
};
const std::array<SeriesLook, core::kTrendSeriesCount> kSeries {{
    {"Vout", "V", QColor(0x1f, 0x5f, 0xbf)},
    {"Iout", "A", QColor(0xc8, 0x5a, 0x00)},
    {"PWM", "%", QColor(0x2e, 0x8b, 0x3e)},
    {"DC", "V", QColor(0x7b, 0x3f, 0xa8)},
}};

constexpr int kLeftMargin = 64;
constexpr int kRightMargin = 8;
constexpr int kTopMargin = 4;
constexpr int kInputRowHeight = 11;
constexpr int kTimeAxisHeight = 16;
constexpr int kPaneGap = 4;
constexpr int kDragThreshold = 4;

constexpr std::int64_t spanMs(TrendPlot::Span span)
{
    switch (span) {
    case TrendPlot::Span::OneMinute: return 60 * 1000;
    case TrendPlot::Span::TenMinutes: return 10 * 60 * 1000;
    case TrendPlot::Span::OneHour: return 60 * 60 * 1000;
    case TrendPlot::Span::Everything: break;
    }
    return 0;
}

std::int64_t floorDivide(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A column's duration on "everything kept": at least `neededMs`, rounded up to five significant
// bits, so that it stays the same while what is kept grows or shrinks by a few per cent.
std::int64_t roundedColumnMs(std::int64_t neededMs)
{
    neededMs = std::max<std::int64_t>(neededMs, 1);
    if (neededMs <= 32)
        return neededMs;
    const std::int64_t unit = std::int64_t(1) << (std::bit_width(std::uint64_t(neededMs)) - 5);
    return (neededMs + unit - 1) / unit * unit;
}

// Each column a stroke from its lowest to its highest value, joined to the column before that had
// a value, across columns no cycle fell in; a failed cycle breaks the line.
template <typename YAt>
std::vector<QLine> seriesLines(const std::vector<core::TrendColumn> &columns, int left, const YAt &yAt)
{
    bool joined = false; // whether the next column joins the one before
    QPoint previous; // the x of the column before, and where its stroke ended
    int previousLow = 0;
    std::vector<QLine> lines;
    lines.reserve(2 * columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const core::TrendColumn &column = columns[c];
        if (!column.hasValue()) {
            if (column.gaps > 0)
                joined = false;
            continue;
        }
        const int x = left + int(c);
        const int yHigh = yAt(column.max);
        const int yLow = yAt(column.min);
        if (joined) {
            // From the end of the stroke before to the nearer end of this one.
            const int y = std::abs(yHigh - previous.y()) < std::abs(yLow - previous.y()) ? yHigh : yLow;
            lines.emplace_back(previous.x(), std::clamp(y, previous.y(), previousLow), x, y);
        }
        lines.emplace_back(x, yHigh, x, yLow);
        previous = QPoint(x, yHigh);
        previousLow = yLow;
        joined = column.gaps == 0;
    }
    return lines;
}

constexpr std::uint8_t kInputsUnknown = 0xFF; // a column of the inputs' bars not drawn yet

QString number(double value) { return core::decimalText(std::round(value * 1000.0) / 1000.0); }

QString timeText(std::int64_t wallMs, bool withMs = false)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(
        withMs ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

} // namespace

TrendPlot::TrendPlot(const core::TrendData &data, QWidget *parent) : QWidget(parent), data_(data)
{
    setObjectName(QStringLiteral("trendPlot"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(360, 320);
    setAutoFillBackground(false);
    setChinese(true);
}

void TrendPlot::setChinese(bool chinese)
{
    chinese_ = chinese;
    picture_.valid = false;
    setAccessibleName(chinese ? QStringLiteral("趋势图") : QStringLiteral("Trend plot"));
    changed();
}

void TrendPlot::dataChanged()
{
    // A paused or zoomed picture stays where it is.
    update();
    if (!paused() && !zoomed())
        Q_EMIT viewChanged();
}

void TrendPlot::setSpan(Span span)
{
    span_ = span;
    zooms_.clear();
    changed();
}

void TrendPlot::setPaused(bool paused)
{
    if (paused == this->paused())
        return;
    if (paused)
        pausedEndMs_ = visibleRange().second;
    else
        pausedEndMs_.reset();
    changed();
}

void TrendPlot::zoomTo(std::int64_t fromMs, std::int64_t toMs)
{
    if (toMs <= fromMs)
        return;
    zooms_.emplace_back(fromMs, toMs);
    changed();
}

void TrendPlot::zoomBack()
{
    if (zooms_.empty())
        return;
    zooms_.pop_back();
    changed();
}

std::pair<std::int64_t, std::int64_t> TrendPlot::visibleRange() const
{
    if (!zooms_.empty())
        return zooms_.back();
    const auto &rows = data_.rows;
    // The present is the newest cycle kept: a record read back ends where it ended.
    const std::int64_t newest = rows.empty() ? 0 : rows.back().wallMs;
    const std::int64_t end = pausedEndMs_.value_or(newest + 1);
    if (span_ != Span::Everything)
        return {end - spanMs(span_), end};
    // Whole columns, at multiples of their duration, from the column of the oldest cycle kept (at
    // least a second before the end) to the column of the last moment before the end.
    const std::int64_t columns = plotArea().width();
    const std::int64_t last = end - 1;
    const std::int64_t first = std::min(rows.empty() ? last : rows.front().wallMs, last - 999);
    std::int64_t columnMs = roundedColumnMs((last - first) / std::max<std::int64_t>(columns - 2, 1) + 1);
    while (floorDivide(last, columnMs) - floorDivide(first, columnMs) > columns - 1)
        columnMs = roundedColumnMs(columnMs + 1);
    const std::int64_t lastColumn = floorDivide(last, columnMs);
    return {(lastColumn - columns + 1) * columnMs, (lastColumn + 1) * columnMs};
}

void TrendPlot::setCursorTime(std::optional<std::int64_t> wallMs)
{
    cursorMs_ = wallMs;
    changed();
}

QString TrendPlot::cursorReadout() const
{
    if (!cursorMs_)
        return QString();
    QStringList parts {timeText(*cursorMs_, true)};
    // The cycle at the cursor: the last one that started at or before it.
    const std::size_t next = core::trendLowerBound(data_.rows, *cursorMs_ + 1);
    const core::TrendRow *row = next > 0 ? &data_.rows[next - 1] : nullptr;
    if (!row || !row->hasValues) {
        parts.append(chinese_ ? QStringLiteral("无数值") : QStringLiteral("no values"));
        return parts.join(QStringLiteral(", "));
    }
    for (int s = 0; s < core::kTrendSeriesCount; ++s) {
        parts.append(QStringLiteral("%1 %2 %3")
                         .arg(QString::fromLatin1(kSeries[std::size_t(s)].name), number(row->values[std::size_t(s)]),
                             QString::fromLatin1(kSeries[std::size_t(s)].unit)));
    }
    QStringList inputs;
    for (int i = 0; i < 4; ++i) {
        if (row->inputs & (1u << i))
            inputs.append(QString::fromLatin1(core::kInputNames[std::size_t(i)]));
    }
    parts.append((chinese_ ? QStringLiteral("输入 ") : QStringLiteral("inputs "))
        + (inputs.isEmpty() ? QStringLiteral("-") : inputs.join(u' ')));
    return parts.join(QStringLiteral(", "));
}

QString TrendPlot::statisticsText() const
{
    const auto [from, to] = visibleRange();
    QStringList lines;
    for (int s = 0; s < core::kTrendSeriesCount; ++s) {
        const SeriesLook &look = kSeries[std::size_t(s)];
        const auto statistics = core::trendStatistics(data_, s, from, to);
        if (!statistics) {
            lines.append(QStringLiteral("%1: -").arg(QString::fromLatin1(look.name)));
            continue;
        }
        lines.append(QStringLiteral("%1 (%2): min %3, max %4, %5 %6")
                         .arg(QString::fromLatin1(look.name), QString::fromLatin1(look.unit), number(statistics->min),
                             number(statistics->max), chinese_ ? QStringLiteral("平均") : QStringLiteral("mean"),
                             number(statistics->mean)));
    }
    return lines.join(u'\n');
}

void TrendPlot::changed()
{
    setAccessibleDescription(cursorReadout().isEmpty() ? statisticsText() : cursorReadout());
    update();
    Q_EMIT viewChanged();
}

QRect TrendPlot::plotArea() const
{
    return QRect(kLeftMargin, kTopMargin, std::max(1, width() - kLeftMargin - kRightMargin),
        std::max(1, height() - kTopMargin - 4 * kInputRowHeight - kTimeAxisHeight - kPaneGap));
}

std::int64_t TrendPlot::timeAt(int x) const
{
    const QRect area = plotArea();
    const auto [from, to] = visibleRange();
    const int offset = std::clamp(x - area.left(), 0, area.width());
    return from + (to - from) * offset / area.width();
}

int TrendPlot::xAt(std::int64_t wallMs) const
{
    const QRect area = plotArea();
    const auto [from, to] = visibleRange();
    return area.left() + int((wallMs - from) * area.width() / std::max<std::int64_t>(to - from, 1));
}

QRect TrendPlot::paneRect(int series) const
{
    const QRect area = plotArea();
    const int paneHeight = (area.height() - 3 * kPaneGap) / core::kTrendSeriesCount;
    return QRect(area.left(), area.top() + series * (paneHeight + kPaneGap), area.width(), paneHeight);
}

void TrendPlot::updatePicture(std::int64_t from, std::int64_t to)
{
    Picture &p = picture_;
    const QRect area = plotArea();
    const int columns = area.width();
    const QRect pictureRect(area.left(), area.top(), columns, area.height() + kPaneGap + 4 * kInputRowHeight);
    const qreal scale = devicePixelRatioF();
    const auto &rows = data_.rows;
    const std::int64_t columnMs = (to - from) % columns == 0 ? (to - from) / columns : 0;
    // Only a stretch moved on by whole columns of the same grid, at a whole screen scale, keeps
    // the columns drawn before.
    bool whole = !p.valid || p.area != pictureRect || p.scale != scale || scale != std::floor(scale) || columnMs == 0
        || p.columnMs != columnMs || from < p.fromMs || (from - p.fromMs) % columnMs != 0
        || (from - p.fromMs) / columnMs >= columns || rows.empty() || p.rows == 0;
    const bool appended = !whole && rows.back().wallMs != p.lastRowMs;
    const bool dropped = !whole && rows.front().wallMs != p.firstRowMs;
    // Rows come at the end and go at the front, in the order of time; anything else draws anew.
    if (!whole && ((rows.size() != p.rows && !appended && !dropped) || rows.back().wallMs < p.lastRowMs))
        whole = true;

    // The columns whose rows changed: those the oldest rows left, and those from the column of
    // the newest row drawn before (or the columns the stretch moved on to) to the end.
    std::array<std::pair<int, int>, 2> dirty {{{0, columns}, {columns, columns}}};
    if (!whole) {
        const int shift = int((from - p.fromMs) / columnMs);
        const auto columnOf = [&](std::int64_t wallMs) { return floorDivide(wallMs - from, columnMs); };
        int right = columns - shift;
        if (appended)
            right = int(std::clamp<std::int64_t>(columnOf(p.lastRowMs), 0, right));
        if (shift > 0)
            right = std::min(right, columns - shift - 1); // where the frame's right edge moved to
        int left = dropped ? int(std::clamp<std::int64_t>(columnOf(rows.front().wallMs) + 1, 0, right)) : 0;
        if (shift > 0)
            left = std::clamp(left, std::min(1, right), right); // the frame's left edge moved out
        dirty = {{{0, left}, {right, columns}}};
        for (auto &seriesColumns : p.columns) {
            seriesColumns.erase(seriesColumns.begin(), seriesColumns.begin() + shift);
            seriesColumns.resize(std::size_t(columns));
        }
        p.inputs.erase(p.inputs.begin(), p.inputs.begin() + shift);
        p.inputs.resize(std::size_t(columns), kInputsUnknown);
        if (shift > 0) {
            // The picture moves left by whole columns; what comes in at the right is blank.
            const int pixels = int(shift * scale);
            const int width = p.image.width();
            for (int y = 0; y < p.image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(p.image.scanLine(y));
                std::memmove(line, line + pixels, std::size_t(width - pixels) * sizeof(QRgb));
                std::fill(line + width - pixels, line + width, qRgb(0xff, 0xff, 0xff));
            }
        }
    }
    for (int s = 0; s < core::kTrendSeriesCount; ++s) {
        auto &seriesColumns = p.columns[std::size_t(s)];
        if (whole) {
            seriesColumns = core::reduceToColumns(data_, s, from, to, columns);
            continue;
        }
        for (const auto &[begin, end] : dirty) {
            if (end <= begin)
                continue;
            const auto part =
                core::reduceToColumns(data_, s, from + begin * columnMs, from + end * columnMs, end - begin);
            std::copy(part.begin(), part.end(), seriesColumns.begin() + begin);
        }
    }

    // Each series scaled to what the stretch holds; a scale that changed draws its pane anew.
    std::array<std::pair<double, double>, core::kTrendSeriesCount> scales {};
    for (std::size_t s = 0; s < scales.size(); ++s) {
        double low = 0;
        double high = 0;
        bool any = false;
        for (const core::TrendColumn &column : p.columns[s]) {
            if (!column.hasValue())
                continue;
            low = any ? std::min(low, column.min) : column.min;
            high = any ? std::max(high, column.max) : column.max;
            any = true;
        }
        if (high - low < 1e-9) {
            low -= 1;
            high += 1;
        }
        const double margin = (high - low) * 0.05;
        scales[s] = {low - margin, high + margin};
    }
    if (scales != p.scales)
        whole = true;

    // Per column: whether any cycle in it found the input active; a column no cycle fell in
    // keeps the state of the one before, up to the last cycle, and a failed cycle holds none.
    std::vector<std::uint8_t> inputs(std::size_t(columns), 0);
    int lastColumn = -1;
    for (int c = 0; c < columns; ++c) {
        const core::TrendColumn &column = p.columns[0][std::size_t(c)];
        if (column.samples + column.gaps > 0) {
            inputs[std::size_t(c)] = column.inputs & 0x0F;
            lastColumn = c;
        }
    }
    for (int c = 1; c <= lastColumn; ++c) {
        const core::TrendColumn &column = p.columns[0][std::size_t(c)];
        if (column.samples + column.gaps == 0)
            inputs[std::size_t(c)] = inputs[std::size_t(c) - 1];
    }

    if (whole) {
        p.image = QImage(pictureRect.size() * scale, QImage::Format_ARGB32_Premultiplied);
        p.image.setDevicePixelRatio(scale);
        p.image.fill(Qt::white);
    }
    QPainter painter(&p.image);
    painter.translate(-pictureRect.topLeft());
    const int inputsTop = area.bottom() + kPaneGap;
    if (whole) {
        for (int input = 0; input < 4; ++input) {
            painter.fillRect(QRect(area.left(), inputsTop + input * kInputRowHeight, columns, kInputRowHeight - 2),
                QColor(0xf2, 0xf2, 0xf2));
        }
        p.inputs.assign(std::size_t(columns), 0);
    }
    const QColor frame(0xc0, 0xc0, 0xc0);
    for (int s = 0; s < core::kTrendSeriesCount; ++s) {
        const QRect pane = paneRect(s);
        const double low = scales[std::size_t(s)].first; // named apart: a lambda captures them
        const double high = scales[std::size_t(s)].second;
        const auto yAt = [&](double value) {
            return pane.bottom() - 1 - int(std::lround((value - low) / (high - low) * (pane.height() - 3)));
        };
        const std::vector<core::TrendColumn> &seriesColumns = p.columns[std::size_t(s)];
        const std::vector<QLine> lines = seriesLines(seriesColumns, area.left(), yAt);
        const QPen pen(kSeries[std::size_t(s)].colour, 1);
        if (whole) {
            painter.setPen(frame);
            painter.drawRect(pane.adjusted(0, 0, -1, -1));
            painter.setPen(pen);
            // In one call: a call a line costs more than the line.
            painter.drawLines(lines.data(), int(lines.size()));
            continue;
        }
        for (const auto &[begin, end] : dirty) {
            if (end <= begin)
                continue;
            // The lines of a changed column reach back to the column with a value before it and
            // on to the one after: that stretch is blanked and every line touching it drawn again.
            int first = std::max(begin - 1, 0);
            while (first > 0 && !seriesColumns[std::size_t(first)].hasValue())
                --first;
            int last = std::min(end, columns - 1);
            while (last < columns - 1 && !seriesColumns[std::size_t(last)].hasValue())
                ++last;
            const QRect blank(area.left() + first, pane.top(), last - first + 1, pane.height());
            painter.fillRect(blank, Qt::white);
            painter.setClipRect(blank.adjusted(0, -1, 0, 0)); // on a dense screen the frame lies half a pixel up
            painter.setPen(frame);
            painter.drawRect(pane.adjusted(0, 0, -1, -1));
            painter.setClipping(false);
            std::vector<QLine> touching;
            for (const QLine &line : lines) {
                if (std::min(line.x1(), line.x2()) <= blank.right() + 1
                    && std::max(line.x1(), line.x2()) >= blank.left() - 1)
                    touching.push_back(line);
            }
            painter.setPen(pen);
            painter.drawLines(touching.data(), int(touching.size()));
        }
    }
    // The inputs, a row each: a bar where the input was active; a column drawn again only where
    // what it shows changed.
    for (int c = 0; c < columns; ++c) {
        if (inputs[std::size_t(c)] == p.inputs[std::size_t(c)])
            continue;
        for (int input = 0; input < 4; ++input) {
            const bool active = (inputs[std::size_t(c)] & (1u << input)) != 0;
            painter.fillRect(QRect(area.left() + c, inputsTop + input * kInputRowHeight, 1, kInputRowHeight - 2),
                active ? QColor(0x30, 0x30, 0x30) : QColor(0xf2, 0xf2, 0xf2));
        }
    }
    p.inputs = std::move(inputs);
    p.valid = true;
    p.area = pictureRect;
    p.scale = scale;
    p.fromMs = from;
    p.columnMs = columnMs;
    p.scales = scales;
    p.rows = rows.size();
    p.firstRowMs = rows.empty() ? 0 : rows.front().wallMs;
    p.lastRowMs = rows.empty() ? 0 : rows.back().wallMs;
}

void TrendPlot::paintEvent(QPaintEvent *)
{
    const QRect area = plotArea();
    const auto [from, to] = visibleRange();
    updatePicture(from, to);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(area.topLeft(), picture_.image);
    const QFontMetrics metrics(font());

    // Each series' name and scale beside its pane.
    painter.setPen(Qt::black);
    for (int s = 0; s < core::kTrendSeriesCount; ++s) {
        const SeriesLook &look = kSeries[std::size_t(s)];
        const QRect pane = paneRect(s);
        const auto [low, high] = picture_.scales[std::size_t(s)];
        painter.drawText(QRect(0, pane.top(), kLeftMargin - 4, metrics.height()), Qt::AlignRight, number(high));
        painter.drawText(
            QRect(0, pane.bottom() - metrics.height(), kLeftMargin - 4, metrics.height()), Qt::AlignRight, number(low));
        painter.drawText(QRect(0, pane.center().y() - metrics.height() / 2, kLeftMargin - 4, metrics.height()),
            Qt::AlignRight,
            QStringLiteral("%1 (%2)").arg(QString::fromLatin1(look.name), QString::fromLatin1(look.unit)));
    }

    // The inputs' names beside their bars.
    const int inputsTop = area.bottom() + kPaneGap;
    for (int input = 0; input < 4; ++input) {
        painter.drawText(QRect(0, inputsTop + input * kInputRowHeight - 2, kLeftMargin - 4, kInputRowHeight + 2),
            Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(core::kInputNames[std::size_t(input)]));
    }

    // The time along the bottom: the stretch's start, middle and end.
    const int axisTop = inputsTop + 4 * kInputRowHeight;
    painter.setPen(Qt::black);
    const QRect axis(area.left(), axisTop, area.width(), kTimeAxisHeight);
    painter.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, timeText(from));
    painter.drawText(axis, Qt::AlignHCenter | Qt::AlignVCenter, timeText(from + (to - from) / 2));
    painter.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, timeText(to));

    // Calibrations and configuration reads: a dashed line with what they left.
    for (const core::TrendMark &mark : data_.marks) {
        if (mark.wallMs < from || mark.wallMs >= to)
            continue;
        const int x = xAt(mark.wallMs);
        const bool calibration = mark.kind == core::HistoryEvent::Kind::Calibration;
        painter.setPen(QPen(calibration ? QColor(0xd0, 0x20, 0x20) : QColor(0x20, 0x80, 0xa0), 1, Qt::DashLine));
        painter.drawLine(x, area.top(), x, area.bottom());
        QString label = calibration ? (chinese_ ? QStringLiteral("校准") : QStringLiteral("CAL"))
                                    : (chinese_ ? QStringLiteral("读配置") : QStringLiteral("CFG"));
        if (calibration && mark.coefficientBefore && mark.coefficientAfter)
            label += QStringLiteral(" %1→%2").arg(*mark.coefficientBefore).arg(*mark.coefficientAfter);
        else if (mark.coefficientAfter)
            label += QStringLiteral(" %1").arg(*mark.coefficientAfter);
        painter.drawText(x + 3, area.top() + metrics.ascent() + 1, label);
    }

    if (cursorMs_ && *cursorMs_ >= from && *cursorMs_ < to) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        const int x = xAt(*cursorMs_);
        painter.drawLine(x, area.top(), x, inputsTop + 4 * kInputRowHeight);
    }
    if (dragStartX_ && std::abs(dragX_ - *dragStartX_) > kDragThreshold) {
        painter.fillRect(QRect(QPoint(std::min(*dragStartX_, dragX_), area.top()),
                             QPoint(std::max(*dragStartX_, dragX_), area.bottom())),
            QColor(0x40, 0x80, 0xff, 0x40));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TrendPlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragStartX_ = event->position().toPoint().x();
        dragX_ = *dragStartX_;
    } else if (event->button() == Qt::RightButton) {
        zoomBack();
    }
}

void TrendPlot::mouseMoveEvent(QMouseEvent *event)
{
    const int x = event->position().toPoint().x();
    if (dragStartX_) {
        dragX_ = x;
        update();
    }
    const QRect area = plotArea();
    if (x >= area.left() && x <= area.right())
        setCursorTime(timeAt(x));
}

void TrendPlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !dragStartX_)
        return;
    const int start = *std::exchange(dragStartX_, std::nullopt);
    const int end = event->position().toPoint().x();
    if (std::abs(end - start) > kDragThreshold)
        zoomTo(timeAt(std::min(start, end)), timeAt(std::max(start, end)));
    else
        update();
}

void TrendPlot::leaveEvent(QEvent *) { }

void TrendPlot::keyPressEvent(QKeyEvent *event)
{
    const QRect area = plotArea();
    const auto [from, to] = visibleRange();
    const std::int64_t column = std::max<std::int64_t>((to - from) / area.width(), 1);
    const std::int64_t step = event->modifiers() & Qt::ShiftModifier ? 10 * column : column;
    const std::int64_t at = cursorMs_.value_or(from + (to - from) / 2);
    switch (event->key()) {
    case Qt::Key_Left: setCursorTime(std::max(from, at - step)); return;
    case Qt::Key_Right: setCursorTime(std::min(to - 1, at + step)); return;
    case Qt::Key_Home: setCursorTime(from); return;
    case Qt::Key_End: setCursorTime(to - 1); return;
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
        if (zoomed()) {
            zoomBack();
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

} // namespace window
