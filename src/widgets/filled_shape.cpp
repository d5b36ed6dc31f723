#include "filled_shape.h"

#include "accessibility.h"
#include "outlined_rect.h"

#include <QPainter>

namespace widgets {

FilledShape::FilledShape(QWidget *parent) : QWidget(parent)
{
    // The shape paints every pixel of its rectangle: a colour change repaints the lamp alone,
    // not the box of the status strip under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FilledShape::setFillColor(const QColor &colour)
{
    if (colour == fill_)
        return;
    fill_ = colour;
    update();
    notifyCheckedChanged(*this); // lit or not: what a screen reader reads of a lamp
}

void FilledShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor outline = palette().color(QPalette::WindowText);
    if (fillOutlinedRect(painter, rect(), fill_, outline))
        return;
    painter.setPen(outline);
    painter.setBrush(fill_);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace widgets
