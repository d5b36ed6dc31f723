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
#include <cmath>
#include <optional>

namespace ui {
namespace {

struct SeriesLook
{
    const char *name;
    const char *unit;
    QColor colour;
};
const std::array<SeriesLook, monitor::kTrendSeriesCount> kSeries {{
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

QString number(double value) { return records::decimalText(std::round(value * 1000.0) / 1000.0); }

QString timeText(std::int64_t wallMs, bool withMs = false)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(
        withMs ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

} // namespace

TrendPlot::TrendPlot(const monitor::TrendData &data, QWidget *parent) : QWidget(parent), data_(data)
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
    if (span_ == Span::Everything) {
        const std::int64_t begin = rows.empty() ? end - 1000 : rows.front().wallMs;
        return {begin, std::max(end, begin + 1000)};
    }
    return {end - spanMs(span_), end};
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
    const std::size_t next = monitor::trendLowerBound(data_.rows, *cursorMs_ + 1);
    const monitor::TrendRow *row = next > 0 ? &data_.rows[next - 1] : nullptr;
    if (!row || !row->hasValues) {
        parts.append(chinese_ ? QStringLiteral("无数值") : QStringLiteral("no values"));
        return parts.join(QStringLiteral(", "));
    }
    for (int s = 0; s < monitor::kTrendSeriesCount; ++s) {
        parts.append(QStringLiteral("%1 %2 %3")
                         .arg(QString::fromLatin1(kSeries[std::size_t(s)].name), number(row->values[std::size_t(s)]),
                             QString::fromLatin1(kSeries[std::size_t(s)].unit)));
    }
    QStringList inputs;
    for (int i = 0; i < 4; ++i) {
        if (row->inputs & (1u << i))
            inputs.append(QString::fromLatin1(records::kInputNames[std::size_t(i)]));
    }
    parts.append((chinese_ ? QStringLiteral("输入 ") : QStringLiteral("inputs "))
        + (inputs.isEmpty() ? QStringLiteral("-") : inputs.join(u' ')));
    return parts.join(QStringLiteral(", "));
}

QString TrendPlot::statisticsText() const
{
    const auto [from, to] = visibleRange();
    QStringList lines;
    for (int s = 0; s < monitor::kTrendSeriesCount; ++s) {
        const SeriesLook &look = kSeries[std::size_t(s)];
        const auto statistics = monitor::trendStatistics(data_, s, from, to);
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

void TrendPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect area = plotArea();
    const auto [from, to] = visibleRange();
    const int columns = area.width();
    const int paneHeight = (area.height() - 3 * kPaneGap) / monitor::kTrendSeriesCount;
    const QFontMetrics metrics(font());

    // Each series in a pane of its own, scaled to what the stretch holds.
    std::vector<monitor::TrendColumn> firstReduced; // its cycles and inputs serve the inputs' strip
    for (int s = 0; s < monitor::kTrendSeriesCount; ++s) {
        const SeriesLook &look = kSeries[std::size_t(s)];
        const QRect pane(area.left(), area.top() + s * (paneHeight + kPaneGap), area.width(), paneHeight);
        painter.setPen(QColor(0xc0, 0xc0, 0xc0));
        painter.drawRect(pane.adjusted(0, 0, -1, -1));
        const std::vector<monitor::TrendColumn> reduced = monitor::reduceToColumns(data_, s, from, to, columns);
        if (s == 0)
            firstReduced = reduced;
        double low = 0;
        double high = 0;
        bool any = false;
        for (const monitor::TrendColumn &column : reduced) {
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
        low -= margin;
        high += margin;
        const auto yAt = [&](double value) {
            return pane.bottom() - 1 - int(std::lround((value - low) / (high - low) * (pane.height() - 3)));
        };
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, pane.top(), kLeftMargin - 4, metrics.height()), Qt::AlignRight, number(high));
        painter.drawText(
            QRect(0, pane.bottom() - metrics.height(), kLeftMargin - 4, metrics.height()), Qt::AlignRight, number(low));
        painter.drawText(QRect(0, pane.center().y() - metrics.height() / 2, kLeftMargin - 4, metrics.height()),
            Qt::AlignRight,
            QStringLiteral("%1 (%2)").arg(QString::fromLatin1(look.name), QString::fromLatin1(look.unit)));
        painter.setPen(QPen(look.colour, 1));
        // Each column a stroke from its lowest to its highest value, joined to the column before
        // that had a value, across columns no cycle fell in; a failed cycle breaks the line.
        std::optional<QPoint> previous; // the x of the column before, and where its stroke ended
        int previousLow = 0;
        std::vector<QLine> lines; // drawn in one call: a call a line costs more than the line
        lines.reserve(std::size_t(2 * columns));
        for (int c = 0; c < columns; ++c) {
            const monitor::TrendColumn &column = reduced[std::size_t(c)];
            if (!column.hasValue()) {
                if (column.gaps > 0)
                    previous.reset();
                continue;
            }
            const int x = area.left() + c;
            const int yHigh = yAt(column.max);
            const int yLow = yAt(column.min);
            if (previous) {
                // From the end of the stroke before to the nearer end of this one.
                const int y = std::abs(yHigh - previous->y()) < std::abs(yLow - previous->y()) ? yHigh : yLow;
                lines.emplace_back(previous->x(), std::clamp(y, previous->y(), previousLow), x, y);
            }
            lines.emplace_back(x, yHigh, x, yLow);
            previous = QPoint(x, yHigh);
            previousLow = yLow;
            if (column.gaps > 0)
                previous.reset();
        }
        painter.drawLines(lines.data(), int(lines.size()));
    }

    // The inputs, a row each: a bar where the input was active.
    const int inputsTop = area.bottom() + kPaneGap;
    // Per column: whether any cycle in it found the input active; a column no cycle fell in
    // keeps the state of the one before, up to the last cycle, and a failed cycle holds none.
    std::vector<std::array<bool, 4>> active(std::size_t(columns), std::array<bool, 4> {});
    std::vector<char> filled(std::size_t(columns), 0);
    int lastColumn = -1;
    for (std::size_t c = 0; c < firstReduced.size(); ++c) {
        const monitor::TrendColumn &column = firstReduced[c];
        if (column.samples + column.gaps == 0)
            continue;
        filled[c] = 1;
        lastColumn = int(c);
        for (int input = 0; input < 4; ++input)
            active[c][std::size_t(input)] = (column.inputs & (1u << input)) != 0;
    }
    for (int c = 1; c <= lastColumn; ++c) {
        if (!filled[std::size_t(c)])
            active[std::size_t(c)] = active[std::size_t(c) - 1];
    }
    for (int input = 0; input < 4; ++input) {
        const QRect row(area.left(), inputsTop + input * kInputRowHeight, area.width(), kInputRowHeight - 2);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, row.top() - 2, kLeftMargin - 4, kInputRowHeight + 2),
            Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(records::kInputNames[std::size_t(input)]));
        painter.fillRect(row, QColor(0xf2, 0xf2, 0xf2));
        for (int c = 0; c < columns; ++c) {
            if (active[std::size_t(c)][std::size_t(input)])
                painter.fillRect(QRect(area.left() + c, row.top(), 1, row.height()), QColor(0x30, 0x30, 0x30));
        }
    }

    // The time along the bottom: the stretch's start, middle and end.
    const int axisTop = inputsTop + 4 * kInputRowHeight;
    painter.setPen(Qt::black);
    const QRect axis(area.left(), axisTop, area.width(), kTimeAxisHeight);
    painter.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, timeText(from));
    painter.drawText(axis, Qt::AlignHCenter | Qt::AlignVCenter, timeText(from + (to - from) / 2));
    painter.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, timeText(to));

    // Calibrations and configuration reads: a dashed line with what they left.
    for (const monitor::TrendMark &mark : data_.marks) {
        if (mark.wallMs < from || mark.wallMs >= to)
            continue;
        const int x = xAt(mark.wallMs);
        const bool calibration = mark.kind == monitor::HistoryEvent::Kind::Calibration;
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

} // namespace ui
