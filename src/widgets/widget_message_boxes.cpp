/*
 * Builds a modal QMessageBox, parented to parent_, from a Message's title, text, icon and button
 * set, runs it, and maps the button the operator pressed back to a MessageAnswer.
 */
#include "widgets/widget_message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace widgets {

MessageAnswer WidgetMessageBoxes::show(const Message &message)
{
    QMessageBox box(parent_);
    box.setWindowTitle(message.title);
    box.setText(message.text);
    switch (message.icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    }
    QPushButton *first = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *retry = nullptr;
    QPushButton *ok = nullptr;
    switch (message.buttons) {
    case MessageButtons::Ok:
        first = ok = box.addButton(QMessageBox::Ok);
        box.setEscapeButton(ok);
        break;
    case MessageButtons::OkCancel:
        first = ok = box.addButton(QMessageBox::Ok);
        cancel = box.addButton(QMessageBox::Cancel);
        break;
    case MessageButtons::RetryCancel:
        first = retry = box.addButton(QMessageBox::Retry);
        cancel = box.addButton(QMessageBox::Cancel);
        break;
    }
    // The first button added is the default in every set; Escape presses Cancel where the set has
    // one, and Ok in the Ok-only set.
    box.setDefaultButton(first);
    if (cancel)
        box.setEscapeButton(cancel);
    box.exec();
    const auto *clicked = box.clickedButton();
    // The pointer checks keep a null clicked button from matching an absent Retry or Ok button;
    // anything else answers Cancel, or Ok when the set has no Cancel.
    if (clicked == retry && retry)
        return MessageAnswer::Retry;
    if (clicked == ok && ok)
        return MessageAnswer::Ok;
    return cancel ? MessageAnswer::Cancel : MessageAnswer::Ok;
}

} // namespace widgets
