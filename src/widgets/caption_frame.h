#pragma once

#include <QColor>
#include <QGroupBox>

namespace widgets {

// A frame (group box) whose caption has a colour of its own. The colour is given to the caption
// alone: a palette colour would pass on to the controls inside the frame.
class CaptionFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit CaptionFrame(QWidget *parent = nullptr);

    QColor captionColour() const { return captionColour_; }
    void setCaptionColour(const QColor &colour);

protected:
    void initStyleOption(QStyleOptionGroupBox *option) const override;
    bool event(QEvent *event) override;

private:
    QColor captionColour_;
};

} // namespace widgets
