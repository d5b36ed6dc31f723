#pragma once

#include "link/module_state.h"

#include <QString>

#include <chrono>
#include <cstdint>

namespace modlink {
class Transactions;
} // namespace modlink

// The arithmetic and the exchanges of a calibration of the module's DC supply measurement,
// shared by the window (the Set button and Timer1) and the command line.
namespace settings {

// One step of the write sequence a second: the module may rely on that pace.
inline constexpr std::chrono::milliseconds kCalibrationStepInterval {1000};
inline constexpr std::uint8_t kCalibrationSteps = 4;

// The new calibration coefficient: T x 100000 / (|V| x 100000 / Cal_Factor) in double
// arithmetic, as a 16-bit integer with halves to the even neighbour. V is the DC label's text
// read strictly as a number, T the leading number of the entry. Throws toolkit::Failure when V is
// no number, a divisor is 0, or the result does not fit 16 bits.
std::int16_t newCoefficient(const QString &dcLabelText, std::int16_t Cal_Factor, const QString &entryText);

// Only 701 to 1399 are written to the module.
bool coefficientAccepted(std::int16_t coefficient);

// The head of the calibration block, as the window's load procedure sets it once: Tx_Data(0) = 1,
// Tx_Data(1) = 0. A program without that window (the command line) sets it before its first write.
void prepareCalibrationBlock(modlink::ModuleState &state);

// Puts an accepted (positive) coefficient into the calibration block: Tx_Data(12) its low byte,
// Tx_Data(13) its high byte (1021 gives FD 03).
void storeCoefficient(modlink::ModuleState &state, std::int16_t coefficient);

// Performs the exchange of one step of the write sequence, all to module address 0 at 0xF000:
// step 0 the command 0, step 1 the command 1, step 2 the block write of Tx_Data(0) to
// Tx_Data(13), step 3 the command 2. True when the step's exchange succeeded; a command that is
// not answered first asks the link's operator, whether to try again. Failures the exchanges
// pass on are thrown (toolkit::Failure).
bool calibrationExchange(modlink::Transactions &link, std::uint8_t Set_Step);

} // namespace settings
