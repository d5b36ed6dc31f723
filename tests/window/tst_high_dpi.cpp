#include "window_rig.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>

// The window rendered at one scale factor (QT_SCALE_FACTOR, set by CTest for each run of this
// program: 1, 1.25, 1.5 and 2), and every text and option circle held against the control that
// shows it: nothing may be cut off. A text is rendered once in its control and once in the same
// control with room around it; ink of the second rendering outside the control's own box is ink
// the control cuts off.
namespace {

// How much room the second rendering gets on the sides where a text can grow, in pixels.
constexpr int kRoom = 12;

// Texts the poll shows in the value labels, with the brackets and percent signs that reach below
// the line: (label, text).
const QList<std::pair<QString, QString>> kValueTexts {
    {QStringLiteral("Mains_ULL_label(0)"), QStringLiteral("2.5s(3.75s)")},
    {QStringLiteral("Mains_ULL_label(1)"), QStringLiteral("1.5")},
    {QStringLiteral("Mains_ULL_label(2)"), QStringLiteral("75%(2.5V)")},
    {QStringLiteral("Mains_ULL_label(3)"), QStringLiteral("20%((1.5)V-(3.5)V)")},
    {QStringLiteral("Mains_ULL_label(4)"), QStringLiteral("35%")},
    {QStringLiteral("Mains_ULN_label(0)"), QStringLiteral("24.12")},
    {QStringLiteral("Mains_ULN_label(16)"), QStringLiteral("24.5V")},
    {QStringLiteral("Mains_ULN_label(17)"), QStringLiteral("1.2A")},
    {QStringLiteral("Mains_ULN_label(9)"), QStringLiteral("50.5%")},
    {QStringLiteral("ModVer_Label"), QStringLiteral("V1.2")}};

qreal expectedScale()
{
    bool ok = false;
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? scale : 1.0;
}

QString textOf(const QWidget &control)
{
    if (const auto *label = qobject_cast<const QLabel *>(&control))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control))
        return button->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(&control))
        return field->text();
    if (const auto *list = qobject_cast<const QComboBox *>(&control))
        return list->currentText();
    return {};
}

void setTextOf(QWidget &control, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(&control))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(&control))
        button->setText(text);
    else if (auto *field = qobject_cast<QLineEdit *>(&control))
        field->setText(text);
    else if (auto *list = qobject_cast<QComboBox *>(&control))
        list->setItemText(list->currentIndex(), text);
}

// Where a text stands in its control: the sides towards which it grows when it needs more room.
Qt::Alignment anchorOf(const QWidget &control)
{
    if (const auto *label = qobject_cast<const QLabel *>(&control))
        return label->alignment();
    if (const auto *field = qobject_cast<const QLineEdit *>(&control))
        return (field->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    if (qobject_cast<const QPushButton *>(&control))
        return Qt::AlignCenter;
    return Qt::AlignLeft | Qt::AlignVCenter; // option buttons, the port list
}

QRect withRoom(const QRect &box, Qt::Alignment anchor)
{
    QRect grown = box;
    if (anchor & Qt::AlignHCenter)
        grown.adjust(-kRoom, 0, kRoom, 0);
    else if (anchor & Qt::AlignRight)
        grown.adjust(-kRoom, 0, 0, 0);
    else
        grown.adjust(0, 0, kRoom, 0);
    if (anchor & Qt::AlignVCenter)
        grown.adjust(0, -kRoom, 0, kRoom);
    else if (anchor & Qt::AlignBottom)
        grown.adjust(0, -kRoom, 0, 0);
    else
        grown.adjust(0, 0, 0, kRoom);
    return grown;
}

QImage renderAt(QWidget &control, const QRect &geometry)
{
    control.setGeometry(geometry);
    return control.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The device pixels where two renderings differ.
QRect differingPixels(const QImage &a, const QImage &b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The ink of the control's text, rendered with room around the control, in device pixels of
// that rendering; `own` is where the control's own box lies in it.
QRect inkWithRoom(QWidget &control, QRect &own)
{
    const QRect box = control.geometry();
    const QString text = textOf(control);
    const QRect grown = withRoom(box, anchorOf(control));
    // The window gives its controls fixed sizes; the rendering with room lifts them meanwhile.
    const QSize minimum = control.minimumSize();
    const QSize maximum = control.maximumSize();
    control.setMinimumSize(0, 0);
    control.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QImage withText = renderAt(control, grown);
    setTextOf(control, QString());
    const QImage withoutText = renderAt(control, grown);
    setTextOf(control, text);
    control.setMinimumSize(minimum);
    control.setMaximumSize(maximum);
    control.setGeometry(box);
    const qreal scale = control.devicePixelRatioF();
    own = QRectF(QPointF(box.topLeft() - grown.topLeft()) * scale, QSizeF(box.size()) * scale).toAlignedRect();
    return differingPixels(withText, withoutText);
}

QString describe(const QRect &r)
{
    return QStringLiteral("x %1-%2, y %3-%4").arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom());
}

} // namespace

class TestHighDpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void theWindowIsRenderedAtTheScale()
    {
        WindowRig rig;
        window::MainWindow &main = rig.startAndShow();
        QCOMPARE(main.devicePixelRatioF(), expectedScale());
        QCOMPARE(main.grab().toImage().size(),
            QSize(std::lround(619 * expectedScale()), std::lround(231 * expectedScale())));
    }

    void everyTextAndCircleFits_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void everyTextAndCircleFits()
    {
        QFETCH(bool, english);
        WindowRig rig({5});
        window::MainWindow &main = rig.startAndShow();
        if (english)
            QTest::mouseClick(main.Option1.at(1), Qt::LeftButton);
        for (const auto &[name, text] : kValueTexts)
            rig.control<QLabel>(name)->setText(text);

        QStringList cut;
        const auto controls = main.findChildren<QWidget *>();
        for (QWidget *control : controls) {
            if (qobject_cast<QLabel *>(control) || qobject_cast<QAbstractButton *>(control)
                || qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control)) {
                if (control->objectName().isEmpty() || textOf(*control).isEmpty())
                    continue; // the parts of a control (the port list's inner field), the indicators
                QRect own;
                const QRect ink = inkWithRoom(*control, own);
                if (!own.contains(ink))
                    cut << QStringLiteral("%1 \"%2\": ink %3, box %4")
                               .arg(control->objectName(), textOf(*control), describe(ink), describe(own));
            }
            if (auto *option = qobject_cast<QRadioButton *>(control)) {
                QStyleOptionButton look;
                look.initFrom(option);
                const QRect circle = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &look, option);
                if (!option->rect().contains(circle))
                    cut << QStringLiteral("%1: circle %2, box %3")
                               .arg(option->objectName(), describe(circle), describe(option->rect()));
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // The date is as wide as its text, and neither the date nor the time touches the border of
    // the box that frames it.
    void theClockStaysClearOfItsBoxes()
    {
        WindowRig rig;
        rig.clock.readings = {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58))};
        window::MainWindow &main = rig.startAndShow();
        for (const bool ticked : {false, true}) {
            if (ticked)
                main.onPCTimeTimerTick();
            const QFontMetricsF metrics(main.PCDate_Label->font(), main.PCDate_Label);
            const qreal textWidth = metrics.horizontalAdvance(main.PCDate_Label->text());
            QVERIFY2(main.PCDate_Label->width() >= textWidth && main.PCDate_Label->width() <= textWidth + 3,
                qPrintable(
                    QStringLiteral("%1 pixels for a text of %2").arg(main.PCDate_Label->width()).arg(textWidth)));

            for (const auto &[label, box] : {std::pair {main.PCDate_Label, main.Hint_Label.at(7)},
                     std::pair {main.PCTime_Label, main.Hint_Label.at(8)}}) {
                QRect own;
                const QRect ink = inkWithRoom(*label, own);
                QVERIFY2(own.contains(ink), qPrintable(label->text() + QStringLiteral(" is cut")));
                // The ink in the strip's device pixels, against the inside of the box's border with
                // a pixel to spare.
                const qreal scale = label->devicePixelRatioF();
                const QPoint origin = (QPointF(label->pos()) * scale).toPoint() - own.topLeft();
                const QRect inside =
                    QRectF(QPointF(box->geometry().topLeft()) * scale, QSizeF(box->size()) * scale)
                        .toAlignedRect()
                        .marginsRemoved(QMargins(1, 1, 1, 1) * int(std::lround(box->frameWidth() * scale) + 1));
                QVERIFY2(inside.contains(ink.translated(origin)),
                    qPrintable(QStringLiteral("%1: ink %2, inside of the box %3")
                                   .arg(label->text(), describe(ink.translated(origin)), describe(inside))));
            }
        }
    }
};

QTEST_MAIN(TestHighDpi)
#include "tst_high_dpi.moc"
