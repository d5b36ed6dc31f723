/*
 * Runs one poll of the module and records what it found in a PollResult. run() refuses to start
 * while a cycle is under way. runCycle() then opens the port, reads and decodes the first block,
 * reads the second block, and stores the calibration coefficient in the session's Cal_Factor. Each
 * failing step sets its own outcome and returns at once, so later fields keep their defaults.
 */
#include "core/poll_cycle.h"

#include "core/failure.h"
#include "core/ports.h"
#include "core/scoped_flag.h"

namespace core {

QList<int> PollResult::registers() const
{
    QList<int> values;
    // The first block comes before the second, so the list holds registers 0 to 40 in order; each
    // register is read from its own reply, offset by that block's start.
    for (const auto &[block, reply] : {std::pair {kFirstBlock, firstReply}, {kSecondBlock, secondReply}}) {
        for (int r = block.start; r < block.start + block.count; ++r)
            values.append(static_cast<int>(registerRaw(reply, r, block.start)));
    }
    return values;
}

int PollResult::rawCoefficient() const { return rawCalFactor(secondReply); }

PollCycle::PollCycle(Session &session, PollView &view, PollParameters parameters, QObject *parent)
    : QObject(parent), session_(session), view_(view), parameters_(parameters)
{ }

PollResult PollCycle::run()
{
    if (cycleRunning_) {
        // A skipped cycle only emits the signal: its view is not told.
        Q_EMIT cycleEnded(CycleOutcome::Skipped);
        return {.outcome = CycleOutcome::Skipped};
    }
    PollResult result;
    {
        const ScopedFlag running(cycleRunning_);
        result = runCycle();
        // The view hears the result while cycleRunning_ is still held, before the signal is
        // emitted.
        view_.cycleEnded(result);
    }
    Q_EMIT cycleEnded(result.outcome);
    return result;
}

PollResult PollCycle::runCycle()
{
    PollResult result;
    // The address is asked through a lambda, so each request reads the field as it stands at that
    // moment.
    const auto address = [this] { return view_.moduleAddress(); };
    const ReadOptions read {.retries = parameters_.readRetries, .replyTaken = [this] { view_.replyTaken(); }};
    try {
        view_.cycleStarted();
        try {
            session_.ports().ensureOpen();
        } catch (const Failure &failure) {
            result.outcome = CycleOutcome::PortNotOpen;
            result.failureNumber = failure.number();
            result.failureText = failure.text();
            return result;
        }
        const BlockRead first = session_.readBlock(kFirstBlock, address, read);
        result.firstReadRoundTrip = first.roundTrip;
        if (!first.good()) {
            result.outcome = CycleOutcome::FirstReadFailed;
            result.failedRead = first;
            return result;
        }
        result.firstReply = first.reply;
        result.numbers = decodeNumbers(first.reply);
        result.values = decodeFirstBlock(first.reply, result.numbers);
        view_.firstBlockDecoded(result.values);

        const BlockRead second = session_.readBlock(kSecondBlock, address, read);
        result.secondReadRoundTrip = second.roundTrip;
        if (!second.good()) {
            result.outcome = CycleOutcome::SecondReadFailed;
            result.failedRead = second;
            return result;
        }
        result.secondReply = second.reply;
        if (second.replyTaken) {
            result.roundTrip =
                std::chrono::duration_cast<std::chrono::microseconds>(*second.replyTaken - first.requestWritten);
        }
    } catch (const Failure &failure) {
        // Any failure ends the cycle quietly; the next one tries again.
        result.outcome = CycleOutcome::Failure;
        result.failureNumber = failure.number();
        result.failureText = failure.text();
        return result;
    }
    try {
        // This runs only after both reads were good. A register that does not fit leaves
        // Cal_Factor unchanged and drops the round trip.
        result.coefficient = calFactorFromReply(result.secondReply);
        session_.state.Cal_Factor = result.coefficient;
    } catch (const Failure &) {
        result.outcome = CycleOutcome::CalFactorInvalid;
        result.roundTrip.reset();
    }
    return result;
}

} // namespace core
