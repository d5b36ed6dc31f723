/*
 * Checks how read replies from the module are decoded into numbers and display texts. replyWith
 * builds replies whose untouched bytes carry a marker, and failureOf turns a thrown core::Failure
 * into its number, so that a row can expect either 0 or a given failure. The rows cover each text
 * maker on its own, the signed rule, byte offsets and short replies, the input bits, Cal_Factor
 * and the whole first block. numbersMatchRegisters works every number out independently, over
 * fixed register sets and 200 seeded random ones.
 */
#include "core/decoding.h"
#include "core/failure.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <functional>
#include <map>

using namespace core;

namespace {

// failureOf returns this when no core::Failure is thrown; the rows that expect success carry it.
constexpr int kNoFailure = 0;

// Only core::Failure is caught, so any other exception escapes and fails the test.
int failureOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const core::Failure &failure) {
        return failure.number();
    }
    return kNoFailure;
}

// A read reply with the given registers set and every other register, the header and the CRC
// bytes filled with a marker, so that a decoder reading the wrong bytes shows it. The CRC is
// not the decoder's concern: the exchange has checked it before.
QByteArray replyWith(int startRegister, int registerCount, const std::map<int, int> &registers)
{
    // The size is 3 header bytes, 2 bytes per register and 2 CRC bytes; 21 registers give 5 + 42 =
    // 47.
    QByteArray reply(5 + 2 * registerCount, char(0xA5));
    for (const auto &[index, value] : registers) {
        // Registers follow the 3-byte header, high byte first; register 5 of a read from 0 sits at
        // bytes 13 and 14.
        const int high = 3 + 2 * (index - startRegister);
        reply[high] = char(value >> 8);
        reply[high + 1] = char(value & 0xFF);
    }
    return reply;
}

// Register index to raw value (0 to 65535).
using Registers = std::map<int, int>;

// Selects which text function registerTexts calls for a row.
enum class Field { Vout, Iout, PwmOut, Dc, Mult, Time, Preset, Limit, PwmSetPoint, Version };

} // namespace

// Both declarations are needed so that QTest columns can carry these types.
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(Registers)

class TestDecoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registerTexts_data();
    void registerTexts();
    void signedRule_data();
    void signedRule();
    void registerRaw_data();
    void registerRaw();
    void inputStates_data();
    void inputStates();
    void calFactor_data();
    void calFactor();
    void decodeFirstBlock();
    void decodeFirstBlockRejectsShortReply();
    void numbersMatchRegisters_data();
    void numbersMatchRegisters();
};

void TestDecoding::registerTexts_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<double>("raw");
    QTest::addColumn<QString>("multLabel"); // Time only
    QTest::addColumn<double>("presetRaw"); // Limit only
    QTest::addColumn<QString>("expected");

    // The helpers fill the columns a row does not use with an empty label and 0.0: only Time reads
    // multLabel and only Limit reads presetRaw.
    const auto row = [](const char *name, Field field, double raw, const QString &expected) {
        QTest::newRow(name) << field << raw << QString() << 0.0 << expected;
    };
    const auto time = [](const char *name, double raw, const QString &multLabel, const QString &expected) {
        QTest::newRow(name) << Field::Time << raw << multLabel << 0.0 << expected;
    };
    const auto limit = [](const char *name, double raw, double presetRaw, const QString &expected) {
        QTest::newRow(name) << Field::Limit << raw << QString() << presetRaw << expected;
    };

    row("Vout", Field::Vout, 245, "24.5V");
    // 65436 - 65536 = -100, which in tenths gives -10.0 V.
    row("Vout negative", Field::Vout, 65436, "-10.0V");
    row("Vout zero", Field::Vout, 0, "0.0V");
    row("Vout 32768 stays positive", Field::Vout, 32768, "3276.8V");
    row("Vout 32769 is negative", Field::Vout, 32769, "-3276.7V");
    row("Vout -1", Field::Vout, 65535, "-0.1V");
    row("Iout", Field::Iout, 12, "1.2A");
    row("Iout 32769 is negative", Field::Iout, 32769, "-3276.7A");
    row("PWM output", Field::PwmOut, 505, "50.5%");
    row("PWM output negative", Field::PwmOut, 65036, "-50.0%");
    // DC is counted in hundredths: 2412 gives 24.12.
    row("DC", Field::Dc, 2412, "24.12");
    row("DC negative", Field::Dc, 65036, "-5.00");
    row("DC 32768 stays positive", Field::Dc, 32768, "327.68");
    row("DC 32769 is negative", Field::Dc, 32769, "-327.67");
    row("DC -1", Field::Dc, 65535, "-0.01");
    row("DC zero", Field::Dc, 0, "0.00");
    row("Mult", Field::Mult, 15, "1.5");
    row("Mult is unsigned", Field::Mult, 40000, "4000.0");
    row("Mult largest", Field::Mult, 65535, "6553.5");
    // 25 tenths give 2.5 s; times a Mult of 1.5 that makes 3.75 s, shown in brackets.
    time("Time", 25, "1.5", "2.5s(3.75s)");
    time("Time 15 digits", 25, "1.1", "2.5s(2.75s)");
    // 0.3 x 0.7 = 0.21.
    time("Time product held below", 3, "0.7", "0.3s(0.21s)");
    time("Time zero mult", 25, "0.0", "2.5s(0s)");
    time("Time is unsigned", 40000, "1.0", "4000.0s(4000s)");
    time("Time largest product", 65535, "4000.0", "6553.5s(26214000s)");
    // The preset voltage is percentage / 10 - 5: 75 gives 2.5 V, and 33 gives -1.7 V.
    row("Preset", Field::Preset, 75, "75%(2.5V)");
    row("Preset 15 digits", Field::Preset, 33, "33%(-1.7V)");
    row("Preset middle", Field::Preset, 50, "50%(0V)");
    row("Preset 100", Field::Preset, 100, "100%(5V)");
    row("Preset 0", Field::Preset, 0, "0%(-5V)");
    // 40000 / 10 - 5 = 3995.
    row("Preset is unsigned", Field::Preset, 40000, "40000%(3995V)");
    // Preset 75 gives 2.5 V, and a half band of 20 x 5 / 100 = 1 V gives 1.5 V to 3.5 V.
    limit("Limit", 20, 75, "20%((1.5)V-(3.5)V)");
    // A half band of 15 V around 0 V would reach -15 V and 15 V, which are held at -10 V and 10 V.
    limit("Limit clamped both sides", 300, 50, "300%((-10.0)V-(10.0)V)");
    limit("Limit clamped below", 120, 0, "120%((-10.0)V-(1.0)V)");
    limit("Limit clamped above", 120, 100, "120%((-1.0)V-(10.0)V)");
    limit("Limit band below zero", 20, 0, "20%((-6.0)V-(-4.0)V)");
    limit("Limit zero band", 0, 33, "0%((-1.7)V-(-1.7)V)");
    // Preset 73 gives 2.3 V and the half band is 0.35 V, so 1.95 V becomes 2.0 and 2.65 V becomes
    // 2.7.
    limit("Limit bounds at decimal halves", 7, 73, "7%((2.0)V-(2.7)V)");
    // Preset 33 gives -1.7 V and the half band is 0.05 V, so -1.75 V becomes -1.8 and -1.65 V
    // becomes -1.7.
    limit("Limit negative halves away from zero", 1, 33, "1%((-1.8)V-(-1.7)V)");
    row("PWM set-point", Field::PwmSetPoint, 35, "35%");
    row("PWM set-point is unsigned", Field::PwmSetPoint, 40000, "40000%");
    row("Version", Field::Version, 12, "V1.2");
    row("Version is unsigned", Field::Version, 65535, "V6553.5");
}

void TestDecoding::registerTexts()
{
    QFETCH(Field, field);
    QFETCH(double, raw);
    QFETCH(QString, multLabel);
    QFETCH(double, presetRaw);
    QFETCH(QString, expected);

    QString text;
    switch (field) {
    case Field::Vout: text = voutText(raw); break;
    case Field::Iout: text = ioutText(raw); break;
    case Field::PwmOut: text = pwmOutText(raw); break;
    case Field::Dc: text = dcText(raw); break;
    case Field::Mult: text = multText(raw); break;
    case Field::Time: text = timeText(raw, multLabel); break;
    case Field::Preset: text = presetText(raw); break;
    case Field::Limit: text = limitText(raw, presetRaw); break;
    case Field::PwmSetPoint: text = pwmSetPointText(raw); break;
    case Field::Version: text = versionText(raw); break;
    }
    QCOMPARE(text, expected);
}

// Values above 32768 lose 65536; 32768 itself is kept as it is.
void TestDecoding::signedRule_data()
{
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("expected");

    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("largest positive") << 32767.0 << 32767.0;
    QTest::newRow("32768 stays positive") << 32768.0 << 32768.0;
    QTest::newRow("32769") << 32769.0 << -32767.0;
    QTest::newRow("0xFF9C") << 65436.0 << -100.0;
    QTest::newRow("0xFFFF") << 65535.0 << -1.0;
}

void TestDecoding::signedRule()
{
    QFETCH(double, raw);
    QFETCH(double, expected);
    QCOMPARE(signedValue(raw), expected);
}

void TestDecoding::registerRaw_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("registerIndex");
    QTest::addColumn<int>("startRegister");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("failure");

    // `first` is the 47-byte reply to a read of 21 registers from 0; `second` is the 45-byte reply
    // to a read of 20 registers from 21.
    const QByteArray first = replyWith(0, 21, {{0, 0xFF9C}, {5, 25}, {20, 0x0114}});
    const QByteArray second = replyWith(21, 20, {{27, 0x03E8}});

    QTest::newRow("first register, high byte first") << first << 0 << 0 << 65436.0 << kNoFailure;
    // 3 + 2 x 5 = 13.
    QTest::newRow("register 5 at bytes 13 and 14") << first << 5 << 0 << 25.0 << kNoFailure;
    QTest::newRow("last register of the first read") << first << 20 << 0 << 276.0 << kNoFailure;
    QTest::newRow("register 27 of the second read") << second << 27 << 21 << 1000.0 << kNoFailure;
    QTest::newRow("beyond the reply") << first << 22 << 0 << 0.0 << core::kSubscriptOutOfRange;
    // Register 20's high byte is byte 43; 44 bytes stop before its low byte.
    QTest::newRow("only the high byte present") << first.first(44) << 20 << 0 << 0.0 << core::kSubscriptOutOfRange;
    // Register 20 lies before the start register 21 of `second`.
    QTest::newRow("before the start register") << second << 20 << 21 << 0.0 << core::kSubscriptOutOfRange;
    QTest::newRow("empty reply") << QByteArray() << 0 << 0 << 0.0 << core::kSubscriptOutOfRange;
}

void TestDecoding::registerRaw()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, registerIndex);
    QFETCH(int, startRegister);
    QFETCH(double, expected);
    QFETCH(int, failure);
    double raw = 0.0;
    // raw is set only when nothing is thrown, so it is compared only then.
    QCOMPARE(failureOf([&] { raw = core::registerRaw(reply, registerIndex, startRegister); }), failure);
    if (failure == kNoFailure)
        QCOMPARE(raw, expected);
}

void TestDecoding::inputStates_data()
{
    QTest::addColumn<int>("lowByte");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("preset");
    QTest::addColumn<bool>("vinEn");

    // UP is 0x10, DOWN 0x08, PRESET 0x04 and VIN EN 0x02; 0x14 is UP plus PRESET.
    QTest::newRow("UP and PRESET") << 0x14 << true << false << true << false;
    QTest::newRow("none") << 0x00 << false << false << false << false;
    QTest::newRow("UP") << 0x10 << true << false << false << false;
    QTest::newRow("DOWN") << 0x08 << false << true << false << false;
    QTest::newRow("PRESET") << 0x04 << false << false << true << false;
    QTest::newRow("VIN EN") << 0x02 << false << false << false << true;
    QTest::newRow("all four") << 0x1E << true << true << true << true;
    // 0xE1 sets only bits 7, 6, 5 and 0, none of which is an input.
    QTest::newRow("unused bits only") << 0xE1 << false << false << false << false;
    QTest::newRow("every bit") << 0xFF << true << true << true << true;
}

void TestDecoding::inputStates()
{
    QFETCH(int, lowByte);
    QFETCH(bool, up);
    QFETCH(bool, down);
    QFETCH(bool, preset);
    QFETCH(bool, vinEn);
    const InputStates states = core::inputStates(static_cast<std::uint8_t>(lowByte));
    QCOMPARE(states[kInputUp], up);
    QCOMPARE(states[kInputDown], down);
    QCOMPARE(states[kInputPreset], preset);
    QCOMPARE(states[kInputVinEn], vinEn);
}

void TestDecoding::calFactor_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("failure");

    // Register 27 of a read from 21 sits at bytes 3 + 2 x 6 = 15 and 16.
    const auto reply = [](int word) { return replyWith(21, 20, {{27, word}}); };

    QTest::newRow("1000") << reply(0x03E8) << 1000 << kNoFailure;
    QTest::newRow("zero") << reply(0x0000) << 0 << kNoFailure;
    QTest::newRow("low byte only") << reply(0x00FF) << 255 << kNoFailure;
    QTest::newRow("largest") << reply(0x7FFF) << 32767 << kNoFailure;
    // A high byte of 128 or more gives an overflow failure, not a negative Cal_Factor.
    QTest::newRow("high byte 128 overflows") << reply(0x8000) << 0 << core::kOverflow;
    QTest::newRow("high byte 255 overflows") << reply(0xFFFF) << 0 << core::kOverflow;
    // 16 bytes hold register 27's high byte at byte 15 but not its low byte.
    QTest::newRow("reply ends inside register 27") << reply(0x03E8).first(16) << 0 << core::kSubscriptOutOfRange;
}

void TestDecoding::calFactor()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, expected);
    QFETCH(int, failure);
    int calFactor = 0;
    QCOMPARE(failureOf([&] { calFactor = calFactorFromReply(reply); }), failure);
    if (failure == kNoFailure)
        QCOMPARE(calFactor, expected);
}

void TestDecoding::decodeFirstBlock()
{
    // The high byte of register 20 is not an input: 0xFF there must change nothing.
    const QByteArray reply = replyWith(0, 21,
        {{0, 245}, {1, 12}, {2, 505}, {3, 2412}, {5, 25}, {7, 15}, {9, 75}, {11, 20}, {13, 35}, {19, 12},
            {20, 0xFF14}});
    // 47 bytes: 5 + 2 x 21.
    QCOMPARE(reply.size(), 47);

    const DecodedFirstBlock block = core::decodeFirstBlock(reply);
    QCOMPARE(block.dc, QStringLiteral("24.12"));
    QCOMPARE(block.vout, QStringLiteral("24.5V"));
    QCOMPARE(block.iout, QStringLiteral("1.2A"));
    QCOMPARE(block.pwmOut, QStringLiteral("50.5%"));
    QCOMPARE(block.mult, QStringLiteral("1.5"));
    QCOMPARE(block.time, QStringLiteral("2.5s(3.75s)"));
    QCOMPARE(block.preset, QStringLiteral("75%(2.5V)"));
    QCOMPARE(block.limit, QStringLiteral("20%((1.5)V-(3.5)V)"));
    QCOMPARE(block.pwmSetPoint, QStringLiteral("35%"));
    QCOMPARE(block.version, QStringLiteral("V1.2"));
    // The low byte 0x14 of register 20 sets UP and PRESET.
    QCOMPARE(block.inputs, (InputStates {true, false, true, false}));
}

void TestDecoding::decodeFirstBlockRejectsShortReply()
{
    const QByteArray reply = replyWith(0, 21, {{20, 0x0014}});
    // 45 bytes end at register 20's low byte; that is enough, because the CRC bytes are not read.
    QCOMPARE(failureOf([&] { core::decodeFirstBlock(reply.first(44)); }), core::kSubscriptOutOfRange);
    QCOMPARE(failureOf([&] { core::decodeFirstBlock(reply.first(45)); }), kNoFailure);
}

void TestDecoding::numbersMatchRegisters_data()
{
    QTest::addColumn<Registers>("registers");
    // Vout, Iout, PWM, DC, Time, Mult, Preset, Limit, PWM set-point, version.
    const auto set = [](int vout, int iout, int pwm, int dc, int time, int mult, int preset, int limit, int setPoint,
                         int version) {
        // The arguments take Time before Mult, while the registers put Time at 5 and Mult at 7.
        return Registers {{0, vout}, {1, iout}, {2, pwm}, {3, dc}, {5, time}, {7, mult}, {9, preset}, {11, limit},
            {13, setPoint}, {19, version}};
    };
    QTest::newRow("the virtual module") << set(245, 12, 505, 2400, 25, 15, 75, 20, 35, 12);
    // 65531 - 65536 = -5, which gives -0.5 %.
    QTest::newRow("negative outputs: -0.1 V, -3276.7 A, -0.5 %, -0.01 V")
        << set(65535, 32769, 65531, 65535, 0, 0, 50, 0, 0, 0);
    QTest::newRow("32768 stays positive") << set(32768, 32768, 32768, 32768, 65535, 65535, 33, 7, 100, 65535);
    // Preset 0 gives -5 V, and the half band is 300 x 5 / 100 = 15 V: -20 V is held at -10 V, and
    // the top lands on 10 V.
    QTest::newRow("limit clamped below: preset 0 % (-5 V), band 15 V wide") << set(0, 0, 0, 0, 1, 1, 0, 300, 0, 1);
    QTest::newRow("limit clamped above: preset 100 % (5 V), band 20 V wide") << set(0, 0, 0, 0, 1, 1, 100, 400, 0, 1);
    // A raw 65535 makes a half band of 3276.75 V.
    QTest::newRow("limit clamped on both sides") << set(0, 0, 0, 0, 1, 1, 50, 65535, 0, 1);
    // Random register sets; the seed is fixed so that a failure can be run again.
    QRandomGenerator random(20261213);
    // Each random row sets the ten decoded registers anywhere in 0 to 65535.
    for (int row = 0; row < 200; ++row) {
        Registers registers;
        for (const int r : {0, 1, 2, 3, 5, 7, 9, 11, 13, 19})
            registers[r] = int(random.bounded(65536));
        // Preset is a percentage; half the rows keep it in 0 to 100, as a module sends it.
        if (row % 2 == 0)
            registers[9] = int(random.bounded(101));
        // The row's name takes its number, so a failing random row can be found.
        QTest::addRow("random %d", row) << registers;
    }
}

// The numbers against the registers, worked out here on their own: signed registers 0 to 3,
// tenths and hundredths, the preset voltage (percentage / 10 - 5), the Limit band around it (raw %
// of 5 V each side), held within -10 V and 10 V.
void TestDecoding::numbersMatchRegisters()
{
    QFETCH(Registers, registers);
    const auto r = [&registers](int index) { return double(registers.at(index)); };
    // This mirrors the signed rule: only values above 32768 become negative.
    const auto signedR = [&r](int index) { return r(index) > 32768 ? r(index) - 65536 : r(index); };
    const DecodedNumbers numbers = decodeNumbers(replyWith(0, 21, registers));

    // The tolerance is relative, with a floor of 1 so that values near zero get an absolute
    // margin.
    const auto near = [](double actual, double expected) {
        return std::fabs(actual - expected) <= 1e-9 * std::max(1.0, std::fabs(expected));
    };
    QVERIFY(near(numbers.vout_v, signedR(0) / 10));
    QVERIFY(near(numbers.iout_a, signedR(1) / 10));
    QVERIFY(near(numbers.pwm_pct, signedR(2) / 10));
    QVERIFY(near(numbers.dc_v, signedR(3) / 100));
    QVERIFY(near(numbers.time_s, r(5) / 10));
    QVERIFY(near(numbers.mult, r(7) / 10));
    // The total is Mult in tenths times Time in tenths: 1.5 x 2.5 = 3.75.
    QVERIFY(near(numbers.time_total_s, r(7) / 10 * r(5) / 10));
    QCOMPARE(numbers.preset_pct, r(9));
    const double presetVolts = r(9) / 10 - 5;
    QVERIFY2(near(numbers.preset_v, presetVolts), qPrintable(QString::number(numbers.preset_v)));
    QCOMPARE(numbers.limit_pct, r(11));
    // Each side of the band is raw percent of 5 V: 20 gives 1 V.
    const double halfBand = r(11) * 5 / 100;
    QVERIFY(near(numbers.limit_low_v, std::max(presetVolts - halfBand, -10.0)));
    QVERIFY(near(numbers.limit_high_v, std::min(presetVolts + halfBand, 10.0)));
    // This holds for every row, however large the Limit register.
    QVERIFY(numbers.limit_low_v >= -10 && numbers.limit_high_v <= 10);
    QCOMPARE(numbers.pwm_setpoint_pct, r(13));
    QVERIFY(near(numbers.version, r(19) / 10));

    // The cycle makes the texts from these numbers: each must be the text made from its
    // register alone (Time from the Mult text read back, Preset and Limit from register 9).
    const DecodedFirstBlock block = core::decodeFirstBlock(replyWith(0, 21, registers), numbers);
    QCOMPARE(block.vout, voutText(r(0)));
    QCOMPARE(block.iout, ioutText(r(1)));
    QCOMPARE(block.pwmOut, pwmOutText(r(2)));
    QCOMPARE(block.dc, dcText(r(3)));
    QCOMPARE(block.mult, multText(r(7)));
    QCOMPARE(block.time, timeText(r(5), multText(r(7))));
    QCOMPARE(block.preset, presetText(r(9)));
    QCOMPARE(block.limit, limitText(r(11), r(9)));
    QCOMPARE(block.pwmSetPoint, pwmSetPointText(r(13)));
    QCOMPARE(block.version, versionText(r(19)));
}

// Creates a QCoreApplication and runs every slot.
QTEST_GUILESS_MAIN(TestDecoding)
#include "tst_decoding.moc"
