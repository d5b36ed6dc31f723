#include "outlined_rect.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QTransform>

namespace widgets {

bool fillOutlinedRect(QPainter &painter, const QRect &rect, const QColor &fill, const QColor &outline)
{
    if (painter.deviceTransform().type() > QTransform::TxTranslate || painter.testRenderHint(QPainter::Antialiasing)
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || fill.alpha() != 255
        || outline.alpha() != 255 || rect.width() < 3 || rect.height() < 3)
        return false;
    // Opaque colours over whatever lies below: the inside painted over the outline colour leaves
    // the same pixels as four edges and the inside, in two fills instead of five.
    painter.fillRect(rect, outline);
    painter.fillRect(rect.adjusted(1, 1, -1, -1), fill);
    return true;
}

} // namespace widgets
