/*
 * Turns the core's results into what the command line prints and how it exits: port-open failures,
 * single block reads and whole poll cycles each get a short cause, one line for standard error,
 * and an ExitStatus. openAndPoll links these pieces. It opens the port through openPort, runs one
 * PollCycle with an AddressedPoll view, and throws a CommandFailure built from statusOf and
 * messageOf when the result is not good. The poll-level messageOf and statusOf hand read failures
 * to their BlockRead versions, so a cycle and a single read word the same failure alike.
 * TerminationStop keeps the first termination signal until check() turns it into a CommandFailure.
 */
#include "cli/module_view.h"

#include "cli/output.h"
#include "core/failure.h"
#include "core/low_latency.h"
#include "core/node_access.h"
#include "core/port_advice.h"
#include "core/port_locks.h"
#include "core/ports.h"
#include "core/sample_csv.h"
#include "core/serial_control.h"
#include "core/termination_signals.h"

#include <QFileInfo>

namespace cli {

// The signals object is owned here and is also the connection's context, so Qt drops the lambda
// when signals_ is destroyed with this object, before `this` could dangle.
TerminationStop::TerminationStop(core::Session &) : signals_(std::make_unique<core::TerminationSignals>())
{
    QObject::connect(signals_.get(), &core::TerminationSignals::received, signals_.get(), [this](int signalNumber) {
        // Only the first signal is kept: a SIGTERM after a SIGINT does not change the status that
        // check() reports.
        if (signalNumber_ == 0)
            signalNumber_ = signalNumber;
    });
}

TerminationStop::~TerminationStop() = default;

void TerminationStop::check() const
{
    // Until a signal has come this does nothing, so a command may call it between any two steps.
    if (signalNumber_ != 0)
        throw CommandFailure(interruptedBy(signalNumber_),
            QStringLiteral("interrupted by signal %1; the port is closed and its lock removed").arg(signalNumber_));
}

void openPort(core::Session &session, const PortChoice &port)
{
    // A choice that was already found unusable (for example, serial:NUMBER that matched no
    // adapter) fails here, before the session's port is touched.
    if (!port.unavailable.isEmpty())
        throw CommandFailure(
            ExitStatus::PortFailed, QStringLiteral("cannot open %1: %2").arg(port.name, port.unavailable));
    try {
        // A core::Failure from reopen is turned into a PortFailed CommandFailure, so callers only
        // ever see CommandFailure.
        session.ports().reopen(port.Com_Port);
    } catch (const core::Failure &failure) {
        throw CommandFailure(
            ExitStatus::PortFailed, portOpenFailureText(failure.number(), failure.text(), port.device));
    }
}

void setLowLatency(const PortChoice &port)
{
    const QString device = port.shownDevice();
    // With no device to name, or a port already known to be unusable, there is nothing to set, and
    // nothing is printed.
    if (device.isEmpty() || !port.unavailable.isEmpty())
        return;
    // An empty reason means the system accepted the flag. Both outcomes go to standard error,
    // which keeps standard output for results.
    const QString why = core::setLowLatency(device);
    if (why.isEmpty())
        printError(QStringLiteral("%1: the low-latency flag is set").arg(device));
    else
        printError(QStringLiteral("%1: the low-latency flag could not be set: %2").arg(device, why));
}

core::PollResult openAndPoll(core::Session &session, const PortChoice &port, std::uint8_t address, int retries)
{
    openPort(session, port);
    // The view only supplies the address; `retries` becomes the cycle's readRetries.
    AddressedPoll view(address);
    core::PollCycle cycle(session, view, {.readRetries = retries});
    const core::PollResult result = cycle.run();
    // Status and message are both taken from the same result, so the exit status and the line
    // always agree.
    if (!result.good())
        throw CommandFailure(statusOf(result), messageOf(result, port.device));
    return result;
}

QString portAdviceText(const core::PortAdvice &advice)
{
    // StaleLock and NoGroupAccess return here; RootOnly, and any other value, falls through to the
    // root-only text below.
    switch (advice.trouble) {
    case core::PortTrouble::StaleLock:
        // The first arg call fills %1 and %2, the next fills %3 with the pid, and the last fills
        // %4 with the remedy.
        return QStringLiteral("cannot open %1: it is held by the lock file %2 of process %3, which has ended; "
                              "remove the file as root (%4) and try again")
            .arg(advice.node, advice.lockFile)
            .arg(advice.pid)
            .arg(advice.remedy);
    case core::PortTrouble::NoGroupAccess:
        return QStringLiteral("cannot open %1: no permission to read and write it; add the user to the %2 group "
                              "(%3, then log in again)")
            .arg(advice.node, advice.group, advice.remedy);
    case core::PortTrouble::RootOnly: break;
    }
    return QStringLiteral("cannot open %1: only root may read and write it, and no group may; use it as root, "
                          "or have an administrator add a udev rule that gives it a group")
        .arg(advice.node);
}

QString portOpenFailureText(int failureNumber, const QString &failureText, const QString &device)
{
    switch (failureNumber) {
    // A stale lock is tried first: its holder has ended, so the remedy is to remove the file, not
    // to find the program.
    case core::kPortAlreadyOpen:
        // What the window says of a lock file that a program left behind when it was killed.
        if (const auto lock = core::PortLocks().staleLock(device))
            return portAdviceText(core::staleLockAdvice(device, *lock));
        {
            // The serial control names the process that holds the device when it can see one:
            // "Port already open (/dev/ttyUSB0 is in use by cat (pid 1234))".
            const QLatin1StringView inUseBy(" is in use by ");
            // For the example above, `at` finds " is in use by ", mid yields "cat (pid 1234))",
            // and chopped(1) drops the outer ')', leaving "cat (pid 1234)". A text without the
            // phrase, or one that does not end in ')', gives "another program".
            const qsizetype at = failureText.indexOf(inUseBy);
            const QString who = at < 0 || !failureText.endsWith(u')') ? QStringLiteral("another program")
                                                                      : failureText.mid(at + inUseBy.size()).chopped(1);
            return QStringLiteral("cannot open %1: it is in use by %2").arg(device, who);
        }
    case core::kPortNotSerial:
        // For a failure text "A (B)", section keeps what follows the first '(' and chopped drops
        // the closing ')', leaving "B".
        return QStringLiteral("cannot open %1: it is not a serial port (%2)")
            .arg(device, failureText.section(u'(', 1).chopped(1));
    // The advice names the device's access group, so the line can say which group to join.
    case core::kPortAccessDenied: return portAdviceText(core::accessAdvice(device, core::accessGroupOf(device)));
    default: break;
    }
    // Any other failure first checks whether the node exists, since a missing adapter is the
    // likeliest cause and the system's text would not say so.
    if (!QFileInfo::exists(device))
        return QStringLiteral("cannot open %1: there is no such device (is the adapter plugged in?)").arg(device);
    // The serial control's text names the path itself: the system's reason is said once.
    const QString reason = failureText.section(QStringLiteral(": "), -1);
    return QStringLiteral("cannot open %1: %2").arg(device, reason);
}

QString causeOf(const core::BlockRead &read) { return core::readCause(read); }

QString messageOf(const core::BlockRead &read, const core::Block &block, const QString &device)
{
    // A read recorded with 0 attempts still reads "1 attempt".
    const int attempts = std::max(read.attempts, 1);
    const QString tries = attempts == 1 ? QStringLiteral("1 attempt") : QStringLiteral("%1 attempts").arg(attempts);
    // None gives an empty line; the return after the switch covers a value outside the enum.
    switch (read.fault) {
    case core::ReadFault::None: return {};
    case core::ReadFault::PortNotOpen:
        // Uses portOpenFailureText, so an open failure during a read is worded the same way as one
        // from openPort.
        return QStringLiteral("the port could not be opened for the read of %1 (%2): %3")
            .arg(block.name(), tries, portOpenFailureText(read.failureNumber, read.failureText, device));
    case core::ReadFault::PortFailure:
        return QStringLiteral("the port failed during the read of %1 (%2): %3")
            .arg(block.name(), tries, read.failureText);
    case core::ReadFault::NoReply:
        return QStringLiteral("the module did not answer the read of %1 (time-out, %2)").arg(block.name(), tries);
    case core::ReadFault::WrongLength:
        return QStringLiteral("the module answered the read of %1 with %2 bytes instead of %3 (wrong length, %4)")
            .arg(block.name())
            .arg(read.bytesReceived)
            .arg(block.replyLength)
            .arg(tries);
    case core::ReadFault::BadCrc:
        return QStringLiteral("the module's reply to the read of %1 has a bad CRC (%2)").arg(block.name(), tries);
    }
    return {};
}

ExitStatus statusOf(const core::BlockRead &read)
{
    if (read.good())
        return ExitStatus::Done;
    // A port that failed under the read (an adapter unplugged) is the port's fault, as one that
    // cannot be opened is: with retries the next attempt finds it so.
    const bool portFault = read.fault == core::ReadFault::PortNotOpen || read.fault == core::ReadFault::PortFailure;
    return portFault ? ExitStatus::PortFailed : ExitStatus::NoAnswer;
}

QString noCoefficientText(int raw)
{
    return QStringLiteral("register 27 holds %1, which is no calibration coefficient (0 to 32767)").arg(raw);
}

QString causeOf(const core::PollResult &result) { return core::cycleStatus(result); }

QString messageOf(const core::PollResult &result, const QString &device)
{
    // Good and Skipped give an empty line. The other outcomes each produce one line that names the
    // failed block where there is one.
    switch (result.outcome) {
    case core::CycleOutcome::Good: return {};
    case core::CycleOutcome::PortNotOpen:
        // A cycle that could not open its port is worded as a one-attempt failure of the first
        // block's read, because that read never started.
        return messageOf(core::BlockRead {.fault = core::ReadFault::PortNotOpen,
                             .attempts = 1,
                             .failureNumber = result.failureNumber,
                             .failureText = result.failureText},
            core::kFirstBlock, device);
    case core::CycleOutcome::Failure:
        return QStringLiteral("the module's registers 0 to 20 cannot be shown: %1").arg(result.failureText);
    case core::CycleOutcome::FirstReadFailed: return messageOf(result.failedRead, core::kFirstBlock, device);
    case core::CycleOutcome::SecondReadFailed: return messageOf(result.failedRead, core::kSecondBlock, device);
    case core::CycleOutcome::CalFactorInvalid: return noCoefficientText(result.rawCoefficient());
    case core::CycleOutcome::Skipped: break;
    }
    return {};
}

ExitStatus statusOf(const core::PollResult &result)
{
    // Read failures defer to the BlockRead's status, so an adapter lost in the middle of a read
    // gives PortFailed. Failure, CalFactorInvalid and Skipped all fall to NoAnswer.
    switch (result.outcome) {
    case core::CycleOutcome::Good: return ExitStatus::Done;
    case core::CycleOutcome::PortNotOpen: return ExitStatus::PortFailed;
    case core::CycleOutcome::FirstReadFailed:
    case core::CycleOutcome::SecondReadFailed: return statusOf(result.failedRead);
    default: return ExitStatus::NoAnswer;
    }
}

} // namespace cli
