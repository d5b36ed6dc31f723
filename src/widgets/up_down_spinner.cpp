/*
 * A two-button spinner that keeps a whole number within minimum and maximum and emits valueChanged
 * only when the clamped value actually changes. Left clicks on either half and the arrow keys all
 * go through stepBy, which clamps before setValue. The pressed half is kept from press to release
 * so paintEvent can draw it sunken.
 */
#include "up_down_spinner.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace widgets {

UpDownSpinner::UpDownSpinner(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void UpDownSpinner::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    // A maximum below minimum is raised to it, so the range is never empty; setValue then
    // re-clamps the current value, so 50 with setRange(0, 10) becomes 10 and is signalled.
    maximum_ = std::max(minimum, maximum);
    setValue(value_);
}

void UpDownSpinner::setValue(int value)
{
    const int held = std::clamp(value, minimum_, maximum_);
    // Setting 200 when already at a maximum of 100 clamps to 100 and emits nothing.
    if (held == value_)
        return;
    value_ = held;
    Q_EMIT valueChanged(value_);
}

void UpDownSpinner::stepBy(int steps)
{
    // Computed in 64 bits: a step past the ends of int stays at the end of the range.
    const long long target = static_cast<long long>(value_) + steps;
    // With maximum_ at INT_MAX, INT_MAX - 1 plus 5 is clamped before narrowing, so it cannot wrap
    // negative.
    setValue(static_cast<int>(std::clamp<long long>(target, minimum_, maximum_)));
}

QSize UpDownSpinner::sizeHint() const { return {34, 17}; }

QRect UpDownSpinner::halfRect(Half half) const
{
    const int middle = width() / 2;
    // On an odd width the up half gets the extra pixel: width 35 gives halves 17 and 18 wide.
    return half == Half::Down ? QRect(0, 0, middle, height()) : QRect(middle, 0, width() - middle, height());
}

void UpDownSpinner::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    for (const Half half : {Half::Down, Half::Up}) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = halfRect(half);
        button.state |= pressed_ == half ? QStyle::State_Sunken : QStyle::State_Raised;
        painter.drawPrimitive(QStyle::PE_PanelButtonCommand, button);
        QStyleOption arrow = button;
        // For the 34x17 size hint each half is 17x17, so the arrow is an 8-pixel square centred in
        // it.
        const int side = std::min(button.rect.width(), button.rect.height()) / 2;
        arrow.rect = QRect(0, 0, side, side);
        arrow.rect.moveCenter(button.rect.center());
        painter.drawPrimitive(
            half == Half::Down ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight, arrow);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void UpDownSpinner::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The focus has already moved here before this press is delivered, so whatever the control
    // that lost it does on losing it is done before this step.
    pressed_ = halfRect(Half::Down).contains(event->position().toPoint()) ? Half::Down : Half::Up;
    update();
    stepBy(pressed_ == Half::Down ? -1 : 1);
}

void UpDownSpinner::mouseReleaseEvent(QMouseEvent *event)
{
    // Release only clears the sunken look; stepping happened on press.
    pressed_ = Half::None;
    update();
    QWidget::mouseReleaseEvent(event);
}

void UpDownSpinner::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: stepBy(1); break;
    case Qt::Key_Down:
    case Qt::Key_Left: stepBy(-1); break;
    default: QWidget::keyPressEvent(event); return;
    }
}

} // namespace widgets
