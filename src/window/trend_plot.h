#pragma once

#include "core/trend.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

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

    explicit TrendPlot(const monitor::TrendData &data, QWidget *parent = nullptr);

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
    // The stretch shown, [from, to).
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

    const monitor::TrendData &data_;
    bool chinese_ = true;
    Span span_ = Span::OneMinute;
    std::optional<std::int64_t> pausedEndMs_;
    std::vector<std::pair<std::int64_t, std::int64_t>> zooms_;
    std::optional<std::int64_t> cursorMs_;
    std::optional<int> dragStartX_;
    int dragX_ = 0;
};

} // namespace ui
