#include "value_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace toolkit {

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
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
        isEnabled(), text(), foregroundRole());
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

} // namespace toolkit
