#include "core/decoding.h"

#include "core/failure.h"
#include "core/numbers.h"

#include <algorithm>
#include <tuple>

namespace monitor {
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
    const int index = modlink::kReadReplyHeaderLength + 2 * (registerIndex - startRegister);
    if (registerIndex < startRegister || index + 1 >= reply.size())
        throw toolkit::Failure(toolkit::kSubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return index;
}

std::uint8_t byteAt(const QByteArray &reply, int index) { return static_cast<std::uint8_t>(reply[index]); }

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

QString meantText(const RegisterMeaning &meaning, double raw)
{
    QString text = meaning.prefix.toString();
    text += toolkit::formatPattern(meantValue(meaning, raw), meaning.pattern);
    text += meaning.unit;
    return text;
}

QString voutText(double raw) { return meantText(kVoutMeaning, raw); }

QString ioutText(double raw) { return meantText(kIoutMeaning, raw); }

QString pwmOutText(double raw) { return meantText(kPwmOutMeaning, raw); }

QString dcText(double raw) { return meantText(kDcMeaning, raw); }

QString multText(double raw) { return meantText(kMultMeaning, raw); }

QString timeText(double raw, const QString &multLabelText)
{
    const double mult = toolkit::leadingNumber(multLabelText);
    return meantText(kTimeMeaning, raw) + u'(' + toolkit::generalForm((mult * raw) / kTimeMeaning.divisor)
        + QStringLiteral("s)");
}

double presetVoltage(double presetRaw)
{
    // The percentage passes through the one-decimal text of its tenths of a volt before the 5 V
    // offset comes off; 33 % thus gives 3.3 - 5, that is -1.7000000000000002.
    return toolkit::leadingNumber(toolkit::formatPattern((presetRaw * 10) / 100, u"0.0")) - kPresetOffsetVolts;
}

QString presetText(double raw)
{
    return meantText(kPresetMeaning, raw) + u'(' + toolkit::generalForm(presetVoltage(raw)) + QStringLiteral("V)");
}

std::pair<double, double> limitBand(double raw, double presetRaw)
{
    // The band is centred on the preset voltage as shown, not on the unrounded difference.
    const double centre = toolkit::leadingNumber(toolkit::generalForm(presetVoltage(presetRaw)));
    const double halfWidth = (raw * 5) / 100;
    return {std::max(centre - halfWidth, kLimitLowestVolts), std::min(centre + halfWidth, kLimitHighestVolts)};
}

QString limitText(double raw, double presetRaw)
{
    const auto [lower, upper] = limitBand(raw, presetRaw);
    return meantText(kLimitMeaning, raw) + QStringLiteral("((") + toolkit::formatPattern(lower, u"0.0")
        + QStringLiteral(")V-(") + toolkit::formatPattern(upper, u"0.0") + QStringLiteral(")V)");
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
    const int high = highByteIndex(secondReply, kCalFactorRegister, modlink::kSecondBlockStart);
    return toolkit::checkedAdd16(toolkit::checkedMul16(256, byteAt(secondReply, high)), byteAt(secondReply, high + 1));
}

int rawCalFactor(const QByteArray &secondReply)
{
    return static_cast<int>(registerRaw(secondReply, kCalFactorRegister, modlink::kSecondBlockStart));
}

DecodedNumbers decodeNumbers(const QByteArray &reply)
{
    highByteIndex(reply, kInputsRegister, modlink::kFirstBlockStart);
    const auto raw = [&reply](
                         int registerIndex) { return registerRaw(reply, registerIndex, modlink::kFirstBlockStart); };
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
    std::tie(numbers.limit_low_v, numbers.limit_high_v) = limitBand(raw(kLimitRegister), raw(kPresetRegister));
    numbers.pwm_setpoint_pct = value(kPwmSetPointMeaning);
    numbers.version = value(kVersionMeaning);
    return numbers;
}

DecodedFirstBlock decodeFirstBlock(const QByteArray &reply)
{
    // Register 20 is the last one used; reading it first fails a short reply before any text.
    const int inputsHigh = highByteIndex(reply, kInputsRegister, modlink::kFirstBlockStart);
    const auto raw = [&reply](
                         int registerIndex) { return registerRaw(reply, registerIndex, modlink::kFirstBlockStart); };

    DecodedFirstBlock block;
    block.dc = dcText(raw(kDcRegister));
    block.vout = voutText(raw(kVoutRegister));
    block.iout = ioutText(raw(kIoutRegister));
    block.pwmOut = pwmOutText(raw(kPwmOutRegister));
    block.mult = multText(raw(kMultRegister));
    block.time = timeText(raw(kTimeRegister), block.mult);
    block.preset = presetText(raw(kPresetRegister));
    block.limit = limitText(raw(kLimitRegister), raw(kPresetRegister));
    block.pwmSetPoint = pwmSetPointText(raw(kPwmSetPointRegister));
    block.version = versionText(raw(kVersionRegister));
    block.inputs = inputStates(byteAt(reply, inputsHigh + 1));
    return block;
}

} // namespace monitor
