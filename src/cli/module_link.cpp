#include "cli/module_link.h"

#include "cli/exit_status.h"
#include "link/ports.h"
#include "link/serial_control.h"
#include "link/system_serial.h"
#include "toolkit/failure.h"

#include <QFileInfo>

namespace cli {

QString Block::name() const { return QStringLiteral("registers %1 to %2").arg(start).arg(start + count - 1); }

QString BlockRead::cause() const
{
    switch (fault) {
    case ReadFault::None: return QStringLiteral("ok");
    case ReadFault::PortNotOpen: return QStringLiteral("port not open");
    case ReadFault::PortFailure: return QStringLiteral("port failure");
    case ReadFault::NoReply: return QStringLiteral("time-out");
    case ReadFault::WrongLength: return QStringLiteral("wrong length");
    case ReadFault::BadCrc: return QStringLiteral("bad CRC");
    }
    return {};
}

QString BlockRead::message(const Block &block) const
{
    const QString tries = attempts == 1 ? QStringLiteral("1 attempt") : QStringLiteral("%1 attempts").arg(attempts);
    switch (fault) {
    case ReadFault::None: return {};
    case ReadFault::PortNotOpen:
        return QStringLiteral("the port could not be opened for the read of %1 (%2): %3")
            .arg(block.name(), tries, failureText);
    case ReadFault::PortFailure:
        return QStringLiteral("the port failed during the read of %1 (%2): %3").arg(block.name(), tries, failureText);
    case ReadFault::NoReply:
        return QStringLiteral("the module did not answer the read of %1 (time-out, %2)").arg(block.name(), tries);
    case ReadFault::WrongLength:
        return QStringLiteral("the module answered the read of %1 with %2 bytes instead of %3 (wrong length, %4)")
            .arg(block.name())
            .arg(bytesReceived)
            .arg(block.replyLength)
            .arg(tries);
    case ReadFault::BadCrc:
        return QStringLiteral("the module's reply to the read of %1 has a bad CRC (%2)").arg(block.name(), tries);
    }
    return {};
}

ModuleLink::ModuleLink(const PortChoice &port, modlink::SerialControl *serialControl) : port_(port)
{
    if (serialControl) {
        Com1_ = serialControl;
    } else {
        ownedCom1_ = modlink::makeSystemSerialControl(port_.portMap);
        Com1_ = ownedCom1_.get();
    }
    transactions_ = std::make_unique<modlink::Transactions>(state_, *Com1_, Rxd_Timer, *this);
    ports_ = std::make_unique<modlink::Ports>(state_, *Com1_, *this, std::function<QString()> {});
    state_.Com_Port = port_.Com_Port;
}

ModuleLink::~ModuleLink() = default;

void ModuleLink::open()
{
    state_.Com_Port = port_.Com_Port;
    try {
        ports_->reopen();
    } catch (const toolkit::Failure &failure) {
        throw CommandFailure(ExitStatus::PortFailed, portOpenFailureText(failure, port_.device));
    }
}

BlockRead ModuleLink::readBlock(
    const Block &block, std::uint8_t address, int retries, std::chrono::milliseconds timeout, modlink::ReplyWait wait)
{
    BlockRead read;
    for (int attempt = 1; attempt <= 1 + retries; ++attempt) {
        read = readOnce(block, address, timeout, wait);
        read.attempts = attempt;
        if (read.good())
            break;
    }
    return read;
}

BlockRead ModuleLink::readOnce(
    const Block &block, std::uint8_t address, std::chrono::milliseconds timeout, modlink::ReplyWait wait)
{
    BlockRead read;
    state_.Com_Port = port_.Com_Port;
    // Open_Port keeps an open port and says no more than whether it could open one: ask the
    // reopen for the reason when it cannot.
    if (!ports_->Open_Port()) {
        try {
            ports_->reopen();
        } catch (const toolkit::Failure &failure) {
            read.fault = ReadFault::PortNotOpen;
            read.failureText = portOpenFailureText(failure, port_.device);
            return read;
        }
    }
    try {
        // The window's Read: its frame, time-out and checks, with the cause of a failure kept.
        const modlink::ReadOutcome outcome = transactions_->exchangeRead({.Ats_Addr = address,
            .Ats_Func = modlink::kReadRegisters,
            .Ats_Start_Addr = block.start,
            .Byte_Count = block.count,
            .ComCount = block.replyLength,
            .timeout = timeout,
            .wait = wait});
        switch (outcome) {
        case modlink::ReadOutcome::Good:
            read.fault = ReadFault::None;
            read.reply = state_.Rx_Data;
            break;
        case modlink::ReadOutcome::BadCrc: read.fault = ReadFault::BadCrc; break;
        case modlink::ReadOutcome::NoReply:
            read.bytesReceived = Com1_->inBufferCount();
            read.fault = read.bytesReceived == 0 ? ReadFault::NoReply : ReadFault::WrongLength;
            break;
        }
        transactions_->discardInput();
    } catch (const toolkit::Failure &failure) {
        read.fault = ReadFault::PortFailure;
        read.failureText = failure.text();
        read.reply.clear();
        try {
            transactions_->discardInput();
        } catch (const toolkit::Failure &) {
            // The port is gone; the next attempt opens it again.
        }
    }
    return read;
}

bool ModuleLink::retryUnansweredCommand()
{
    if (commandRetries_ <= 0)
        return false;
    --commandRetries_;
    return true;
}

void ModuleLink::portOpenFailed(std::uint8_t) { }

QString portOpenFailureText(const toolkit::Failure &failure, const QString &device)
{
    switch (failure.number()) {
    case modlink::kPortAlreadyOpen:
        return QStringLiteral("cannot open %1: it is in use by another program").arg(device);
    case modlink::kPortAccessDenied:
        return QStringLiteral("cannot open %1: no permission to read and write it; add the user to the dialout group "
                              "(sudo adduser $USER dialout, then log in again)")
            .arg(device);
    default: break;
    }
    if (!QFileInfo::exists(device))
        return QStringLiteral("cannot open %1: there is no such device (is the adapter plugged in?)").arg(device);
    return QStringLiteral("cannot open %1: %2").arg(device, failure.text());
}

} // namespace cli
