#include "widgets/value_label.h"

#include <QApplication>
#include <QBackingStore>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QStyle>
#include <QTest>

#include <array>
#include <memory>

// A value label looks exactly as a QLabel in its place, and a new text repaints the label alone,
// leaving the window showing what a fresh rendering of it shows.

namespace {

constexpr int kLabelWidth = 120;

// A frame of the window's kind holding a caption and, over the caption's end as in the window,
// one label at the place and size of a value label.
struct Framed
{
    std::unique_ptr<QWidget> frame;
    QLabel *caption = nullptr;
    QLabel *label = nullptr;
};

// A container that fills itself in a colour of its own, as the window's status strip does, or
// shows the window's background, or a group box with a caption, as the window's frames are (whose
// inside some styles shade).
enum class Container { WindowBackground, OwnColour, GroupBox };

Framed frameWith(bool valueLabel, const QString &text, Qt::Alignment alignment, int labelWidth = kLabelWidth,
    Container container = Container::WindowBackground)
{
    Framed framed;
    if (container == Container::GroupBox) {
        framed.frame = std::make_unique<QGroupBox>(QStringLiteral("输出值"));
    } else {
        auto frame = std::make_unique<QFrame>();
        frame->setFrameShape(QFrame::Box);
        if (container == Container::OwnColour) {
            frame->setAutoFillBackground(true);
            frame->setBackgroundRole(QPalette::Mid);
        }
        framed.frame = std::move(frame);
    }
    // In a group box, below its caption, on the shaded inside.
    const int top = container == Container::GroupBox ? 24 : 9;
    framed.frame->resize(labelWidth + 80, top + 31);
    framed.frame->setFont(QFont(QStringLiteral("Arial"), 9));
    framed.caption = new QLabel(QStringLiteral("Vout:"), framed.frame.get());
    framed.caption->setGeometry(7, top, 60, 15);
    framed.label =
        valueLabel ? new widgets::ValueLabel(text, framed.frame.get()) : new QLabel(text, framed.frame.get());
    framed.label->setAlignment(alignment | Qt::AlignTop);
    framed.label->setTextFormat(Qt::PlainText);
    framed.label->setGeometry(47, top, labelWidth, 15);
    return framed;
}

const char *containerName(Container container)
{
    switch (container) {
    case Container::WindowBackground: return "the window's background";
    case Container::OwnColour: return "a container's own colour";
    case Container::GroupBox: return "a group box";
    }
    return "";
}

QImage picture(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// The regions a widget is asked to paint, one per paint event.
class PaintRegions : public QObject
{
public:
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// Where a label's text lies, as its style places it.
QRect textRect(const QLabel &label, const QString &text)
{
    return label.style()->itemTextRect(label.fontMetrics(), label.contentsRect(), label.alignment(), true, text);
}

const std::array kAlignments {std::pair {"left", Qt::Alignment(Qt::AlignLeft)},
    std::pair {"centre", Qt::Alignment(Qt::AlignHCenter)}, std::pair {"right", Qt::Alignment(Qt::AlignRight)}};

} // namespace

class TestValueLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    // A value label in its frame looks exactly as a QLabel there: aligned left, centred (odd and
    // even widths) or right, too wide for the label, at every pixel ratio, on the window's
    // background and on a container's own colour, and greyed as a QLabel is in a disabled window.
    void looksAsAQLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::Alignment>("alignment");
        QTest::addColumn<qreal>("ratio");
        const QStringList texts {QStringLiteral("24.12"), QStringLiteral("1.2A"), QStringLiteral("2.5s(3.75s)"),
            QStringLiteral("6553.5s(26214000s)(26214000s)"), QStringLiteral("23:59:58"), QStringLiteral("通讯 1.5"),
            QStringLiteral("11.1V"), QStringLiteral("V1.1"), QStringLiteral("71%(7.1V)"),
            QStringLiteral("20%((1.5)V-(3.5)V)"), QStringLiteral("WAVE To"), QStringLiteral("ff fi")};
        for (const QString &text : texts)
            for (const auto &[name, alignment] : kAlignments)
                for (const qreal ratio : {1.0, 1.25, 1.5, 2.0})
                    QTest::addRow("%s %s x%.2f", qPrintable(text), name, ratio) << text << alignment << ratio;
    }
    void looksAsAQLabel()
    {
        QFETCH(QString, text);
        QFETCH(Qt::Alignment, alignment);
        QFETCH(qreal, ratio);
        for (const Container container : {Container::WindowBackground, Container::OwnColour, Container::GroupBox}) {
            for (const int width : {81, 82}) {
                for (const bool enabled : {true, false}) {
                    const Framed expected = frameWith(false, text, alignment, width, container);
                    const Framed actual = frameWith(true, text, alignment, width, container);
                    expected.frame->setEnabled(enabled);
                    actual.frame->setEnabled(enabled);
                    QVERIFY2(picture(*actual.frame, ratio) == picture(*expected.frame, ratio),
                        qPrintable(QStringLiteral("label %1 pixels wide, on %2, %3")
                                       .arg(width)
                                       .arg(containerName(container))
                                       .arg(enabled ? "enabled" : "disabled")));
                }
            }
        }
    }

    // A value label shows what its container shows under it now, not what it showed when the
    // label was first painted: after a new colour of the container, and after the label moved
    // over a group box's edge.
    void followsItsContainer()
    {
        const QString text = QStringLiteral("24.12");
        const Framed expected = frameWith(false, text, Qt::AlignLeft, kLabelWidth, Container::OwnColour);
        const Framed actual = frameWith(true, text, Qt::AlignLeft, kLabelWidth, Container::OwnColour);
        QVERIFY(picture(*actual.frame, 1.0) == picture(*expected.frame, 1.0));
        for (const Framed *framed : {&expected, &actual}) {
            QPalette palette = framed->frame->palette();
            palette.setColor(QPalette::Mid, QColor(0x20, 0x80, 0x80));
            framed->frame->setPalette(palette);
        }
        QVERIFY2(picture(*actual.frame, 1.0) == picture(*expected.frame, 1.0), "a new colour of the container");

        const Framed expectedInBox = frameWith(false, text, Qt::AlignLeft, kLabelWidth, Container::GroupBox);
        const Framed actualInBox = frameWith(true, text, Qt::AlignLeft, kLabelWidth, Container::GroupBox);
        QVERIFY(picture(*actualInBox.frame, 1.0) == picture(*expectedInBox.frame, 1.0));
        for (const Framed *framed : {&expectedInBox, &actualInBox})
            framed->label->move(100, 30);
        QVERIFY2(picture(*actualInBox.frame, 1.0) == picture(*expectedInBox.frame, 1.0), "moved over the box's edge");
    }

    // A new text repaints a region of the label that covers where the old text lay and the new
    // one goes, and nothing of the frame or the caption under it; the window then shows exactly
    // what a fresh rendering shows.
    void aNewTextRepaintsTheLabelAlone_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<Qt::Alignment>("alignment");
        for (const auto &[name, alignment] : kAlignments) {
            QTest::addRow("longer, %s", name) << "1.2A"
                                              << "2.5s(3.75s)" << alignment;
            QTest::addRow("shorter, %s", name) << "2.5s(3.75s)"
                                               << "1.2A" << alignment;
            QTest::addRow("same length, %s", name) << "24.12"
                                                   << "17.48" << alignment;
            QTest::addRow("wider than the label, %s", name) << "24.12"
                                                            << "6553.5s(26214000s)(26214000s)" << alignment;
            QTest::addRow("to nothing, %s", name) << "24.12"
                                                  << "" << alignment;
        }
    }
    void aNewTextRepaintsTheLabelAlone()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(Qt::Alignment, alignment);
        const Framed framed = frameWith(true, before, alignment);
        framed.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(framed.frame.get()));
        QCoreApplication::processEvents();

        PaintRegions label;
        PaintRegions others;
        framed.label->installEventFilter(&label);
        framed.frame->installEventFilter(&others);
        framed.caption->installEventFilter(&others);
        const QRect oldText = textRect(*framed.label, before);
        framed.label->setText(after);
        QCoreApplication::processEvents();
        QCOMPARE(framed.label->text(), after);
        QCOMPARE(label.regions.size(), 1);
        const QRegion repainted = label.regions.first();
        for (const QRect &text : {oldText, textRect(*framed.label, after)}) {
            const QRect shown = text & framed.label->rect();
            QVERIFY((QRegion(shown) - repainted).isEmpty());
        }
        QCOMPARE(others.regions.size(), 0);

        // What the window shows is what its backing store holds, pixel for pixel of the screen.
        const auto *store = dynamic_cast<const QImage *>(framed.frame->backingStore()->paintDevice());
        QVERIFY(store);
        const QImage shown = store->convertToFormat(QImage::Format_RGB32);
        const QImage fresh = framed.frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), fresh.size());
        QVERIFY(shown == fresh);
    }
};

QTEST_MAIN(TestValueLabel)
#include "tst_value_label.moc"
