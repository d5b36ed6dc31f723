#pragma once

#include "core/module_state.h"
#include "core/session.h"
#include "core/timer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace core {
class Transactions;
} // namespace core

// The calibration of the module's DC supply measurement: its arithmetic, its exchanges and the
// sequence that writes a new coefficient in four steps, one a second, for the window (the Set
// button and Timer1) and the command line alike.
namespace core {

// One step of the write sequence a second: the module may rely on that pace.
inline constexpr std::chrono::milliseconds kCalibrationStepInterval {1000};
// Steps 0, 1 and 3 are commands; step 2 writes the calibration block.
inline constexpr std::uint8_t kBlockWriteStep = 2;

// The new calibration coefficient: T x 100000 / (|V| x 100000 / Cal_Factor) in double
// arithmetic, as a 16-bit integer with halves to the even neighbour. V is the DC label's text
// read strictly as a number, T the leading number of the entry. Throws Failure when V is
// no number, a divisor is 0, or the result does not fit 16 bits.
std::int16_t newCoefficient(const QString &dcLabelText, std::int16_t Cal_Factor, const QString &entryText);

// Only 701 to 1399 are written to the module.
bool coefficientAccepted(std::int16_t coefficient);

// What the arithmetic proposes from the DC text, Cal_Factor and the entry: a coefficient to
// write, or why there is none.
struct CoefficientProposal
{
    // The arithmetic's result, accepted or not; none when it failed.
    std::optional<std::int16_t> computed {};
    // Why the arithmetic gave no result (a number of Failure: kTypeMismatch, kOverflow,
    // kDivisionByZero), and its text; 0 when it gave one.
    int failureNumber = 0;
    QString failureText {};

    // True when the result is one to write (701 to 1399).
    bool accepted() const { return computed && coefficientAccepted(*computed); }
};

// The one place the coefficient is proposed: newCoefficient and the range test together. Never
// throws.
CoefficientProposal proposeCoefficient(const QString &dcLabelText, std::int16_t Cal_Factor, const QString &entryText);

// The head of the calibration block, as the window's load procedure sets it once: Tx_Data(0) = 1,
// Tx_Data(1) = 0. Starting a write sets it again, so that no program has to remember it.
void prepareCalibrationBlock(ModuleState &state);

// Puts an accepted (positive) coefficient into the calibration block: Tx_Data(12) its low byte,
// Tx_Data(13) its high byte (1021 gives FD 03).
void storeCoefficient(ModuleState &state, std::int16_t coefficient);

// Performs the exchange of one step of the write sequence, all to module address 0 at 0xF000:
// step 0 the command 0, step 1 the command 1, step 2 the block write of Tx_Data(0) to
// Tx_Data(13), step 3 the command 2. True when the step's exchange succeeded; a command that is
// not answered first asks `retryUnansweredCommand` whether to send it again. Failures the
// exchanges pass on are thrown (Failure).
bool calibrationExchange(Transactions &link, const TxData &Tx_Data, std::uint8_t Set_Step,
    const std::function<bool()> &retryUnansweredCommand);

// How a calibration ended.
enum class CalibrationOutcome {
    Written, // every step answered
    Rejected, // no coefficient from 701 to 1399 follows from the texts; nothing was sent
    StepUnanswered, // a step got no reply, and no further attempt was made
    PortLost, // the port could not be opened for a step, and no further attempt was made
    PortFailure, // the port failed inside a step
    Cancelled, // stopped before its first step went out: nothing was sent
};

struct CalibrationResult
{
    CalibrationOutcome outcome = CalibrationOutcome::Written;
    std::uint8_t step = 0; // the step that failed: 0 to 3
    QString failureText {}; // with PortFailure
    std::int16_t coefficientBefore = 0; // Cal_Factor before the calibration
    std::optional<std::int16_t> coefficient {}; // the one written, or being written when it ended
    // With a read-back, once every step was answered: the second block, read a step's interval
    // after the last step.
    std::optional<BlockRead> readBack {};
};

// What a calibration tells its view, and asks it.
class CalibrationView
{
public:
    virtual ~CalibrationView() = default;
    // The write sequence begins (the window disables itself meanwhile).
    virtual void calibrationStarted() { }
    // A command got no reply: true to send it again. Asked only where the operator decides.
    virtual bool retryUnansweredCommand() = 0;
    // The port cannot be opened for a step; the step is tried again at the next tick. Told only
    // where the operator decides.
    virtual void portFailed() { }
    // The sequence has ended, however it ended, a rejected coefficient included.
    virtual void calibrationEnded(const CalibrationResult &result) = 0;
};

// Where the two programs calibrate differently.
struct CalibrationParameters
{
    // None: the operator decides (the window). An unanswered command asks the view whether to
    // send it again, a port that cannot be opened is told and the step tried at each tick until
    // it opens, and a failure of the port ends the sequence.
    // A number: each step is tried up to that many more times without asking (the command line),
    // counting unanswered commands, a port that cannot be opened and failures of the port alike.
    std::optional<int> stepRetries {};
    // An unanswered block write is sent again at once while the step's retries last (the
    // command line); otherwise it ends the sequence.
    bool resendUnansweredBlockWrite = false;
    // One tick after the last step, the coefficient is read back from this address (the command
    // line); the window shows the next poll instead.
    std::optional<std::uint8_t> readBackAddress {};
};

// The write sequence: one step at each tick of Timer1, a second apart, all to module address 0
// at 0xF000. During the block write Timer1 rests, so that the last command comes a whole
// interval after the write has ended.
class Calibration : public QObject
{
    Q_OBJECT
public:
    Calibration(
        Session &session, CalibrationView &view, CalibrationParameters parameters = {}, QObject *parent = nullptr);

    // The window's Set: proposes the new coefficient from the DC text on show, the present
    // Cal_Factor and the entry, and starts writing it when it is accepted (701 to 1399).
    // Otherwise Cal_Factor stays the module's, nothing is sent, nothing is reported, and the
    // view is told the calibration ended (Rejected). True when the write started.
    bool begin(const QString &dcText, const QString &entryText);
    // Starts writing an accepted coefficient (the command line proposes and confirms it first):
    // prepares the calibration block and sets the first step going.
    void start(std::int16_t coefficient);
    // One step of the write sequence, the one Set_Step names.
    void onTimer1Tick();
    // Ends a started write whose first step has not gone out yet (Cancelled); false, and nothing
    // changed, once it has: a module must not be left between its steps.
    bool cancelBeforeFirstStep();
    // True while a tick's step (its exchange, a retry question or the port warning) is running.
    bool stepInProgress() const { return stepInProgress_; }
    bool running() const { return running_; }

    // One step a second; enabled and disabled by the sequence alone.
    Timer Timer1 {kCalibrationStepInterval};

private:
    // Performs the step that Set_Step names; a failure passes to the tick's handler.
    void performStep();
    void readBack();
    bool exchange(std::uint8_t step);
    // Takes one attempt from the step's retries; false when none is left.
    bool takeRetry();
    // Whether an unanswered command is sent again: the operator says, or the step's retries.
    bool retryUnanswered();
    // Whether the operator decides (no step retries given): read here only.
    bool operatorDecides() const { return !parameters_.stepRetries; }
    // The further attempts each step has (none where the operator decides).
    int retriesPerStep() const { return parameters_.stepRetries.value_or(0); }
    void nextStep();
    void startWriting(std::int16_t coefficient, std::int16_t coefficientBefore);
    // Back to idle: Set_Step 0, Timer1 off, and the view told.
    void finish(CalibrationResult result);

    Session &session_;
    CalibrationView &view_;
    const CalibrationParameters parameters_;
    int retriesLeft_ = 0;
    std::int16_t coefficientBefore_ = 0;
    std::optional<std::int16_t> coefficient_ {};
    bool running_ = false;
    // Whether a tick of this write has begun a step: from then on the module may hold part of it.
    bool stepBegun_ = false;
    // A step's exchange, its retry question and the port warning all pump events, where another
    // tick of Timer1 can fall due. The steps share the link state and are never run twice at
    // once: such a tick does nothing.
    bool stepInProgress_ = false;
};

} // namespace core
