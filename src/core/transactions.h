#pragma once

#include "core/failure.h"
#include "core/frame_trace.h"
#include "core/module_state.h"
#include "core/protocol.h"
#include "core/serial_control.h"
#include "core/timer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace core {

// How a read exchange waits: until exactly the expected number of bytes is waiting or the
// time-out has ended it, or always for the whole time-out (the configuration read).
enum class ReplyWait { UntilComplete, WholeTimeout };

// A read of Byte_Count registers from Ats_Start_Addr (function 3), whose reply is exactly
// ComCount bytes.
struct RegisterRead
{
    std::uint8_t Ats_Addr = 0;
    std::uint8_t Ats_Func = kReadRegisters;
    std::int16_t Ats_Start_Addr = 0;
    std::int16_t Byte_Count = 0; // registers
    std::uint8_t ComCount = 0; // exact length of the expected reply
    std::chrono::milliseconds timeout = kReadReplyTimeout;
    ReplyWait wait = ReplyWait::UntilComplete;
    std::function<void()> afterSend = {}; // what the caller shows once the request is out
    std::function<void()> replyTaken = {}; // what it shows when its reply is taken, after the signal
};

// A command with its value (sent where a read has its register count); the module answers with
// 8 bytes.
struct Command
{
    std::uint8_t Ats_Addr = 0;
    std::uint8_t Ats_Func = kCommand;
    std::int16_t Ats_Start_Addr = 0;
    std::int16_t value = 0;
    QString purpose = {}; // what the command is for, in the trace ("calibration step 1 of 4")
};

// The block write: Byte_Count bytes of Tx_Data from Byte_Data_Num on; the module echoes ComCount
// bytes.
struct BlockWrite
{
    std::uint8_t Ats_Addr = 0;
    std::uint8_t Ats_Func = kBlockWrite;
    std::int32_t Ats_Start_Addr = 0;
    const TxData &Tx_Data;
    std::uint8_t Byte_Count = 0;
    std::int16_t Byte_Data_Num = 0;
    std::uint8_t ComCount = 0;
    QString purpose = {}; // what the write is for, in the trace
};

enum class ReadOutcome {
    NoReply, // not exactly ComCount bytes waiting at the end of the wait
    BadCrc, // ComCount bytes, taken into Rx_Data, whose CRC does not match
    Good, // ComCount bytes with a matching CRC, in Rx_Data
    PortFailure, // the port failed during the exchange; nothing was taken
};

// How one read ended.
struct ReadReply
{
    ReadOutcome outcome = ReadOutcome::NoReply;
    QByteArray Rx_Data {}; // the reply taken, with Good and BadCrc
    int bytesWaiting = 0; // with NoReply: how many bytes waited at the end of the wait
    int failureNumber = 0; // with PortFailure
    QString failureText {};
    // When the request went to the port, and when the last byte of a reply of the expected
    // length was taken (none when no such reply came).
    std::chrono::steady_clock::time_point requestWritten {};
    std::optional<std::chrono::steady_clock::time_point> replyTaken {};
    // The final discard failed: PortFailure with this failure, unless the exchange had failed
    // already (then PortFailure keeps the exchange's).
    std::optional<Failure> discardFailure {};

    bool good() const { return outcome == ReadOutcome::Good; }
};

// Hears each step of the exchanges before their signals go out: the session's wire trace, called
// directly since it hears every step of every exchange.
class ExchangeListener
{
public:
    virtual void frameSending(const QByteArray &frame, const QString &purpose) = 0;
    virtual void replyWaiting(int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout) = 0;
    virtual void inputDiscarding() = 0;
    virtual void portFailed(const QString &text) = 0;

protected:
    ~ExchangeListener() = default;
};

// The request-reply exchanges with the module. Each sends one frame, then waits for the reply by
// running the event pump until the expected number of bytes is waiting or Rxd_Timer has ticked.
// Handlers of other events (timers, clicks, the close request) can run inside that wait; the
// exchanges themselves are not re-entrant, and exchangeWaiting() tells whether one waits now.
//
// Each exchange tells what goes out and what waits at the end of its wait through its signals;
// the wire trace listens to them.
//
// A failure that an exchange does not handle itself passes to its caller as Failure:
// then the exchange returns no result.
class Transactions : public QObject
{
    Q_OBJECT
public:
    Transactions(ModuleState &state, SerialControl &Com1, QObject *parent = nullptr);

    // Reads the registers the request names; Good when exactly ComCount bytes came and their CRC
    // matched. A reply of that length lands in Rx_Data, the reply's and the state's (one whose
    // CRC is wrong too). A failure of the port ends the read as PortFailure. The port's input is
    // discarded at the end, whatever came before.
    ReadReply Read(const RegisterRead &request);
    // The same read as a yes or no: exactly ComCount bytes came and their CRC matched. A failure
    // of the final discard passes to the caller.
    bool Read(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count,
        std::uint8_t ComCount);
    // Sends a command; when no 8-byte reply comes, asks `retryUnansweredCommand` whether to try
    // again. False only when it says no.
    bool WriteConfig_Value(const Command &command, const std::function<bool()> &retryUnansweredCommand);
    // Sends the block; true when exactly ComCount bytes came. The reply is left in the port's
    // input; the next exchange discards it.
    bool Write_Str_Proess(const BlockWrite &write);

    // Discards the port's input (the last step of every read).
    void discardInput();

    bool exchangeWaiting() const { return waitDepth_ > 0; }

    // The one listener told of each step before the signals; not owned, nullptr for none.
    void setListener(ExchangeListener *listener) { listener_ = listener; }

    // The reply time-out: it ticks once at the end of each exchange's wait and sets Rx_Timeout.
    // Made running with its design interval; its first tick only ends a wait that never began.
    Timer Rxd_Timer {kRxdTimerDesignInterval, true};
    // Rxd_Timer has ticked since the last exchange started its time-out.
    bool Rx_Timeout() const { return Rx_Timeout_; }

Q_SIGNALS:
    // A frame is about to be written to the port; `purpose` words a command or a block write.
    void frameSending(const QByteArray &frame, const QString &purpose);
    // A wait for a reply of `expectedLength` bytes has ended; what waits has not been taken yet.
    void replyWaiting(int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout);
    // The port's input is about to be discarded.
    void inputDiscarding();
    // The port failed under an exchange (an adapter pulled out); the failure passes on to the
    // exchange's caller after this.
    void portFailed(const QString &text);
    // A reply of the expected length has arrived and is being taken, before its CRC is checked
    // (the window turns the receive lamp green).
    void replyTaken();
    // The last waiting exchange has stopped waiting.
    void waitEnded();

private:
    void onRxdTimerTick();
    // The read exchange: sends the request, waits as asked, and takes a reply of exactly
    // ComCount bytes. The port's input is left as it is; every failure passes to the caller.
    ReadReply exchangeRead(const RegisterRead &request);
    // Stops the time-out, discards the input, pumps once and sends the frame; when it went to
    // the port.
    std::chrono::steady_clock::time_point send(const QByteArray &frame, const QString &purpose = {});
    // Starts the reply time-out for the frame just sent.
    void startTimeout(std::chrono::milliseconds interval);
    // Pumps events until Rx_Timeout, or (when expectedBytes >= 0) until exactly that many bytes
    // wait. Never spins: each turn waits for the next event.
    void waitForReply(int expectedBytes);
    // One attempt of a command; true when its 8-byte reply came.
    bool runCommandAttempt(const Command &command);

    // The steps told to the listener, then signalled.
    void tellFrameSending(const QByteArray &frame, const QString &purpose);
    void tellReplyWaiting(int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout);
    void tellPortFailed(const QString &text);

    ModuleState &state_;
    SerialControl &com_;
    ExchangeListener *listener_ = nullptr;
    bool Rx_Timeout_ = false;
    int waitDepth_ = 0;
};

} // namespace core
