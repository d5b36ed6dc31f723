#include "settings/calibration_sequence.h"

#include "link/protocol.h"
#include "link/transactions.h"
#include "toolkit/numbers.h"

#include <cmath>

namespace settings {
namespace {

// The values of the commands of steps 0, 1 and 3. What they mean is the module's matter; the
// tool sends them as they stand.
constexpr std::int16_t kStep0Command = 0;
constexpr std::int16_t kStep1Command = 1;
constexpr std::int16_t kStep3Command = 2;

// The calibration block starts with 1 and 0; what they mean is the module's matter.
constexpr std::size_t kBlockHeadFirst = 0;
constexpr std::size_t kBlockHeadSecond = 1;

// The coefficient stands in the calibration block low byte first, at 12 and 13.
constexpr std::size_t kCoefficientLow = 12;
constexpr std::size_t kCoefficientHigh = 13;

constexpr double kScale = 100000.0;
constexpr std::int16_t kLowestRejected = 700;
constexpr std::int16_t kHighestRejected = 1400;

} // namespace

std::int16_t newCoefficient(const QString &dcLabelText, std::int16_t Cal_Factor, const QString &entryText)
{
    // d is the voltage that one unit of the present coefficient stands for (scaled); the new
    // coefficient makes the typed voltage read as it should. A negative voltage on show counts
    // by its size.
    const double V = toolkit::strictNumber(dcLabelText);
    const double d = toolkit::checkedDivide(std::fabs(V) * kScale, Cal_Factor);
    const double T = toolkit::leadingNumber(entryText);
    return toolkit::toInt16(toolkit::checkedDivide(T * kScale, d));
}

bool coefficientAccepted(std::int16_t coefficient)
{
    return coefficient > kLowestRejected && coefficient < kHighestRejected;
}

void prepareCalibrationBlock(modlink::ModuleState &state)
{
    state.Tx_Data[kBlockHeadFirst] = 1;
    state.Tx_Data[kBlockHeadSecond] = 0;
}

void storeCoefficient(modlink::ModuleState &state, std::int16_t coefficient)
{
    // Mod and division are the byte split of a positive coefficient.
    state.Tx_Data[kCoefficientLow] = static_cast<std::uint8_t>(coefficient % 256);
    state.Tx_Data[kCoefficientHigh] = static_cast<std::uint8_t>(coefficient / 256);
}

bool calibrationExchange(modlink::Transactions &link, std::uint8_t Set_Step)
{
    // Commands carry the start address as a 16-bit value, the block write as a 32-bit one; both
    // travel as F0 00.
    switch (Set_Step) {
    case 0:
        return link.WriteConfig_Value(
            modlink::kBroadcastAddress, modlink::kCommand, modlink::kCalibrationStart, kStep0Command);
    case 1:
        return link.WriteConfig_Value(
            modlink::kBroadcastAddress, modlink::kCommand, modlink::kCalibrationStart, kStep1Command);
    case 2:
        return link.Write_Str_Proess(modlink::kBroadcastAddress, modlink::kBlockWrite,
            std::int32_t {modlink::kCalibrationStart}, modlink::kCalibrationBlockLength,
            modlink::kCalibrationBlockFirstIndex, modlink::kCalibrationBlockReplyLength);
    case 3:
        return link.WriteConfig_Value(
            modlink::kBroadcastAddress, modlink::kCommand, modlink::kCalibrationStart, kStep3Command);
    default: return false;
    }
}

} // namespace settings
