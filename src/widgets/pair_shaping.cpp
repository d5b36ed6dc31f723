#include "pair_shaping.h"

#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <vector>

namespace toolkit {

namespace {

// The line width QPainter::drawText gives a line that does not wrap.
constexpr qreal kUnwrappedLineWidth = 0x01000000;

constexpr QStringView kComposedCharacters = u"0123456789 .:-+%()VAsE";

} // namespace

void layOutLabelLine(QTextLayout &layout, const QString &text, const QFont &font)
{
    layout.setText(text);
    layout.setFont(font);
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kUnwrappedLineWidth);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

PairShaping::PairShaping(const QFont &font, int dpi) : font_(font), dpi_(dpi) { }

std::shared_ptr<PairShaping> PairShaping::shared(const QFont &font, int dpi)
{
    // A window has a few fonts; the labels of a font hold its shaping, which goes with the last.
    static std::vector<std::weak_ptr<PairShaping>> known;
    std::erase_if(known, [](const std::weak_ptr<PairShaping> &shaping) { return shaping.expired(); });
    for (const std::weak_ptr<PairShaping> &weak : known) {
        std::shared_ptr<PairShaping> shaping = weak.lock();
        // Equal fonts can stand for different pixel sizes on screens of different resolutions.
        if (shaping->font() == font && shaping->dpi() == dpi)
            return shaping;
    }
    auto shaping = std::make_shared<PairShaping>(font, dpi);
    known.push_back(shaping);
    return shaping;
}

bool PairShaping::composes(QChar c) { return kComposedCharacters.contains(c); }

const PairShaping::Character *PairShaping::character(QChar c)
{
    auto known = characters_.find(c.unicode());
    if (known == characters_.end()) {
        std::optional<Character> learnt;
        QTextLayout layout;
        layOutLabelLine(layout, QString(c), font_);
        const QList<QGlyphRun> runs = layout.glyphRuns();
        const QTextLine line = layout.lineAt(0);
        const qreal height = line.ascent() + line.descent();
        if (runs.size() == 1 && runs.front().glyphIndexes().size() == 1
            && (rawFont_.isValid() ? runs.front().rawFont() == rawFont_ && height == height_ : true)) {
            if (!rawFont_.isValid()) {
                rawFont_ = runs.front().rawFont();
                height_ = height;
            }
            learnt = Character {runs.front().glyphIndexes().front(), runs.front().positions().front(),
                line.naturalTextWidth(), line.horizontalAdvance()};
        }
        known = characters_.insert(c.unicode(), learnt);
    }
    return known->has_value() ? &**known : nullptr;
}

std::optional<qreal> PairShaping::advance(QChar first, QChar second) const
{
    const auto known = advances_.constFind((quint32(first.unicode()) << 16) | second.unicode());
    return known == advances_.cend() ? std::nullopt : *known;
}

namespace {

// A text in which each pair of the composed characters stands exactly once: 22 x 22 pairs in 485
// characters. It is a de Bruijn sequence, the words "c" and "cd" (c before d in the set) in
// order, then the first character again to close the circle: for the set "01" that is
// "0" "01" "1" "0", with the pairs 00, 01, 11 and 10. It begins and ends with a digit, so that no
// space stands at an end of the line.
QString everyPair()
{
    QString text;
    const qsizetype n = kComposedCharacters.size();
    for (qsizetype i = 0; i < n; ++i) {
        text += kComposedCharacters[i];
        for (qsizetype j = i + 1; j < n; ++j) {
            text += kComposedCharacters[i];
            text += kComposedCharacters[j];
        }
    }
    text += kComposedCharacters[0];
    return text;
}

} // namespace

void PairShaping::learnPairs(const QString &text)
{
    if (!learntEveryPair_) {
        // All pairs at once, in the first text that needs one: a label's texts then cost no layout
        // while the module is polled, from the first minute on. A pair this text does not give
        // (a ligature, a glyph of another face) is learnt from the texts it comes in, as before.
        learntEveryPair_ = true;
        learnPairsFrom(everyPair(), Unknown::LeftToLaterTexts);
    }
    learnPairsFrom(text, Unknown::Kept);
}

void PairShaping::learnPairsFrom(const QString &text, Unknown unknown)
{
    // One layout of the whole text gives the advance of each pair in it, as it would stand alone.
    QTextLayout layout;
    layOutLabelLine(layout, text, font_);
    const QList<QGlyphRun> runs = layout.glyphRuns();
    const bool glyphEach =
        runs.size() == 1 && runs.front().rawFont() == rawFont_ && runs.front().glyphIndexes().size() == text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const quint32 key = (quint32(text[i].unicode()) << 16) | text[i + 1].unicode();
        if (advances_.contains(key))
            continue;
        const Character *a = character(text[i]);
        const Character *b = character(text[i + 1]);
        std::optional<qreal> learnt;
        // Both glyphs kept (no ligature), each with its own offset from the pen.
        if (glyphEach && a && b && runs.front().glyphIndexes()[i] == a->glyph
            && runs.front().glyphIndexes()[i + 1] == b->glyph && runs.front().positions()[i].y() == a->origin.y()
            && runs.front().positions()[i + 1].y() == b->origin.y()) {
            const qreal pen = runs.front().positions()[i].x() - a->origin.x();
            learnt = runs.front().positions()[i + 1].x() - b->origin.x() - pen;
        }
        if (learnt || unknown == Unknown::Kept)
            advances_.insert(key, learnt);
    }
}

std::optional<ShapedLine> PairShaping::shape(const QString &text)
{
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), composes))
        return std::nullopt;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    qreal pen = 0;
    bool triedLearning = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Character *c = character(text[i]);
        if (!c)
            return std::nullopt;
        glyphs << c->glyph;
        positions << QPointF(pen + c->origin.x(), c->origin.y());
        if (i + 1 == text.size()) {
            ShapedLine line;
            line.glyphs.setRawFont(rawFont_);
            line.glyphs.setGlyphIndexes(glyphs);
            line.glyphs.setPositions(positions);
            line.naturalWidth = pen + c->naturalWidth;
            line.horizontalAdvance = pen + c->horizontalAdvance;
            line.height = height_;
            return line;
        }
        std::optional<qreal> step = advance(text[i], text[i + 1]);
        if (!step && !triedLearning) {
            triedLearning = true;
            learnPairs(text);
            step = advance(text[i], text[i + 1]);
        }
        if (!step)
            return std::nullopt;
        pen += *step;
    }
    return std::nullopt;
}

} // namespace toolkit
