#include "line_shape.h"

#include <QPainter>

#include <algorithm>

namespace widgets {

LineShape::LineShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void LineShape::setLine(const QLine &line)
{
    line_ = line;
    // The bounding box includes both end points: a line of one pixel's height still has a height.
    setGeometry(QRect(QPoint(std::min(line.x1(), line.x2()), std::min(line.y1(), line.y2())),
        QPoint(std::max(line.x1(), line.x2()), std::max(line.y1(), line.y2()))));
    update();
}

void LineShape::setDotted(bool dotted)
{
    dotted_ = dotted;
    update();
}

void LineShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(palette().color(QPalette::WindowText), 1);
    if (dotted_)
        pen.setDashPattern({1.0, 1.0}); // one pixel on, one off
    painter.setPen(pen);
    painter.drawLine(line_.translated(-pos()));
}

} // namespace widgets
