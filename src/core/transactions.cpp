#include "core/transactions.h"

#include "core/event_pump.h"
#include "core/failure.h"
#include "core/frames.h"

namespace core {

Transactions::Transactions(ModuleState &state, SerialControl &Com1, QObject *parent)
    : QObject(parent), state_(state), com_(Com1)
{
    connect(&Rxd_Timer, &Timer::tick, this, &Transactions::onRxdTimerTick);
}

void Transactions::onRxdTimerTick()
{
    Rx_Timeout_ = true;
    Rxd_Timer.setEnabled(false);
}

std::chrono::steady_clock::time_point Transactions::send(const QByteArray &frame, const QString &purpose)
{
    Rxd_Timer.setEnabled(false);
    discardInput();
    pumpPending();
    tellFrameSending(frame, purpose);
    const auto written = std::chrono::steady_clock::now();
    com_.setOutput(frame);
    return written;
}

void Transactions::startTimeout(std::chrono::milliseconds interval)
{
    Rxd_Timer.setInterval(interval);
    Rxd_Timer.setEnabled(true);
    Rx_Timeout_ = false;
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
    while (!Rx_Timeout_) {
        if (expectedBytes >= 0 && com_.inBufferCount() == expectedBytes) {
            // The reply is in: Rxd_Timer runs on until its interval ends and then sets
            // Rx_Timeout, which nothing reads before the next exchange clears it. It need not
            // wake the program for that, between two poll cycles or ever.
            Rxd_Timer.letRunOutQuietly();
            return;
        }
        waitForNextEvent();
    }
}

void Transactions::discardInput()
{
    // Bytes that wait here came after their reply was taken or judged, or before a request.
    if (listener_)
        listener_->inputDiscarding();
    Q_EMIT inputDiscarding();
    com_.setInBufferCount(0);
}

void Transactions::tellFrameSending(const QByteArray &frame, const QString &purpose)
{
    if (listener_)
        listener_->frameSending(frame, purpose);
    Q_EMIT frameSending(frame, purpose);
}

void Transactions::tellReplyWaiting(int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout)
{
    if (listener_)
        listener_->replyWaiting(expectedLength, kind, timeout);
    Q_EMIT replyWaiting(expectedLength, kind, timeout);
}

void Transactions::tellPortFailed(const QString &text)
{
    if (listener_)
        listener_->portFailed(text);
    Q_EMIT portFailed(text);
}

ReadReply Transactions::exchangeRead(const RegisterRead &request)
{
    if (request.ComCount < 3)
        throw Failure(kSubscriptOutOfRange, QStringLiteral("Reply length below 3"));
    ReadReply reply;
    try {
        reply.requestWritten =
            send(buildReadRequest(request.Ats_Addr, request.Ats_Func, request.Ats_Start_Addr, request.Byte_Count));
        if (request.afterSend)
            request.afterSend();
        startTimeout(request.timeout);
        waitForReply(request.wait == ReplyWait::UntilComplete ? request.ComCount : -1);
        const auto waitEnded = std::chrono::steady_clock::now();
        tellReplyWaiting(request.ComCount, ReplyKind::Read, request.timeout);
        reply.bytesWaiting = com_.inBufferCount();
        if (reply.bytesWaiting != request.ComCount)
            return reply;
        reply.replyTaken = waitEnded;
        Q_EMIT replyTaken();
        if (request.replyTaken)
            request.replyTaken();
        reply.Rx_Data = com_.input();
    } catch (const Failure &failure) {
        tellPortFailed(failure.text());
        throw;
    }
    state_.Rx_Data = reply.Rx_Data;
    reply.outcome = replyCrcMatches(reply.Rx_Data, request.ComCount) ? ReadOutcome::Good : ReadOutcome::BadCrc;
    return reply;
}

ReadReply Transactions::Read(const RegisterRead &request)
{
    ReadReply reply;
    // The first failure of the port is the one the read reports.
    const auto portFailed = [&reply](const Failure &failure) {
        if (reply.outcome == ReadOutcome::PortFailure)
            return;
        reply.outcome = ReadOutcome::PortFailure;
        reply.failureNumber = failure.number();
        reply.failureText = failure.text();
        reply.Rx_Data.clear();
    };
    try {
        reply = exchangeRead(request);
    } catch (const Failure &failure) {
        portFailed(failure);
    }
    try {
        discardInput();
    } catch (const Failure &failure) {
        reply.discardFailure = failure;
        portFailed(failure);
    }
    return reply;
}

bool Transactions::Read(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr,
    std::int16_t Byte_Count, std::uint8_t ComCount)
{
    const ReadReply reply = Read(RegisterRead {.Ats_Addr = Ats_Addr,
        .Ats_Func = Ats_Func,
        .Ats_Start_Addr = Ats_Start_Addr,
        .Byte_Count = Byte_Count,
        .ComCount = ComCount});
    if (reply.discardFailure)
        throw *reply.discardFailure;
    return reply.good();
}

bool Transactions::runCommandAttempt(const Command &command)
{
    try {
        send(buildCommandRequest(command.Ats_Addr, command.Ats_Func, command.Ats_Start_Addr, command.value),
            command.purpose);
        startTimeout(kCommandReplyTimeout);
        waitForReply(kCommandReplyLength);
        tellReplyWaiting(kCommandReplyLength, ReplyKind::Command, kCommandReplyTimeout);
        // The module answers a command with 8 bytes; their content is not checked.
        if (com_.inBufferCount() != kCommandReplyLength)
            return false;
    } catch (const Failure &failure) {
        tellPortFailed(failure.text());
        throw;
    }
    Rxd_Timer.setEnabled(false);
    return true;
}

bool Transactions::WriteConfig_Value(const Command &command, const std::function<bool()> &retryUnansweredCommand)
{
    // One failure of the port or of a conversion in a call is handled like a missing reply;
    // any further one, even in the discard that handles the first, passes to the caller.
    bool failureHandled = false;
    for (;;) {
        bool answered = false;
        try {
            answered = runCommandAttempt(command);
            discardInput();
        } catch (const Failure &) {
            if (failureHandled)
                throw;
            failureHandled = true;
            discardInput();
        }
        if (answered)
            return true;
        if (!retryUnansweredCommand())
            return false;
    }
}

bool Transactions::Write_Str_Proess(const BlockWrite &write)
{
    try {
        send(buildBlockWrite(write.Tx_Data, write.Ats_Addr, write.Ats_Func, write.Ats_Start_Addr, write.Byte_Count,
                 write.Byte_Data_Num),
            write.purpose);
        startTimeout(kBlockWriteReplyTimeout);
        waitForReply(write.ComCount);
        tellReplyWaiting(write.ComCount, ReplyKind::BlockWrite, kBlockWriteReplyTimeout);
        // The reply is only counted, and stays in the input; the time-out keeps running.
        if (com_.inBufferCount() == write.ComCount)
            return true;
    } catch (const Failure &failure) {
        tellPortFailed(failure.text());
    }
    discardInput();
    return false;
}

} // namespace core
