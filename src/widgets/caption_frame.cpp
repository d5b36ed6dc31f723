#include "caption_frame.h"

#include <QEvent>
#include <QStyleOptionGroupBox>

namespace widgets {

CaptionFrame::CaptionFrame(QWidget *parent) : QGroupBox(parent) { }

void CaptionFrame::setCaptionColour(const QColor &colour)
{
    captionColour_ = colour;
    update();
}

void CaptionFrame::initStyleOption(QStyleOptionGroupBox *option) const
{
    QGroupBox::initStyleOption(option);
    if (!captionColour_.isValid())
        return;
    // Some styles draw the caption in the option's text colour, others (Fusion) in the window-text
    // colour of the option's palette; the palette here is the option's copy, not the frame's.
    option->textColor = captionColour_;
    option->palette.setColor(QPalette::WindowText, captionColour_);
}

bool CaptionFrame::event(QEvent *event)
{
    // A label in the frame asks it for a new layout with each new text; the frame lays nothing
    // out. QGroupBox prepares its whole style option (a copy of the palette, recoloured) for every
    // event it gets, which it uses only for the mouse and the keyboard: three times a poll cycle
    // for nothing.
    if (event->type() == QEvent::LayoutRequest)
        return QWidget::event(event);
    return QGroupBox::event(event);
}

} // namespace widgets
