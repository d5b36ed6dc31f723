#pragma once

#include "core/protocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <utility>

// Turns the module's registers into the texts the window shows. Pure functions of the register
// values (and, for the Time text, of the Mult text on show); the poll cycle applies the results.
//
// A read that starts at register s answers with: address, function, byte count, two bytes per
// register high byte first, CRC low, CRC high. Register r therefore stands at reply bytes
// 3 + 2 x (r - s) (high) and the one after it (low): register 5 of the first read at 13 and 14,
// register 27 of the second read (start 21) at 15 and 16.
namespace core {

// The registers of the first read (registers 0 to 20) that the window shows, and the one of the
// second read (21 to 40) that the calibration uses. The blocks themselves are the protocol's.
inline constexpr int kVoutRegister = 0;
inline constexpr int kIoutRegister = 1;
inline constexpr int kPwmOutRegister = 2;
inline constexpr int kDcRegister = 3;
inline constexpr int kTimeRegister = 5;
inline constexpr int kMultRegister = 7;
inline constexpr int kPresetRegister = 9;
inline constexpr int kLimitRegister = 11;
inline constexpr int kPwmSetPointRegister = 13;
inline constexpr int kVersionRegister = 19;
inline constexpr int kInputsRegister = 20;
inline constexpr int kCalFactorRegister = 27;

// What a shown register means: whether it is signed, what one count is worth, and how its value
// is written. Each register's text and its number for charts both come from its meaning, so the
// two cannot tell different stories.
struct RegisterMeaning
{
    int registerIndex;
    bool isSigned; // registers 0 to 3: see signedValue()
    double divisor; // one count is 1 / divisor of the unit: 10 for tenths, 100 for hundredths
    QStringView pattern; // the value's digits, as formatPattern() takes them
    QStringView unit; // after the digits ("V"); empty for a bare number
    QStringView prefix = {}; // before the digits ("V" of the version)
};

inline constexpr RegisterMeaning kVoutMeaning {kVoutRegister, true, 10, u"0.0", u"V"};
inline constexpr RegisterMeaning kIoutMeaning {kIoutRegister, true, 10, u"0.0", u"A"};
inline constexpr RegisterMeaning kPwmOutMeaning {kPwmOutRegister, true, 10, u"0.0", u"%"};
// Without a unit because the calibration reads the text back as a number.
inline constexpr RegisterMeaning kDcMeaning {kDcRegister, true, 100, u"0.00", u""};
inline constexpr RegisterMeaning kTimeMeaning {kTimeRegister, false, 10, u"0.0", u"s"};
inline constexpr RegisterMeaning kMultMeaning {kMultRegister, false, 10, u"0.0", u""};
inline constexpr RegisterMeaning kPresetMeaning {kPresetRegister, false, 1, u"0", u"%"};
inline constexpr RegisterMeaning kLimitMeaning {kLimitRegister, false, 1, u"0", u"%"};
inline constexpr RegisterMeaning kPwmSetPointMeaning {kPwmSetPointRegister, false, 1, u"0", u"%"};
inline constexpr RegisterMeaning kVersionMeaning {kVersionRegister, false, 10, u"0.0", u"", u"V"};

// The raw value of a register, 256 x high + low (0 to 65535), from the reply of a read that
// started at `startRegister`. A reply too short to hold the register is a subscript failure.
double registerRaw(const QByteArray &reply, int registerIndex, int startRegister);

// Registers 0 to 3 are signed: above 32768 the raw value has 65536 taken off; 32768 itself stays
// +32768.
double signedValue(double raw);

// The value a register's raw value means, in its unit: signed where the register is, divided
// by the meaning's divisor ("24.5" volts for a raw 245 of register 0).
double meantValue(const RegisterMeaning &meaning, double raw);

// The value as the window shows it: prefix, the value in its pattern, unit ("24.5V").
QString meantText(const RegisterMeaning &meaning, double raw);

// Register 0: signed tenths of a volt, "24.5V".
QString voutText(double raw);
// Register 1: signed tenths of an ampere, "1.2A".
QString ioutText(double raw);
// Register 2: signed tenths of a percent, "50.5%".
QString pwmOutText(double raw);
// Register 3: signed hundredths of a volt, without a unit because the calibration reads the text
// back as a number, "24.12".
QString dcText(double raw);
// Register 7: tenths, unsigned, "1.5".
QString multText(double raw);

// Register 5: tenths of a second, then the time multiplied by Mult in the general form. Mult is
// the numeric value of the Mult text on show (leading-number rule), "2.5s(3.75s)".
QString timeText(double raw, const QString &multLabelText);

// The preset voltage of register 9: its percentage as tenths of a volt with pattern "0.0", read
// back, minus 5; 0 % is -5 V, 100 % is +5 V, 33 % is -1.7000000000000002.
double presetVoltage(double presetRaw);

// Register 9: the percentage, then the preset voltage in the general form, "75%(2.5V)".
QString presetText(double raw);

// Register 11: a band of raw % of 5 V on each side of the preset voltage as the Preset text shows
// it (its general form read back, so -1.7 rather than -1.7000000000000002), the lower bound held
// at -10 V at least and the upper at 10 V at most, "20%((1.5)V-(3.5)V)". It takes the raw value of
// register 9 of the same reply, from which the Preset text's voltage is made.
QString limitText(double raw, double presetRaw);

// Register 13: the potentiometer's PWM set-point in percent, "35%".
QString pwmSetPointText(double raw);

// Register 19: tenths, "V1.2".
QString versionText(double raw);

// The four inputs in the order UP, DOWN, PRESET, VIN EN, true for an active input.
enum InputIndex { kInputUp = 0, kInputDown = 1, kInputPreset = 2, kInputVinEn = 3 };
using InputStates = std::array<bool, 4>;

// The low byte of register 20: UP 0x10, DOWN 0x08, PRESET 0x04, VIN EN 0x02; the other bits
// mean nothing to the tool.
InputStates inputStates(std::uint8_t lowByte);

// Register 27 from the second read's reply (bytes 15 and 16), in checked 16-bit arithmetic: a
// high byte of 128 or more overflows (the coefficient is never above 32767). A reply too short
// to hold it is a subscript failure.
std::int16_t calFactorFromReply(const QByteArray &secondReply);

// Register 27 from the second read's reply as the module sent it (0 to 65535), for saying what
// it held when it is no coefficient. A reply too short to hold it is a subscript failure.
int rawCalFactor(const QByteArray &secondReply);

// Everything the first read shows, in the order the window is updated: DC, Vout, Iout, PWM
// output, Mult, Time, Preset, Limit, PWM set-point, version, inputs.
struct DecodedFirstBlock
{
    QString dc;
    QString vout;
    QString iout;
    QString pwmOut;
    QString mult;
    QString time;
    QString preset;
    QString limit;
    QString pwmSetPoint;
    QString version;
    InputStates inputs {};

    // The ten texts in the order above, for comparing what is shown with what was decoded.
    QStringList texts() const { return {dc, vout, iout, pwmOut, mult, time, preset, limit, pwmSetPoint, version}; }
};

// The first read's values as numbers in SI units, before the texts' rounding, for charts: the
// same arithmetic as the texts (signed registers, the Preset voltage, the Limit band clamped to
// -10 V and 10 V), without the formatting. Mult times Time is time_total_s.
struct DecodedNumbers
{
    double vout_v = 0;
    double iout_a = 0;
    double pwm_pct = 0;
    double dc_v = 0;
    double time_s = 0;
    double mult = 0;
    double time_total_s = 0;
    double preset_pct = 0;
    double preset_v = 0;
    double limit_pct = 0;
    double limit_low_v = 0;
    double limit_high_v = 0;
    double pwm_setpoint_pct = 0;
    double version = 0;
};

// The lower and upper bound of the Limit band in volts, as limitText() shows them before rounding.
std::pair<double, double> limitBand(double raw, double presetRaw);

// Decodes a first-read reply into numbers; a reply too short for register 20 is a subscript
// failure.
DecodedNumbers decodeNumbers(const QByteArray &reply);

// Decodes a first-read reply. The Time text uses the Mult text decoded from the same reply, which
// is what the Mult label holds once it is shown. A reply too short for register 20 is a
// subscript failure before any text is made.
DecodedFirstBlock decodeFirstBlock(const QByteArray &reply);

// The same texts made from the reply's numbers (decodeNumbers() of the same reply), so that a
// cycle that wants both works each register once. Each text shows its number in its pattern;
// Mult's one-decimal text reads back as the very number it shows, so the Time text is the same.
DecodedFirstBlock decodeFirstBlock(const QByteArray &reply, const DecodedNumbers &numbers);

} // namespace core
