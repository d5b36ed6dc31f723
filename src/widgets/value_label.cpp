#include "value_label.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

namespace toolkit {

ValueLabel::ValueLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    if (parent)
        setBackgroundRole(parent->backgroundRole());
    setTextFormat(Qt::PlainText);
    // Every pixel is painted below, so Qt need not paint the container under the label first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// One painter for the background and the text, where a QLabel that fills its background has Qt
// open one for the background before its own paint event opens another: a tenth of the cost of
// a value's repaint. A value label has no frame, margin, indent, picture or rich text.
void ValueLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().brush(backgroundRole()));
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
        isEnabled(), text(), foregroundRole());
}

} // namespace toolkit
