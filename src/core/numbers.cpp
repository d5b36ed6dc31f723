#include "core/numbers.h"

#include "core/failure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

// std::from_chars and std::to_chars never consult a locale, which keeps "." the decimal point
// on every PC; they also round correctly, so a text and its double agree to the last bit.
namespace core {
namespace {

constexpr int kSignificantDigits = 15;

[[noreturn]] void failOverflow() { throw Failure(kOverflow, QStringLiteral("Overflow")); }
[[noreturn]] void failTypeMismatch() { throw Failure(kTypeMismatch, QStringLiteral("Type mismatch")); }

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The number texts are plain ASCII once scanned.
std::string toAscii(QStringView text) { return text.toLatin1().toStdString(); }

// Where a decimal number that starts at `start` ends: optional sign, digits with at most one
// point, and an exponent only when digits follow its "e" (and optional sign).
struct DecimalExtent
{
    qsizetype end = 0;
    bool hasDigits = false;
};

DecimalExtent scanDecimal(QStringView text, qsizetype start)
{
    const qsizetype size = text.size();
    qsizetype at = start;
    if (at < size && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    bool hasDigits = false;
    bool hasPoint = false;
    for (; at < size; ++at) {
        if (isDigit(text[at]))
            hasDigits = true;
        else if (text[at] == u'.' && !hasPoint)
            hasPoint = true;
        else
            break;
    }
    if (hasDigits && at < size && (text[at] == u'e' || text[at] == u'E')) {
        qsizetype exponent = at + 1;
        if (exponent < size && (text[exponent] == u'+' || text[exponent] == u'-'))
            ++exponent;
        if (exponent < size && isDigit(text[exponent])) {
            while (exponent < size && isDigit(text[exponent]))
                ++exponent;
            at = exponent;
        }
    }
    return {at, hasDigits};
}

// from_chars reports both overflow and underflow as out of range. The decimal exponent of the
// first significant digit tells them apart: overflow only happens far above 1, underflow far below.
bool exceedsOne(std::string_view number)
{
    const auto exponentAt = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponentAt);
    long long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = number.substr(exponentAt + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
            digits.remove_prefix(1);
        // Exponents of any length saturate; only their sign and size class matter here.
        for (char c : digits)
            exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    const auto point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const auto firstWhole = whole.find_first_not_of("+-0");
    if (firstWhole != std::string_view::npos)
        return exponent + static_cast<long long>(whole.size() - firstWhole) - 1 > 0;
    if (point == std::string_view::npos)
        return false;
    const std::string_view fraction = mantissa.substr(point + 1);
    const auto firstFraction = fraction.find_first_not_of('0');
    if (firstFraction == std::string_view::npos)
        return false;
    return exponent - static_cast<long long>(firstFraction) - 1 > 0;
}

// Converts a scanned decimal number (sign, digits, point, exponent) to a double.
double decimalValue(QStringView scanned)
{
    std::string number = toAscii(scanned);
    std::string_view digits = number;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        if (exceedsOne(digits))
            failOverflow();
        return 0.0;
    }
    return value == 0.0 ? 0.0 : value;
}

// An unsigned hexadecimal number given by its digits alone; "" is 0. Read as a hexadecimal
// floating-point mantissa it is exact up to 53 bits and correctly rounded beyond.
double hexValue(QStringView digits)
{
    if (digits.isEmpty())
        return 0.0;
    const std::string text = toAscii(digits);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::hex);
    if (error == std::errc::result_out_of_range)
        failOverflow();
    return value;
}

QStringView trimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

// Adds one to a string of decimal digits, carrying as far as needed ("99" becomes "100").
void incrementDigits(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// Nearest whole number, a half going to the even neighbour. The fraction is taken of the
// magnitude, where value - floor(value) is exact.
double roundHalfEven(double value)
{
    const double magnitude = std::fabs(value);
    double whole = std::floor(magnitude);
    const double fraction = magnitude - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return std::copysign(whole, value);
}

template <typename Integer> Integer toIntegral(double value)
{
    if (std::isnan(value))
        failOverflow();
    const double rounded = roundHalfEven(value);
    if (rounded < static_cast<double>(std::numeric_limits<Integer>::min())
        || rounded > static_cast<double>(std::numeric_limits<Integer>::max()))
        failOverflow();
    return static_cast<Integer>(rounded);
}

std::int16_t checkedInt16(std::int64_t value)
{
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        failOverflow();
    return static_cast<std::int16_t>(value);
}

} // namespace

double leadingNumber(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    const QStringView rest = text.sliced(start);
    if (rest.size() >= 2 && rest[0] == u'&' && (rest[1] == u'h' || rest[1] == u'H')) {
        qsizetype end = 2;
        while (end < rest.size() && isHexDigit(rest[end]))
            ++end;
        return hexValue(rest.sliced(2, end - 2));
    }
    const DecimalExtent extent = scanDecimal(rest, 0);
    if (!extent.hasDigits)
        return 0.0;
    return decimalValue(rest.first(extent.end));
}

double strictNumber(QStringView text)
{
    const QStringView number = trimBlanks(text);
    const DecimalExtent extent = scanDecimal(number, 0);
    if (!extent.hasDigits || extent.end != number.size())
        failTypeMismatch();
    return decimalValue(number);
}

QString generalForm(double value)
{
    if (!std::isfinite(value))
        failOverflow();
    if (value == 0.0)
        return QStringLiteral("0");
    // %g-style: 15 significant digits, trailing zeros dropped, the exponent form below 1E-04
    // and from 1E+15 on, with at least two exponent digits.
    char buffer[32];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kSignificantDigits);
    QString text = QString::fromLatin1(buffer, end - buffer);
    text.replace(u'e', u'E');
    return text;
}

namespace {

int patternDecimals(QStringView pattern)
{
    if (pattern == u"0.0")
        return 1;
    if (pattern == u"0")
        return 0;
    if (pattern == u"0.00")
        return 2;
    failTypeMismatch();
}

// The slow and exact way: the digits of the 15-significant-digit form, rounded by hand.
QString patternTextByDigits(double value, int decimals)
{
    // "d.dddddddddddddde+XX": the 15 significant digits and the decimal exponent of the first.
    char buffer[32];
    const auto [end, error] = std::to_chars(
        buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view scientific(buffer, end - buffer);
    const auto exponentAt = scientific.find('e');
    std::string significand(1, scientific[0]);
    significand.append(scientific.substr(2, exponentAt - 2));
    std::string_view exponentText = scientific.substr(exponentAt + 1);
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    // `scaled` becomes the digits of |value| x 10^decimals, rounded to a whole number.
    const long long kept = static_cast<long long>(exponent) + decimals + 1;
    std::string scaled;
    if (kept < 0) {
        scaled = "0";
    } else if (kept == 0) {
        scaled = significand[0] >= '5' ? "1" : "0";
    } else if (kept >= static_cast<long long>(significand.size())) {
        scaled = significand + std::string(kept - significand.size(), '0');
    } else {
        scaled = significand.substr(0, kept);
        if (significand[kept] >= '5')
            incrementDigits(scaled);
    }
    const auto firstNonZero = scaled.find_first_not_of('0');
    const bool isZero = firstNonZero == std::string::npos;
    scaled.erase(0, isZero ? scaled.size() : firstNonZero);
    if (scaled.size() < static_cast<std::size_t>(decimals) + 1)
        scaled.insert(0, decimals + 1 - scaled.size(), '0');
    if (decimals > 0)
        scaled.insert(scaled.size() - decimals, 1, '.');
    if (value < 0.0 && !isZero)
        scaled.insert(0, 1, '-');
    return QString::fromLatin1(scaled.data(), static_cast<qsizetype>(scaled.size()));
}

// Writes |whole| / 10^decimals with exactly `decimals` decimals, a minus before it when `negative`,
// into `out` (room for 24 characters); returns the length.
int writeScaled(char *out, std::uint64_t whole, int decimals, bool negative)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (count < decimals + 1)
        digits[count++] = '0';
    int length = 0;
    if (negative)
        out[length++] = '-';
    for (int i = count - 1; i >= 0; --i) {
        out[length++] = digits[i];
        if (i == decimals && decimals > 0)
            out[length++] = '.';
    }
    return length;
}

constexpr double kPowersOfTen[] = {1.0, 10.0, 100.0, 1000.0};

} // namespace

// How the patterns round is a choice this tool makes: a technician reads 2.65 on the module as
// 2.65 and expects "2.7", even though the double nearest to 2.65 lies just below it. So the
// value is first taken at its 15-significant-digit decimal form (the general form's precision),
// and that decimal is rounded half away from zero. A negative value that rounds to zero has
// nothing left to be negative about and shows without a minus sign.
//
// A register's value divided by 10 or 100 lies within a few units of the 16th digit of a number
// with one or two decimals, far from the half between two of them: rounding |value| x 10^decimals
// to the nearest whole number then gives the same digits as rounding its 15-digit form, without
// writing that form first. Below 10^9 the 15-digit form and the product each stray by less than
// 10^-5 from |value| x 10^decimals; a product that comes nearer than that to a half takes the
// digit by digit way.
void appendPattern(QString &text, double value, QStringView pattern)
{
    const int decimals = patternDecimals(pattern);
    if (!std::isfinite(value))
        failOverflow();
    const double scaled = std::fabs(value) * kPowersOfTen[decimals];
    if (scaled < 1e9) {
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > 1e-5) {
            const auto digits = static_cast<std::uint64_t>(fraction > 0.5 ? whole + 1 : whole);
            char out[24];
            const int length = writeScaled(out, digits, decimals, value < 0.0 && digits != 0);
            text += QLatin1StringView(out, length);
            return;
        }
    }
    text += patternTextByDigits(value, decimals);
}

QString formatPattern(double value, QStringView pattern)
{
    QString text;
    appendPattern(text, value, pattern);
    return text;
}

std::uint8_t toByte(double value) { return toIntegral<std::uint8_t>(value); }
std::int16_t toInt16(double value) { return toIntegral<std::int16_t>(value); }
std::int32_t toInt32(double value) { return toIntegral<std::int32_t>(value); }

std::int16_t checkedAdd16(std::int32_t a, std::int32_t b) { return checkedInt16(static_cast<std::int64_t>(a) + b); }

std::int16_t checkedMul16(std::int32_t a, std::int32_t b) { return checkedInt16(static_cast<std::int64_t>(a) * b); }

double checkedDivide(double dividend, double divisor)
{
    if (divisor == 0.0)
        throw Failure(kDivisionByZero, QStringLiteral("Division by zero"));
    return dividend / divisor;
}

} // namespace core
