#pragma once

#include <QLabel>
#include <QString>

namespace toolkit {

// A label whose text the program sets while it runs, several times a second: the poll's values
// and the clock. It paints itself, its background in the colour its container shows (the
// container's background role, taken when the label is made) and its text as any QLabel's is
// drawn, by the style. Being opaque, it is repainted alone when its text changes: a QLabel that
// lets its container show through has the container, and the caption under it (the window puts
// a value label over the end of the caption beside it), painted again as well. The pixels are
// the same, since a value label covers a plain stretch of its container.
class ValueLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ValueLabel(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace toolkit
