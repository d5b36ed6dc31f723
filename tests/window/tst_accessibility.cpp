/*
 * Checks the main window through Qt's accessible interfaces. Each test builds a WindowRig and
 * starts and shows the window. It then reads widgets through readerOf, which wraps
 * QAccessible::queryAccessibleInterface and aborts the whole run if a widget has none. labelOf
 * follows Label relations and collect walks the child tree. Data-driven slots name controls by
 * object name and resolve them with rig.control. optionsAnyWayTheyAreChosen carries each way of
 * choosing an option as a Choose function object, so one test body covers mouse, keyboard, program
 * and screen-reader selection.
 */
#include "window_rig.h"

#include "widgets/caption_frame.h"
#include "widgets/filled_shape.h"
#include "widgets/indicator_button.h"
#include "widgets/up_down_spinner.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// The window as a screen reader sees it, through the accessible interfaces that Qt hands to
// AT-SPI: the language options used through their actions, names and descriptions in the chosen
// language, values labelled by their captions, the states of the indicators and lamps, the
// spinner's value and actions, and no decorations.
namespace {

// qFatal rather than a test failure, because this helper returns a value and cannot use QVERIFY; a
// widget without an interface stops the run with its object name.
QAccessibleInterface *readerOf(QWidget *widget)
{
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(widget);
    if (!reader)
        qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
    return reader;
}

// Returns the first QLabel among the widget's Label relations, skipping any other kind of
// labelling object. It returns null when there is none, which valuesAreLabelledByTheirCaptions
// reports as "no caption labels it".
QObject *labelOf(QWidget *widget)
{
    const auto relations = readerOf(widget)->relations(QAccessible::Label);
    for (const auto &[other, relation] : relations) {
        if (qobject_cast<QLabel *>(other->object()))
            return other->object();
    }
    return nullptr;
}

// What a screen reader can reach from the window downwards.
void collect(QAccessibleInterface *reader, QList<QObject *> &into)
{
    // Depth-first: each child is added before its own children, and null children are skipped
    // along with everything under them.
    for (int i = 0; i < reader->childCount(); ++i) {
        QAccessibleInterface *child = reader->child(i);
        if (!child)
            continue;
        into << child->object();
        collect(child, into);
    }
}

using Choose = std::function<void(window::MainWindow &)>;

} // namespace

// Needed so that a std::function can be stored in a QTest data column.
Q_DECLARE_METATYPE(Choose)

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Whatever selects an option runs the language handling once; a click on the option that is
    // already selected runs it too, and a screen reader's toggle of it changes nothing.
    void optionsAnyWayTheyAreChosen_data()
    {
        QTest::addColumn<Choose>("choose");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("runs");

        // Index 0 is the Chinese option and index 1 the English one, as the row names below show.
        const auto option = [](window::MainWindow &main, int index) { return main.Option1.at(index); };
        // Builds a Choose that fires the named accessible action on one option, the path a screen
        // reader takes.
        const auto act = [option](int index, const QString &action) {
            return Choose([option, index, action](window::MainWindow &main) {
                readerOf(option(main, index))->actionInterface()->doAction(action);
            });
        };
        // clang-format off
        QTest::newRow("screen reader toggles English") << act(1, QAccessibleActionInterface::toggleAction())
                                                       << "English" << 1;
        QTest::newRow("mouse on English") << Choose([option](window::MainWindow &main) {
            QTest::mouseClick(option(main, 1), Qt::LeftButton); }) << "English" << 1;
        QTest::newRow("space on English") << Choose([option](window::MainWindow &main) {
            option(main, 1)->setFocus();
            QTest::keyClick(option(main, 1), Qt::Key_Space); }) << "English" << 1;
        QTest::newRow("arrow key from Chinese") << Choose([option](window::MainWindow &main) {
            option(main, 0)->setFocus();
            QTest::keyClick(option(main, 0), Qt::Key_Right); }) << "English" << 1;
        // Selection from code must also run the language handling exactly once.
        QTest::newRow("selected by the program") << Choose([option](window::MainWindow &main) {
            option(main, 1)->setChecked(true); }) << "English" << 1;
        QTest::newRow("mouse on Chinese, already selected") << Choose([option](window::MainWindow &main) {
            QTest::mouseClick(option(main, 0), Qt::LeftButton); }) << "Chinese" << 1;
        // Toggling an already selected option through its accessible action must not run the
        // handling at all, unlike a mouse click on it.
        QTest::newRow("screen reader toggles Chinese, already selected")
            << act(0, QAccessibleActionInterface::toggleAction()) << "Chinese" << 0;
        // clang-format on
    }
    void optionsAnyWayTheyAreChosen()
    {
        QFETCH(Choose, choose);
        QFETCH(QString, language);
        QFETCH(int, runs);
        WindowRig rig;
        window::MainWindow &main = rig.startAndShow();
        // The spy is connected after startAndShow, so any run during start-up is not counted.
        QSignalSpy applied(&main, &window::MainWindow::languageApplied);
        choose(main);
        QCOMPARE(main.Language, language);
        QCOMPARE(applied.size(), runs);
        // The caption of Frame2 index 1 shows that the handling actually relabelled the window,
        // not only set Language.
        QCOMPARE(main.Frame2.at(1)->title(),
            language == QLatin1String("English") ? QStringLiteral("Language") : QStringLiteral("语言选择"));
    }

    // Back to Chinese through the screen reader: the Chinese captions return, and the first
    // option keeps the caption "Chinese".
    void screenReaderSwitchesBack()
    {
        WindowRig rig;
        window::MainWindow &main = rig.startAndShow();
        // Switches to English first, so the second toggle is a real change back.
        readerOf(main.Option1.at(1))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        readerOf(main.Option1.at(0))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(main.Language, QStringLiteral("Chinese"));
        QCOMPARE(main.Frame2.at(80)->title(), QStringLiteral("输入电位器"));
        // The option's own caption stays "Chinese" even after the other captions return to
        // Chinese.
        QCOMPARE(main.Option1.at(0)->text(), QStringLiteral("Chinese"));
    }

    void namesAndDescriptionsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("control");
        // Holds a QAccessible::Text value as an int; it is cast back when reading at 435.
        QTest::addColumn<int>("which"); // QAccessible::Text
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        // clang-format off
        QTest::newRow("Vout") << "Mains_ULN_label(16)" << int(QAccessible::Description) << "输出电压" << "Output voltage";
        QTest::newRow("Limit") << "Mains_ULL_label(3)" << int(QAccessible::Description) << "输入电位器限值"
                               << "Input potentiometer limit";
        QTest::newRow("date") << "PCDate_Label" << int(QAccessible::Description) << "电脑日期" << "PC date";
        QTest::newRow("UP, inactive") << "OUT1_LED" << int(QAccessible::Description) << "输入无效" << "Input inactive";
        QTest::newRow("port list") << "COM_Combo" << int(QAccessible::Name) << "串口" << "Serial port";
        QTest::newRow("spinner") << "Soft_ADDR_UpDown" << int(QAccessible::Name) << "模块地址增减"
                                 << "Module address up-down";
        QTest::newRow("receive lamp") << "RXD_Lamp" << int(QAccessible::Name) << "接收指示灯" << "Receive lamp";
        // clang-format on
    }
    void namesAndDescriptionsFollowTheLanguage()
    {
        QFETCH(QString, control);
        QFETCH(int, which);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        WindowRig rig;
        window::MainWindow &main = rig.startAndShow();
        // One interface is fetched and then read in all three languages, so its texts must follow
        // the language each time they are read.
        QAccessibleInterface *reader = readerOf(rig.control(control));
        QCOMPARE(reader->text(QAccessible::Text(which)), chinese);
        // A click on option 1 switches to English and a click on option 0 switches back.
        QTest::mouseClick(main.Option1.at(1), Qt::LeftButton);
        QCOMPARE(reader->text(QAccessible::Text(which)), english);
        QTest::mouseClick(main.Option1.at(0), Qt::LeftButton);
        QCOMPARE(reader->text(QAccessible::Text(which)), chinese);
    }

    // A value is read with its quantity: "Vout", "25.0V".
    void valuesAreLabelledByTheirCaptions_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        // clang-format off
        QTest::newRow("Time") << "Mains_ULL_label(0)" << "Time";
        QTest::newRow("Mult") << "Mains_ULL_label(1)" << "Mult";
        QTest::newRow("Preset") << "Mains_ULL_label(2)" << "Preset";
        QTest::newRow("Limit") << "Mains_ULL_label(3)" << "Limit";
        QTest::newRow("PWM set-point") << "Mains_ULL_label(4)" << "PWM";
        QTest::newRow("DC") << "Mains_ULN_label(0)" << "DC";
        QTest::newRow("Vout") << "Mains_ULN_label(16)" << "Vout";
        QTest::newRow("Iout") << "Mains_ULN_label(17)" << "Iout";
        QTest::newRow("PWM") << "Mains_ULN_label(9)" << "PWM";
        QTest::newRow("version") << "ModVer_Label" << "模块版本";
        QTest::newRow("UP") << "OUT1_LED" << "UP";
        QTest::newRow("DOWN") << "OUT2_LED" << "DOWN";
        QTest::newRow("PRESET") << "OUT3_LED" << "PRESET";
        QTest::newRow("VIN EN") << "OUT4_LED" << "VIN EN";
        QTest::newRow("port list") << "COM_Combo" << "COM 端口";
        // clang-format on
    }
    void valuesAreLabelledByTheirCaptions()
    {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        WindowRig rig;
        rig.startAndShow();
        QWidget *widget = rig.control(control);
        // Only QLabel values get a text. Their accessible Name must then be the value itself, so
        // the caption has to come from the label relation. Other controls skip this step.
        if (auto *value = qobject_cast<QLabel *>(widget)) {
            value->setText(QStringLiteral("25.0V"));
            QCOMPARE(readerOf(value)->text(QAccessible::Name), QStringLiteral("25.0V"));
        }
        auto *label = qobject_cast<QLabel *>(labelOf(widget));
        QVERIFY2(label, "no caption labels it");
        QCOMPARE(label->text(), caption);
        // And the other way: the caption says what it labels.
        bool labels = false;
        // Checks the reverse relation, from the caption to the widget it labels, over every
        // Labelled entry.
        for (const auto &[other, relation] : readerOf(label)->relations(QAccessible::Labelled))
            labels = labels || other->object() == widget;
        QVERIFY(labels);
    }

    // An input indicator and a lamp are read-only check boxes whose checked state is the input's
    // or the lamp's; the operator cannot change them.
    void indicatorsAndLampsTellTheirState_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("input indicator") << "OUT3_LED";
        QTest::newRow("receive lamp") << "RXD_Lamp";
        QTest::newRow("transmit lamp") << "TXD_Lamp";
    }
    void indicatorsAndLampsTellTheirState()
    {
        QFETCH(QString, control);
        WindowRig rig;
        rig.startAndShow();
        QWidget *widget = rig.control(control);
        // An IndicatorButton is lit with a green background and cleared with its button face. Any
        // other control is taken as a FilledShape filled green or white.
        const auto light = [widget](bool on) {
            if (auto *led = qobject_cast<widgets::IndicatorButton *>(widget))
                on ? led->setBackgroundColour(widgets::kGreen) : led->setButtonFace();
            else
                qobject_cast<widgets::FilledShape *>(widget)->setFillColor(on ? widgets::kGreen : widgets::kWhite);
        };
        QAccessibleInterface *reader = readerOf(widget);
        QCOMPARE(reader->role(), QAccessible::CheckBox);
        // Off, on, off, so the checked state is seen to follow the colour in both directions, not
        // just to match the start.
        for (const bool on : {false, true, false}) {
            light(on);
            const QAccessible::State state = reader->state();
            QVERIFY(state.checkable);
            QCOMPARE(bool(state.checked), on);
            QVERIFY(state.readOnly);
            QVERIFY(!state.disabled);
        }
        // Either no action interface or one with an empty action list passes; both leave the
        // operator nothing to trigger.
        QVERIFY(reader->actionInterface() == nullptr || reader->actionInterface()->actionNames().isEmpty());
    }

    // The spinner's value is the module address; increase and decrease step it, as its arrows do.
    void spinnerValueAndSteps()
    {
        WindowRig rig;
        window::MainWindow &main = rig.startAndShow();
        QAccessibleInterface *reader = readerOf(main.Soft_ADDR_UpDown);
        QCOMPARE(reader->role(), QAccessible::SpinBox);
        QAccessibleValueInterface *value = reader->valueInterface();
        QVERIFY(value);
        // Starts at address 1 in the range 1 to 254.
        QCOMPARE(value->currentValue().toInt(), 1);
        QCOMPARE(value->minimumValue().toInt(), 1);
        QCOMPARE(value->maximumValue().toInt(), 254);
        QAccessibleActionInterface *actions = reader->actionInterface();
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
        // Two increases step 1 to 3, and the address text box mirrors each step.
        actions->doAction(QAccessibleActionInterface::increaseAction());
        actions->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(value->currentValue().toInt(), 3);
        QCOMPARE(main.Soft_ADDR_TextBox->text(), QStringLiteral("3"));
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        QCOMPARE(value->currentValue().toInt(), 2);
        QCOMPARE(main.Soft_ADDR_TextBox->text(), QStringLiteral("2"));
        QCOMPARE(reader->text(QAccessible::Value), QStringLiteral("2"));
    }

    // Lines and empty boxes are not in the tree: the calibration frame holds what it shows.
    void decorationsAreLeftOut()
    {
        WindowRig rig;
        window::MainWindow &main = rig.startAndShow();
        QList<QObject *> reachable;
        // Walks from the main window, which is what a screen reader reaches.
        collect(readerOf(&main), reachable);
        for (QObject *object : std::as_const(reachable)) {
            const QString name = object->objectName();
            // Every object name with these prefixes, or equal to Alarms_Label, is a decoration
            // that must not be reachable; the failing name is the message.
            QVERIFY2(!name.startsWith(u"Line9") && !name.startsWith(u"Label4") && !name.startsWith(u"Hint_Label")
                    && name != u"Alarms_Label",
                qPrintable(name));
        }
        QStringList calibration;
        // Frame2 index 79 is the calibration frame; it must be a Grouping whose children are
        // exactly the controls it shows.
        QAccessibleInterface *frame = readerOf(main.Frame2.at(79));
        QCOMPARE(frame->role(), QAccessible::Grouping);
        QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("输入电压校准"));
        for (int i = 0; i < frame->childCount(); ++i)
            calibration << frame->child(i)->object()->objectName();
        // Sorted so that the order of the children does not matter.
        calibration.sort();
        QCOMPARE(calibration,
            (QStringList {"Cmd_Set(0)", "Label2(110)", "Mains_ULN_label(0)", "Mains_ULN_label(3)", "Mains_ULN_label(8)",
                "Txt_Update(0)"}));
        // Everything else the window shows is still there.
        for (const char *name : {"TXD_Lamp", "RXD_Lamp", "Soft_ADDR_UpDown", "PCDate_Label", "Label55(0)"})
            QVERIFY2(reachable.contains(rig.control(QString::fromLatin1(name))), name);
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
