#include "widgets/plain_line.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

#include <vector>

namespace widgets {

namespace {

// A text in which each ordered pair of the given characters (a character beside itself too)
// stands exactly once: an Eulerian circuit through the pairs, walked from the first character.
QString everyPairOf(const QString &alphabet)
{
    const qsizetype k = alphabet.size();
    std::vector<qsizetype> next(k, 0); // the next unused successor of each character
    std::vector<qsizetype> stack {0};
    QString walked;
    // Hierholzer's walk: follow unused pairs until stuck, then back up, writing the characters.
    while (!stack.empty()) {
        const qsizetype at = stack.back();
        if (next[at] < k) {
            stack.push_back(next[at]++);
        } else {
            walked.prepend(alphabet[at]);
            stack.pop_back();
        }
    }
    return walked;
}

} // namespace

PlainLine &PlainLine::forFont(const QFont &font)
{
    // A window uses a font or two for its values: a short list, searched from the last used.
    static std::vector<std::unique_ptr<PlainLine>> fonts;
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it) {
        if ((*it)->font_ == font && (*it)->font_.resolveMask() == font.resolveMask())
            return **it;
    }
    fonts.push_back(std::unique_ptr<PlainLine>(new PlainLine(font)));
    return *fonts.back();
}

PlainLine::PlainLine(const QFont &font) : font_(font), raw_(QRawFont::fromFont(font))
{
    // Anything that changes a line beyond its glyphs' places (spacing, capitals, lines drawn over
    // or under it) is left to the shaper's path, which knows it.
    usable_ = raw_.isValid() && font.letterSpacing() == 0 && font.wordSpacing() == 0
        && font.capitalization() == QFont::MixedCase && !font.underline() && !font.overline() && !font.strikeOut();
    if (!usable_)
        return;
    QString all;
    for (char16_t c = kFirst; c <= kLast; ++c)
        all.append(QChar(c));
    const QList<quint32> glyphs = raw_.glyphIndexesForString(all);
    if (glyphs.size() != kCount) {
        usable_ = false;
        return;
    }
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
    for (int i = 0; i < kCount; ++i) {
        glyph_[i] = glyphs[i];
        advance_[i] = advances[i].x();
    }
    run_.setRawFont(raw_);
    // The pairs a value is made of, learnt at once from a text that holds each of them once (a
    // de Bruijn sequence) rather than one new value at a time.
    learn(everyPairOf(QStringLiteral("0123456789.,:;-+%()/ VAsmHzWh")), false);
}

PlainLine::Known &PlainLine::knownAt(const QString &text, qsizetype i)
{
    const int second = text[i].unicode() - kFirst;
    // A character alone has a state of its own, on the diagonal's far side: the pairs' table has
    // one row more than there are characters.
    const int first = i > 0 ? text[i - 1].unicode() - kFirst : kCount;
    return known_[first * kCount + second];
}

bool PlainLine::layOut(const QString &text)
{
    if (!usable_ || text.isEmpty())
        return false;
    for (const QChar c : text) {
        // A character the font lacks comes from a fallback font, through the shaper.
        if (c.unicode() < kFirst || c.unicode() > kLast || glyph_[c.unicode() - kFirst] == 0)
            return false;
    }
    State state = place(text);
    if (state == State::Unknown) {
        learn(text, true);
        state = place(text);
    }
    return state == State::Plain;
}

PlainLine::State PlainLine::place(const QString &text)
{
    glyphs_.resize(text.size());
    positions_.resize(text.size());
    qreal x = 0;
    State state = State::Plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int index = text[i].unicode() - kFirst;
        // A pair's place is known only with both neighbours; a character alone, by itself.
        if (i > 0 || text.size() == 1) {
            const Known &known = knownAt(text, i);
            if (known.state == State::Shaped)
                return State::Shaped;
            if (known.state == State::Unknown)
                state = State::Unknown;
            x += known.kerning;
        }
        glyphs_[i] = glyph_[index];
        positions_[i] = QPointF(x, 0);
        x += advance_[index];
    }
    width_ = x;
    return state;
}

void PlainLine::learn(const QString &text, bool wholly)
{
    // The text as the shaper lays it out. A pair it draws as the two characters' own glyphs on
    // one baseline is plain, its kerning the distance between them less the first's advance
    // (usually none); a pair it draws otherwise (another glyph, a glyph moved up or down, the
    // first glyph or the last advance moved) is left to it from now on. A text that comes out as
    // another number of glyphs (a ligature) cannot be read pair by pair: its pairs are left to
    // the shaper when it is a text to draw, and unknown still when it is a text to learn from.
    QTextLayout layout(text, font_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = line.isValid() ? layout.glyphRuns() : QList<QGlyphRun>();
    const qsizetype size = text.size();
    const QList<quint32> glyphs = runs.size() == 1 ? runs[0].glyphIndexes() : QList<quint32>();
    const QList<QPointF> places = runs.size() == 1 ? runs[0].positions() : QList<QPointF>();
    const auto index = [&](qsizetype i) { return text[i].unicode() - kFirst; };
    if (glyphs.size() != size || places.size() != size || runs[0].rawFont().familyName() != raw_.familyName()) {
        for (qsizetype i = size > 1 ? 1 : 0; wholly && i < size; ++i) {
            if (knownAt(text, i).state == State::Unknown)
                knownAt(text, i) = Known {State::Shaped, 0};
        }
        return;
    }
    const auto own = [&](qsizetype i) { return glyphs[i] == glyph_[index(i)] && places[i].y() == places[0].y(); };
    const auto settle = [&](qsizetype i, bool plain, qreal kerning) {
        Known &known = knownAt(text, i);
        if (!plain || (known.state == State::Plain && known.kerning != kerning))
            known = Known {State::Shaped, 0};
        else if (known.state == State::Unknown)
            known = Known {State::Plain, kerning};
    };
    const bool startsAtZero = places[0].x() == 0;
    const bool lastAdvance = line.naturalTextWidth() - places[size - 1].x() == advance_[index(size - 1)];
    if (size == 1) {
        settle(0, own(0) && startsAtZero && lastAdvance, 0);
        return;
    }
    for (qsizetype i = 1; i < size; ++i) {
        const bool plain = own(i - 1) && own(i) && (i > 1 || startsAtZero) && (i < size - 1 || lastAdvance);
        settle(i, plain, places[i].x() - places[i - 1].x() - advance_[index(i - 1)]);
    }
}

void PlainLine::draw(QPainter &painter, QPointF origin) const
{
    QGlyphRun run = run_;
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    painter.drawGlyphRun(origin, run);
}

} // namespace widgets
