/*
 * Fills a rectangle and draws its one-pixel outline with plain pixel fills, returning false so the
 * caller can draw it another way.
 */
#include "outlined_rect.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QTransform>

namespace toolkit {

bool fillOutlinedRect(QPainter &painter, const QRect &rect, const QColor &fill, const QColor &outline)
{
    // Only an opaque, non-antialiased fill on an untranslated or merely translated painter
    // qualifies; under 3 pixels the interior would be empty.
    if (painter.deviceTransform().type() > QTransform::TxTranslate || painter.testRenderHint(QPainter::Antialiasing)
        || fill.alpha() != 255 || outline.alpha() != 255 || rect.width() < 3 || rect.height() < 3)
        return false;
    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(QRect(x, y, w, 1), outline);
    painter.fillRect(QRect(x, y + h - 1, w, 1), outline);
    // The sides skip the corner rows already filled, so no pixel is painted twice.
    painter.fillRect(QRect(x, y + 1, 1, h - 2), outline);
    painter.fillRect(QRect(x + w - 1, y + 1, 1, h - 2), outline);
    painter.fillRect(QRect(x + 1, y + 1, w - 2, h - 2), fill);
    return true;
}

} // namespace toolkit
