#include "window/text_fit.h"

#include <QLabel>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace window {

namespace {

// See lineRoom(): what rounding to device pixels can take from a text's room.
constexpr int kScalingAllowance = 1;

struct LineMetrics
{
    qreal width = 0;
    qreal height = 0;
};

LineMetrics lineOf(const QFont &font, const QString &text, const QPaintDevice *device)
{
    // An empty text still has a line, of its font's height.
    QTextLayout layout(text.isEmpty() ? QStringLiteral(" ") : text, font, device);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return {line.naturalTextWidth(), line.ascent() + line.descent()};
}

} // namespace

int lineRoom(const QFont &font, const QString &text, const QPaintDevice *device)
{
    return qCeil(lineOf(font, text, device).height) + kScalingAllowance;
}

QRect grownToHeight(const QRect &design, int needed, bool keepMiddle)
{
    if (needed <= design.height())
        return design;
    QRect box = design;
    box.setHeight(needed);
    if (keepMiddle)
        box.moveTop(design.top() - (needed - design.height()) / 2);
    return box;
}

QRect sizedToText(const QLabel &label, const QRect &design, const QRect &within)
{
    const QMargins margins = label.contentsMargins();
    const LineMetrics line = lineOf(label.font(), label.text(), &label);
    const int width = qCeil(line.width) + kScalingAllowance + margins.left() + margins.right();
    const int height = qCeil(line.height) + kScalingAllowance + margins.top() + margins.bottom();
    QRect box(0, 0, width, height);
    box.moveCenter(design.center());
    box.moveTop(design.top());
    // Inside `within` where it fits there; a text wider than `within` stays in its middle.
    const auto clampInto = [](int start, int length, int low, int high) {
        if (length > high - low)
            return low + (high - low - length) / 2;
        return std::clamp(start, low, high - length);
    };
    box.moveLeft(clampInto(box.left(), box.width(), within.left(), within.left() + within.width()));
    box.moveTop(clampInto(box.top(), box.height(), within.top(), within.top() + within.height()));
    return box;
}

} // namespace window
