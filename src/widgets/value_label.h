#pragma once

#include "pair_shaping.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QTextLayout>

#include <list>
#include <memory>
#include <optional>

namespace toolkit {

// A label whose text the program sets while it runs, several times a second: the value labels.
// It looks exactly as a QLabel in its place, but it paints every pixel of its rectangle itself,
// so that a new value repaints the label alone:
// - what lies behind it (its container's background and frame, without the controls in the
//   container) is drawn once and kept, and drawn again only when the label's size or place, the
//   container's size, the palette, the style or the pixel ratio change;
// - its text is laid out (shaped) once per distinct text and kept for the last few texts, since a
//   live value goes back and forth between a few neighbours;
// - a new text of numbers and units is shaped from the shaping of its characters and their pairs
//   (PairShaping), which the label learns once; any other text is laid out by QTextLayout.
// A QLabel repaints its container under it on each new text, and lays its text out anew on each
// paint: for the poll's labels that was most of the CPU a poll cycle took.
//
// It stays a QLabel for everything else (buddy, accessibility, size hints). A text or a setting
// that the short path does not handle (rich text, word wrap, a frame, a margin or indent, a
// mnemonic, a line break or tab, right-to-left) is painted by QLabel itself over the kept
// background, with the same result.
//
// The background leaves out the siblings that lie under the label: the window puts a value label
// over the caption beside it, whose text ends before the value label begins.
class ValueLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ValueLabel(const QString &text, QWidget *parent = nullptr);
    ~ValueLabel() override;

    // Sets the text as QLabel::setText does, and asks for the repaint of the strip of the label
    // where its last painted text lay and the new one goes, not of the whole label: the rest of
    // its pixels do not change. Less to paint, and on an X server less to send. Where that strip
    // is not known (nothing painted here yet, a text or setting that QLabel paints, updates
    // held by the container), the whole label is repainted as QLabel does it.
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One text laid out as QPainter::drawText lays it out for a QLabel: one line, left-aligned in
    // the layout (the label's alignment is applied when it is drawn). A text of numbers has its
    // glyphs composed; the layout is made for the others, and for a composed text where the
    // glyphs would not fall on the same pixels (see drawText).
    struct LaidOutText
    {
        QString text;
        std::optional<ShapedLine> composed;
        std::optional<QTextLayout> layout;
    };

    // Where drawText puts a text in the label: the origin of its line, and the part of the
    // label that its glyphs can touch (the whole height, across the line's extent and the
    // font's largest overhang on either side).
    struct Placement
    {
        QPointF origin;
        QRectF bounds; // where QPainter::drawText judges the text to lie
        QRect area;
    };

    bool paintsByItself() const;
    Placement placement(const LaidOutText &text, const QTransform &world) const;
    const QPixmap &background();
    LaidOutText &laidOut(const QString &text);
    static QTextLayout &layoutOf(LaidOutText &text, const QFont &font);
    void drawText(QPainter &painter, LaidOutText &text, const Placement &placed);
    void forgetBackground();
    void forgetLayouts();

    QPixmap background_;
    QWidget *watchedContainer_ = nullptr;
    std::list<LaidOutText> layouts_; // most recently used first
    QFont layoutFont_; // the painter's font the layouts were made with
    std::shared_ptr<PairShaping> shaping_; // in layoutFont_, shared by the labels in it
    int layoutDpi_ = 0;
    int overhang_ = 0; // the most a glyph of layoutFont_ reaches past its advance, whole pixels
    std::optional<QRect> paintedArea_; // of the text last painted here
};

} // namespace toolkit
