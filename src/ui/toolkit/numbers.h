#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// The number and text rules that every part of the tool uses. All texts use "." as the decimal
// point whatever the PC's locale, because the poll display reads two of its own labels back.
// Conversions that fail throw toolkit::Failure.
namespace toolkit {

// The leading-number rule: blanks are skipped, an optional sign, digits with at most one ".", an
// optional exponent ("1e2" is 100); "&h" starts a hexadecimal number ("&hFE" is 254). A text
// without a leading number gives 0 ("abc", "", "-"); "12abc" gives 12, "12.3.4" gives 12.3.
// A number beyond the range of a double is an overflow failure.
double leadingNumber(QStringView text);

// The strict conversion: the whole text (blanks around it allowed) must be one decimal number,
// or it is a type-mismatch failure ("24.00" gives 24, "0" gives 0, "24V" and "" fail).
double strictNumber(QStringView text);

// The general form: at most 15 significant digits, no trailing zeros and no trailing point, a
// zero before the point below 1, a leading minus when negative. 2.7500000000000004 shows 2.75.
QString generalForm(double value);

// The patterns "0", "0.0" and "0.00": the value rounded to that many decimals.
QString formatPattern(double value, QStringView pattern);

// Conversion of a real number to a byte, a 16-bit or a 32-bit integer: the nearest whole number,
// a half going to the even neighbour (2.5 gives 2, 3.5 gives 4); out of range is an overflow.
std::uint8_t toByte(double value);
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);

// Checked 16-bit arithmetic: a result outside -32768 to 32767 is an overflow, never a wrap.
std::int16_t checkedAdd16(std::int32_t a, std::int32_t b);
std::int16_t checkedMul16(std::int32_t a, std::int32_t b);

// Real division; a zero divisor is a division-by-zero failure.
double checkedDivide(double dividend, double divisor);

} // namespace toolkit
