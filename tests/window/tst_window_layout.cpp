/*
 * Checks the real main window against the design figures in window_figures.h, which give each
 * control's name, kind, container, twip box, texts, colours and fonts. Every test slot builds its
 * own WindowRig, takes the window from it, finds controls by object name and compares them with
 * the figures. Twips become pixels through pixels(), so a figure and a widget geometry can be
 * compared directly. Further slots check stacking order among siblings, focus order, centring,
 * fixed placement on resize, the icon, caption colour and what screen readers are told.
 */
#include "window_figures.h"
#include "window_rig.h"

#include "widgets/caption_frame.h"
#include "widgets/filled_shape.h"
#include "widgets/indicator_button.h"
#include "widgets/line_shape.h"
#include "widgets/up_down_spinner.h"
#include "window/zemtar_icon.xpm"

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

using figures::Kind;

Q_DECLARE_METATYPE(figures::Kind)

namespace {

// 15 twips make a pixel at 96 dots per inch; no figure of the window falls on a half pixel.
int pixels(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

// Each edge is converted on its own, so width and height are rounded separately rather than
// derived from rounded corners; e.g. 6240 twips gives 416 pixels.
QRect pixelBox(const figures::Control &c) { return {pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height)}; }

// A control of the real window, found by its object name among the window's children.
QWidget *findControl(window::MainWindow &main, QStringView name) { return main.findChild<QWidget *>(name.toString()); }

// Decides by the widget's class, and for frames by their shape, whether a widget is of the design
// kind. Any kind outside the switch falls to false.
bool isOfKind(const QWidget *widget, Kind kind)
{
    const auto *list = qobject_cast<const QComboBox *>(widget);
    const auto *frame = qobject_cast<const QFrame *>(widget);
    switch (kind) {
    case Kind::Frame: return qobject_cast<const widgets::CaptionFrame *>(widget);
    case Kind::StatusStrip:
        // QLabel derives from QFrame, so labels are ruled out here; otherwise a label with no
        // frame would pass as a status strip.
        return frame && !qobject_cast<const QLabel *>(widget) && frame->frameShape() == QFrame::NoFrame;
    case Kind::Box:
        return frame && !qobject_cast<const QLabel *>(widget) && frame->frameShape() == QFrame::Box
            && frame->frameShadow() == QFrame::Plain && frame->lineWidth() == 1;
    case Kind::Label:
    case Kind::ValueLabel:
    case Kind::ClockLabel: return qobject_cast<const QLabel *>(widget);
    case Kind::Indicator: return qobject_cast<const widgets::IndicatorButton *>(widget);
    case Kind::DropDownList: return list && !list->isEditable();
    case Kind::Button:
        // An IndicatorButton is ruled out so that only plain push buttons count as buttons.
        return qobject_cast<const QPushButton *>(widget) && !qobject_cast<const widgets::IndicatorButton *>(widget);
    case Kind::TextBox: return qobject_cast<const QLineEdit *>(widget);
    case Kind::OptionButton: return qobject_cast<const QRadioButton *>(widget);
    case Kind::Spinner: return qobject_cast<const widgets::UpDownSpinner *>(widget);
    case Kind::Lamp: return qobject_cast<const widgets::FilledShape *>(widget);
    }
    return false;
}

QColor textColourOf(const QWidget &widget)
{
    // A line edit draws its text with the Text role, other widgets with WindowText, so the role
    // read depends on the class.
    return widget.palette().color(qobject_cast<const QLineEdit *>(&widget) ? QPalette::Text : QPalette::WindowText);
}

QColor systemTextColourOf(const QWidget &widget)
{
    // Reads the same role from the application palette, giving the platform's colour that a
    // control without a colour of its own should show.
    return QApplication::palette().color(
        qobject_cast<const QLineEdit *>(&widget) ? QPalette::Text : QPalette::WindowText);
}

// Pairs that overlap within one container, the lower first: the value labels lie over the
// caption labels that they overlap, and TXD_Lamp over RXD_Lamp.
// clang-format off
const QList<std::pair<QStringView, QStringView>> kOverlaps = {
    {u"Label2(113)", u"Mains_ULL_label(0)"},
    {u"Label2(114)", u"Mains_ULL_label(1)"},
    {u"Label2(1)", u"Mains_ULL_label(3)"},
    {u"Label2(115)", u"Mains_ULL_label(2)"},
    {u"Label2(110)", u"Mains_ULN_label(0)"},
    {u"Mains_ULN_label(8)", u"Mains_ULN_label(0)"},
    {u"RXD_Lamp", u"TXD_Lamp"},
};
// clang-format on

} // namespace

// The window against its design figures, written out in window_figures.h: every control of the
// real window, found by its name, is of its kind, in its frame, at its place and size (15 twips
// to a pixel), with its design text and its look.
class TestWindowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per control figure, named after the control, so a failure names the control that
    // differs.
    void everyControlAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        for (const figures::Control &c : figures::kControls)
            QTest::newRow(qPrintable(c.name.toString())) << c.name.toString();
    }
    void everyControlAsDesigned()
    {
        QFETCH(QString, name);
        const figures::Control &expected = figures::control(name);
        // A fresh rig for each row, so no row sees what another changed.
        WindowRig rig;
        window::MainWindow &main = rig.main();
        QWidget *widget = findControl(main, name);
        QVERIFY2(widget, "no control of that name");
        QVERIFY2(isOfKind(widget, expected.kind), widget->metaObject()->className());
        // An empty container in the figures means the control sits straight on the window, whose
        // object name is "main".
        QCOMPARE(widget->parentWidget()->objectName(),
            expected.container.isEmpty() ? QStringLiteral("main") : expected.container.toString());
        // geometry() is relative to the parent widget, which matches the figures being given
        // within their container.
        QCOMPARE(widget->geometry(), pixelBox(expected));
        QCOMPARE(shownText(*widget), expected.text.toString());

        // A control without a font of its own shows the window's default font.
        const QFont font = widget->font();
        if (expected.font.family.isNull()) {
            QCOMPARE(font.family(), main.font().family());
            QCOMPARE(font.pointSizeF(), main.font().pointSizeF());
            QCOMPARE(font.weight(), main.font().weight());
            QCOMPARE(font.italic(), main.font().italic());
        } else {
            QCOMPARE(font.family(), expected.font.family.toString());
            // Point sizes are compared exactly, so the figure must carry the very size the control
            // sets.
            QCOMPARE(font.pointSizeF(), expected.font.points);
            // QFont::weight() returns an enum, so it is cast to int to match the figure's number.
            QCOMPARE(int(font.weight()), expected.font.weight);
            QCOMPARE(font.italic(), expected.font.italic);
        }

        const bool showsText = qobject_cast<QLabel *>(widget) || qobject_cast<QLineEdit *>(widget);
        // An explicit text colour must match; without one, only widgets that show text are held to
        // the system colour, and other widgets are not checked.
        if (expected.textColour)
            QCOMPARE(textColourOf(*widget), QColor::fromRgb(*expected.textColour));
        else if (showsText)
            QCOMPARE(textColourOf(*widget), systemTextColourOf(*widget));
        if (expected.backColour) {
            const QColor back = QColor::fromRgb(*expected.backColour);
            // Where the background lives depends on the class: a lamp's fill, a line edit's Base
            // role, or the Window role of any other widget.
            if (auto *lamp = qobject_cast<widgets::FilledShape *>(widget)) {
                QCOMPARE(lamp->fillColor(), back);
            } else if (qobject_cast<QLineEdit *>(widget)) {
                QCOMPARE(widget->palette().color(QPalette::Base), back);
            } else {
                // Without autoFillBackground the Window colour in the palette would never be
                // painted, so both must hold.
                QVERIFY(widget->autoFillBackground());
                QCOMPARE(widget->palette().color(QPalette::Window), back);
            }
        }
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, expected.alignment);
        if (auto *field = qobject_cast<QLineEdit *>(widget))
            QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, expected.alignment);
        // A control whose figure has no tooltip must have an empty one.
        QCOMPARE(widget->toolTip(), expected.toolTip.toString());

        switch (expected.kind) {
        case Kind::Frame:
            QCOMPARE(qobject_cast<widgets::CaptionFrame *>(widget)->captionColour(),
                QColor::fromRgb(figures::kFrameCaptionColour));
            break;
        case Kind::StatusStrip:
            // The system's colour, whichever the platform gives: no fixed colour of its own.
            QVERIFY(widget->autoFillBackground());
            QCOMPARE(widget->palette().color(widget->backgroundRole()),
                QApplication::palette().color(widget->backgroundRole()));
            break;
        case Kind::ClockLabel:
            // Transparent, on whatever the strip shows.
            QVERIFY(!widget->autoFillBackground());
            break;
        case Kind::Indicator: {
            auto *led = qobject_cast<widgets::IndicatorButton *>(widget);
            QVERIFY(led->showsButtonFace());
            QVERIFY2(!led->isEnabled(), "an indicator takes no input");
            break;
        }
        case Kind::OptionButton:
            // Only Option1(0) starts checked; every other option button must start unchecked.
            QCOMPARE(qobject_cast<QRadioButton *>(widget)->isChecked(), name == QLatin1String("Option1(0)"));
            break;
        case Kind::Spinner: {
            auto *spinner = qobject_cast<widgets::UpDownSpinner *>(widget);
            // The spinner starts at 1 within 1 to 254.
            QCOMPARE(spinner->minimum(), 1);
            QCOMPARE(spinner->maximum(), 254);
            QCOMPARE(spinner->value(), 1);
            break;
        }
        // The drop-down list starts with no items.
        case Kind::DropDownList: QCOMPARE(qobject_cast<QComboBox *>(widget)->count(), 0); break;
        default: break;
        }
    }

    void lines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QLine>("line"); // pixels
        QTest::addColumn<bool>("dotted");
        for (const figures::Line &l : figures::kLines) {
            QTest::newRow(qPrintable(l.name.toString()))
                << l.name.toString() << QLine(pixels(l.x1), pixels(l.y1), pixels(l.x2), pixels(l.y2)) << l.dotted;
        }
    }
    void lines()
    {
        QFETCH(QString, name);
        QFETCH(QLine, line);
        QFETCH(bool, dotted);
        WindowRig rig;
        auto *shape = qobject_cast<widgets::LineShape *>(findControl(rig.main(), name));
        QVERIFY2(shape, "no line of that name");
        // Every line of the design lies in Frame2(79).
        QCOMPARE(shape->parentWidget()->objectName(), QStringLiteral("Frame2(79)"));
        QCOMPARE(shape->line(), line);
        QCOMPARE(shape->isDotted(), dotted);
        // The widget covers the line's bounding box, both end points included.
        const QPoint topLeft(qMin(line.x1(), line.x2()), qMin(line.y1(), line.y2()));
        const QPoint bottomRight(qMax(line.x1(), line.x2()), qMax(line.y1(), line.y2()));
        // QRect(topLeft, bottomRight) includes both corners, so a line from (10, 5) to (10, 40)
        // needs a widget 1 pixel wide and 36 high.
        QCOMPARE(shape->geometry(), QRect(topLeft, bottomRight));
    }

    // The window has no control that its design lacks: each control in the client area, a frame
    // or the status strip is one of the figures.
    void noControlBeyondTheDesign()
    {
        WindowRig rig;
        window::MainWindow &main = rig.main();
        // The window itself is the first container; each frame and the status strip are added from
        // the figures.
        QStringList containers {QStringLiteral("main")};
        QStringList known;
        for (const figures::Control &c : figures::kControls) {
            known << c.name.toString();
            if (c.kind == Kind::Frame || c.kind == Kind::StatusStrip)
                containers << c.name.toString();
        }
        for (const figures::Line &l : figures::kLines)
            known << l.name.toString();
        for (const QString &container : std::as_const(containers)) {
            QWidget *parent = container == QLatin1String("main") ? &main : findControl(main, container);
            QVERIFY2(parent, qPrintable(container));
            // Only direct children are checked, so each control is checked once, under the
            // container it sits in.
            for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                QVERIFY2(known.contains(child->objectName()),
                    qPrintable(QStringLiteral("%1 in %2").arg(child->objectName(), container)));
        }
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
        // 610 twips over 15 is 40.67, which lround makes 41, the top expected here.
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
        QCOMPARE(findControl(rig.main(), name)->geometry(), geometry);
    }

    void theWindow()
    {
        WindowRig rig;
        window::MainWindow &main = rig.main();
        QCOMPARE(main.objectName(), QStringLiteral("main"));
        QCOMPARE(main.windowTitle(), figures::kWindowCaption.toString());
        // The size derived from the client-area figures is also compared with fixed numbers on the
        // next line, so the conversion cannot hide a wrong figure.
        QCOMPARE(main.size(), QSize(pixels(figures::kClientWidthTwips), pixels(figures::kClientHeightTwips)));
        QCOMPARE(main.size(), QSize(619, 231));
        QVERIFY(main.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        // Minimize and close hints, but no maximize hint.
        QVERIFY(!main.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(main.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // A sizing border: the window can be resized.
        QVERIFY(main.minimumSize() != main.maximumSize());
    }

    void theIconIsOurOwn32By32In16Colours()
    {
        WindowRig rig;
        // Asks the icon for a 32 by 32 pixmap and checks that it really has that size.
        const QImage icon = rig.main().windowIcon().pixmap(32, 32).toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        QSet<QRgb> colours;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x)
                colours.insert(icon.pixel(x, y));
        }
        QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
        // Pixel for pixel the icon of the design, kept as a PNG beside the test (a fixture that is
        // never installed: the desktop's icons are drawn anew from packaging/icons/zemtar.svg).
        const QImage design(QStringLiteral(ZEMTAR_TEST_DATA_DIR "/window_icon.png"));
        QCOMPARE(design.size(), QSize(32, 32));
        // Both images are converted to one format, so only pixel values are compared, not how each
        // file stores them.
        QCOMPARE(design.convertToFormat(QImage::Format_ARGB32),
            QImage(zemtar_icon_xpm).convertToFormat(QImage::Format_ARGB32));
    }

    void drawingOrder_data()
    {
        QTest::addColumn<QString>("below");
        QTest::addColumn<QString>("above");
        // One row per listed pair, named "lower under upper".
        for (const auto &[below, above] : kOverlaps)
            QTest::addRow("%s under %s", qPrintable(below.toString()), qPrintable(above.toString()))
                << below.toString() << above.toString();
    }
    void drawingOrder()
    {
        QFETCH(QString, below);
        QFETCH(QString, above);
        WindowRig rig;
        QWidget *lower = findControl(rig.main(), below);
        QWidget *upper = findControl(rig.main(), above);
        QVERIFY(lower && upper);
        // The pair must really overlap, or its order would not matter.
        QVERIFY2(lower->geometry().intersects(upper->geometry()), "the figures have them overlap");
        // Stacking is only defined among siblings, so both must share a parent.
        QCOMPARE(lower->parentWidget(), upper->parentWidget());
        const QObjectList &siblings = lower->parentWidget()->children();
        // Siblings are painted in the order of children(), so the earlier one lies under the later
        // one.
        QVERIFY(siblings.indexOf(lower) < siblings.indexOf(upper));
    }

    // The six boxes of the status strip lie under every other item of the strip.
    void theStripsBoxesLieUnderEverything()
    {
        WindowRig rig;
        QWidget *strip = findControl(rig.main(), u"Hint_Frame");
        const QObjectList &items = strip->children();
        // Sentinels: -1 means no box found yet, size() means no other item found yet.
        qsizetype highestBox = -1;
        qsizetype lowestOther = items.size();
        for (const figures::Control &c : figures::kControls) {
            if (c.container != u"Hint_Frame")
                continue;
            const qsizetype at = items.indexOf(findControl(rig.main(), c.name));
            QVERIFY2(at >= 0, qPrintable(c.name.toString()));
            if (c.kind == Kind::Box)
                highestBox = qMax(highestBox, at);
            else
                lowestOther = qMin(lowestOther, at);
        }
        // At least one box must be found; then, e.g., boxes at 0 to 5 and the first other item at
        // 6 pass, as 5 < 6.
        QVERIFY(highestBox >= 0);
        QVERIFY(highestBox < lowestOther);
    }

    void focusOrderAndFirstFocus()
    {
        WindowRig rig;
        window::MainWindow &main = rig.main();
        main.showCentred();
        // Focus is only given once the window is active, so the test waits for that before reading
        // the focus widget.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QCOMPARE(QApplication::focusWidget(), findControl(main, figures::kFocusOrder.front()));

        QStringList chain;
        // Walks the focus chain once round, from the window back to itself, keeping only visible
        // widgets that take Tab focus.
        for (QWidget *w = main.nextInFocusChain(); w != &main; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&main))
                chain << w->objectName();
        }
        QStringList expected;
        for (const QStringView name : figures::kFocusOrder)
            expected << name.toString();
        QCOMPARE(chain, expected);
        // No other control takes the focus, not even by a click.
        for (const figures::Control &c : figures::kControls) {
            if (!figures::contains(figures::kFocusOrder, c.name))
                QVERIFY2(findControl(main, c.name)->focusPolicy() == Qt::NoFocus, qPrintable(c.name.toString()));
        }
    }

    void centredAtFirstShow()
    {
        WindowRig rig;
        rig.main().showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.main()));
        const QPoint screenCentre = rig.main().screen()->availableGeometry().center();
        const QPoint windowCentre = rig.main().geometry().center();
        // QRect::center() rounds by integer division, so up to 2 pixels in all, summed over both
        // axes, are allowed.
        QVERIFY2((screenCentre - windowCentre).manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2").arg(windowCentre.x()).arg(windowCentre.y())));
    }

    void nothingMovesOnResize()
    {
        WindowRig rig;
        window::MainWindow &main = rig.main();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QList<QWidget *> controls;
        for (const figures::Control &c : figures::kControls)
            controls << findControl(main, c.name);
        for (const figures::Line &l : figures::kLines)
            controls << findControl(main, l.name);
        QList<QRect> before;
        for (QWidget *control : std::as_const(controls))
            before << control->geometry();
        // One size larger and one smaller than the design, so controls must stay put either way.
        for (const QSize size : {QSize(1000, 500), QSize(200, 80)}) {
            main.resize(size);
            // QTRY_COMPARE waits, because the window system may apply the resize later.
            QTRY_COMPARE(main.size(), size);
            for (qsizetype i = 0; i < controls.size(); ++i)
                QCOMPARE(controls[i]->geometry(), before[i]);
        }
    }

    void frameCaptionsAreBlue()
    {
        WindowRig rig;
        QWidget *frame = findControl(rig.main(), u"Frame2(80)");
        const QImage picture = frame->grab().toImage();
        bool blue = false;
        // Searches only the rows where the caption lies, the font height plus a small margin, and
        // stops at the first pixel of the caption colour.
        for (int y = 0; y < frame->fontMetrics().height() + 4 && !blue; ++y) {
            for (int x = 0; x < picture.width() && !blue; ++x)
                blue = QColor(picture.pixel(x, y)) == QColor::fromRgb(figures::kFrameCaptionColour);
        }
        QVERIFY(blue);
        // The caption's colour is its own: the texts inside the frame keep theirs.
        QCOMPARE(findControl(rig.main(), u"Label2(113)")->palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::WindowText));
    }

    void screenReaders()
    {
        WindowRig rig;
        auto *vout = rig.control<QLabel>(u"Mains_ULN_label(16)");
        vout->setText(QStringLiteral("24.5V"));
        QAccessibleInterface *voutReader = QAccessible::queryAccessibleInterface(vout);
        QVERIFY(voutReader);
        // The accessible name follows the label's current text, while the description stays the
        // design's meaning of the value.
        QCOMPARE(voutReader->text(QAccessible::Name), QStringLiteral("24.5V"));
        QCOMPARE(voutReader->text(QAccessible::Description), QStringLiteral("Output voltage"));

        auto *up = rig.control<widgets::IndicatorButton>(u"OUT1_LED");
        QAccessibleInterface *upReader = QAccessible::queryAccessibleInterface(up);
        QCOMPARE(upReader->text(QAccessible::Name), QStringLiteral("UP"));
        // The indicator's description follows its state: green reads as active, and going back to
        // the button face reads as inactive again.
        QCOMPARE(upReader->text(QAccessible::Description), QStringLiteral("Input inactive"));
        up->setBackgroundColour(widgets::kGreen);
        QCOMPARE(upReader->text(QAccessible::Description), QStringLiteral("Input active"));
        up->setButtonFace();
        QCOMPARE(upReader->text(QAccessible::Description), QStringLiteral("Input inactive"));
    }
};

// Creates the application and runs every private slot in order, each data function before its
// test.
QTEST_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
