#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QPainter;

namespace widgets {

// One line of printable ASCII laid out without running the text shaper each time it is drawn.
// Shaping a short value (HarfBuzz, through Qt's text engine) costs more than drawing its glyphs,
// and a poll cycle draws ten new values. Most fonts place these characters one after the other,
// each advancing by its own width; where a font's shaper does anything else with two neighbours
// (a ligature, a glyph moved other than between two neighbours), the line is left to the
// shaper. What the shaper does with each pair of neighbours is learnt from the shaper itself:
// the pairs values are made of at once, and a text with a pair not met before is shaped once; a
// pair the shaper kerns keeps its kerning. So the glyphs and places are always those it gives.
class PlainLine
{
public:
    // The layout of printable ASCII in the given font (resolved for the device drawn on).
    static PlainLine &forFont(const QFont &font);

    // Lays text out from x = 0 on the baseline; false when the text must go through the shaper
    // (a character outside printable ASCII or missing from the font, or a pair the shaper does
    // more with than kerning).
    bool layOut(const QString &text);
    // The laid-out line's width, as QFontMetricsF::horizontalAdvance gives it.
    qreal width() const { return width_; }
    // Draws the laid-out line with its baseline's left end at origin, in the painter's pen.
    void draw(QPainter &painter, QPointF origin) const;

private:
    explicit PlainLine(const QFont &font);

    enum class State : std::uint8_t { Unknown, Plain, Shaped };
    // What the shaper does with a pair of neighbours: places the second glyph after the first's
    // advance moved by kerning (plain), or something else (shaped).
    struct Known
    {
        State state = State::Unknown;
        qreal kerning = 0;
    };
    static constexpr char16_t kFirst = 0x20;
    static constexpr char16_t kLast = 0x7e;
    static constexpr int kCount = kLast - kFirst + 1;

    // What is known of the character at i after the one before it (or alone).
    Known &knownAt(const QString &text, qsizetype i);
    // Lays text out from what is known of its pairs: Plain when each is known to be plain,
    // Shaped when one is known not to be, Unknown otherwise.
    State place(const QString &text);
    // Shapes text once and learns its pairs; wholly: a text to be drawn, whose pairs are left to
    // the shaper when they cannot be read from it.
    void learn(const QString &text, bool wholly);

    QFont font_;
    QRawFont raw_;
    bool usable_ = false;
    std::array<quint32, kCount> glyph_ {};
    std::array<qreal, kCount> advance_ {};
    // Pairs by their first and second character; a row more for a character alone.
    std::array<Known, (kCount + 1) * kCount> known_ {};
    QGlyphRun run_;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
    qreal width_ = 0;
};

} // namespace widgets
