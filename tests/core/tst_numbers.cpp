/*
 * Checks core's text-to-number and number-to-text rules, and its checked integer and division
 * helpers, through QTest's data-driven slots. Each test has a _data slot that builds rows, and a
 * body that QTest runs once per row: it fetches the columns, runs the core call inside failureOf,
 * and compares first the Failure number and then, only for rows that must succeed, the result.
 * Doubles are compared through exact, so a sign or last-bit difference fails a row. The locale
 * test changes the process-wide default locale and puts the old one back at its end.
 */
#include "core/failure.h"
#include "core/numbers.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace core;

namespace {

// The failure column's value for rows whose operation must return normally; each body compares the
// produced value only when a row carries it.
constexpr int kNoFailure = 0;

// The failure number an operation throws, kNoFailure when it returns.
int failureOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Failure &failure) {
        return failure.number();
    }
    return kNoFailure;
}

// Doubles are compared bit for bit through their shortest exact text, so -0 and a last-bit
// difference both show.
QString exact(double value) { return QString::number(value, 'g', 17); }

// Picks which of toByte, toInt16 and toInt32 a row of integerConversion calls, so one table covers
// all three targets.
enum class Target { Byte, Int16, Int32 };

} // namespace

// Registers Target with the meta-type system so it can be a QTest column; the macro has to sit in
// the global namespace, outside the anonymous one.
Q_DECLARE_METATYPE(Target)

class TestNumbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void leadingNumber_data();
    void leadingNumber();
    void leadingNumberBeyondDoubleFails_data();
    void leadingNumberBeyondDoubleFails();
    void strictNumber_data();
    void strictNumber();
    void generalForm_data();
    void generalForm();
    void formatPattern_data();
    void formatPattern();
    void formatPatternRejectsOtherPatterns_data();
    void formatPatternRejectsOtherPatterns();
    void textsIgnoreTheLocale();
    void integerConversion_data();
    void integerConversion();
    void checked16_data();
    void checked16();
    void checkedDivide_data();
    void checkedDivide();
};

// The leading-number rule reads the longest prefix that makes a number after blanks, gives 0 when
// there is none, and never fails except on overflow. A &h prefix starts unsigned hex with no sign
// allowed, so "&hFFFF" is 65535, not -1. An exponent needs digits: "2e+" stops before the e and
// gives 2.
void TestNumbers::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("letters end the number") << "12abc" << 12.0;
    QTest::newRow("hex upper digits") << "&hFE" << 254.0;
    QTest::newRow("hex lower digits, upper H") << "&Hfe" << 254.0;
    QTest::newRow("hex ends at a non-hex digit") << "&h1G" << 1.0;
    QTest::newRow("hex prefix alone") << "&h" << 0.0;
    QTest::newRow("hex is unsigned") << "&hFFFF" << 65535.0;
    QTest::newRow("hex after blanks") << "  &h10" << 16.0;
    QTest::newRow("sign before hex is no number") << "-&h10" << 0.0;
    QTest::newRow("exponent") << "1e2" << 100.0;
    QTest::newRow("negative exponent, upper E") << "1E-3" << 0.001;
    QTest::newRow("e without digits ends the number") << "2e" << 2.0;
    QTest::newRow("e and sign without digits") << "2e+" << 2.0;
    QTest::newRow("e followed by a letter") << "2ex5" << 2.0;
    QTest::newRow("second point ends the number") << "12.3.4" << 12.3;
    QTest::newRow("slash ends the number") << "1/2" << 1.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks only") << " \t " << 0.0;
    QTest::newRow("blank before sign") << " -5" << -5.0;
    QTest::newRow("tab and plus") << "\t+7" << 7.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("blank after sign") << "- 5" << 0.0;
    QTest::newRow("blank inside ends the number") << "1 2" << 1.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("negative point first") << "-.5" << -0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    // Because exact shows the sign, this row requires a plain 0 and not a negative zero.
    QTest::newRow("minus zero is zero") << "-0" << 0.0;
    QTest::newRow("calibration entry") << "5.0" << 5.0;
    QTest::newRow("half address") << "4.5" << 4.5;
    QTest::newRow("pattern label read back") << "1.1" << 1.1;
    QTest::newRow("general form exponent read back") << "1E+15" << 1e15;
    QTest::newRow("unit after the number") << "24.12V" << 24.12;
    // Underflow quietly becomes 0, while values past the largest double fail with kOverflow.
    QTest::newRow("too small for a double is 0") << "1e-400" << 0.0;
    QTest::newRow("subnormal kept") << "1e-310" << 1e-310;
    QTest::newRow("largest double") << "1.7976931348623157e308" << std::numeric_limits<double>::max();
    QTest::newRow("many digits rounded") << "123456789012345678901234567890" << 1.2345678901234568e29;
    // 0x20000000000001 is 2^53 + 1, halfway between the doubles 2^53 and 2^53 + 2, so
    // round-half-to-even gives 2^53 = 9007199254740992.
    QTest::newRow("54-bit hex rounds to even") << "&h20000000000001" << 9007199254740992.0;
}

// Rows like 1.1 and 1e-310 pass only if the parse yields the same double as the compiler's
// literal, not just a nearby one.
void TestNumbers::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(exact(core::leadingNumber(text)), exact(expected));
}

// Every row goes past the largest double (about 1.8e308): 400 nines is about 1e400, and 300 hex F
// digits are about 2^1200.
void TestNumbers::leadingNumberBeyondDoubleFails_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("exponent") << "1e400";
    QTest::newRow("negative") << " -1e400";
    QTest::newRow("digits") << QString(u'9').repeated(400);
    QTest::newRow("huge exponent") << "1e99999999999999999999";
    QTest::newRow("hex") << "&h" + QString(u'F').repeated(300);
}

// The parsed value is discarded; only the Failure number matters here.
void TestNumbers::leadingNumberBeyondDoubleFails()
{
    QFETCH(QString, text);
    QCOMPARE(failureOf([&] { core::leadingNumber(text); }), kOverflow);
}

// The strict rule accepts only a whole decimal text, with blanks allowed around it, an optional
// sign and an optional exponent. Anything else, including hex, units, a comma and the word inf,
// fails with kTypeMismatch instead of giving 0, while a value past the double range still fails
// with kOverflow.
void TestNumbers::strictNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("failure");

    QTest::newRow("DC label") << "24.00" << 24.0 << kNoFailure;
    QTest::newRow("initial label") << "0" << 0.0 << kNoFailure;
    QTest::newRow("negative label") << "-24.00" << -24.0 << kNoFailure;
    QTest::newRow("largest DC") << "327.68" << 327.68 << kNoFailure;
    QTest::newRow("blanks around") << " \t10.00 " << 10.0 << kNoFailure;
    QTest::newRow("plus") << "+3" << 3.0 << kNoFailure;
    QTest::newRow("exponent") << "1e2" << 100.0 << kNoFailure;
    QTest::newRow("point first") << ".5" << 0.5 << kNoFailure;
    QTest::newRow("unit") << "24V" << 0.0 << kTypeMismatch;
    QTest::newRow("empty") << "" << 0.0 << kTypeMismatch;
    QTest::newRow("blanks only") << "  " << 0.0 << kTypeMismatch;
    QTest::newRow("letters") << "abc" << 0.0 << kTypeMismatch;
    QTest::newRow("two points") << "12.3.4" << 0.0 << kTypeMismatch;
    QTest::newRow("e without digits") << "2e" << 0.0 << kTypeMismatch;
    QTest::newRow("hex") << "&hFE" << 0.0 << kTypeMismatch;
    QTest::newRow("blank inside") << "1 2" << 0.0 << kTypeMismatch;
    QTest::newRow("sign alone") << "-" << 0.0 << kTypeMismatch;
    QTest::newRow("point alone") << "." << 0.0 << kTypeMismatch;
    QTest::newRow("comma decimal") << "24,00" << 0.0 << kTypeMismatch;
    QTest::newRow("infinity word") << "inf" << 0.0 << kTypeMismatch;
    QTest::newRow("beyond double") << "1e400" << 0.0 << kOverflow;
}

// actual stays 0 when the call throws, so it is compared only for rows expected to succeed.
void TestNumbers::strictNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QFETCH(int, failure);
    double actual = 0.0;
    QCOMPARE(failureOf([&] { actual = core::strictNumber(text); }), failure);
    if (failure == kNoFailure)
        QCOMPARE(exact(actual), exact(expected));
}

// The general form keeps 15 significant digits, drops trailing zeros, and switches to exponent
// form from 1E+15 upward and below 0.0001. Example: 0.1 + 0.2 is 0.30000000000000004, and 15
// digits give 0.300000000000000, which prints as "0.3". Likewise 999999999999999.9 rounds at 15
// digits to 1.00000000000000E15, which prints as "1E+15". Minus zero prints without a sign.
void TestNumbers::generalForm_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("time x mult") << 2.7500000000000004 << "2.75";
    QTest::newRow("preset voltage") << -1.7000000000000002 << "-1.7";
    QTest::newRow("below one") << 0.5 << "0.5";
    QTest::newRow("negative below one") << -0.5 << "-0.5";
    QTest::newRow("whole") << 5.0 << "5";
    QTest::newRow("negative whole") << -5.0 << "-5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("minus zero") << -0.0 << "0";
    QTest::newRow("15 digits of a sum") << 0.1 + 0.2 << "0.3";
    QTest::newRow("a third") << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("largest plain") << 999999999999999.0 << "999999999999999";
    QTest::newRow("rounds up into exponent form") << 999999999999999.9 << "1E+15";
    QTest::newRow("exponent form from 1E+15") << 1e15 << "1E+15";
    QTest::newRow("big") << 123456789012345678.0 << "1.23456789012346E+17";
    QTest::newRow("big negative") << -2.5e20 << "-2.5E+20";
    QTest::newRow("smallest plain") << 0.0001 << "0.0001";
    QTest::newRow("exponent form below 1E-04") << 0.00001 << "1E-05";
    QTest::newRow("tiny") << 1.5e-10 << "1.5E-10";
    QTest::newRow("largest time product") << 26214000.0 << "26214000";
}

// The round trip also requires leadingNumber to read the E+15 and E-05 exponents these texts
// contain.
void TestNumbers::generalForm()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    const QString text = core::generalForm(value);
    QCOMPARE(text, expected);
    // The poll reads these texts back with the leading-number rule.
    QCOMPARE(core::generalForm(core::leadingNumber(text)), text);
}

// Patterns give a fixed count of decimals and round halves away from zero. Several rows expect a
// half to round up even where the stored double lies just below it: 2.65 is stored as about
// 2.6499999999999999 yet gives "2.7", and 1.005 gives "1.01". A negative value that rounds to zero
// prints with no minus sign, and large values never take exponent form.
void TestNumbers::formatPattern_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one decimal") << 24.5 << "0.0"
                                 << "24.5";
    QTest::newRow("decimal added") << -10.0 << "0.0"
                                   << "-10.0";
    QTest::newRow("two decimals") << 24.12 << "0.00"
                                  << "24.12";
    QTest::newRow("two decimals added") << -5.0 << "0.00"
                                        << "-5.00";
    QTest::newRow("largest DC") << 327.68 << "0.00"
                                << "327.68";
    QTest::newRow("smallest DC") << -327.67 << "0.00"
                                 << "-327.67";
    QTest::newRow("large mult") << 4000.0 << "0.0"
                                << "4000.0";
    QTest::newRow("whole") << 75.0 << "0"
                           << "75";
    QTest::newRow("zero") << 0.0 << "0.00"
                          << "0.00";
    QTest::newRow("minus zero") << -0.0 << "0.0"
                                << "0.0";
    QTest::newRow("decimal half held below") << 2.65 << "0.0"
                                             << "2.7";
    QTest::newRow("negative decimal half") << -2.65 << "0.0"
                                           << "-2.7";
    QTest::newRow("sum held below 1.95") << 2.3 - 0.35 << "0.0"
                                         << "2.0";
    QTest::newRow("two-decimal half held below") << 1.005 << "0.00"
                                                 << "1.01";
    QTest::newRow("half away from zero") << 2.5 << "0"
                                         << "3";
    QTest::newRow("odd half away from zero") << 3.5 << "0"
                                             << "4";
    QTest::newRow("negative half") << -0.5 << "0"
                                   << "-1";
    QTest::newRow("below half") << 0.49 << "0"
                                << "0";
    QTest::newRow("first digit rounds") << 0.05 << "0.0"
                                        << "0.1";
    QTest::newRow("negative rounds to zero") << -0.04 << "0.0"
                                             << "0.0";
    QTest::newRow("negative rounds to zero, no decimals") << -0.4 << "0"
                                                          << "0";
    QTest::newRow("negative two decimals to zero") << -0.004 << "0.00"
                                                   << "0.00";
    QTest::newRow("negative away from zero") << -0.005 << "0.00"
                                             << "-0.01";
    QTest::newRow("far below the last decimal") << 1e-20 << "0.0"
                                                << "0.0";
    QTest::newRow("carry") << 9.96 << "0.0"
                           << "10.0";
    QTest::newRow("carry below one") << 0.96 << "0.0"
                                     << "1.0";
    QTest::newRow("carry adds a digit") << 99.95 << "0.0"
                                        << "100.0";
    QTest::newRow("eleven digits") << 123456789.25 << "0.0"
                                   << "123456789.3";
    QTest::newRow("zero before the point, two decimals") << 0.07 << "0.00"
                                                         << "0.07";
    QTest::newRow("negative below one") << -0.7 << "0.0"
                                        << "-0.7";
    QTest::newRow("product noise below the half") << 0.1 * 3 << "0"
                                                  << "0";
    // 99999999.95 rounds to 100000000.0, so the carry adds a digit in front.
    QTest::newRow("nine digits, the last a half") << 99999999.95 << "0.0"
                                                  << "100000000.0";
    QTest::newRow("ten digits, no half") << 123456789.04 << "0.0"
                                         << "123456789.0";
    QTest::newRow("beyond 15 digits, no exponent") << 1e16 << "0"
                                                   << "10000000000000000";
}

void TestNumbers::formatPattern()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(core::formatPattern(value, pattern), expected);
}

// Only the patterns the rows above use are accepted; any other, the empty one included, fails with
// kTypeMismatch.
void TestNumbers::formatPatternRejectsOtherPatterns_data()
{
    QTest::addColumn<QString>("pattern");

    QTest::newRow("three decimals") << "0.000";
    QTest::newRow("empty") << "";
    QTest::newRow("hash") << "#";
    QTest::newRow("date") << "YYYY-MM-DD";
}

void TestNumbers::formatPatternRejectsOtherPatterns()
{
    QFETCH(QString, pattern);
    QCOMPARE(failureOf([&] { core::formatPattern(1.0, pattern); }), kTypeMismatch);
}

// German uses a decimal comma, so these calls show that both output and parsing keep the point:
// leadingNumber stops at the comma and returns 2, and strictNumber rejects "2,5".
void TestNumbers::textsIgnoreTheLocale()
{
    // A default-constructed QLocale is the current default, so this captures it before the change
    // for restoring at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(core::generalForm(2.75), QStringLiteral("2.75"));
    QCOMPARE(core::formatPattern(24.12, u"0.00"), QStringLiteral("24.12"));
    QCOMPARE(core::leadingNumber(u"2,5"), 2.0);
    QCOMPARE(failureOf([] { core::strictNumber(u"2,5"); }), kTypeMismatch);
    QLocale::setDefault(previous);
}

// Conversions round half to even and then check the range, so the check applies to the rounded
// value. For example, 255.5 rounds to 256 and overflows a byte, and -0.6 rounds to -1 and
// overflows, while -0.5 rounds to 0 and passes. Likewise -32768.5 rounds to the even -32768 and
// fits an int16. NaN and both infinities always fail with kOverflow. The expected value is a
// qint64 so that one column holds results for all three targets.
void TestNumbers::integerConversion_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("failure");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    QTest::newRow("byte half to even down") << Target::Byte << 2.5 << qint64(2) << kNoFailure;
    QTest::newRow("byte half to even up") << Target::Byte << 3.5 << qint64(4) << kNoFailure;
    QTest::newRow("byte minus half") << Target::Byte << -0.5 << qint64(0) << kNoFailure;
    QTest::newRow("byte half") << Target::Byte << 0.5 << qint64(0) << kNoFailure;
    QTest::newRow("byte nearest") << Target::Byte << 4.6 << qint64(5) << kNoFailure;
    QTest::newRow("byte just below half") << Target::Byte << 0.49999999999999994 << qint64(0) << kNoFailure;
    QTest::newRow("byte max") << Target::Byte << 255.0 << qint64(255) << kNoFailure;
    QTest::newRow("byte below max half") << Target::Byte << 254.5 << qint64(254) << kNoFailure;
    QTest::newRow("byte rounds past max") << Target::Byte << 255.5 << qint64(0) << kOverflow;
    QTest::newRow("byte 256") << Target::Byte << 256.0 << qint64(0) << kOverflow;
    QTest::newRow("byte address 300") << Target::Byte << 300.0 << qint64(0) << kOverflow;
    QTest::newRow("byte rounds to -1") << Target::Byte << -0.6 << qint64(0) << kOverflow;
    QTest::newRow("byte -1") << Target::Byte << -1.0 << qint64(0) << kOverflow;
    QTest::newRow("byte NaN") << Target::Byte << nan << qint64(0) << kOverflow;
    QTest::newRow("byte infinity") << Target::Byte << infinity << qint64(0) << kOverflow;
    QTest::newRow("int16 coefficient half down") << Target::Int16 << 1012.5 << qint64(1012) << kNoFailure;
    QTest::newRow("int16 coefficient half up") << Target::Int16 << 1037.5 << qint64(1038) << kNoFailure;
    QTest::newRow("int16 max") << Target::Int16 << 32767.0 << qint64(32767) << kNoFailure;
    QTest::newRow("int16 rounds past max") << Target::Int16 << 32767.5 << qint64(0) << kOverflow;
    QTest::newRow("int16 min half") << Target::Int16 << -32768.5 << qint64(-32768) << kNoFailure;
    QTest::newRow("int16 below min") << Target::Int16 << -32769.0 << qint64(0) << kOverflow;
    QTest::newRow("int16 minus infinity") << Target::Int16 << -infinity << qint64(0) << kOverflow;
    QTest::newRow("int32 address half down") << Target::Int32 << 4.5 << qint64(4) << kNoFailure;
    QTest::newRow("int32 address half up") << Target::Int32 << 253.5 << qint64(254) << kNoFailure;
    QTest::newRow("int32 negative half to even") << Target::Int32 << -2.5 << qint64(-2) << kNoFailure;
    QTest::newRow("int32 max") << Target::Int32 << 2147483647.0 << qint64(2147483647) << kNoFailure;
    QTest::newRow("int32 rounds past max") << Target::Int32 << 2147483647.5 << qint64(0) << kOverflow;
    QTest::newRow("int32 min half") << Target::Int32 << -2147483648.5 << qint64(-2147483648LL) << kNoFailure;
    QTest::newRow("int32 NaN") << Target::Int32 << nan << qint64(0) << kOverflow;
}

// qint64 holds the result of any of the three targets; a row expected to fail leaves it at 0.
void TestNumbers::integerConversion()
{
    QFETCH(Target, target);
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QFETCH(int, failure);
    qint64 actual = 0;
    QCOMPARE(failureOf([&] {
        switch (target) {
        case Target::Byte: actual = core::toByte(value); break;
        case Target::Int16: actual = core::toInt16(value); break;
        case Target::Int32: actual = core::toInt32(value); break;
        }
    }),
        failure);
    if (failure == kNoFailure)
        QCOMPARE(actual, expected);
}

// The helpers keep results within signed 16 bits, -32768 to 32767. For example, 256 * 128 = 32768
// overflows, and -128 * 256 = -32768 just fits. The arguments are plain ints, so out-of-range
// products and sums reach the helpers rather than wrapping first.
void TestNumbers::checked16_data()
{
    QTest::addColumn<bool>("multiply");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("failure");

    QTest::newRow("high byte 3") << true << 256 << 3 << 768 << kNoFailure;
    QTest::newRow("high byte 127") << true << 256 << 127 << 32512 << kNoFailure;
    QTest::newRow("high byte 128") << true << 256 << 128 << 0 << kOverflow;
    QTest::newRow("high byte 255") << true << 256 << 255 << 0 << kOverflow;
    QTest::newRow("product at min") << true << -128 << 256 << -32768 << kNoFailure;
    QTest::newRow("product below min") << true << -129 << 256 << 0 << kOverflow;
    QTest::newRow("sum at max") << false << 32512 << 255 << 32767 << kNoFailure;
    QTest::newRow("sum past max") << false << 32767 << 1 << 0 << kOverflow;
    QTest::newRow("sum at min") << false << -32767 << -1 << -32768 << kNoFailure;
    QTest::newRow("sum below min") << false << -32768 << -1 << 0 << kOverflow;
}

void TestNumbers::checked16()
{
    QFETCH(bool, multiply);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, expected);
    QFETCH(int, failure);
    int actual = 0;
    // The multiply column chooses between checkedMul16 and checkedAdd16 for the same a and b
    // columns.
    QCOMPARE(failureOf([&] { actual = multiply ? core::checkedMul16(a, b) : core::checkedAdd16(a, b); }), failure);
    if (failure == kNoFailure)
        QCOMPARE(actual, expected);
}

// Any zero divisor, minus zero and 0/0 included, fails with kDivisionByZero instead of producing
// an infinity or a NaN.
void TestNumbers::checkedDivide_data()
{
    QTest::addColumn<double>("dividend");
    QTest::addColumn<double>("divisor");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("failure");

    QTest::newRow("plain") << 10.0 << 4.0 << 2.5 << kNoFailure;
    QTest::newRow("coefficient step") << 2400000.0 << 1000.0 << 2400.0 << kNoFailure;
    QTest::newRow("zero divisor") << 1.0 << 0.0 << 0.0 << kDivisionByZero;
    QTest::newRow("minus zero divisor") << 1.0 << -0.0 << 0.0 << kDivisionByZero;
    QTest::newRow("zero by zero") << 0.0 << 0.0 << 0.0 << kDivisionByZero;
}

void TestNumbers::checkedDivide()
{
    QFETCH(double, dividend);
    QFETCH(double, divisor);
    QFETCH(double, expected);
    QFETCH(int, failure);
    double actual = 0.0;
    QCOMPARE(failureOf([&] { actual = core::checkedDivide(dividend, divisor); }), failure);
    if (failure == kNoFailure)
        QCOMPARE(exact(actual), exact(expected));
}

// Runs the slots under a QCoreApplication without a GUI; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
