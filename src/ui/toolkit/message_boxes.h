#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace toolkit {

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
// Cancel where there is one, OK otherwise. Tests answer them from a script.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    virtual MessageAnswer show(const Message &message) = 0;
};

// The real boxes, over QMessageBox, parented to the main window.
class WidgetMessageBoxes : public MessageBoxes
{
public:
    explicit WidgetMessageBoxes(QWidget *parent = nullptr) : parent_(parent) { }
    void setParent(QWidget *parent) { parent_ = parent; }
    MessageAnswer show(const Message &message) override;

private:
    QWidget *parent_;
};

} // namespace toolkit
