/*
 * Tests the main window's calibration entry and its address field with the up-down spinner, first
 * as pure rules checked against tables (calibrationEntryRule, addressRule,
 * calibrationKeyAccepted), then in a shown window by typing, tabbing away and clicking.
 * ShownWindow builds the window through WindowRig and waits until it is active, so that focus
 * really moves and the focus-out rules run. Its type() replaces a field's text with key clicks
 * that pass through the key filter, and clickSpinner() clicks one half of the spinner. press()
 * sends raw key events that carry a chosen character. The window cases show that a field keeps
 * what was typed until focus leaves it, and that the rule runs before a button's click or a
 * spinner step acts.
 */
#include "window_rig.h"

#include "widgets/up_down_spinner.h"
#include "window/entry_fields.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A window shown and active, so that the fields take the focus as the operator's would.
struct ShownWindow
{
    WindowRig rig;
    window::MainWindow &main = rig.main();
    QLineEdit &entry = *main.Txt_Update.at(0);
    QLineEdit &address = *main.Soft_ADDR_TextBox;
    widgets::UpDownSpinner &spinner = *main.Soft_ADDR_UpDown;

    ShownWindow()
    {
        main.show();
        // Without an active window, setFocus may not give the field focus and no focus-out would
        // ever happen; a constructor cannot use QVERIFY, so qFatal ends the whole program instead.
        if (!QTest::qWaitForWindowActive(&main))
            qFatal("the window did not become active");
    }

    // Replaces the text of a field by typing, as the operator would.
    static void type(QLineEdit &field, const QString &text)
    {
        field.setFocus(Qt::OtherFocusReason);
        // Selecting all and pressing Backspace empties the field; each character of text then
        // arrives as its own key click, so the filter can drop it.
        field.selectAll();
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClicks(&field, text);
    }

    void clickSpinner(bool up)
    {
        // The right half is taken as the up arrow: for a spinner 20 pixels wide, up clicks at x 15
        // and down at x 5, both at mid-height.
        const QPoint point(up ? spinner.width() * 3 / 4 : spinner.width() / 4, spinner.height() / 2);
        QTest::mouseClick(&spinner, Qt::LeftButton, {}, point);
    }
};

// A key press as the platform delivers it, with the character the key types.
void press(QWidget &widget, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // Unlike a key click, these events carry exactly the given text, so the field sees the
    // character the platform would deliver with the key; sendEvent delivers them at once.
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &up);
}

} // namespace

class TestEntryFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calibrationEntryRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        // clang-format off
        QTest::newRow("above 501 becomes 220") << "600" << "220";
        // 501 is the largest value kept; anything above it, even by a fraction, is replaced by
        // 220.
        QTest::newRow("501 stays") << "501" << "501";
        QTest::newRow("501.5 is above") << "501.5" << "220";
        QTest::newRow("just above 501") << "501.0000001" << "220";
        QTest::newRow("shortest form") << "5.0" << "5";
        QTest::newRow("empty") << "" << "0";
        // Reading stops at the first character that cannot continue the number, and the rest is
        // dropped.
        QTest::newRow("slash ends the number") << "1/2" << "1";
        QTest::newRow("second point ends the number") << "12.3.4" << "12.3";
        QTest::newRow("leading point") << ".5" << "0.5";
        QTest::newRow("pasted negative, no lower limit") << "-5" << "-5";
        QTest::newRow("pasted text") << "abc" << "0";
        // An overflowing positive value counts as above 501, while the negative one is left
        // exactly as typed.
        QTest::newRow("beyond a double") << "1e999" << "220";
        QTest::newRow("beyond a double, negative, as typed") << "-1e999" << "-1e999";
        // clang-format on
    }
    void calibrationEntryRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QCOMPARE(window::calibrationEntryRule(typed), after);
    }

    void addressRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("spinner");
        // clang-format off
        QTest::newRow("empty") << "" << "1" << 1;
        QTest::newRow("abc") << "abc" << "1" << 1;
        QTest::newRow("0") << "0" << "1" << 1;
        QTest::newRow("-5") << "-5" << "1" << 1;
        QTest::newRow("below 1") << "0.6" << "1" << 1;
        QTest::newRow("255") << "255" << "254" << 254;
        QTest::newRow("300") << "300" << "254" << 254;
        QTest::newRow("12abc") << "12abc" << "12" << 12;
        // The "&h" prefix reads the rest as hexadecimal, so FE gives 254.
        QTest::newRow("&hFE") << "&hFE" << "254" << 254;
        QTest::newRow("1e2") << "1e2" << "100" << 100;
        // A fractional address in range keeps its text, while the spinner value rounds half to
        // even: 4.5 gives 4, 1.5 gives 2, 253.5 gives 254.
        QTest::newRow("4.5 rounds to even") << "4.5" << "4.5" << 4;
        QTest::newRow("1.5 rounds to even") << "1.5" << "1.5" << 2;
        QTest::newRow("253.5 rounds to even") << "253.5" << "253.5" << 254;
        QTest::newRow("beyond a double") << "1e999" << "254" << 254;
        // Leading blanks are skipped before the number is read.
        QTest::newRow("beyond a double, negative") << " -1e999" << "1" << 1;
        // clang-format on
    }
    void addressRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(int, spinner);
        const window::AddressRuleResult result = window::addressRule(typed);
        QCOMPARE(result.text, after);
        QCOMPARE(result.spinnerValue, spinner);
    }

    void calibrationKeys_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("accepted");
        // clang-format off
        QTest::newRow("backspace") << 8 << true;
        QTest::newRow("full stop") << 46 << true;
        QTest::newRow("slash") << 47 << true;
        QTest::newRow("0") << 48 << true;
        QTest::newRow("9") << 57 << true;
        QTest::newRow("colon") << 58 << false;
        QTest::newRow("minus") << 45 << false;
        QTest::newRow("plus") << 43 << false;
        QTest::newRow("blank") << 32 << false;
        QTest::newRow("Enter") << 13 << false;
        QTest::newRow("Ctrl+C") << 3 << false;
        QTest::newRow("Ctrl+V") << 22 << false;
        QTest::newRow("Ctrl+X") << 24 << false;
        QTest::newRow("letter") << int('e') << false;
        QTest::newRow("full-width digit") << 0xFF11 << false;
        // clang-format on
    }
    void calibrationKeys()
    {
        QFETCH(int, code);
        QFETCH(bool, accepted);
        // Each code is passed to the filter as a single UTF-16 unit.
        QCOMPARE(window::calibrationKeyAccepted(char16_t(code)), accepted);
    }

    // The key filter at work in the field: typed characters other than digits, point, slash and
    // backspace never arrive.
    void typingIntoTheCalibrationEntry_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("a number") << "12.5" << "12.5";
        QTest::newRow("a fraction") << "1/2" << "1/2";
        QTest::newRow("letters dropped") << "12a.5x" << "12.5";
        // Each refused key is dropped on its own, so the digits that remain run together.
        QTest::newRow("signs and blanks dropped") << "-5 +6" << "56";
        QTest::newRow("no exponent") << "1e2" << "12";
        QTest::newRow("no comma") << "3,5" << "35";
        // clang-format on
    }
    void typingIntoTheCalibrationEntry()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        ShownWindow w;
        ShownWindow::type(w.entry, keys);
        QCOMPARE(w.entry.text(), text);
    }

    void editingKeysStillWork()
    {
        ShownWindow w;
        ShownWindow::type(w.entry, QStringLiteral("1234"));
        // The cursor is at the end, so Backspace removes the last digit.
        QTest::keyClick(&w.entry, Qt::Key_Backspace);
        QCOMPARE(w.entry.text(), QStringLiteral("123"));
        // Two steps left put the cursor between 1 and 2, so Delete removes the 2, giving "13".
        QTest::keyClick(&w.entry, Qt::Key_Left);
        QTest::keyClick(&w.entry, Qt::Key_Left);
        // The Delete key as X11 delivers it, with the DEL character.
        press(w.entry, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        QCOMPARE(w.entry.text(), QStringLiteral("13"));
        QTest::keyClick(&w.entry, Qt::Key_Home);
        // Typing at the start inserts the digit before the others, giving "913".
        QTest::keyClicks(&w.entry, QStringLiteral("9"));
        QCOMPARE(w.entry.text(), QStringLiteral("913"));

        // Ctrl+V types the control character 22: cancelled, nothing is pasted.
        QApplication::clipboard()->setText(QStringLiteral("77"));
        // Had the paste gone through, "77" would appear in the text; the unchanged "913" shows the
        // key was cancelled.
        press(w.entry, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        QCOMPARE(w.entry.text(), QStringLiteral("913"));
        // Enter is cancelled as well, and changes nothing.
        press(w.entry, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCOMPARE(w.entry.text(), QStringLiteral("913"));
        // Enter must not move the focus away, which would also run the focus-out rule.
        QVERIFY(w.entry.hasFocus());
    }

    void calibrationEntryOnLosingTheFocus_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        // clang-format off
        QTest::newRow("600") << "600" << "220";
        QTest::newRow("5.0") << "5.0" << "5";
        QTest::newRow("12.3.4") << "12.3.4" << "12.3";
        QTest::newRow("empty") << "" << "0";
        // clang-format on
    }
    void calibrationEntryOnLosingTheFocus()
    {
        QFETCH(QString, keys);
        QFETCH(QString, after);
        ShownWindow w;
        ShownWindow::type(w.entry, keys);
        // While the field keeps focus, even out-of-range text such as 600 stays as typed.
        QCOMPARE(w.entry.text(), keys); // as typed, until the focus leaves
        QTest::keyClick(&w.entry, Qt::Key_Tab);
        QVERIFY(!w.entry.hasFocus());
        QCOMPARE(w.entry.text(), after);
    }

    // The focus leaves the entry before the button's click: the calibration reads the corrected
    // text.
    void theSetButtonSeesTheCorrectedEntry()
    {
        ShownWindow w;
        QString seenByTheClick;
        QObject::connect(
            w.main.Cmd_Set.at(0), &QPushButton::clicked, &w.main, [&] { seenByTheClick = w.entry.text(); });
        ShownWindow::type(w.entry, QStringLiteral("600"));
        // The click moves focus to the button first, so the entry's rule turns 600 into 220 before
        // clicked is emitted.
        QTest::mouseClick(w.main.Cmd_Set.at(0), Qt::LeftButton);
        QCOMPARE(seenByTheClick, QStringLiteral("220"));
    }

    // A menu's paste is not filtered; only the lost-focus rule applies to it.
    void pastedTextMeetsOnlyTheRule()
    {
        ShownWindow w;
        w.entry.setFocus();
        w.entry.selectAll();
        QApplication::clipboard()->setText(QStringLiteral("-5"));
        // paste() inserts the clipboard text directly, without key events, so the filter never
        // sees the minus sign.
        w.entry.paste();
        QCOMPARE(w.entry.text(), QStringLiteral("-5"));
        QTest::keyClick(&w.entry, Qt::Key_Tab);
        QCOMPARE(w.entry.text(), QStringLiteral("-5"));
    }

    void addressOnLosingTheFocus_data()
    {
        QTest::addColumn<int>("spinnerBefore");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("spinnerAfter");
        // clang-format off
        QTest::newRow("4.5 moves the spinner to 4") << 1 << "4.5" << "4" << 4;
        QTest::newRow("4.5 with the spinner at 4 stays") << 4 << "4.5" << "4.5" << 4;
        QTest::newRow("253.5 gives 254") << 1 << "253.5" << "254" << 254;
        QTest::newRow("300 gives 254") << 10 << "300" << "254" << 254;
        QTest::newRow("empty gives 1") << 100 << "" << "1" << 1;
        QTest::newRow("abc gives 1") << 100 << "abc" << "1" << 1;
        QTest::newRow("12abc gives 12") << 12 << "12abc" << "12" << 12;
        QTest::newRow("&hFE gives 254") << 1 << "&hFE" << "254" << 254;
        QTest::newRow("1e2 gives 100") << 1 << "1e2" << "100" << 100;
        // clang-format on
    }
    void addressOnLosingTheFocus()
    {
        QFETCH(int, spinnerBefore);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(int, spinnerAfter);
        ShownWindow w;
        // Setting the spinner also writes its value into the address field, which the next line
        // checks.
        w.spinner.setValue(spinnerBefore);
        QCOMPARE(w.address.text(), QString::number(spinnerBefore));
        ShownWindow::type(w.address, keys);
        QCOMPARE(w.address.text(), keys); // held as typed while the operator types
        QTest::keyClick(&w.address, Qt::Key_Tab);
        // Tab moves focus from the address to the spinner, and that focus change is what runs the
        // address rule.
        QCOMPARE(QApplication::focusWidget(), &w.spinner);
        QCOMPARE(w.address.text(), after);
        QCOMPARE(w.spinner.value(), spinnerAfter);
    }

    void spinnerSteps_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<bool>>("clicks"); // true: the up arrow
        QTest::addColumn<QString>("field");
        // clang-format off
        QTest::newRow("up from 253") << 253 << QList<bool>{true} << "254";
        // The steps stop at the limits 1 and 254 rather than wrapping around.
        QTest::newRow("up at 254 stays") << 254 << QList<bool>{true} << "254";
        QTest::newRow("down at 1 stays") << 1 << QList<bool>{false} << "1";
        QTest::newRow("down from 2") << 2 << QList<bool>{false} << "1";
        QTest::newRow("up, up, down") << 100 << QList<bool>{true, true, false} << "101";
        // clang-format on
    }
    void spinnerSteps()
    {
        QFETCH(int, start);
        QFETCH(QList<bool>, clicks);
        QFETCH(QString, field);
        ShownWindow w;
        w.spinner.setValue(start);
        for (const bool up : clicks)
            w.clickSpinner(up);
        QCOMPARE(w.address.text(), field);
        QCOMPARE(w.spinner.value(), field.toInt());
        // A click on the spinner also gives it focus.
        QVERIFY(w.spinner.hasFocus());
    }

    void spinnerKeys()
    {
        ShownWindow w;
        w.spinner.setValue(10);
        w.spinner.setFocus();
        QTest::keyClick(&w.spinner, Qt::Key_Up);
        // Up and Right each step up by one: 10 becomes 12, then Down gives 11.
        QTest::keyClick(&w.spinner, Qt::Key_Right);
        QCOMPARE(w.address.text(), QStringLiteral("12"));
        QTest::keyClick(&w.spinner, Qt::Key_Down);
        QCOMPARE(w.address.text(), QStringLiteral("11"));
    }

    // A click on the spinner takes the focus from the address field: the address rule runs on
    // the typed text first, and the click steps from there.
    void aSpinnerClickStartsFromTheTypedAddress_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("field");
        // clang-format off
        QTest::newRow("100, up") << "100" << true << "101";
        QTest::newRow("100, down") << "100" << false << "99";
        QTest::newRow("300, up: held at 254") << "300" << true << "254";
        // The rule first turns 4.5 into 4, because the spinner stood at 50, and the up click then
        // gives 5.
        QTest::newRow("4.5, up: 4, then 5") << "4.5" << true << "5";
        // "abc" becomes 1, and a down click at the lower limit leaves it there.
        QTest::newRow("abc, down: 1, stays") << "abc" << false << "1";
        // clang-format on
    }
    void aSpinnerClickStartsFromTheTypedAddress()
    {
        QFETCH(QString, keys);
        QFETCH(bool, up);
        QFETCH(QString, field);
        ShownWindow w;
        w.spinner.setValue(50);
        ShownWindow::type(w.address, keys);
        w.clickSpinner(up);
        QCOMPARE(w.address.text(), field);
        QCOMPARE(w.spinner.value(), field.toInt());
    }
};

// QTEST_MAIN creates the application and runs each private slot, once for every row its _data slot
// adds.
QTEST_MAIN(TestEntryFields)
#include "tst_entry_fields.moc"
