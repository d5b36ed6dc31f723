#pragma once

#include <QLine>
#include <QWidget>

namespace widgets {

// A straight line drawn on its container in the window-text colour, solid or dotted. It takes no
// input; the widget covers the line's bounding box.
class LineShape : public QWidget
{
    Q_OBJECT
public:
    explicit LineShape(QWidget *parent = nullptr);

    // End points in the coordinates of the container.
    QLine line() const { return line_; }
    void setLine(const QLine &line);
    bool isDotted() const { return dotted_; }
    void setDotted(bool dotted);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLine line_;
    bool dotted_ = false;
};

} // namespace widgets
