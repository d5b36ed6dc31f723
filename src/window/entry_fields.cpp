#include "window/entry_fields.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "widgets/up_down_spinner.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace window {

namespace {

constexpr double kHighestCalibrationEntry = 501;
const QString kCalibrationEntryAboveLimit = QStringLiteral("220");

enum class Beyond { No, Above, Below };

// The numeric value of a text, or which way it lies beyond the range of a double ("1e999",
// "-1e999"): such a text has a number, only none that a double can hold.
double numericValue(const QString &text, Beyond &beyond)
{
    beyond = Beyond::No;
    try {
        return core::leadingNumber(text);
    } catch (const core::Failure &) {
        const QString number = text.trimmed();
        beyond = number.startsWith(QLatin1Char('-')) ? Beyond::Below : Beyond::Above;
        return 0;
    }
}

} // namespace

bool calibrationKeyAccepted(char16_t code) { return !(code > 57 || (code < 46 && code != 8)); }

QString calibrationEntryRule(const QString &text)
{
    Beyond beyond;
    const double value = numericValue(text, beyond);
    // Beyond the range of a double: above the limit like any large number; with a minus sign the
    // text is left as typed, as the entry has no lower limit.
    if (beyond == Beyond::Above)
        return kCalibrationEntryAboveLimit;
    if (beyond == Beyond::Below)
        return text;
    const QString shortest = core::generalForm(value);
    // The limit is tested on the number the text now holds, not on the value typed.
    if (core::strictNumber(shortest) > kHighestCalibrationEntry)
        return kCalibrationEntryAboveLimit;
    return shortest;
}

std::uint8_t moduleAddressOf(const QString &addressText) { return core::toByte(core::leadingNumber(addressText)); }

AddressRuleResult addressRule(const QString &text)
{
    Beyond beyond;
    const double value = numericValue(text, beyond);
    QString result;
    if (beyond == Beyond::Above)
        result = QString::number(kHighestAddress);
    else if (beyond == Beyond::Below)
        result = QString::number(kLowestAddress);
    else
        result = core::generalForm(value);
    if (core::strictNumber(result) > kHighestAddress)
        result = QString::number(kHighestAddress);
    if (core::strictNumber(result) < kLowestAddress)
        result = QString::number(kLowestAddress);
    return {result, core::toInt32(core::strictNumber(result))};
}

EntryFields::EntryFields(
    QLineEdit &Txt_Update0, QLineEdit &Soft_ADDR_TextBox, widgets::UpDownSpinner &Soft_ADDR_UpDown, QObject *parent)
    : QObject(parent), txtUpdate0_(Txt_Update0), addressField_(Soft_ADDR_TextBox), spinner_(Soft_ADDR_UpDown)
{
    // Every character typed into the calibration entry passes the key filter, also those that an
    // input method would otherwise deliver around it.
    txtUpdate0_.setAttribute(Qt::WA_InputMethodEnabled, false);
    txtUpdate0_.installEventFilter(this);
    addressField_.installEventFilter(this);
    connect(&spinner_, &widgets::UpDownSpinner::valueChanged, this, &EntryFields::onSoftAddrUpDownChange);
}

bool EntryFields::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == &txtUpdate0_) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Tab and Shift+Tab move the focus and type nothing into the field. Keys that type no
        // character (Delete, the arrows) edit the text as usual; some platforms attach the DEL
        // character to the Delete key, which types nothing all the same.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Delete)
            return false;
        const QString typed = key->text();
        for (const QChar c : typed) {
            if (!calibrationKeyAccepted(c.unicode()))
                return true; // cancelled
        }
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // The focus moving to another control of the window; not the window losing activation
        // or a context menu opening over the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        if (watched == &txtUpdate0_)
            onTxtUpdateLostFocus(0);
        else if (watched == &addressField_)
            onSoftAddrLostFocus();
    }
    return false;
}

void EntryFields::onTxtUpdateLostFocus(int index)
{
    // The window has the one element 0.
    if (index != 0)
        return;
    txtUpdate0_.setText(calibrationEntryRule(txtUpdate0_.text()));
}

void EntryFields::onSoftAddrLostFocus()
{
    const AddressRuleResult result = addressRule(addressField_.text());
    addressField_.setText(result.text);
    // When this changes the spinner's value, its change rule rewrites the text as that value.
    spinner_.setValue(result.spinnerValue);
}

void EntryFields::onSoftAddrUpDownChange() { addressField_.setText(QString::number(spinner_.value())); }

} // namespace window
