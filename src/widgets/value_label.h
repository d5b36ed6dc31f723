#pragma once

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QString>

namespace widgets {

// A label whose text the program sets while it runs, several times a second: the poll's values.
// It is opaque, so that a new text repaints the label alone: under a QLabel that lets its
// container show through, Qt paints the container again at each new text, and a group box (the
// window's captioned frames) its caption with it, which doubles the work of a poll cycle. So the
// label paints what its container shows beneath it, taken from the
// container once (the interior of a group box is a shade darker than the window under some
// styles), and its text over it as QLabel has the style draw it. The pixels are those of a
// QLabel in its place.
class ValueLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ValueLabel(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What the container shows where the label lies, without the label, at the given pixel ratio:
    // made again after anything that can change it (size, place, palette, style, state).
    const QPixmap &containerLook(qreal ratio);
    // Draws a one-line text as the style would, without its line layout; false for a text (or
    // a placing) that is left to the style.
    bool drawLine(QPainter &painter, const QString &shown, Qt::Alignment placing);

    QPixmap containerLook_;
};

} // namespace widgets
