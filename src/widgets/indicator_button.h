#pragma once

#include <QColor>
#include <QPushButton>

namespace widgets {

// A button without caption that shows only its background colour and takes no input: the input
// indicators. It starts in the system's button-face colour.
class IndicatorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit IndicatorButton(QWidget *parent = nullptr);

    // The colour shown; an invalid colour stands for the system's button-face colour.
    QColor backgroundColour() const;
    void setBackgroundColour(const QColor &colour);
    void setButtonFace();
    bool showsButtonFace() const { return !colour_.isValid(); }

Q_SIGNALS:
    void colourChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour_;
};

} // namespace widgets
