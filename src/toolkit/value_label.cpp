#include "value_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLine>
#include <QTextOption>

namespace toolkit {

namespace {

// The texts kept laid out per label: a drifting value comes back to its recent texts.
constexpr std::size_t kTextsKept = 8;

// The line width QPainter::drawText gives a line that does not wrap.
constexpr qreal kUnwrappedLineWidth = 0x01000000;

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

QTextLayout &ValueLabel::layoutOf(const QString &text)
{
    for (auto it = layouts_.begin(); it != layouts_.end(); ++it) {
        if (it->text == text) {
            layouts_.splice(layouts_.begin(), layouts_, it);
            return layouts_.front().layout;
        }
    }
    if (layouts_.size() >= kTextsKept)
        layouts_.pop_back();
    LaidOutText &laidOut = layouts_.emplace_front();
    laidOut.text = text;
    // As QPainter::drawText lays out a text for a label: the painter's font (the label's font
    // for the screen it is on), left to right, aligned left in the layout, one unbroken line at
    // the top.
    QTextLayout &layout = laidOut.layout;
    layout.setText(text);
    layout.setFont(layoutFont_);
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kUnwrappedLineWidth);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return layout;
}

void ValueLabel::drawText(QPainter &painter, QTextLayout &layout)
{
    // The line goes where QPainter::drawText puts it in the label's rectangle: at the top, moved
    // right by the room left over (all of it, or half of it when centred), and cut off at the
    // rectangle's edges when it reaches past them.
    const QTextLine line = layout.lineAt(0);
    const Qt::Alignment horizontal = QStyle::visualAlignment(Qt::LeftToRight, alignment()) & Qt::AlignHorizontal_Mask;
    const QRectF r = rect();
    const qreal width = line.naturalTextWidth();
    // Where drawText judges the text to lie: a centred text on a whole pixel of the painter.
    qreal boundsLeft = 0;
    if (horizontal & Qt::AlignRight) {
        boundsLeft = r.width() - width;
    } else if (horizontal & Qt::AlignHCenter) {
        boundsLeft = (r.width() - width) / 2;
        const QTransform &transform = painter.transform();
        if (transform.type() <= QTransform::TxScale && transform.m11() != 0)
            boundsLeft = qRound(boundsLeft * transform.m11()) / transform.m11();
    }
    const QRectF bounds(r.x() + boundsLeft, r.y(), width, line.ascent() + line.descent());
    const bool clip = !r.contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    qreal x = r.x();
    if (horizontal & Qt::AlignRight)
        x += r.width() - line.horizontalAdvance();
    else if (horizontal & Qt::AlignHCenter)
        x += (r.width() - line.horizontalAdvance()) / 2;
    line.draw(&painter, QPointF(x, r.y()));
    if (clip)
        painter.restore();
}

void ValueLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, background());
    if (!paintsByItself()) {
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    if (painter.font() != layoutFont_ || painter.device()->logicalDpiY() != layoutDpi_) {
        forgetLayouts();
        layoutFont_ = painter.font();
        layoutDpi_ = painter.device()->logicalDpiY();
    }
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    drawText(painter, layoutOf(text()));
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

void ValueLabel::forgetLayouts() { layouts_.clear(); }

} // namespace toolkit
