#pragma once

#include "core/frame_trace.h"
#include "core/module_state.h"
#include "core/port_map.h"
#include "core/protocol.h"
#include "core/transactions.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace core {

class Ports;
class SerialControl;

// One of the two blocks a poll reads, with its request and the exact length of its reply.
struct Block
{
    std::int16_t start = 0;
    std::int16_t count = 0;
    std::uint8_t replyLength = 0;

    QString name() const; // "registers 0 to 20"
};

inline constexpr Block kFirstBlock {kFirstBlockStart, kFirstBlockCount, kFirstBlockReplyLength};
inline constexpr Block kSecondBlock {kSecondBlockStart, kSecondBlockCount, kSecondBlockReplyLength};

// How one read of a block ended.
enum class ReadFault {
    None,
    PortNotOpen, // the port could not be opened; nothing was sent
    PortFailure, // the port failed during the exchange (a device that went away)
    NoReply, // nothing came within the time-out
    WrongLength, // bytes came, but not exactly the reply's length
    BadCrc, // the reply's length, with a CRC that does not match
};

struct BlockRead
{
    ReadFault fault = ReadFault::None;
    QByteArray reply {}; // the whole reply when fault is None or BadCrc (then as it came)
    int bytesReceived = 0; // with WrongLength
    int attempts = 0;
    int failureNumber = 0; // with PortNotOpen and PortFailure: the serial control's failure
    QString failureText {};
    // From the first byte of the request written to the last byte of the reply taken, for a read
    // that took a reply of the right length (a bad CRC included); of the last attempt.
    std::optional<std::chrono::microseconds> roundTrip {};
    // When the first attempt's request went out, and when the last attempt's reply was taken.
    std::chrono::steady_clock::time_point requestWritten {};
    std::optional<std::chrono::steady_clock::time_point> replyTaken {};

    bool good() const { return fault == ReadFault::None; }
};

// How a read waits, and what its caller shows meanwhile.
struct ReadOptions
{
    std::chrono::milliseconds timeout = kReadReplyTimeout;
    ReplyWait wait = ReplyWait::UntilComplete;
    int retries = 0; // further attempts after a failed one, at once
    std::function<void()> afterSend = {};
    std::function<void()> replyTaken = {};
};

// One module on one serial line, for the whole run of a program: the serial control Com1, the
// exchanges with their reply time-out Rxd_Timer, the opening of the port, the state they share
// and the wire trace that listens to the exchanges.
// The window and the command line each make one; the sequences run on it.
class Session
{
public:
    // Com1 is a QSerialPort on the device node that `portMap` gives each port number. A
    // `serialControl` replaces it (tests inject failures through one); it must outlive the session.
    explicit Session(PortMap portMap, SerialControl *serialControl = nullptr);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    ModuleState state;

    SerialControl &com1() const { return *Com1_; }
    Transactions &transactions() const { return *transactions_; }
    Ports &ports() const { return *ports_; }

    // Reads a block from the module at the address that `address` gives at each attempt, as the
    // window's Read does (its frame, time-out and checks), with the cause of a failure kept. Each
    // attempt first makes sure the port is open; a failed attempt is repeated at once up to
    // `options.retries` times. The port's input is discarded at the end of each attempt. A
    // failure of `address` (an address that does not fit a byte) passes to the caller.
    BlockRead readBlock(
        const Block &block, const std::function<std::uint8_t()> &address, const ReadOptions &options = {});

    // Writes the wire trace (docs/trace.md) to `device` as well as to the logging category
    // zemtar.frames; the device is not owned, nullptr stops.
    void traceTo(QIODevice *device);

private:
    // The wire trace hears what the exchanges send, what waits at the end of their waits and
    // what they discard.
    struct TraceListener final : ExchangeListener
    {
        explicit TraceListener(Session &s) : session(s) { }
        void frameSending(const QByteArray &frame, const QString &purpose) override;
        void replyWaiting(int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout) override;
        void inputDiscarding() override;
        void portFailed(const QString &text) override;
        Session &session;
    };
    BlockRead readOnce(const Block &block, const std::function<std::uint8_t()> &address, const ReadOptions &options);

    std::unique_ptr<SerialControl> ownedCom1_;
    SerialControl *Com1_ = nullptr;
    std::unique_ptr<Transactions> transactions_;
    std::unique_ptr<Ports> ports_;
    FrameTrace trace_;
    TraceListener traceListener_ {*this};
};

} // namespace core
