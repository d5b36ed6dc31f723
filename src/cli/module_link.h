#pragma once

#include "cli/port_choice.h"
#include "link/link_operator.h"
#include "link/module_state.h"
#include "link/protocol.h"
#include "link/transactions.h"
#include "toolkit/timer.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

namespace modlink {
class Ports;
class SerialControl;
class SerialControl;
} // namespace modlink

namespace toolkit {
class Failure;
} // namespace toolkit

namespace cli {

// One of the two blocks a poll reads, with the window's frame and reply length.
struct Block
{
    std::int16_t start = 0;
    std::int16_t count = 0;
    std::uint8_t replyLength = 0;

    QString name() const; // "registers 0 to 20"
};

inline constexpr Block kFirstBlock {
    modlink::kFirstBlockStart, modlink::kFirstBlockCount, modlink::kFirstBlockReplyLength};
inline constexpr Block kSecondBlock {
    modlink::kSecondBlockStart, modlink::kSecondBlockCount, modlink::kSecondBlockReplyLength};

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
    QByteArray reply; // the whole reply when fault is None
    int bytesReceived = 0; // with WrongLength
    int attempts = 0;
    QString failureText; // with PortNotOpen and PortFailure

    bool good() const { return fault == ReadFault::None; }
    // The cause in a few words, for the status column of a watch: "time-out", "bad CRC", ...
    QString cause() const;
    // One line for standard error.
    QString message(const Block &block) const;
};

// The window's module link, driven from the command line's options instead of message boxes:
// Com1 over QSerialPort on the chosen port, Rxd_Timer, the exchanges and the port opening, with
// the module-level state they share. The link's question whether to send an unanswered command
// again is answered from a budget of retries.
class ModuleLink : public modlink::LinkOperator
{
public:
    // `serialControl` replaces the real Com1 (tests); it must outlive the link.
    explicit ModuleLink(const PortChoice &port, modlink::SerialControl *serialControl = nullptr);
    ~ModuleLink() override;

    const PortChoice &port() const { return port_; }
    modlink::ModuleState &state() { return state_; }
    modlink::Transactions &transactions() { return *transactions_; }
    modlink::Ports &ports() { return *ports_; }

    // Opens the port (closing it first if it is open). Throws CommandFailure(PortFailed) with a
    // text that says why: absent, in use by another program, or no access.
    void open();
    // Reads a block from the module at `address`, repeating a failed read up to `retries` times.
    // Each attempt first makes sure the port is open, as a poll cycle does; a lost adapter is
    // opened again when it is back.
    BlockRead readBlock(const Block &block, std::uint8_t address, int retries,
        std::chrono::milliseconds timeout = modlink::kReadReplyTimeout,
        modlink::ReplyWait wait = modlink::ReplyWait::UntilComplete);

    // How many more times an unanswered command is sent again before the link gives up.
    void setCommandRetries(int retries) { commandRetries_ = retries; }
    int commandRetriesLeft() const { return commandRetries_; }

    bool retryUnansweredCommand() override;
    void portOpenFailed(std::uint8_t Com_Port) override;

private:
    BlockRead readOnce(
        const Block &block, std::uint8_t address, std::chrono::milliseconds timeout, modlink::ReplyWait wait);

    PortChoice port_;
    modlink::ModuleState state_;
    std::unique_ptr<modlink::SerialControl> ownedCom1_;
    modlink::SerialControl *Com1_ = nullptr;
    toolkit::Timer Rxd_Timer {modlink::kRxdTimerDesignInterval, true};
    std::unique_ptr<modlink::Transactions> transactions_;
    std::unique_ptr<modlink::Ports> ports_;
    int commandRetries_ = 0;
};

// Why a port could not be opened, in one line that names the device and, for a user without
// access, the dialout group.
QString portOpenFailureText(const toolkit::Failure &failure, const QString &device);

} // namespace cli
