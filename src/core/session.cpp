#include "core/session.h"

#include "core/failure.h"
#include "core/ports.h"
#include "core/serial_control.h"
#include "core/system_serial.h"

namespace modlink {

QString Block::name() const { return QStringLiteral("registers %1 to %2").arg(start).arg(start + count - 1); }

Session::Session(PortMap portMap, SerialControl *serialControl)
{
    if (serialControl) {
        Com1_ = serialControl;
    } else {
        ownedCom1_ = makeSystemSerialControl(std::move(portMap));
        Com1_ = ownedCom1_.get();
    }
    transactions_ = std::make_unique<Transactions>(state, *Com1_, Rxd_Timer);
    ports_ = std::make_unique<Ports>(state, *Com1_);
}

Session::~Session() = default;

void Session::traceTo(QIODevice *device) { transactions_->trace().setDevice(device); }

BlockRead Session::readBlock(
    const Block &block, const std::function<std::uint8_t()> &address, const ReadOptions &options)
{
    BlockRead read;
    std::optional<std::chrono::steady_clock::time_point> firstWritten;
    for (int attempt = 1; attempt <= 1 + options.retries; ++attempt) {
        read = readOnce(block, address, options);
        read.attempts = attempt;
        if (!firstWritten && read.fault != ReadFault::PortNotOpen)
            firstWritten = read.requestWritten;
        if (read.good())
            break;
    }
    if (firstWritten)
        read.requestWritten = *firstWritten;
    return read;
}

BlockRead Session::readOnce(
    const Block &block, const std::function<std::uint8_t()> &address, const ReadOptions &options)
{
    BlockRead read;
    try {
        ports_->ensureOpen();
    } catch (const toolkit::Failure &failure) {
        read.fault = ReadFault::PortNotOpen;
        read.failureNumber = failure.number();
        read.failureText = failure.text();
        return read;
    }
    // Read at each attempt, after the port is open: the window takes it from the address field as
    // it stands.
    const std::uint8_t moduleAddress = address();
    // The caller hears of its own reply alone, for as long as this exchange lasts.
    struct ReplyTakenScope
    {
        QMetaObject::Connection connection;
        ~ReplyTakenScope() { QObject::disconnect(connection); }
    } taken;
    if (options.replyTaken)
        taken.connection =
            QObject::connect(transactions_.get(), &Transactions::replyTaken, transactions_.get(), options.replyTaken);
    try {
        const ReadOutcome outcome = transactions_->exchangeRead({.Ats_Addr = moduleAddress,
            .Ats_Func = kReadRegisters,
            .Ats_Start_Addr = block.start,
            .Byte_Count = block.count,
            .ComCount = block.replyLength,
            .timeout = options.timeout,
            .wait = options.wait,
            .afterSend = options.afterSend});
        read.requestWritten = transactions_->lastRequestWritten();
        read.replyTaken = transactions_->lastReplyTaken();
        if (read.replyTaken) {
            read.roundTrip = std::chrono::duration_cast<std::chrono::microseconds>(
                *read.replyTaken - transactions_->lastRequestWritten());
        }
        switch (outcome) {
        case ReadOutcome::Good:
            read.fault = ReadFault::None;
            read.reply = state.Rx_Data;
            break;
        case ReadOutcome::BadCrc: read.fault = ReadFault::BadCrc; break;
        case ReadOutcome::NoReply:
            read.bytesReceived = Com1_->inBufferCount();
            read.fault = read.bytesReceived == 0 ? ReadFault::NoReply : ReadFault::WrongLength;
            break;
        }
        transactions_->discardInput();
    } catch (const toolkit::Failure &failure) {
        read.fault = ReadFault::PortFailure;
        read.failureNumber = failure.number();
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

} // namespace modlink
