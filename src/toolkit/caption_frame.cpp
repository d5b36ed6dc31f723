#include "caption_frame.h"

#include <QStyleOptionGroupBox>

namespace toolkit {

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

} // namespace toolkit
