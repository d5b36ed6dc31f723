#include "core/calibration.h"

#include "core/decoding.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "core/ports.h"
#include "core/protocol.h"
#include "core/scoped_flag.h"
#include "core/transactions.h"

#include <cmath>

namespace core {
namespace {

// The values of the commands of steps 0, 1 and 3. What they mean is the module's matter; the
// tool sends them as they stand.
constexpr std::int16_t kStep0Command = 0;
constexpr std::int16_t kStep1Command = 1;
constexpr std::int16_t kStep3Command = 2;

// The calibration block starts with 1 and 0; what they mean is the module's matter.
constexpr std::size_t kBlockHeadFirst = 0;
constexpr std::size_t kBlockHeadSecond = 1;

// A read-back comes at the tick after the last step.
constexpr std::uint8_t kLastStep = 3;
constexpr std::uint8_t kReadBackStep = 4;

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
    const double V = strictNumber(dcLabelText);
    const double d = checkedDivide(std::fabs(V) * kScale, Cal_Factor);
    const double T = leadingNumber(entryText);
    return toInt16(checkedDivide(T * kScale, d));
}

bool coefficientAccepted(std::int16_t coefficient)
{
    return coefficient > kLowestRejected && coefficient < kHighestRejected;
}

CoefficientProposal proposeCoefficient(const QString &dcLabelText, std::int16_t Cal_Factor, const QString &entryText)
{
    CoefficientProposal proposal;
    try {
        proposal.computed = newCoefficient(dcLabelText, Cal_Factor, entryText);
    } catch (const Failure &failure) {
        // No number on show, a zero divisor or a coefficient beyond 16 bits.
        proposal.failureNumber = failure.number();
        proposal.failureText = failure.text();
    }
    return proposal;
}

void prepareCalibrationBlock(ModuleState &state)
{
    state.Tx_Data[kBlockHeadFirst] = 1;
    state.Tx_Data[kBlockHeadSecond] = 0;
}

void storeCoefficient(ModuleState &state, std::int16_t coefficient)
{
    // Mod and division are the byte split of a positive coefficient.
    state.Tx_Data[kCoefficientLow] = static_cast<std::uint8_t>(coefficient % 256);
    state.Tx_Data[kCoefficientHigh] = static_cast<std::uint8_t>(coefficient / 256);
}

bool calibrationExchange(Transactions &link, const TxData &Tx_Data, std::uint8_t Set_Step,
    const std::function<bool()> &retryUnansweredCommand)
{
    // The trace names each request after its step.
    const QString purpose = QStringLiteral("calibration step %1 of %2").arg(Set_Step + 1).arg(kCalibrationSteps);
    const auto command = [&](std::int16_t value) {
        return link.WriteConfig_Value({.Ats_Addr = kBroadcastAddress,
                                          .Ats_Func = kCommand,
                                          .Ats_Start_Addr = kCalibrationStart,
                                          .value = value,
                                          .purpose = purpose},
            retryUnansweredCommand);
    };
    // Commands carry the start address as a 16-bit value, the block write as a 32-bit one; both
    // travel as F0 00.
    switch (Set_Step) {
    case 0: return command(kStep0Command);
    case 1: return command(kStep1Command);
    case 2:
        return link.Write_Str_Proess({.Ats_Addr = kBroadcastAddress,
            .Ats_Func = kBlockWrite,
            .Ats_Start_Addr = std::int32_t {kCalibrationStart},
            .Tx_Data = Tx_Data,
            .Byte_Count = kCalibrationBlockLength,
            .Byte_Data_Num = kCalibrationBlockFirstIndex,
            .ComCount = kCalibrationBlockReplyLength,
            .purpose = purpose});
    case 3: return command(kStep3Command);
    default: return false;
    }
}

Calibration::Calibration(Session &session, CalibrationView &view, CalibrationParameters parameters, QObject *parent)
    : QObject(parent), session_(session), view_(view), parameters_(parameters)
{
    connect(&Timer1, &Timer::tick, this, &Calibration::onTimer1Tick);
}

bool Calibration::begin(const QString &dcText, const QString &entryText)
{
    ModuleState &state = session_.state;
    const CoefficientProposal proposal = proposeCoefficient(dcText, state.Cal_Factor, entryText);
    // Only an accepted coefficient replaces the module's in Cal_Factor: a second click before the
    // next poll computes from it. A rejected one kept there could lead to a wrong coefficient that
    // passes the range test (14 V typed against 10.00 gives 1400; 9 V typed next would give 1260
    // instead of 900). Neither a failed arithmetic nor a rejection is reported.
    if (proposal.accepted()) {
        const std::int16_t moduleCoefficient = state.Cal_Factor;
        state.Cal_Factor = *proposal.computed;
        startWriting(*proposal.computed, moduleCoefficient);
        return true;
    }
    coefficientBefore_ = state.Cal_Factor;
    coefficient_.reset();
    finish({.outcome = CalibrationOutcome::Rejected});
    return false;
}

void Calibration::start(std::int16_t coefficient) { startWriting(coefficient, session_.state.Cal_Factor); }

void Calibration::startWriting(std::int16_t coefficient, std::int16_t coefficientBefore)
{
    ModuleState &state = session_.state;
    coefficientBefore_ = coefficientBefore;
    coefficient_ = coefficient;
    prepareCalibrationBlock(state);
    storeCoefficient(state, coefficient);
    state.Set_Step = 0;
    retriesLeft_ = retriesPerStep();
    running_ = true;
    stepBegun_ = false;
    view_.calibrationStarted();
    Timer1.setEnabled(true);
}

bool Calibration::cancelBeforeFirstStep()
{
    if (!running_ || stepBegun_)
        return false;
    finish({.outcome = CalibrationOutcome::Cancelled});
    return true;
}

bool Calibration::takeRetry()
{
    if (retriesLeft_ <= 0)
        return false;
    --retriesLeft_;
    return true;
}

void Calibration::nextStep()
{
    ++session_.state.Set_Step;
    retriesLeft_ = retriesPerStep();
}

bool Calibration::retryUnanswered() { return operatorDecides() ? view_.retryUnansweredCommand() : takeRetry(); }

bool Calibration::exchange(std::uint8_t step)
{
    return calibrationExchange(
        session_.transactions(), session_.state.Tx_Data, step, [this] { return retryUnanswered(); });
}

void Calibration::onTimer1Tick()
{
    if (stepInProgress_)
        return;
    const ScopedFlag step(stepInProgress_);
    stepBegun_ = true;
    const std::uint8_t Set_Step = session_.state.Set_Step;

    try {
        if (!session_.ports().Open_Port()) {
            // The same step is tried at the next tick.
            if (operatorDecides())
                view_.portFailed();
            else if (!takeRetry())
                finish({.outcome = CalibrationOutcome::PortLost, .step = Set_Step});
            return;
        }
        performStep();
    } catch (const Failure &failure) {
        // A second failure inside a command exchange, or a failure of the final discard after
        // a block write. The command line tries the same step again at the next tick.
        if (!operatorDecides()) {
            Timer1.setEnabled(true);
            if (takeRetry())
                return;
        }
        finish({.outcome = CalibrationOutcome::PortFailure, .step = Set_Step, .failureText = failure.text()});
    }
}

void Calibration::performStep()
{
    const std::uint8_t Set_Step = session_.state.Set_Step;
    switch (Set_Step) {
    case 0:
    case 1:
        if (exchange(Set_Step))
            nextStep();
        else
            finish({.outcome = CalibrationOutcome::StepUnanswered, .step = Set_Step});
        return;
    case kBlockWriteStep: {
        // The block write waits up to a whole interval of Timer1: the timer rests meanwhile, and
        // the last step comes a full interval after the write has ended.
        Timer1.setEnabled(false);
        bool answered = exchange(Set_Step);
        while (!answered && parameters_.resendUnansweredBlockWrite && takeRetry() && session_.ports().Open_Port())
            answered = exchange(Set_Step);
        if (answered) {
            Timer1.setEnabled(true);
            nextStep();
        } else {
            finish({.outcome = CalibrationOutcome::StepUnanswered, .step = Set_Step});
        }
        return;
    }
    case kLastStep:
        // An unanswered last command (no further attempt wanted) fails the sequence at this step;
        // an answered one ends it, or leaves the read-back for the next tick.
        if (!exchange(Set_Step))
            finish({.outcome = CalibrationOutcome::StepUnanswered, .step = Set_Step});
        else if (parameters_.readBackAddress)
            nextStep();
        else
            finish({});
        return;
    case kReadBackStep:
        if (parameters_.readBackAddress) {
            readBack();
            return;
        }
        break;
    default: break;
    }
    finish({});
}

void Calibration::readBack()
{
    const std::uint8_t address = *parameters_.readBackAddress;
    CalibrationResult result;
    result.readBack = session_.readBlock(kSecondBlock, [address] { return address; }, {.retries = retriesPerStep()});
    finish(result);
}

void Calibration::finish(CalibrationResult result)
{
    session_.state.Set_Step = 0;
    Timer1.setEnabled(false);
    running_ = false;
    result.coefficientBefore = coefficientBefore_;
    result.coefficient = coefficient_;
    view_.calibrationEnded(result);
}

} // namespace core
