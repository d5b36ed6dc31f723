#include "indicator_button.h"

#include "outlined_rect.h"

#include <QEvent>
#include <QPainter>

namespace widgets {

IndicatorButton::IndicatorButton(QWidget *parent) : QPushButton(parent)
{
    setEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    // It fills its whole rectangle: a colour change repaints the indicator alone.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor IndicatorButton::backgroundColour() const
{
    return colour_.isValid() ? colour_ : palette().color(QPalette::Active, QPalette::Button);
}

void IndicatorButton::setBackgroundColour(const QColor &colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
    Q_EMIT colourChanged();
}

void IndicatorButton::setButtonFace() { setBackgroundColour(QColor()); }

bool IndicatorButton::event(QEvent *event)
{
    const bool handled = QPushButton::event(event);
    // The style's polish of a push button (Fusion's, for one) clears WA_OpaquePaintEvent; without
    // it every colour change repaints the frame and the captions under the indicator as well.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void IndicatorButton::paintEvent(QPaintEvent *)
{
    // Drawn by hand: a disabled button would otherwise show greyed out, and the colour is all
    // that it has to say.
    QPainter painter(this);
    const QColor outline = palette().color(QPalette::Active, QPalette::Dark);
    if (fillOutlinedRect(painter, rect(), backgroundColour(), outline))
        return;
    painter.fillRect(rect(), backgroundColour());
    painter.setPen(outline);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace widgets
