#include "link/transactions.h"

#include "link/frames.h"
#include "ui/toolkit/event_pump.h"
#include "ui/toolkit/failure.h"
#include "ui/toolkit/filled_shape.h"
#include "ui/toolkit/message_boxes.h"
#include "ui/toolkit/timer.h"

namespace modlink {

Transactions::Transactions(ModuleState &state, SerialControl &Com1, toolkit::Timer &Rxd_Timer,
    toolkit::FilledShape &RXD_Lamp, toolkit::MessageBoxes &messageBoxes, QObject *parent)
    : QObject(parent), state_(state), com_(Com1), rxdTimer_(Rxd_Timer), rxdLamp_(RXD_Lamp), messageBoxes_(messageBoxes)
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
    com_.setInBufferCount(0);
    toolkit::pumpPending();
    state_.Com_Buffer = frame;
    com_.setOutput(state_.Com_Buffer);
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
        if (expectedBytes >= 0 && com_.inBufferCount() == expectedBytes)
            return;
        toolkit::waitForNextEvent();
    }
}

bool Transactions::Read(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr,
    std::int16_t Byte_Count, std::uint8_t ComCount)
{
    bool result = false;
    try {
        if (ComCount < 3)
            throw toolkit::Failure(toolkit::kSubscriptOutOfRange, QStringLiteral("Reply length below 3"));
        send(buildReadRequest(state_, Ats_Addr, Ats_Func, Ats_Start_Addr, Byte_Count));
        startTimeout(kReadReplyTimeout);
        waitForReply(ComCount);
        if (com_.inBufferCount() == ComCount) {
            rxdLamp_.setFillColor(toolkit::kGreen);
            state_.Com_Buffer = com_.input();
            state_.Rx_Data = state_.Com_Buffer;
            result = replyCrcMatches(state_, state_.Rx_Data, ComCount);
        }
    } catch (const toolkit::Failure &) {
        result = false;
    }
    // A failure of this last discard passes on to the caller.
    com_.setInBufferCount(0);
    return result;
}

void Transactions::runCommandAttempt(
    std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count)
{
    send(buildCommandRequest(state_, Ats_Addr, Ats_Func, Ats_Start_Addr, Byte_Count));
    startTimeout(kCommandReplyTimeout);
    waitForReply(kCommandReplyLength);
    // The module answers a command with 8 bytes; their content is not checked.
    if (com_.inBufferCount() == kCommandReplyLength) {
        rxdTimer_.setEnabled(false);
        state_.Err_Flag = false;
    }
}

bool Transactions::WriteConfig_Value(
    std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count)
{
    // One failure of the port or of a conversion in a call is handled like a missing reply;
    // any further one, even in the discard that handles the first, passes to the caller.
    bool failureHandled = false;
    for (;;) {
        state_.Err_Flag = true;
        try {
            runCommandAttempt(Ats_Addr, Ats_Func, Ats_Start_Addr, Byte_Count);
            com_.setInBufferCount(0);
        } catch (const toolkit::Failure &) {
            if (failureHandled)
                throw;
            failureHandled = true;
            com_.setInBufferCount(0);
        }
        if (!state_.Err_Flag)
            return true;

        const bool chinese = isChinese(state_);
        const toolkit::Message prompt {chinese ? QStringLiteral("通讯失败！") : QStringLiteral("The COM error!"),
            chinese ? QStringLiteral("写入错误") : QStringLiteral("Error"), toolkit::MessageIcon::Warning,
            toolkit::MessageButtons::RetryCancel};
        if (messageBoxes_.show(prompt) != toolkit::MessageAnswer::Retry)
            return false;
    }
}

bool Transactions::Write_Str_Proess(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int32_t Ats_Start_Addr,
    std::uint8_t Byte_Count, std::int16_t Byte_Data_Num, std::uint8_t ComCount)
{
    try {
        send(buildBlockWrite(state_, Ats_Addr, Ats_Func, Ats_Start_Addr, Byte_Count, Byte_Data_Num));
        startTimeout(kBlockWriteReplyTimeout);
        waitForReply(ComCount);
        // The reply is only counted, and stays in the input; the time-out keeps running.
        if (com_.inBufferCount() == ComCount)
            return true;
    } catch (const toolkit::Failure &) { }
    com_.setInBufferCount(0);
    return false;
}

} // namespace modlink
