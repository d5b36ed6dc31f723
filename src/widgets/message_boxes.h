#pragma once

#include <QString>

namespace widgets {

enum class MessageIcon { None, Information, Warning };
enum class MessageButtons { Ok, OkCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Retry };

struct Message
{
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;

    friend bool operator==(const Message &, const Message &) = default;
};

// Modal message boxes. The first button is the default; Escape (or closing the box) answers
// Cancel where there is one, OK otherwise. The window shows them with QMessageBox
// (widget_message_boxes.h); tests answer them from a script.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    virtual MessageAnswer show(const Message &message) = 0;
};

} // namespace widgets
