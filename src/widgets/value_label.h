#pragma once

#include <QLabel>
#include <QString>

namespace toolkit {

// A label whose text the program sets while it runs, several times a second: the poll's values
// and the clock. It is a QLabel that fills its own background, in the colour its container shows
// (the container's background role, taken when the label is made), so that it is opaque to Qt's
// repaint manager: a new text repaints the label alone, where a QLabel that lets its container
// show through has the container, and the caption under it (the window puts a value label over
// the end of the caption beside it), painted again as well. The pixels are the same, since a
// value label covers a plain stretch of its container.
class ValueLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ValueLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace toolkit
