#include "core/decoding.h"

#include "core/failure.h"
#include "core/numbers.h"

#include <algorithm>
#include <tuple>

namespace core {
namespace {

constexpr double kSignedLimit = 32768.0;
constexpr double kWordRange = 65536.0;
constexpr double kPresetOffsetVolts = 5.0;
constexpr double kLimitLowestVolts = -10.0;
constexpr double kLimitHighestVolts = 10.0;

constexpr std::uint8_t kUpMask = 0x10;
constexpr std::uint8_t kDownMask = 0x08;
constexpr std::uint8_t kPresetMask = 0x04;
constexpr std::uint8_t kVinEnMask = 0x02;

// Where the high byte of a register stands in its reply; the low byte follows it.
int highByteIndex(const QByteArray &reply, int registerIndex, int startRegister)
{
    const int index = kReadReplyHeaderLength + 2 * (registerIndex - startRegister);
    if (registerIndex < startRegister || index + 1 >= reply.size())
        throw Failure(kSubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return index;
}

std::uint8_t byteAt(const QByteArray &reply, int index) { return static_cast<std::uint8_t>(reply[index]); }

// A value as its register's text shows it: prefix, the value in its pattern, unit.
QString valueText(const RegisterMeaning &meaning, double value)
{
    QString text;
    text.reserve(24);
    text += meaning.prefix;
    appendPattern(text, value, meaning.pattern);
    text += meaning.unit;
    return text;
}

// A value followed by a second figure in brackets, in its general form and with its unit.
QString withBracketed(const RegisterMeaning &meaning, double value, double bracketed, QStringView unit)
{
    QString text = valueText(meaning, value);
    text += u'(';
    text += generalForm(bracketed);
    text += unit;
    text += u')';
    return text;
}

// The Time text from the time in seconds and the time multiplied by Mult, "2.5s(3.75s)".
QString timeTextOf(double seconds, double totalSeconds)
{
    return withBracketed(kTimeMeaning, seconds, totalSeconds, u"s");
}

// The Preset text from the percentage and the preset voltage, "75%(2.5V)".
QString presetTextOf(double percent, double volts) { return withBracketed(kPresetMeaning, percent, volts, u"V"); }

// The Limit band around the preset voltage as the Preset text shows it.
std::pair<double, double> limitBandAround(double raw, double presetVolts)
{
    // The band is centred on the preset voltage as shown, not on the unrounded difference.
    const double centre = leadingNumber(generalForm(presetVolts));
    const double halfWidth = (raw * 5) / 100;
    return {std::max(centre - halfWidth, kLimitLowestVolts), std::min(centre + halfWidth, kLimitHighestVolts)};
}

// The Limit text from the percentage and the band's bounds, "20%((1.5)V-(3.5)V)".
QString limitTextOf(double percent, double lower, double upper)
{
    QString text = valueText(kLimitMeaning, percent);
    text += u"((";
    appendPattern(text, lower, u"0.0");
    text += u")V-(";
    appendPattern(text, upper, u"0.0");
    text += u")V)";
    return text;
}

} // namespace

double registerRaw(const QByteArray &reply, int registerIndex, int startRegister)
{
    const int high = highByteIndex(reply, registerIndex, startRegister);
    return 256.0 * byteAt(reply, high) + byteAt(reply, high + 1);
}

double signedValue(double raw) { return raw > kSignedLimit ? raw - kWordRange : raw; }

double meantValue(const RegisterMeaning &meaning, double raw)
{
    return (meaning.isSigned ? signedValue(raw) : raw) / meaning.divisor;
}

QString meantText(const RegisterMeaning &meaning, double raw) { return valueText(meaning, meantValue(meaning, raw)); }

QString voutText(double raw) { return meantText(kVoutMeaning, raw); }

QString ioutText(double raw) { return meantText(kIoutMeaning, raw); }

QString pwmOutText(double raw) { return meantText(kPwmOutMeaning, raw); }

QString dcText(double raw) { return meantText(kDcMeaning, raw); }

QString multText(double raw) { return meantText(kMultMeaning, raw); }

QString timeText(double raw, const QString &multLabelText)
{
    const double mult = leadingNumber(multLabelText);
    return timeTextOf(meantValue(kTimeMeaning, raw), (mult * raw) / kTimeMeaning.divisor);
}

double presetVoltage(double presetRaw)
{
    // The percentage passes through the one-decimal text of its tenths of a volt before the 5 V
    // offset comes off; 33 % thus gives 3.3 - 5, that is -1.7000000000000002.
    return leadingNumber(formatPattern((presetRaw * 10) / 100, u"0.0")) - kPresetOffsetVolts;
}

QString presetText(double raw) { return presetTextOf(meantValue(kPresetMeaning, raw), presetVoltage(raw)); }

std::pair<double, double> limitBand(double raw, double presetRaw)
{
    return limitBandAround(raw, presetVoltage(presetRaw));
}

QString limitText(double raw, double presetRaw)
{
    const auto [lower, upper] = limitBand(raw, presetRaw);
    return limitTextOf(meantValue(kLimitMeaning, raw), lower, upper);
}

QString pwmSetPointText(double raw) { return meantText(kPwmSetPointMeaning, raw); }

QString versionText(double raw) { return meantText(kVersionMeaning, raw); }

InputStates inputStates(std::uint8_t lowByte)
{
    InputStates states {};
    states[kInputUp] = (lowByte & kUpMask) != 0;
    states[kInputDown] = (lowByte & kDownMask) != 0;
    states[kInputPreset] = (lowByte & kPresetMask) != 0;
    states[kInputVinEn] = (lowByte & kVinEnMask) != 0;
    return states;
}

std::int16_t calFactorFromReply(const QByteArray &secondReply)
{
    const int high = highByteIndex(secondReply, kCalFactorRegister, kSecondBlockStart);
    return checkedAdd16(checkedMul16(256, byteAt(secondReply, high)), byteAt(secondReply, high + 1));
}

int rawCalFactor(const QByteArray &secondReply)
{
    return static_cast<int>(registerRaw(secondReply, kCalFactorRegister, kSecondBlockStart));
}

DecodedNumbers decodeNumbers(const QByteArray &reply)
{
    highByteIndex(reply, kInputsRegister, kFirstBlockStart);
    const auto raw = [&reply](int registerIndex) { return registerRaw(reply, registerIndex, kFirstBlockStart); };
    const auto value = [&raw](
                           const RegisterMeaning &meaning) { return meantValue(meaning, raw(meaning.registerIndex)); };
    DecodedNumbers numbers;
    numbers.vout_v = value(kVoutMeaning);
    numbers.iout_a = value(kIoutMeaning);
    numbers.pwm_pct = value(kPwmOutMeaning);
    numbers.dc_v = value(kDcMeaning);
    numbers.time_s = value(kTimeMeaning);
    numbers.mult = value(kMultMeaning);
    // As the Time text computes it: Mult as shown times the raw tenths of a second.
    numbers.time_total_s = (numbers.mult * raw(kTimeRegister)) / kTimeMeaning.divisor;
    numbers.preset_pct = value(kPresetMeaning);
    numbers.preset_v = presetVoltage(raw(kPresetRegister));
    numbers.limit_pct = value(kLimitMeaning);
    std::tie(numbers.limit_low_v, numbers.limit_high_v) = limitBandAround(raw(kLimitRegister), numbers.preset_v);
    numbers.pwm_setpoint_pct = value(kPwmSetPointMeaning);
    numbers.version = value(kVersionMeaning);
    return numbers;
}

DecodedFirstBlock decodeFirstBlock(const QByteArray &reply) { return decodeFirstBlock(reply, decodeNumbers(reply)); }

DecodedFirstBlock decodeFirstBlock(const QByteArray &reply, const DecodedNumbers &numbers)
{
    // Register 20 is the last one used; reading it first fails a short reply before any text.
    const int inputsHigh = highByteIndex(reply, kInputsRegister, kFirstBlockStart);
    DecodedFirstBlock block;
    block.dc = valueText(kDcMeaning, numbers.dc_v);
    block.vout = valueText(kVoutMeaning, numbers.vout_v);
    block.iout = valueText(kIoutMeaning, numbers.iout_a);
    block.pwmOut = valueText(kPwmOutMeaning, numbers.pwm_pct);
    block.mult = valueText(kMultMeaning, numbers.mult);
    block.time = timeTextOf(numbers.time_s, numbers.time_total_s);
    block.preset = presetTextOf(numbers.preset_pct, numbers.preset_v);
    block.limit = limitTextOf(numbers.limit_pct, numbers.limit_low_v, numbers.limit_high_v);
    block.pwmSetPoint = valueText(kPwmSetPointMeaning, numbers.pwm_setpoint_pct);
    block.version = valueText(kVersionMeaning, numbers.version);
    block.inputs = inputStates(byteAt(reply, inputsHigh + 1));
    return block;
}

} // namespace core
