#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <memory>
#include <optional>

class QTextLayout;

namespace toolkit {

// Lays text out in layout as QPainter::drawText lays out a label's text: in font, left to right,
// aligned left in the layout, one unbroken line at the top.
void layOutLabelLine(QTextLayout &layout, const QString &text, const QFont &font);

// One line of text shaped as layOutLabelLine shapes it, the line's top at 0.
struct ShapedLine
{
    QGlyphRun glyphs; // the glyphs at their places: the baseline at the line's ascent
    qreal naturalWidth = 0; // as QTextLine::naturalTextWidth
    qreal horizontalAdvance = 0; // as QTextLine::horizontalAdvance
    qreal height = 0; // ascent + descent
};

// Shapes the texts of numbers, their units and the clock in one font without shaping each text
// anew: a glyph's place is its left neighbour's place plus the advance that neighbour has before
// it, so a text's shaping is that of its characters and of each pair of neighbours, each learnt
// once with QTextLayout and kept: every pair at once from one text that holds them all, and a
// pair that text does not give from the first text it comes in. Kerning in these fonts
// goes by pairs ("11" in Arial is closer than two single "1"), and a test compares the result
// with QTextLayout's for every pair and triple of the characters below. Shaping a text whose
// pairs are known costs a tenth of QTextLayout's.
class PairShaping
{
public:
    // font as a painter has it for its device, which lays text out at the device's resolution
    // (dpi, the device's logical dots per inch).
    PairShaping(const QFont &font, int dpi);

    // The shaping of this font at this resolution that the labels of the program share, so that
    // each pair is learnt once for all of them.
    static std::shared_ptr<PairShaping> shared(const QFont &font, int dpi);

    const QFont &font() const { return font_; }
    int dpi() const { return dpi_; }

    // The text's line, or nothing when it holds a character outside the set below, or one that
    // does not shape to a glyph of its own in the font's first face: that text is left to
    // QTextLayout.
    std::optional<ShapedLine> shape(const QString &text);

    // The characters it composes: digits, the space, the signs and separators of numbers, dates
    // and times, and the units the window shows.
    static bool composes(QChar c);

private:
    struct Character
    {
        quint32 glyph = 0;
        QPointF origin;
        qreal naturalWidth = 0;
        qreal horizontalAdvance = 0;
    };

    const Character *character(QChar c);
    // How far the pen moves from first to second when second follows first, if known.
    std::optional<qreal> advance(QChar first, QChar second) const;
    // Learns the advance of every pair in text not known yet; the first time, of every pair of
    // the characters it composes.
    void learnPairs(const QString &text);
    // What becomes of a pair the text does not give: kept as unknown (left to QTextLayout), or
    // left for a later text to give.
    enum class Unknown { Kept, LeftToLaterTexts };
    void learnPairsFrom(const QString &text, Unknown unknown);

    QFont font_;
    int dpi_ = 0;
    QRawFont rawFont_;
    qreal height_ = -1;
    QHash<char16_t, std::optional<Character>> characters_;
    QHash<quint32, std::optional<qreal>> advances_;
    bool learntEveryPair_ = false;
};

} // namespace toolkit
