#include "widgets/accessibility.h"

#include "widgets/caption_frame.h"
#include "widgets/filled_shape.h"
#include "widgets/indicator_button.h"
#include "widgets/up_down_spinner.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>

namespace widgets {

namespace {

constexpr char kDecorationProperty[] = "toolkitDecoration";
constexpr char kHoldsDecorationsProperty[] = "toolkitHoldsDecorations";

// A control whose state is all it says: a check box that the operator cannot change.
class ReadOnlyCheckAccessible : public QAccessibleWidget
{
public:
    ReadOnlyCheckAccessible(QWidget *widget, bool (*checked)(const QWidget &))
        : QAccessibleWidget(widget, QAccessible::CheckBox), checked_(checked)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = checked_(*widget());
        state.readOnly = true;
        // An input indicator is a disabled button only so that it takes no input: it is shown,
        // and meant to be read, like any other control.
        state.disabled = false;
        state.focusable = false;
        return state;
    }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString &) override { }

private:
    bool (*checked_)(const QWidget &);
};

bool inputActive(const QWidget &widget) { return !static_cast<const IndicatorButton &>(widget).showsButtonFace(); }
bool lampLit(const QWidget &widget) { return static_cast<const FilledShape &>(widget).fillColor() != kWhite; }

class SpinnerAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SpinnerAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::SpinBox) { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(spinner().value());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return spinner().value(); }
    void setCurrentValue(const QVariant &value) override { spinner().setValue(value.toInt()); }
    QVariant maximumValue() const override { return spinner().maximum(); }
    QVariant minimumValue() const override { return spinner().minimum(); }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << increaseAction() << decreaseAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (!widget()->isEnabled())
            return;
        if (action == increaseAction())
            spinner().stepBy(1);
        else if (action == decreaseAction())
            spinner().stepBy(-1);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    UpDownSpinner &spinner() const { return *static_cast<UpDownSpinner *>(widget()); }
};

// A container that leaves its decorations out of the children it lists. A frame keeps the role
// and name of a group box.
class ContainerAccessible : public QAccessibleWidget
{
public:
    explicit ContainerAccessible(QWidget *widget)
        : QAccessibleWidget(widget, qobject_cast<QGroupBox *>(widget) ? QAccessible::Grouping : QAccessible::Pane)
    { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto *frame = qobject_cast<const QGroupBox *>(widget()))
                return frame->title();
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = shownChildren();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(shownChildren().indexOf(qobject_cast<QWidget *>(child->object())));
    }

private:
    QList<QWidget *> shownChildren() const
    {
        QList<QWidget *> shown;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && !isDecoration(*child))
                shown.append(child);
        }
        return shown;
    }
};

class DecorationAccessible : public QAccessibleWidget
{
public:
    explicit DecorationAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::NoRole) { }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // Asked once for each class from the object's own up to QObject: answer for the object's own
    // class only, so that Qt's interface for a base class is never taken from it by mistake.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (isDecoration(*widget))
        return new DecorationAccessible(widget);
    if (qobject_cast<IndicatorButton *>(widget))
        return new ReadOnlyCheckAccessible(widget, inputActive);
    if (qobject_cast<FilledShape *>(widget))
        return new ReadOnlyCheckAccessible(widget, lampLit);
    if (qobject_cast<UpDownSpinner *>(widget))
        return new SpinnerAccessible(widget);
    // A frame's interface may be made while the frame is built, before its decorations are: a
    // frame always lists its children through the interface that leaves decorations out.
    if (qobject_cast<CaptionFrame *>(widget) || widget->property(kHoldsDecorationsProperty).toBool())
        return new ContainerAccessible(widget);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void markDecoration(QWidget &widget)
{
    widget.setProperty(kDecorationProperty, true);
    if (QWidget *container = widget.parentWidget())
        container->setProperty(kHoldsDecorationsProperty, true);
}

bool isDecoration(const QWidget &widget) { return widget.property(kDecorationProperty).toBool(); }

void notifyCheckedChanged(QWidget &widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(&widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace widgets
