/*
 * Session holds one serial control, either borrowed or made for the system. It builds Transactions
 * and Ports on that control with the shared state, and routes the exchanges' notifications to the
 * frame trace. readBlock repeats readOnce until a read succeeds or the retries run out. readOnce
 * opens the port, sends one register read through Transactions and maps the outcome onto a
 * ReadFault.
 */
#include "core/session.h"

#include "core/failure.h"
#include "core/ports.h"
#include "core/serial_control.h"
#include "core/system_serial.h"

namespace core {

// The last register is start + count - 1: start 0 with count 21 gives "registers 0 to 20".
QString Block::name() const { return QStringLiteral("registers %1 to %2").arg(start).arg(start + count - 1); }

Session::Session(PortMap portMap, SerialControl *serialControl)
{
    // An injected control is not owned; ownedCom1_ then stays empty.
    if (serialControl) {
        Com1_ = serialControl;
    } else {
        ownedCom1_ = makeSystemSerialControl(std::move(portMap));
        Com1_ = ownedCom1_.get();
    }
    // Both take a reference to Com1, so they are made only after Com1_ is set.
    transactions_ = std::make_unique<Transactions>(state, *Com1_);
    ports_ = std::make_unique<Ports>(state, *Com1_);
    transactions_->setListener(&traceListener_);
}

Session::~Session() = default;

// The wire trace builds no text while nothing listens to it.
void Session::TraceListener::frameSending(const QByteArray &frame, const QString &purpose)
{
    if (session.trace_.active())
        session.trace_.record(TraceDirection::Sent, frame, describeRequest(frame, purpose));
}

void Session::TraceListener::replyWaiting(int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout)
{
    // peekInput leaves the bytes waiting, so tracing does not take the reply away from the read. A
    // control that cannot peek traces an empty reply.
    if (session.trace_.active())
        session.trace_.recordReply(session.Com1_->peekInput(), expectedLength, kind, timeout);
}

void Session::TraceListener::inputDiscarding()
{
    if (!session.trace_.active())
        return;
    // The bytes are counted before they are dropped; nothing is recorded when none wait.
    if (const int waiting = session.Com1_->inBufferCount(); waiting > 0)
        session.trace_.record(TraceDirection::Event, {}, QStringLiteral("input discarded, %1 bytes").arg(waiting));
}

// Without this line a port that fails under an exchange leaves a request with no reply after it.
void Session::TraceListener::portFailed(const QString &text)
{
    if (session.trace_.active())
        session.trace_.record(TraceDirection::Event, {}, QStringLiteral("port failed, %1").arg(text));
}

void Session::traceTo(QIODevice *device) { trace_.setDevice(device); }

BlockRead Session::readBlock(
    const Block &block, const std::function<std::uint8_t()> &address, const ReadOptions &options)
{
    // Overwritten by each attempt, so the fault, reply and round trip are those of the last
    // attempt.
    BlockRead read;
    std::optional<std::chrono::steady_clock::time_point> firstWritten;
    for (int attempt = 1; attempt <= 1 + options.retries; ++attempt) {
        read = readOnce(block, address, options);
        read.attempts = attempt;
        // An attempt that could not open the port sent nothing, so its time is not kept. Example:
        // with retries 2, attempt 1 PortNotOpen, 2 NoReply and 3 Good, the result has attempts 3,
        // requestWritten from attempt 2 and roundTrip from attempt 3.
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
    } catch (const Failure &failure) {
        read.fault = ReadFault::PortNotOpen;
        read.failureNumber = failure.number();
        read.failureText = failure.text();
        return read;
    }
    // Read at each attempt, after the port is open: the window takes it from the address field as
    // it stands.
    const std::uint8_t moduleAddress = address();
    const ReadReply reply = transactions_->Read({.Ats_Addr = moduleAddress,
        .Ats_Func = kReadRegisters,
        .Ats_Start_Addr = block.start,
        .Byte_Count = block.count,
        .ComCount = block.replyLength,
        .timeout = options.timeout,
        .wait = options.wait,
        .afterSend = options.afterSend,
        // The caller hears of its own reply alone.
        .replyTaken = options.replyTaken});
    read.requestWritten = reply.requestWritten;
    read.replyTaken = reply.replyTaken;
    // Only a reply that was taken has a round trip; otherwise roundTrip stays empty and the count
    // of bytes that did arrive is kept instead.
    if (read.replyTaken)
        read.roundTrip = std::chrono::duration_cast<std::chrono::microseconds>(*read.replyTaken - read.requestWritten);
    if (!read.replyTaken)
        read.bytesReceived = reply.bytesWaiting;
    switch (reply.outcome) {
    case ReadOutcome::Good:
        read.fault = ReadFault::None;
        read.reply = reply.Rx_Data;
        break;
    case ReadOutcome::BadCrc:
        read.fault = ReadFault::BadCrc;
        // A bad CRC still keeps the reply as it came, for the caller to show.
        read.reply = reply.Rx_Data;
        break;
    case ReadOutcome::NoReply:
        // NoReply covers both silence and a short or long reply; the bytes left waiting decide
        // which fault is reported.
        read.fault = read.bytesReceived == 0 ? ReadFault::NoReply : ReadFault::WrongLength;
        break;
    case ReadOutcome::PortFailure:
        // The port is gone, in the exchange or in the discard after it; the next attempt opens
        // it again.
        read.fault = ReadFault::PortFailure;
        read.failureNumber = reply.failureNumber;
        read.failureText = reply.failureText;
        break;
    }
    return read;
}

} // namespace core
