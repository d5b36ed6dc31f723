#pragma once

#include "core/trend.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace window {

// The trend's picture: Vout, Iout, PWM and DC each in a plot of its own with its own scale, the
// four inputs as on/off bars under them, and the wall-clock time along the bottom. The samples
// are first reduced to the lowest and highest value of each pixel column, so that a repaint costs
// about the same whatever the stretch shown holds. Failed cycles are gaps; calibrations and
// configuration reads are marks. Keys: Left and Right move the cursor by a column (with Shift by
// ten), Home and End to either edge, Backspace or Escape goes back from a zoom; dragging with the
// mouse zooms into a stretch.
class TrendPlot : public QWidget
{
    Q_OBJECT
public:
    enum class Span { OneMinute, TenMinutes, OneHour, Everything };

    explicit TrendPlot(const core::TrendData &data, QWidget *parent = nullptr);

    void setChinese(bool chinese);
    // Draws the rows again: called when rows were added.
    void dataChanged();

    Span span() const { return span_; }
    void setSpan(Span span);
    // Freezes the picture where it stands; samples go on being kept meanwhile.
    bool paused() const { return pausedEndMs_.has_value(); }
    void setPaused(bool paused);
    // A stretch of wall-clock time, ms since 1970; back to where it was before.
    void zoomTo(std::int64_t fromMs, std::int64_t toMs);
    bool zoomed() const { return !zooms_.empty(); }
    void zoomBack();
    // The stretch shown, [from, to). On "everything kept" it is a whole number of columns of a
    // duration fixed while what is kept stays within a step of it, the columns at multiples of that
    // duration since 1970: the picture then moves by whole columns, and a cycle redraws only the
    // columns its sample fell in.
    std::pair<std::int64_t, std::int64_t> visibleRange() const;

    // The cursor at a time; none hides it.
    void setCursorTime(std::optional<std::int64_t> wallMs);
    std::optional<std::int64_t> cursorTime() const { return cursorMs_; }
    // What the cursor reads: the time and each series' value there, "Vout 24.5 V, ...".
    QString cursorReadout() const;
    // The visible stretch's min, max and mean of each series, one line each.
    QString statisticsText() const;

Q_SIGNALS:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect plotArea() const;
    std::int64_t timeAt(int x) const;
    int xAt(std::int64_t wallMs) const;
    void changed();
    // Brings the picture of the panes and the inputs up to date with the rows, redrawing only
    // the columns whose rows changed when the stretch moved by whole columns since the last one.
    void updatePicture(std::int64_t from, std::int64_t to);
    QRect paneRect(int series) const;

    const core::TrendData &data_;
    bool chinese_ = true;
    Span span_ = Span::OneMinute;
    std::optional<std::int64_t> pausedEndMs_;
    std::vector<std::pair<std::int64_t, std::int64_t>> zooms_;
    std::optional<std::int64_t> cursorMs_;
    std::optional<int> dragStartX_;
    int dragX_ = 0;

    // The panes' lines and the inputs' bars as last drawn, and what they were drawn from.
    struct Picture
    {
        bool valid = false;
        QImage image; // the plot area and the inputs under it, at the screen's scale
        QRect area;
        qreal scale = 1;
        std::int64_t fromMs = 0;
        std::int64_t columnMs = 0; // 0: not a grid of whole milliseconds
        std::array<std::vector<core::TrendColumn>, core::kTrendSeriesCount> columns;
        std::array<std::pair<double, double>, core::kTrendSeriesCount> scales {}; // low, high
        std::vector<std::uint8_t> inputs; // per column: bit i, input i shown active
        std::size_t rows = 0;
        std::int64_t firstRowMs = 0;
        std::int64_t lastRowMs = 0;
    };
    Picture picture_;
};

} // namespace window
