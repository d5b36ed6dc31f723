#pragma once

#include "widgets/message_boxes.h"

class QWidget;

namespace widgets {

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

} // namespace widgets
