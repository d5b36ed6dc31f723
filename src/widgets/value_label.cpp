#include "value_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

// The texts kept laid out per label: a drifting value comes back to its recent texts.
constexpr std::size_t kTextsKept = 8;

// Characters that QPainter::drawText treats specially (line breaks, tabs, mnemonics, length
// variants); a text holding one is left to QLabel.
bool hasSpecialCharacters(const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\t':
        case u'&':
        case 0x9c:
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator: return true;
        default: break;
        }
    }
    return false;
}

} // namespace

ValueLabel::ValueLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Every pixel is painted here: the container is not repainted under the label.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (parent) {
        watchedContainer_ = parent;
        parent->installEventFilter(this);
    }
}

ValueLabel::~ValueLabel() = default;

bool ValueLabel::paintsByItself() const
{
    // The short path is QFusionStyle::drawItemText's own drawing (the pen from the palette's
    // colour for the text role, then QPainter::drawText) for one left-to-right line at the top of
    // the label; for anything else QLabel paints.
    const QString &shown = text();
    return !shown.isEmpty() && (textFormat() == Qt::PlainText || !Qt::mightBeRichText(shown)) && !wordWrap()
        && frameShape() == QFrame::NoFrame && margin() == 0 && indent() <= 0 && contentsRect() == rect()
        && (alignment() & Qt::AlignVertical_Mask) == Qt::AlignTop && !(alignment() & Qt::AlignJustify)
        && !shown.isRightToLeft() && !shown.back().isSpace() && !hasSpecialCharacters(shown)
        && style()->name() == QLatin1String("fusion") && !style()->inherits("QStyleSheetStyle");
}

const QPixmap &ValueLabel::background()
{
    const qreal ratio = devicePixelRatio();
    if (!background_.isNull() && background_.devicePixelRatio() == ratio
        && background_.deviceIndependentSize() == QSizeF(size()))
        return background_;
    background_ = QPixmap(size() * ratio);
    background_.setDevicePixelRatio(ratio);
    if (QWidget *container = parentWidget()) {
        // The container's background and its own painting (a frame's border, say) under the
        // label, without the controls it holds.
        container->render(&background_, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    } else {
        background_.fill(palette().color(backgroundRole()));
    }
    return background_;
}

ValueLabel::LaidOutText &ValueLabel::laidOut(const QString &text)
{
    for (auto it = layouts_.begin(); it != layouts_.end(); ++it) {
        if (it->text == text) {
            layouts_.splice(layouts_.begin(), layouts_, it);
            return layouts_.front();
        }
    }
    if (layouts_.size() >= kTextsKept)
        layouts_.pop_back();
    LaidOutText &laidOut = layouts_.emplace_front();
    laidOut.text = text;
    if (!shaping_)
        shaping_ = PairShaping::shared(layoutFont_, layoutDpi_);
    laidOut.composed = shaping_->shape(text);
    if (!laidOut.composed)
        layoutOf(laidOut, layoutFont_);
    return laidOut;
}

QTextLayout &ValueLabel::layoutOf(LaidOutText &text, const QFont &font)
{
    if (!text.layout) {
        // As QPainter::drawText lays out a text for a label: the painter's font (the label's
        // font for the screen it is on).
        layOutLabelLine(text.layout.emplace(), text.text, font);
    }
    return *text.layout;
}

ValueLabel::Placement ValueLabel::placement(const LaidOutText &text, const QTransform &world) const
{
    // The line goes where QPainter::drawText puts it in the label's rectangle: at the top, moved
    // right by the room left over (all of it, or half of it when centred).
    qreal width = 0;
    qreal advance = 0;
    qreal height = 0;
    if (text.composed) {
        width = text.composed->naturalWidth;
        advance = text.composed->horizontalAdvance;
        height = text.composed->height;
    } else {
        const QTextLine line = text.layout->lineAt(0);
        width = line.naturalTextWidth();
        advance = line.horizontalAdvance();
        height = line.ascent() + line.descent();
    }
    const Qt::Alignment horizontal = QStyle::visualAlignment(Qt::LeftToRight, alignment()) & Qt::AlignHorizontal_Mask;
    const QRectF r = rect();
    // Where drawText judges the text to lie: a centred text on a whole pixel of the painter.
    qreal boundsLeft = 0;
    if (horizontal & Qt::AlignRight) {
        boundsLeft = r.width() - width;
    } else if (horizontal & Qt::AlignHCenter) {
        boundsLeft = (r.width() - width) / 2;
        if (world.type() <= QTransform::TxScale && world.m11() != 0)
            boundsLeft = qRound(boundsLeft * world.m11()) / world.m11();
    }
    Placement placed;
    placed.bounds = QRectF(r.x() + boundsLeft, r.y(), width, height);
    qreal x = r.x();
    if (horizontal & Qt::AlignRight)
        x += r.width() - advance;
    else if (horizontal & Qt::AlignHCenter)
        x += (r.width() - advance) / 2;
    placed.origin = QPointF(x, r.y());
    const qreal left = std::min(placed.bounds.left(), x) - overhang_;
    const qreal right = std::max(placed.bounds.right(), x + advance) + overhang_;
    placed.area = QRect(QPoint(static_cast<int>(std::floor(left)), rect().top()),
        QPoint(static_cast<int>(std::ceil(right)), rect().bottom()))
                      .intersected(rect());
    return placed;
}

void ValueLabel::drawText(QPainter &painter, LaidOutText &text, const Placement &placed)
{
    const QRectF r = rect();
    // Cut off at the rectangle's edges when the text reaches past them.
    const bool clip = !r.contains(placed.bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    const qreal x = placed.origin.x();
    // Composed glyphs fall on the pixels QTextLine::draw gives them, except on a scaled painter
    // when the line starts between two 64ths of a pixel (a centred text of an odd width in 64ths).
    const bool onSamePixels =
        painter.deviceTransform().type() <= QTransform::TxTranslate || x * 64 == std::floor(x * 64);
    if (text.composed && onSamePixels)
        painter.drawGlyphRun(placed.origin, text.composed->glyphs);
    else
        layoutOf(text, layoutFont_).lineAt(0).draw(&painter, placed.origin);
    if (clip)
        painter.restore();
}

void ValueLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, background());
    if (!paintsByItself()) {
        paintedArea_.reset();
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    if (painter.font() != layoutFont_ || painter.device()->logicalDpiY() != layoutDpi_) {
        forgetLayouts();
        layoutFont_ = painter.font();
        layoutDpi_ = painter.device()->logicalDpiY();
        // A glyph's ink can reach past its advance (a negative bearing); one pixel more for the
        // edge of its antialiasing.
        const QFontMetricsF metrics(layoutFont_, painter.device());
        overhang_ =
            static_cast<int>(std::ceil(std::max({0.0, -metrics.minLeftBearing(), -metrics.minRightBearing()}))) + 1;
    }
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    LaidOutText &shown = laidOut(text());
    const Placement placed = placement(shown, painter.transform());
    paintedArea_ = placed.area;
    drawText(painter, shown, placed);
}

void ValueLabel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    // The strip is known only for a text painted here in the font the label has now, and the
    // label's own repaint requests can be narrowed only while its updates are its own to allow.
    const bool narrow = paintedArea_ && isVisible() && updatesEnabled() && layoutFont_ == font();
    if (!narrow) {
        QLabel::setText(text);
        return;
    }
    // QLabel asks for the whole label on a new text; that request is let go here and the strip
    // asked for instead. Qt's own attribute is set and cleared around the call, as
    // setUpdatesEnabled would, which would ask for the whole label again when it ends.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    QLabel::setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (!paintsByItself()) {
        update();
        return;
    }
    update(paintedArea_->united(placement(laidOut(text), QTransform()).area));
}

void ValueLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange: forgetBackground(); break;
    case QEvent::FontChange: forgetLayouts(); break;
    case QEvent::ParentChange:
        forgetBackground();
        if (watchedContainer_)
            watchedContainer_->removeEventFilter(this);
        watchedContainer_ = parentWidget();
        if (watchedContainer_)
            watchedContainer_->installEventFilter(this);
        break;
    default: break;
    }
    QLabel::changeEvent(event);
}

void ValueLabel::resizeEvent(QResizeEvent *event)
{
    forgetBackground();
    QLabel::resizeEvent(event);
}

void ValueLabel::moveEvent(QMoveEvent *event)
{
    forgetBackground();
    QLabel::moveEvent(event);
}

bool ValueLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watchedContainer_ && event->type() == QEvent::Resize)
        forgetBackground();
    return QLabel::eventFilter(watched, event);
}

void ValueLabel::forgetBackground() { background_ = QPixmap(); }

void ValueLabel::forgetLayouts()
{
    layouts_.clear();
    shaping_.reset();
}

} // namespace toolkit
