#include "widgets/pair_shaping.h"
#include "widgets/value_label.h"

#include <QApplication>
#include <QBackingStore>
#include <QFrame>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>
#include <QTextLayout>
#include <QTextLine>

#include <algorithm>
#include <array>
#include <memory>

// A value label paints its text itself, and shapes a new text of numbers from the shaping of its
// characters and of their pairs. Both must give exactly what Qt gives: QTextLayout's glyphs and
// places, and a QLabel's pixels, in the window's fonts as this machine resolves them.

namespace {

// What QTextLayout makes of a text laid out as a label's.
struct Reference
{
    QList<quint32> glyphs;
    QList<QPointF> positions;
    qreal naturalWidth = 0;
    qreal horizontalAdvance = 0;
    qreal height = 0;
};

Reference laidOutByQt(const QString &text, const QFont &font)
{
    QTextLayout layout;
    toolkit::layOutLabelLine(layout, text, font);
    Reference reference;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        reference.glyphs += run.glyphIndexes();
        reference.positions += run.positions();
    }
    const QTextLine line = layout.lineAt(0);
    reference.naturalWidth = line.naturalTextWidth();
    reference.horizontalAdvance = line.horizontalAdvance();
    reference.height = line.ascent() + line.descent();
    return reference;
}

const QString kComposed = QStringLiteral("0123456789 .:-+%()VAsE");

// A frame of the window's kind holding one label at the place and size of a value label.
std::unique_ptr<QFrame> frameWith(bool valueLabel, const QString &text, Qt::Alignment alignment, int labelWidth)
{
    auto frame = std::make_unique<QFrame>();
    frame->setFrameShape(QFrame::Box);
    frame->resize(labelWidth + 20, 40);
    QLabel *label = valueLabel ? new toolkit::ValueLabel(text, frame.get()) : new QLabel(text, frame.get());
    label->setFont(QFont(QStringLiteral("Arial"), 9));
    label->setAlignment(alignment | Qt::AlignTop);
    label->setGeometry(7, 9, labelWidth, 15);
    return frame;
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

} // namespace

class TestValueLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    // Every character, pair and triple of the composed characters, and the window's own kinds of
    // text, come out with QTextLayout's glyphs, places and widths.
    // Pairs are learnt from the first text they come in: from pairs alone, or from the longest
    // texts first.
    void composedShapingIsQTextLayouts_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<bool>("longestFirst");
        QFont bold(QStringLiteral("Arial"), 9);
        bold.setBold(true);
        QFont small(QStringLiteral("Arial"));
        small.setPointSizeF(7.5);
        const std::array fonts {std::pair {"Arial 9, the value labels", QFont(QStringLiteral("Arial"), 9)},
            std::pair {"Arial 9 bold", bold}, std::pair {"Arial 7.5", small},
            std::pair {"Arial 18, a 9-point label at twice the density", QFont(QStringLiteral("Arial"), 18)}};
        for (const auto &[name, font] : fonts) {
            QTest::addRow("%s, shortest first", name) << font << false;
            QTest::addRow("%s, longest first", name) << font << true;
        }
    }
    void composedShapingIsQTextLayouts()
    {
        QFETCH(QFont, font);
        QFETCH(bool, longestFirst);
        toolkit::PairShaping shaping(font, 96);
        QStringList texts {QStringLiteral("24.12"), QStringLiteral("2.5s(3.75s)"), QStringLiteral("20%((1.5)V-(3.5)V)"),
            QStringLiteral("-3276.7A"), QStringLiteral("6553.5s(26214000s)"), QStringLiteral("111.11"),
            QStringLiteral("1E+15"), QStringLiteral("2024-02-29"), QStringLiteral("23:59:58"), QStringLiteral("V99.9")};
        for (const QChar a : kComposed) {
            texts << QString(a);
            for (const QChar b : kComposed) {
                texts << QString(a) + b;
                for (const QChar c : kComposed)
                    texts << QString(a) + b + c;
            }
        }
        std::stable_sort(texts.begin(), texts.end(), [longestFirst](const QString &a, const QString &b) {
            return longestFirst ? a.size() > b.size() : a.size() < b.size();
        });
        for (const QString &text : std::as_const(texts)) {
            const std::optional<toolkit::ShapedLine> composed = shaping.shape(text);
            QVERIFY2(composed, qPrintable(text));
            const Reference expected = laidOutByQt(text, font);
            QVERIFY2(composed->glyphs.glyphIndexes() == expected.glyphs, qPrintable(text));
            QVERIFY2(composed->glyphs.positions() == expected.positions, qPrintable(text));
            QVERIFY2(composed->naturalWidth == expected.naturalWidth, qPrintable(text));
            QVERIFY2(composed->horizontalAdvance == expected.horizontalAdvance, qPrintable(text));
            QVERIFY2(composed->height == expected.height, qPrintable(text));
        }
    }

    // A text with any other character is left to QTextLayout.
    void otherTextsAreNotComposed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("a letter with ligatures") << QStringLiteral("fi");
        QTest::newRow("Chinese") << QStringLiteral("通讯失败");
        QTest::newRow("a number and a lower-case unit") << QStringLiteral("24.5mV");
    }
    void otherTextsAreNotComposed()
    {
        QFETCH(QString, text);
        toolkit::PairShaping shaping(QFont(QStringLiteral("Arial"), 9), 96);
        QVERIFY(!shaping.shape(text));
    }

    // A value label in its frame looks exactly as a QLabel there: composed or not, aligned left,
    // centred (odd and even widths) or right, too wide for the label, at every pixel ratio.
    void looksAsAQLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::Alignment>("alignment");
        QTest::addColumn<qreal>("ratio");
        const QStringList texts {QStringLiteral("24.12"), QStringLiteral("1.2A"), QStringLiteral("111.1V"),
            QStringLiteral("50.5%"), QStringLiteral("2.5s(3.75s)"), QStringLiteral("20%((1.5)V-(3.5)V)"),
            QStringLiteral("6553.5s(26214000s)"), QStringLiteral("23:59:58"), QStringLiteral("通讯 1.5"),
            QStringLiteral("Office")};
        const std::array alignments {std::pair {"left", Qt::Alignment(Qt::AlignLeft)},
            std::pair {"centre", Qt::Alignment(Qt::AlignHCenter)}, std::pair {"right", Qt::Alignment(Qt::AlignRight)}};
        for (const QString &text : texts)
            for (const auto &[name, alignment] : alignments)
                for (const qreal ratio : {1.0, 1.25, 1.5, 2.0})
                    QTest::addRow("%s %s x%.2f", qPrintable(text), name, ratio) << text << alignment << ratio;
    }
    void looksAsAQLabel()
    {
        QFETCH(QString, text);
        QFETCH(Qt::Alignment, alignment);
        QFETCH(qreal, ratio);
        for (const int width : {81, 82}) {
            const std::unique_ptr<QFrame> expected = frameWith(false, text, alignment, width);
            const std::unique_ptr<QFrame> actual = frameWith(true, text, alignment, width);
            QVERIFY2(picture(*actual, ratio) == picture(*expected, ratio),
                qPrintable(QStringLiteral("label %1 pixels wide").arg(width)));
        }
    }

    // A new text repaints the strip of the label where the old text lay and the new one goes,
    // and the window then shows exactly what a fresh rendering of the label shows. A text that
    // QLabel paints repaints the whole label.
    void aNewTextRepaintsItsStrip_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<Qt::Alignment>("alignment");
        QTest::addColumn<bool>("strip");
        const std::array alignments {std::pair {"left", Qt::Alignment(Qt::AlignLeft)},
            std::pair {"centre", Qt::Alignment(Qt::AlignHCenter)}, std::pair {"right", Qt::Alignment(Qt::AlignRight)}};
        for (const auto &[name, alignment] : alignments) {
            QTest::addRow("longer, %s", name) << "1.2A"
                                              << "2.5s(3.75s)" << alignment << true;
            QTest::addRow("shorter, %s", name) << "2.5s(3.75s)"
                                               << "1.2A" << alignment << true;
            QTest::addRow("same length, %s", name) << "24.12"
                                                   << "17.48" << alignment << true;
            QTest::addRow("to a text QLabel paints, %s", name) << "24.12"
                                                               << "A&B" << alignment << false;
            QTest::addRow("from a text QLabel paints, %s", name) << "A&B"
                                                                 << "24.12" << alignment << false;
        }
    }
    void aNewTextRepaintsItsStrip()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(Qt::Alignment, alignment);
        QFETCH(bool, strip);
        constexpr int kLabelWidth = 120;
        const std::unique_ptr<QFrame> frame = frameWith(true, before, alignment, kLabelWidth);
        auto *label = qobject_cast<toolkit::ValueLabel *>(frame->findChild<QLabel *>());
        QVERIFY(label);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QCoreApplication::processEvents();

        PaintRegions painted;
        label->installEventFilter(&painted);
        label->setText(after);
        QCoreApplication::processEvents();
        QCOMPARE(label->text(), after);
        QCOMPARE(painted.regions.size(), 1);
        const QRect repainted = painted.regions.first().boundingRect();
        if (strip)
            QVERIFY2(
                repainted.width() < kLabelWidth, qPrintable(QStringLiteral("%1 pixels wide").arg(repainted.width())));
        else
            QCOMPARE(repainted, label->rect());

        // What the window shows is what its backing store holds, pixel for pixel of the screen.
        const auto *store = dynamic_cast<const QImage *>(frame->backingStore()->paintDevice());
        QVERIFY(store);
        const QImage shown = store->convertToFormat(QImage::Format_RGB32);
        const QImage fresh = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), fresh.size());
        QVERIFY(shown == fresh);
    }
};

QTEST_MAIN(TestValueLabel)
#include "tst_value_label.moc"
