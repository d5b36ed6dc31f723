#pragma once

class QColor;
class QPainter;
class QRect;

namespace widgets {

// Paints rect as fill with a one-pixel outline in outline along its edge, in two filled
// rectangles, when the painter is unscaled, paints over what lies below (source over) and both
// colours are opaque: then these are exactly the pixels of drawRect(rect.adjusted(0, 0, -1, -1))
// with a 1-pixel pen over the fill. Returns false, painting nothing, otherwise (a scaled screen,
// say), where the caller draws the outline with drawRect. drawRect sends an outline through the
// stroker, which for a lamp cost more than the rest of its repaint.
bool fillOutlinedRect(QPainter &painter, const QRect &rect, const QColor &fill, const QColor &outline);

} // namespace widgets
