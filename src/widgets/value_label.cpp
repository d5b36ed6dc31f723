#include "value_label.h"

namespace toolkit {

ValueLabel::ValueLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    if (parent)
        setBackgroundRole(parent->backgroundRole());
    setAutoFillBackground(true);
}

} // namespace toolkit
