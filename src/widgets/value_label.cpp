#include "value_label.h"
#include "widgets/plain_line.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace widgets {

ValueLabel::ValueLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    // Every pixel is painted below, so Qt need not paint the container under the label first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const QPixmap &ValueLabel::containerLook(qreal ratio)
{
    if (!containerLook_.isNull() && containerLook_.devicePixelRatio() == ratio)
        return containerLook_;
    QPixmap look(size() * ratio);
    look.setDevicePixelRatio(ratio);
    if (QWidget *container = parentWidget()) {
        // The container's own painting (its background, a group box's frame) under the label's
        // rectangle, without its children: the label itself and its neighbours.
        QPainter painter(&look);
        container->render(&painter, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    } else {
        look.fill(palette().color(QPalette::Window));
    }
    containerLook_ = look;
    return containerLook_;
}

void ValueLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The device's ratio, which is the screen's, or a picture's when the label is rendered into one.
    painter.drawPixmap(QPoint(), containerLook(painter.device()->devicePixelRatioF()));
    const QString shown = text();
    const Qt::Alignment placing = QStyle::visualAlignment(layoutDirection(), alignment());
    if (!drawLine(painter, shown, placing))
        style()->drawItemText(&painter, contentsRect(), placing, palette(), isEnabled(), shown, foregroundRole());
}

bool ValueLabel::drawLine(QPainter &painter, const QString &shown, Qt::Alignment placing)
{
    // The style has the painter lay the text out in lines (QTextLayout: line breaking, a line's
    // width) even when it is one line, which is most of what a poll cycle's painting costs. A
    // value is one line of printable ASCII at the top of the label: it is drawn at the baseline
    // where that layout puts it, in the same pen, and so in the same pixels, its glyphs placed
    // as the shaper places them without shaping it again (PlainLine). Anything else goes the
    // style's way.
    const Qt::Alignment horizontal = placing & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    if (shown.isEmpty() || !isEnabled() || layoutDirection() != Qt::LeftToRight
        || (placing & Qt::AlignVertical_Mask) != Qt::AlignTop
        || (horizontal != Qt::AlignLeft && horizontal != Qt::AlignHCenter && horizontal != Qt::AlignRight))
        return false;
    for (const QChar c : shown) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    const QRect box = contentsRect();
    const QFontMetricsF metrics(painter.font());
    PlainLine &line = PlainLine::forFont(painter.font());
    const bool plain = line.layOut(shown);
    qreal x = box.x();
    if (horizontal != Qt::AlignLeft) {
        const qreal room = box.width() - (plain ? line.width() : metrics.horizontalAdvance(shown));
        x += horizontal == Qt::AlignRight ? room : room / 2;
    }
    // The layout clips to the box a text that does not fit it; the widget's own rectangle clips
    // the rest.
    if (box != rect())
        painter.setClipRect(box, Qt::IntersectClip);
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    const QPointF baseline(x, box.y() + metrics.ascent());
    // A glyph run's places are rounded to the font's grid (1/64 pixel) before the painter scales
    // them, a text's after: a centred line half a step off the grid, drawn scaled, goes the
    // text's way so that it lands where a label's lands.
    if (plain && (x * 64 == std::floor(x * 64) || painter.deviceTransform().type() <= QTransform::TxTranslate))
        line.draw(painter, baseline);
    else
        painter.drawText(baseline, shown);
    return true;
}

void ValueLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ParentChange: containerLook_ = QPixmap(); break;
    default: break;
    }
    QLabel::changeEvent(event);
}

void ValueLabel::moveEvent(QMoveEvent *event)
{
    containerLook_ = QPixmap();
    QLabel::moveEvent(event);
}

void ValueLabel::resizeEvent(QResizeEvent *event)
{
    containerLook_ = QPixmap();
    QLabel::resizeEvent(event);
}

} // namespace widgets
