#pragma once

#include <QColor>
#include <QWidget>

namespace widgets {

inline const QColor kGreen {0x00, 0xFF, 0x00};
inline const QColor kWhite {0xFF, 0xFF, 0xFF};

// A filled rectangle with a window-text outline: the lamps of the status strip.
class FilledShape : public QWidget
{
    Q_OBJECT
public:
    explicit FilledShape(QWidget *parent = nullptr);

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_ = kWhite;
};

} // namespace widgets
