#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// The number and text rules that every part of the tool uses. All texts use "." as the decimal
// point whatever the PC's locale, because the poll display reads two of its own labels back.
// Conversions that fail throw Failure (kOverflow, kTypeMismatch, kDivisionByZero).
namespace core {

// The leading-number rule: blanks (spaces and tabs) before the number are skipped, then an
// optional sign, digits with at most one ".", an optional exponent ("1e2" is 100, "1E-3" is
// 0.001; an "e" without digits after it ends the number, so "2e" is 2). "&h" or "&H" right after
// the blanks starts an unsigned hexadecimal number ("&hFE" is 254, "&h" alone is 0). A text
// without a leading number gives 0 ("abc", "", "-", "- 5"); "12abc" gives 12, "12.3.4" gives
// 12.3, "1/2" gives 1. A number beyond the range of a double is an overflow failure; one too
// small for a double gives 0. The result is never -0.
double leadingNumber(QStringView text);

// The strict conversion: the whole text (blanks around it allowed) must be one decimal number:
// optional sign, digits with at most one ".", optional exponent with digits. "24.00" gives 24,
// " -5.00 " gives -5; "24V", "2e", "&hFE" and "" are type-mismatch failures. A number beyond the
// range of a double is an overflow failure.
double strictNumber(QStringView text);

// The general form: at most 15 significant digits, no trailing zeros and no trailing point, a
// zero before the point below 1, a leading minus when negative, never "-0". 2.7500000000000004
// shows 2.75. Magnitudes from 1E+15 up and below 0.0001 take the exponent form ("1E+15",
// "1.5E-05"). The text reads back through leadingNumber. A value that is not finite has no text:
// overflow failure.
QString generalForm(double value);

// The patterns "0", "0.0" and "0.00": the value rounded to that many decimals, always with that
// many decimals and no exponent. The value is rounded as the technician reads it: first to its
// 15-significant-digit decimal form (so 2.65, held as 2.64999..., counts as 2.65), then half away
// from zero (2.65 gives "2.7", -2.65 gives "-2.7", 2.5 with "0" gives "3"). A negative value that
// rounds to zero shows no minus sign (-0.04 with "0.0" gives "0.0"). Any other pattern is a
// type-mismatch failure; a value that is not finite is an overflow failure.
QString formatPattern(double value, QStringView pattern);
// The same, added to a text being built.
void appendPattern(QString &text, double value, QStringView pattern);

// Conversion of a real number to a byte, a 16-bit or a 32-bit integer: the nearest whole number,
// a half going to the even neighbour (2.5 gives 2, 3.5 gives 4, -0.5 gives 0); a result out of
// range, and NaN, is an overflow failure (255.5 does not fit a byte: it rounds to 256).
std::uint8_t toByte(double value);
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);

// Checked 16-bit arithmetic: a result outside -32768 to 32767 is an overflow, never a wrap.
std::int16_t checkedAdd16(std::int32_t a, std::int32_t b);
std::int16_t checkedMul16(std::int32_t a, std::int32_t b);

// Real division; a zero divisor (either sign) is a division-by-zero failure.
double checkedDivide(double dividend, double divisor);

} // namespace core
