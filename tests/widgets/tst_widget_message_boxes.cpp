/*
 * Drives real QMessageBox dialogs through widgets::WidgetMessageBoxes::show and checks both the
 * answer returned and what the box looked like while open. show blocks inside the box's own event
 * loop, so actOnTheNextBox must be armed before show is called. Its timer fires inside that loop,
 * copies the box's state into a Seen record, and then clicks, presses a key or closes the window.
 * answers is table-driven: each row pairs a button set and an action with the expected
 * MessageAnswer and the buttons, default button and icon the box must show.
 * theBoxBelongsToItsWindow checks the box's parent.
 */
#include "widgets/widget_message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace std::chrono_literals;
using widgets::MessageAnswer;
using widgets::MessageButtons;
using widgets::MessageIcon;

namespace {

// What the operator does with the box.
enum class Act { ClickRetry, ClickOk, ClickCancel, Escape, Enter, CloseTheBox };

// The box as it was found on screen, before the operator acted.
struct Seen
{
    // Stays false when no visible modal QMessageBox ever turned up, which answers reports as "no
    // message box was shown".
    bool found = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Taken from the default QPushButton through standardButton, so it is NoButton when the
    // default is not one of the standard buttons.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool modal = false;
    // Only compared by address; it is never dereferenced after the box has gone.
    const QWidget *parent = nullptr;
};

// Once a message box is open (the box's own event loop runs), records it and acts on it.
void actOnTheNextBox(Act act, Seen &seen)
{
    // Heap-allocated with no parent because it has to outlive this function and tick inside the
    // nested loop of show; it deletes itself through deleteLater once it has acted.
    auto *poll = new QTimer;
    poll->setInterval(5ms);
    // The timer is the context object, so the connection ends with it. seen is captured by
    // reference, so the caller's Seen must outlive the box.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, &seen] {
        // Before show runs there is no modal widget, and the box may exist before it is visible;
        // in both cases the tick returns and waits for the next one.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopping first makes the act happen only once, because deleteLater only deletes after
        // control returns to the event loop.
        poll->stop();
        poll->deleteLater();
        seen.found = true;
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.modal = box->isModal();
        seen.parent = box->parentWidget();
        // Everything is recorded before acting, because the act closes the box and lets show
        // return.
        switch (act) {
        case Act::ClickRetry: QTest::mouseClick(box->button(QMessageBox::Retry), Qt::LeftButton); break;
        case Act::ClickOk: QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton); break;
        case Act::ClickCancel: QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton); break;
        case Act::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
        case Act::Enter: QTest::keyClick(box, Qt::Key_Return); break;
        // Closes through the platform window, as a window manager would, rather than through a
        // button or a key.
        case Act::CloseTheBox: box->windowHandle()->close(); break;
        }
    });
    poll->start();
}

} // namespace

// These metatype declarations let QTest::addColumn and QFETCH carry the enums and Act.
Q_DECLARE_METATYPE(widgets::MessageButtons)
Q_DECLARE_METATYPE(widgets::MessageIcon)
Q_DECLARE_METATYPE(widgets::MessageAnswer)
Q_DECLARE_METATYPE(Act)

// The real message boxes (QMessageBox), driven as the operator drives them: a click on each
// button, Escape, Enter and closing the box. The first button is the default; Escape and closing
// answer Cancel where there is one, OK where there is none.
class TestWidgetMessageBoxes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<Act>("act");
        QTest::addColumn<MessageAnswer>("answer");
        // These three columns hold QMessageBox enum values as ints and are compared against int
        // casts of what Seen recorded.
        QTest::addColumn<int>("shownButtons"); // QMessageBox::StandardButtons
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("shownIcon");

        const int retryCancel = QMessageBox::Retry | QMessageBox::Cancel;
        const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
        const int ok = QMessageBox::Ok;
        // Every row made here uses the Warning icon. For example, RetryCancel gives shown =
        // Retry|Cancel and first = Retry, while OkCancel gives Ok|Cancel and first = Ok.
        const auto row = [&](const char *name, MessageButtons buttons, Act act, MessageAnswer answer) {
            const int shown = buttons == MessageButtons::Ok ? ok
                : buttons == MessageButtons::OkCancel       ? okCancel
                                                            : retryCancel;
            const int first = buttons == MessageButtons::RetryCancel ? QMessageBox::Retry : QMessageBox::Ok;
            QTest::newRow(name) << buttons << MessageIcon::Warning << act << answer << shown << first
                                << int(QMessageBox::Warning);
        };
        row("Retry/Cancel: Retry", MessageButtons::RetryCancel, Act::ClickRetry, MessageAnswer::Retry);
        row("Retry/Cancel: Cancel", MessageButtons::RetryCancel, Act::ClickCancel, MessageAnswer::Cancel);
        // Escape on a box with Cancel must answer Cancel, not the default Retry.
        row("Retry/Cancel: Escape is Cancel", MessageButtons::RetryCancel, Act::Escape, MessageAnswer::Cancel);
        row("Retry/Cancel: Enter takes the first", MessageButtons::RetryCancel, Act::Enter, MessageAnswer::Retry);
        row("Retry/Cancel: closing is Cancel", MessageButtons::RetryCancel, Act::CloseTheBox, MessageAnswer::Cancel);
        row("OK: OK", MessageButtons::Ok, Act::ClickOk, MessageAnswer::Ok);
        // A box with only OK has no Cancel, so Escape and closing both answer OK.
        row("OK: Escape is OK", MessageButtons::Ok, Act::Escape, MessageAnswer::Ok);
        row("OK: Enter", MessageButtons::Ok, Act::Enter, MessageAnswer::Ok);
        row("OK: closing is OK", MessageButtons::Ok, Act::CloseTheBox, MessageAnswer::Ok);
        row("OK/Cancel: OK", MessageButtons::OkCancel, Act::ClickOk, MessageAnswer::Ok);
        row("OK/Cancel: Cancel", MessageButtons::OkCancel, Act::ClickCancel, MessageAnswer::Cancel);
        row("OK/Cancel: Escape is Cancel", MessageButtons::OkCancel, Act::Escape, MessageAnswer::Cancel);
        row("OK/Cancel: Enter takes the first", MessageButtons::OkCancel, Act::Enter, MessageAnswer::Ok);
        row("OK/Cancel: closing is Cancel", MessageButtons::OkCancel, Act::CloseTheBox, MessageAnswer::Cancel);
        // Each icon as the box shows it.
        QTest::newRow("information icon")
            << MessageButtons::OkCancel << MessageIcon::Information << Act::ClickOk << MessageAnswer::Ok << okCancel
            << int(QMessageBox::Ok) << int(QMessageBox::Information);
        // MessageIcon::None must reach the box as QMessageBox::NoIcon.
        QTest::newRow("no icon") << MessageButtons::Ok << MessageIcon::None << Act::ClickOk << MessageAnswer::Ok << ok
                                 << int(QMessageBox::Ok) << int(QMessageBox::NoIcon);
    }
    void answers()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(MessageIcon, icon);
        QFETCH(Act, act);
        QFETCH(MessageAnswer, answer);
        QFETCH(int, shownButtons);
        QFETCH(int, defaultButton);
        QFETCH(int, shownIcon);
        // The text and title keep their blanks, full-width marks and line end.
        const QString text = QStringLiteral("    读配置错误！             \r\n");
        const QString title = QStringLiteral("警  告");

        Seen seen;
        // Armed before show, because show does not return until the box has been answered.
        actOnTheNextBox(act, seen);
        widgets::WidgetMessageBoxes boxes;
        const MessageAnswer answered = boxes.show({text, title, icon, buttons});

        QVERIFY2(seen.found, "no message box was shown");
        QCOMPARE(answered, answer);
        QVERIFY(seen.modal);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.title, title);
        QCOMPARE(int(seen.icon), shownIcon);
        QCOMPARE(int(seen.buttons), shownButtons);
        QCOMPARE(int(seen.defaultButton), defaultButton);
        // Once show has returned, no modal widget may remain.
        QVERIFY2(!QApplication::activeModalWidget(), "the box is gone once answered");
    }

    // A box belongs to the window it is given, which waits for it.
    void theBoxBelongsToItsWindow()
    {
        QWidget window;
        window.show();
        // The window is on screen before the box is shown, so the box opens over a visible parent.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Seen seen;
        actOnTheNextBox(Act::ClickCancel, seen);
        widgets::WidgetMessageBoxes boxes(&window);
        const MessageAnswer answered = boxes.show({QStringLiteral("The COM error!"), QStringLiteral("Error"),
            MessageIcon::Warning, MessageButtons::RetryCancel});
        QVERIFY(seen.found);
        QCOMPARE(answered, MessageAnswer::Cancel);
        QVERIFY(seen.modal);
        // The box's parent widget must be the window that was handed to WidgetMessageBoxes.
        QCOMPARE(seen.parent, static_cast<const QWidget *>(&window));
    }
};

// QTEST_MAIN creates the QApplication that the boxes and activeModalWidget need.
QTEST_MAIN(TestWidgetMessageBoxes)
#include "tst_widget_message_boxes.moc"
