#include "window_rig.h"

#include "toolkit/caption_frame.h"
#include "toolkit/filled_shape.h"
#include "toolkit/indicator_button.h"
#include "toolkit/line_shape.h"
#include "toolkit/up_down_spinner.h"
#include "ui/captions.h"
#include "ui/window_layout.h"
#include "ui/zemtar_icon.xpm"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <cmath>

using ui::ControlKind;
using ui::ControlSpec;

namespace {

const ControlSpec &specOf(const QString &name)
{
    for (const ControlSpec &spec : ui::windowLayout()) {
        if (spec.name == name)
            return spec;
    }
    qFatal("no layout row %s", qPrintable(name));
}

int pixels(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

bool isOfKind(QWidget *widget, ControlKind kind)
{
    auto *list = qobject_cast<QComboBox *>(widget);
    auto *line = qobject_cast<toolkit::LineShape *>(widget);
    switch (kind) {
    case ControlKind::Frame: return qobject_cast<toolkit::CaptionFrame *>(widget);
    case ControlKind::StatusStrip:
    case ControlKind::Box:
        return qobject_cast<QFrame *>(widget) && !qobject_cast<QLabel *>(widget) && !qobject_cast<QGroupBox *>(widget);
    case ControlKind::Label:
    case ControlKind::ValueLabel:
    case ControlKind::ClockLabel: return qobject_cast<QLabel *>(widget);
    case ControlKind::Indicator: return qobject_cast<toolkit::IndicatorButton *>(widget);
    case ControlKind::DropDownList: return list && !list->isEditable();
    case ControlKind::Button:
        return qobject_cast<QPushButton *>(widget) && !qobject_cast<toolkit::IndicatorButton *>(widget);
    case ControlKind::TextBox: return qobject_cast<QLineEdit *>(widget);
    case ControlKind::OptionButton: return qobject_cast<QRadioButton *>(widget);
    case ControlKind::Spinner: return qobject_cast<toolkit::UpDownSpinner *>(widget);
    case ControlKind::Lamp: return qobject_cast<toolkit::FilledShape *>(widget);
    case ControlKind::Line: return line && !line->isDotted();
    case ControlKind::DottedLine: return line && line->isDotted();
    }
    return false;
}

QColor textColourOf(QWidget *widget)
{
    return widget->palette().color(qobject_cast<QLineEdit *>(widget) ? QPalette::Text : QPalette::WindowText);
}

} // namespace

// The window against its layout table: every row of the table is a control of the window, of
// its kind, in its frame, at its place and size (15 twips to a pixel), with its look.
class TestWindowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyControlAsTheTableHasIt_data()
    {
        QTest::addColumn<QString>("name");
        for (const ControlSpec &spec : ui::windowLayout())
            QTest::newRow(qPrintable(spec.name.toString())) << spec.name.toString();
    }
    void everyControlAsTheTableHasIt()
    {
        QFETCH(QString, name);
        const ControlSpec &spec = specOf(name);
        WindowRig rig;
        auto *widget = rig.main().findChild<QWidget *>(name);
        QVERIFY2(widget, "no control of that name");
        QVERIFY(isOfKind(widget, spec.kind));
        QCOMPARE(widget->parentWidget()->objectName(),
            spec.container.isEmpty() ? QStringLiteral("main") : spec.container.toString());

        if (auto *line = qobject_cast<toolkit::LineShape *>(widget)) {
            const QLine expected(
                pixels(spec.line.x1), pixels(spec.line.y1), pixels(spec.line.x2), pixels(spec.line.y2));
            QCOMPARE(line->line(), expected);
            // The widget covers the line's bounding box, both end points included.
            const QPoint topLeft(qMin(expected.x1(), expected.x2()), qMin(expected.y1(), expected.y2()));
            const QPoint bottomRight(qMax(expected.x1(), expected.x2()), qMax(expected.y1(), expected.y2()));
            QCOMPARE(widget->geometry(), QRect(topLeft, bottomRight));
        } else {
            QCOMPARE(widget->geometry(),
                QRect(pixels(spec.box.left), pixels(spec.box.top), pixels(spec.box.width), pixels(spec.box.height)));
        }

        QCOMPARE(shownText(*widget), spec.text.toString());

        // A control's font is its own or the window's default; a frame's font stays on its caption.
        const ui::FontSpec font = spec.font.family.isNull() ? ui::kDefaultFont : spec.font;
        QCOMPARE(widget->font().family(), font.family.toString());
        QCOMPARE(widget->font().pointSizeF(), font.pointSize);
        QCOMPARE(int(widget->font().weight()), font.weight);
        QCOMPARE(widget->font().italic(), font.italic);

        if (spec.textColour)
            QCOMPARE(textColourOf(widget), QColor::fromRgb(*spec.textColour));
        if (spec.backColour) {
            if (auto *lamp = qobject_cast<toolkit::FilledShape *>(widget)) {
                QCOMPARE(lamp->fillColor(), QColor::fromRgb(*spec.backColour));
            } else if (qobject_cast<QLineEdit *>(widget)) {
                QCOMPARE(widget->palette().color(QPalette::Base), QColor::fromRgb(*spec.backColour));
            } else {
                QVERIFY(widget->autoFillBackground());
                QCOMPARE(widget->palette().color(QPalette::Window), QColor::fromRgb(*spec.backColour));
            }
        }
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, spec.alignment);
        if (auto *field = qobject_cast<QLineEdit *>(widget))
            QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, spec.alignment);
        if (auto *frame = qobject_cast<toolkit::CaptionFrame *>(widget))
            QCOMPARE(frame->captionColour(), QColor(0x00, 0x00, 0xFF));
        if (auto *option = qobject_cast<QRadioButton *>(widget))
            QCOMPARE(option->isChecked(), spec.selected);
        QCOMPARE(widget->toolTip(), spec.toolTip.toString());
        if (!spec.accessibleDescription.isEmpty())
            QCOMPARE(widget->accessibleDescription(), spec.accessibleDescription.toString());
    }

    // Figures of the design read off directly, so that a slip in the twips arithmetic shows.
    void placesInPixels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // clang-format off
        QTest::newRow("COM Set frame") << "Frame2(81)" << QRect(416, 8, 189, 137);
        QTest::newRow("status strip") << "Hint_Frame" << QRect(0, 200, 619, 34);
        QTest::newRow("Vout value") << "Mains_ULN_label(16)" << QRect(53, 17, 55, 17);
        QTest::newRow("Mult value, 610 twips down") << "Mains_ULL_label(1)" << QRect(53, 41, 87, 13);
        QTest::newRow("TXD lamp") << "TXD_Lamp" << QRect(470, 12, 15, 13);
        QTest::newRow("date") << "PCDate_Label" << QRect(500, 9, 60, 12);
        // clang-format on
    }
    void placesInPixels()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        WindowRig rig;
        QCOMPARE(rig.control(name)->geometry(), geometry);
    }

    void theWindow()
    {
        WindowRig rig;
        ui::MainWindow &main = rig.main();
        QCOMPARE(main.objectName(), QStringLiteral("main"));
        QCOMPARE(main.windowTitle(), QStringLiteral("ZEMTAR"));
        QCOMPARE(main.size(), QSize(619, 231));
        QVERIFY(main.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!main.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(main.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // A sizing border: the window can be resized.
        QVERIFY(main.minimumSize() != main.maximumSize());
    }

    void theIconIsOurOwn32By32In16Colours()
    {
        WindowRig rig;
        const QImage icon = rig.main().windowIcon().pixmap(32, 32).toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        QSet<QRgb> colours;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x)
                colours.insert(icon.pixel(x, y));
        }
        QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
        // The picture that the desktop entry installs is the same picture.
        const QImage installed(QStringLiteral(ZEMTAR_PACKAGING_DIR "/zemtar.png"));
        QCOMPARE(installed.convertToFormat(QImage::Format_ARGB32),
            QImage(zemtar_icon_xpm).convertToFormat(QImage::Format_ARGB32));
    }

    // Where two controls of one container overlap, the table says which lies on top: value labels
    // over captions, TXD_Lamp over RXD_Lamp, the boxes of the status strip under everything.
    void drawingOrder()
    {
        WindowRig rig;
        int overlaps = 0;
        for (const ControlSpec &lower : ui::windowLayout()) {
            for (const ControlSpec &upper : ui::windowLayout()) {
                if (lower.container != upper.container || int(lower.stacking) >= int(upper.stacking))
                    continue;
                QWidget *below = rig.control(lower.name);
                QWidget *above = rig.control(upper.name);
                if (!below->geometry().intersects(above->geometry()))
                    continue;
                ++overlaps;
                const QObjectList &siblings = below->parentWidget()->children();
                QVERIFY2(siblings.indexOf(below) < siblings.indexOf(above),
                    qPrintable(QStringLiteral("%1 over %2").arg(lower.name, upper.name)));
            }
        }
        QVERIFY(overlaps > 0);
        const QObjectList &strip = rig.control(u"Hint_Frame")->children();
        QVERIFY(strip.indexOf(rig.control(u"RXD_Lamp")) < strip.indexOf(rig.control(u"TXD_Lamp")));
    }

    void focusOrderAndFirstFocus()
    {
        WindowRig rig;
        ui::MainWindow &main = rig.main();
        main.showCentred();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QCOMPARE(QApplication::focusWidget(), rig.control(u"COM_Combo"));

        QStringList chain;
        for (QWidget *w = main.nextInFocusChain(); w != &main; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&main))
                chain << w->objectName();
        }
        QStringList expected;
        for (const QStringView name : ui::focusOrder())
            expected << name.toString();
        QCOMPARE(chain, expected);
        QCOMPARE(expected,
            (QStringList {"COM_Combo", "Soft_ADDR_TextBox", "Soft_ADDR_UpDown", "Txt_Update(0)", "Cmd_Set(0)",
                "Option1(0)", "Option1(1)"}));
    }

    void centredAtFirstShow()
    {
        WindowRig rig;
        rig.main().showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.main()));
        const QPoint screenCentre = rig.main().screen()->availableGeometry().center();
        const QPoint windowCentre = rig.main().geometry().center();
        QVERIFY2((screenCentre - windowCentre).manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2").arg(windowCentre.x()).arg(windowCentre.y())));
    }

    void nothingMovesOnResize()
    {
        WindowRig rig;
        rig.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.main()));
        QMap<QString, QRect> before;
        for (const ControlSpec &spec : ui::windowLayout())
            before.insert(spec.name.toString(), rig.control(spec.name)->geometry());
        for (const QSize size : {QSize(1000, 500), QSize(200, 80)}) {
            rig.main().resize(size);
            QTRY_COMPARE(rig.main().size(), size);
            for (const ControlSpec &spec : ui::windowLayout())
                QCOMPARE(rig.control(spec.name)->geometry(), before.value(spec.name.toString()));
        }
    }

    void frameCaptionsAreBlue()
    {
        WindowRig rig;
        auto *frame = rig.control(u"Frame2(80)");
        const QImage picture = frame->grab().toImage();
        bool blue = false;
        for (int y = 0; y < frame->fontMetrics().height() + 4 && !blue; ++y) {
            for (int x = 0; x < picture.width() && !blue; ++x)
                blue = QColor(picture.pixel(x, y)) == QColor(0x00, 0x00, 0xFF);
        }
        QVERIFY(blue);
        // The caption's colour is its own: the texts inside the frame keep theirs.
        QCOMPARE(rig.control(u"Label2(113)")->palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::WindowText));
    }

    void screenReaders()
    {
        WindowRig rig;
        auto *vout = rig.control<QLabel>(u"Mains_ULN_label(16)");
        vout->setText(QStringLiteral("24.5V"));
        QAccessibleInterface *voutReader = QAccessible::queryAccessibleInterface(vout);
        QVERIFY(voutReader);
        QCOMPARE(voutReader->text(QAccessible::Name), QStringLiteral("24.5V"));
        QCOMPARE(voutReader->text(QAccessible::Description), QStringLiteral("Output voltage"));

        auto *up = rig.control<toolkit::IndicatorButton>(u"OUT1_LED");
        QAccessibleInterface *upReader = QAccessible::queryAccessibleInterface(up);
        QCOMPARE(upReader->text(QAccessible::Name), QStringLiteral("UP"));
        QCOMPARE(upReader->text(QAccessible::Description), QStringLiteral("Input inactive"));
        up->setBackgroundColour(toolkit::kGreen);
        QCOMPARE(upReader->text(QAccessible::Description), QStringLiteral("Input active"));
        up->setButtonFace();
        QCOMPARE(upReader->text(QAccessible::Description), QStringLiteral("Input inactive"));
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
