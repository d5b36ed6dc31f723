#pragma once

#include <QWidget>

namespace widgets {

// An up-down spinner: two arrow buttons side by side that step a whole number within a range,
// the left one down and the right one up. It shows no number of its own. A click takes the focus
// first and then steps; the arrow keys step while it has the focus. valueChanged is raised
// whenever the value changes, by a click, a key or setValue.
class UpDownSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit UpDownSpinner(QWidget *parent = nullptr);

    int value() const { return value_; }
    void setValue(int value); // held within the range
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setRange(int minimum, int maximum);
    void stepBy(int steps);

    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Half { None, Down, Up };
    QRect halfRect(Half half) const;

    int value_ = 0;
    int minimum_ = 0;
    int maximum_ = 100;
    Half pressed_ = Half::None;
};

} // namespace widgets
