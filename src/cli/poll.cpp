/*
 * Runs one poll of a module over a ModuleLink in four steps: it reads the first block, reads the
 * second block, decodes the first block's texts, then decodes the coefficient from the second. The
 * first step that fails ends the poll with a PollResult that has no reading, an exit status, a
 * short cause for a watch's status column and a message for standard error. The second block is
 * never read when the first read fails. Only a poll that passes all four steps carries a Reading,
 * and it keeps the defaults Done and "ok".
 */
#include "cli/poll.h"

#include "cli/module_link.h"
#include "toolkit/failure.h"

namespace cli {
namespace {

ExitStatus statusOf(const BlockRead &read)
{
    // Only a port that is not open maps to PortFailed; every other read fault maps to NoAnswer.
    return read.fault == ReadFault::PortNotOpen ? ExitStatus::PortFailed : ExitStatus::NoAnswer;
}

PollResult failed(ExitStatus status, const QString &cause, const QString &message)
{
    PollResult result;
    result.status = status;
    result.cause = cause;
    result.message = message;
    return result;
}

} // namespace

// Appends the first block's raw values, then the second's; each register is read from its own
// block's reply, relative to that block's start.
QList<int> Reading::registers() const
{
    QList<int> values;
    for (int r = kFirstBlock.start; r < kFirstBlock.start + kFirstBlock.count; ++r)
        values.append(static_cast<int>(monitor::registerRaw(firstReply, r, kFirstBlock.start)));
    for (int r = kSecondBlock.start; r < kSecondBlock.start + kSecondBlock.count; ++r)
        values.append(static_cast<int>(monitor::registerRaw(secondReply, r, kSecondBlock.start)));
    return values;
}

PollResult poll(ModuleLink &link, std::uint8_t address, int retries)
{
    Reading reading;
    const BlockRead first = link.readBlock(kFirstBlock, address, retries);
    if (!first.good())
        return failed(statusOf(first), first.cause(), first.message(kFirstBlock));
    reading.firstReply = first.reply;

    const BlockRead second = link.readBlock(kSecondBlock, address, retries);
    if (!second.good())
        return failed(statusOf(second), second.cause(), second.message(kSecondBlock));
    reading.secondReply = second.reply;

    // Both blocks arrived here, but the first cannot be decoded; the toolkit failure's text is
    // carried into the message.
    try {
        reading.values = monitor::decodeFirstBlock(reading.firstReply);
    } catch (const toolkit::Failure &failure) {
        return failed(ExitStatus::NoAnswer, QStringLiteral("bad reply"),
            QStringLiteral("the module's registers 0 to 20 cannot be shown: %1").arg(failure.text()));
    }
    try {
        reading.coefficient = monitor::calFactorFromReply(reading.secondReply);
    } catch (const toolkit::Failure &) {
        // The raw register is read again only to name the value in the message, for example
        // "register 27 holds 40000".
        const int raw = static_cast<int>(
            monitor::registerRaw(reading.secondReply, monitor::kCalFactorRegister, kSecondBlock.start));
        return failed(ExitStatus::NoAnswer, QStringLiteral("bad coefficient"),
            QStringLiteral("register 27 holds %1, which is no calibration coefficient (0 to 32767)").arg(raw));
    }
    PollResult result;
    result.reading = reading;
    return result;
}

} // namespace cli
