#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class QLineEdit;

namespace widgets {
class UpDownSpinner;
} // namespace widgets

// The two places where the operator types numbers: the module address with its spinner, and the
// true DC supply voltage for the calibration. Their rules keep the texts within range; nothing is
// sent to the module from here.
namespace window {

inline constexpr int kLowestAddress = 1;
inline constexpr int kHighestAddress = 254;

// The calibration entry takes only backspace (8), the full stop (46), the slash (47) and the
// digits 48 to 57; every other character code is cancelled.
bool calibrationKeyAccepted(char16_t code);

// The calibration entry on losing the focus: its numeric value in the shortest form, and "220"
// for anything above 501. There is no lower limit.
QString calibrationEntryRule(const QString &text);

struct AddressRuleResult
{
    QString text;
    std::int32_t spinnerValue = kLowestAddress;
};

// The address field on losing the focus: its numeric value in the shortest form, held to 1 to
// 254, and the spinner's new value (the text as a whole number, halves to the even neighbour).
AddressRuleResult addressRule(const QString &text);

// The module's address as the poll and the configuration read send it: the leading number of the
// address field's text, as a byte. Throws core::Failure when it does not fit a byte.
std::uint8_t moduleAddressOf(const QString &addressText);

// The event handling of the entry fields: the key filter and the lost-focus rule of Txt_Update(0),
// the lost-focus rule of Soft_ADDR_TextBox, and Soft_ADDR_UpDown kept in step with it both ways.
class EntryFields : public QObject
{
    Q_OBJECT
public:
    EntryFields(QLineEdit &Txt_Update0, QLineEdit &Soft_ADDR_TextBox, widgets::UpDownSpinner &Soft_ADDR_UpDown,
        QObject *parent = nullptr);

    void onTxtUpdateLostFocus(int index);
    void onSoftAddrLostFocus();
    void onSoftAddrUpDownChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit &txtUpdate0_;
    QLineEdit &addressField_;
    widgets::UpDownSpinner &spinner_;
};

} // namespace window
