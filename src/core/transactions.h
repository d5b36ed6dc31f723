#pragma once

#include "core/frame_trace.h"
#include "core/module_state.h"
#include "core/protocol.h"
#include "core/serial_control.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace toolkit {
class Failure;
class Timer;
} // namespace toolkit

namespace modlink {

// How a read exchange waits: until exactly the expected number of bytes is waiting or the
// time-out has ended it, or always for the whole time-out (the configuration read).
enum class ReplyWait { UntilComplete, WholeTimeout };

// One read of registers (function 3).
struct ReadExchange
{
    std::uint8_t Ats_Addr = 0;
    std::uint8_t Ats_Func = kReadRegisters;
    std::int16_t Ats_Start_Addr = 0;
    std::int16_t Byte_Count = 0;
    std::uint8_t ComCount = 0; // exact length of the expected reply
    std::chrono::milliseconds timeout = kReadReplyTimeout;
    ReplyWait wait = ReplyWait::UntilComplete;
    std::function<void()> afterSend = {}; // what the caller shows once the request is out
};

enum class ReadOutcome {
    NoReply, // not exactly ComCount bytes waiting at the end of the wait
    BadCrc, // ComCount bytes, taken into Rx_Data, whose CRC does not match
    Good, // ComCount bytes with a matching CRC, in Rx_Data
};

// The request-reply exchanges with the module. Each sends one frame, then waits for the reply by
// running the event pump until the expected number of bytes is waiting or Rxd_Timer has ticked.
// Handlers of other events (timers, clicks, the close request) can run inside that wait; the
// exchanges themselves are not re-entrant, and exchangeWaiting() tells whether one waits now.
//
// A failure that an exchange does not handle itself passes to its caller as toolkit::Failure:
// then the exchange returns no result.
class Transactions : public QObject
{
    Q_OBJECT
public:
    Transactions(ModuleState &state, SerialControl &Com1, toolkit::Timer &Rxd_Timer, QObject *parent = nullptr);

    // Reads Byte_Count registers from Ats_Start_Addr; true when exactly ComCount bytes came and
    // their CRC matched. The reply lands in Rx_Data (a reply of the right length whose CRC is
    // wrong lands there too). The port's input is discarded at the end; a failure of that
    // discard passes to the caller.
    bool Read(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count,
        std::uint8_t ComCount);
    // Sends a command; when no 8-byte reply comes, asks `retryUnansweredCommand` whether to try
    // again. False only when it says no.
    bool WriteConfig_Value(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr,
        std::int16_t Byte_Count, const std::function<bool()> &retryUnansweredCommand);
    // Sends Byte_Count bytes of Tx_Data from Byte_Data_Num on; true when exactly ComCount bytes
    // came. The reply is left in the port's input; the next exchange discards it.
    bool Write_Str_Proess(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int32_t Ats_Start_Addr,
        std::uint8_t Byte_Count, std::int16_t Byte_Data_Num, std::uint8_t ComCount);

    // The read exchange that Read and the sequences share: sends the request, waits as asked, and
    // takes a reply of exactly ComCount bytes into Rx_Data. The port's input is left as it is;
    // every failure passes to the caller.
    ReadOutcome exchangeRead(const ReadExchange &exchange);
    // Discards the port's input (the last step of every read).
    void discardInput();

    bool exchangeWaiting() const { return waitDepth_ > 0; }

    // The wire trace of every frame sent and every reply taken here.
    FrameTrace &trace() { return trace_; }
    // The last exchangeRead's times: when its request went to the port, and when the last byte
    // of a reply of the expected length was taken (none when no such reply came).
    std::chrono::steady_clock::time_point lastRequestWritten() const { return requestWritten_; }
    std::optional<std::chrono::steady_clock::time_point> lastReplyTaken() const { return replyTaken_; }

Q_SIGNALS:
    // A reply of the expected length has arrived and is being taken, before its CRC is checked
    // (the window turns the receive lamp green).
    void replyTaken();
    // The last waiting exchange has stopped waiting.
    void waitEnded();

private:
    void onRxdTimerTick();
    // Stops the time-out, discards the input, pumps once and sends the frame.
    void send(const QByteArray &frame);
    // Starts the reply time-out for the frame just sent.
    void startTimeout(std::chrono::milliseconds interval);
    // Pumps events until Rx_Timeout, or (when expectedBytes >= 0) until exactly that many bytes
    // wait. Never spins: each turn waits for the next event.
    void waitForReply(int expectedBytes);
    // Traces what waits at the end of a reply's wait, before anything takes it.
    void traceReply(int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout);
    // A "--" line for a failure of the port under an exchange: "port failed, <the failure's text>".
    void tracePortFailure(const toolkit::Failure &failure);
    void runCommandAttempt(
        std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count);

    ModuleState &state_;
    SerialControl &com_;
    toolkit::Timer &rxdTimer_;
    int waitDepth_ = 0;
    FrameTrace trace_;
    std::chrono::steady_clock::time_point requestWritten_ {};
    std::optional<std::chrono::steady_clock::time_point> replyTaken_;
};

} // namespace modlink
