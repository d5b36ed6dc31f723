#include "core/transactions.h"

#include "core/event_pump.h"
#include "core/failure.h"
#include "core/frames.h"
#include "core/timer.h"

namespace modlink {

Transactions::Transactions(ModuleState &state, SerialControl &Com1, toolkit::Timer &Rxd_Timer, QObject *parent)
    : QObject(parent), state_(state), com_(Com1), rxdTimer_(Rxd_Timer)
{
    connect(&rxdTimer_, &toolkit::Timer::tick, this, &Transactions::onRxdTimerTick);
}

void Transactions::onRxdTimerTick()
{
    state_.Rx_Timeout = true;
    rxdTimer_.setEnabled(false);
}

void Transactions::send(const QByteArray &frame)
{
    rxdTimer_.setEnabled(false);
    discardInput();
    toolkit::pumpPending();
    if (trace_.active())
        trace_.record(TraceDirection::Sent, frame, describeRequest(frame, state_.Set_Step));
    requestWritten_ = std::chrono::steady_clock::now();
    com_.setOutput(frame);
}

void Transactions::traceReply(int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout)
{
    if (!trace_.active())
        return;
    const QByteArray waiting = com_.peekInput();
    const bool crcMatches = waiting.size() == expectedLength && replyCrcMatches(waiting, expectedLength);
    trace_.record(TraceDirection::Taken, waiting, describeReply(waiting, expectedLength, kind, timeout, crcMatches));
}

void Transactions::tracePortFailure(const toolkit::Failure &failure)
{
    // Without this line a port that fails under an exchange leaves a request with no reply after it.
    if (trace_.active())
        trace_.record(TraceDirection::Event, {}, QStringLiteral("port failed, %1").arg(failure.text()));
}

void Transactions::startTimeout(std::chrono::milliseconds interval)
{
    rxdTimer_.setInterval(interval);
    rxdTimer_.setEnabled(true);
    state_.Rx_Timeout = false;
}

void Transactions::waitForReply(int expectedBytes)
{
    struct WaitScope
    {
        Transactions &link;
        explicit WaitScope(Transactions &l) : link(l) { ++link.waitDepth_; }
        ~WaitScope()
        {
            if (--link.waitDepth_ == 0)
                Q_EMIT link.waitEnded();
        }
    } scope(*this);

    // A count already above the expected length does not end the wait: such a reply runs into
    // the time-out and fails.
    while (!state_.Rx_Timeout) {
        if (expectedBytes >= 0 && com_.inBufferCount() == expectedBytes) {
            // The reply is in: Rxd_Timer runs on until its interval ends and then sets
            // Rx_Timeout, which nothing reads before the next exchange clears it. It need not
            // wake the program for that, between two poll cycles or ever.
            rxdTimer_.letRunOutQuietly();
            return;
        }
        toolkit::waitForNextEvent();
    }
}

void Transactions::discardInput()
{
    // Bytes that wait here came after their reply was taken or judged, or before a request.
    if (trace_.active()) {
        if (const int waiting = com_.inBufferCount(); waiting > 0)
            trace_.record(TraceDirection::Event, {}, QStringLiteral("input discarded, %1 bytes").arg(waiting));
    }
    com_.setInBufferCount(0);
}

ReadOutcome Transactions::exchangeRead(const ReadExchange &exchange)
{
    if (exchange.ComCount < 3)
        throw toolkit::Failure(toolkit::kSubscriptOutOfRange, QStringLiteral("Reply length below 3"));
    try {
        send(buildReadRequest(exchange.Ats_Addr, exchange.Ats_Func, exchange.Ats_Start_Addr, exchange.Byte_Count));
        if (exchange.afterSend)
            exchange.afterSend();
        replyTaken_.reset();
        startTimeout(exchange.timeout);
        waitForReply(exchange.wait == ReplyWait::UntilComplete ? exchange.ComCount : -1);
        const auto waitEnded = std::chrono::steady_clock::now();
        traceReply(exchange.ComCount, ReplyKind::Read, exchange.timeout);
        if (com_.inBufferCount() != exchange.ComCount)
            return ReadOutcome::NoReply;
        replyTaken_ = waitEnded;
        Q_EMIT replyTaken();
        state_.Rx_Data = com_.input();
    } catch (const toolkit::Failure &failure) {
        tracePortFailure(failure);
        throw;
    }
    return replyCrcMatches(state_.Rx_Data, exchange.ComCount) ? ReadOutcome::Good : ReadOutcome::BadCrc;
}

bool Transactions::Read(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr,
    std::int16_t Byte_Count, std::uint8_t ComCount)
{
    bool result = false;
    try {
        result = exchangeRead({.Ats_Addr = Ats_Addr,
                     .Ats_Func = Ats_Func,
                     .Ats_Start_Addr = Ats_Start_Addr,
                     .Byte_Count = Byte_Count,
                     .ComCount = ComCount})
            == ReadOutcome::Good;
    } catch (const toolkit::Failure &) {
        result = false;
    }
    // A failure of this last discard passes on to the caller.
    discardInput();
    return result;
}

void Transactions::runCommandAttempt(
    std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count)
{
    try {
        send(buildCommandRequest(Ats_Addr, Ats_Func, Ats_Start_Addr, Byte_Count));
        startTimeout(kCommandReplyTimeout);
        waitForReply(kCommandReplyLength);
        traceReply(kCommandReplyLength, ReplyKind::Command, kCommandReplyTimeout);
        // The module answers a command with 8 bytes; their content is not checked.
        if (com_.inBufferCount() == kCommandReplyLength) {
            rxdTimer_.setEnabled(false);
            state_.Err_Flag = false;
        }
    } catch (const toolkit::Failure &failure) {
        tracePortFailure(failure);
        throw;
    }
}

bool Transactions::WriteConfig_Value(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr,
    std::int16_t Byte_Count, const std::function<bool()> &retryUnansweredCommand)
{
    // One failure of the port or of a conversion in a call is handled like a missing reply;
    // any further one, even in the discard that handles the first, passes to the caller.
    bool failureHandled = false;
    for (;;) {
        state_.Err_Flag = true;
        try {
            runCommandAttempt(Ats_Addr, Ats_Func, Ats_Start_Addr, Byte_Count);
            discardInput();
        } catch (const toolkit::Failure &) {
            if (failureHandled)
                throw;
            failureHandled = true;
            discardInput();
        }
        if (!state_.Err_Flag)
            return true;
        if (!retryUnansweredCommand())
            return false;
    }
}

bool Transactions::Write_Str_Proess(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int32_t Ats_Start_Addr,
    std::uint8_t Byte_Count, std::int16_t Byte_Data_Num, std::uint8_t ComCount)
{
    try {
        send(buildBlockWrite(state_.Tx_Data, Ats_Addr, Ats_Func, Ats_Start_Addr, Byte_Count, Byte_Data_Num));
        startTimeout(kBlockWriteReplyTimeout);
        waitForReply(ComCount);
        traceReply(ComCount, ReplyKind::BlockWrite, kBlockWriteReplyTimeout);
        // The reply is only counted, and stays in the input; the time-out keeps running.
        if (com_.inBufferCount() == ComCount)
            return true;
    } catch (const toolkit::Failure &failure) {
        tracePortFailure(failure);
    }
    discardInput();
    return false;
}

} // namespace modlink
