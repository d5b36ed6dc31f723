#pragma once

#include "cli/exit_status.h"
#include "cli/port_choice.h"
#include "core/poll_cycle.h"
#include "core/port_advice.h"
#include "core/session.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace core {
class TerminationSignals;
} // namespace core

// The command line's view of the core: which module it polls, and what it says of the core's
// reads, polls and port failures (a cause in a few words for the status column of a watch, one
// line for standard error, and the exit status).
namespace cli {

// A poll's view with the module's address fixed by --address: the command line shows nothing
// while a cycle runs.
class AddressedPoll : public core::PollView
{
public:
    explicit AddressedPoll(std::uint8_t address) : address_(address) { }
    std::uint8_t moduleAddress() override { return address_; }

private:
    std::uint8_t address_;
};

// SIGINT, SIGTERM and SIGHUP while a one-off command (read, config) runs: the signal is taken,
// the exchange under way ends as it would, and check() then ends the command with 128 + the
// signal's number, after which the session closes its port and removes its lock file. Without
// it the signal would end the program on the spot and leave the lock behind.
class TerminationStop
{
public:
    explicit TerminationStop(core::Session &session);
    ~TerminationStop();
    TerminationStop(const TerminationStop &) = delete;
    TerminationStop &operator=(const TerminationStop &) = delete;
    // Throws CommandFailure(128 + the signal's number) once a signal has come.
    void check() const;

private:
    std::unique_ptr<core::TerminationSignals> signals_;
    int signalNumber_ = 0;
};

// Opens the port of `port` on the session (closing it first if it is open). Throws
// CommandFailure(PortFailed) with a text that says why it cannot: absent, in use by another
// program, or no access.
// A port given by serial:NUMBER that no adapter (or two) had at the start fails so too.
void openPort(core::Session &session, const PortChoice &port);

// --low-latency: sets the port's low-latency flag before it is opened, and says on standard
// error whether the system allowed it. The command goes on either way.
void setLowLatency(const PortChoice &port);

// Opens the port of `port` and polls the module at `address` once, each read repeated up to
// `retries` times when it fails: the start of read and calibrate. A port that cannot be opened or
// a poll that fails throws CommandFailure with its status and line.
core::PollResult openAndPoll(core::Session &session, const PortChoice &port, std::uint8_t address, int retries);

// What stops this user opening a port, and what mends it, in one line that names the device.
QString portAdviceText(const core::PortAdvice &advice);

// Why a port could not be opened, in one line that names the device and, for a user without
// access, the group that may open it (or that only root may).
QString portOpenFailureText(int failureNumber, const QString &failureText, const QString &device);

// A read's cause ("time-out", "bad CRC", ...), its line for standard error and its status.
QString causeOf(const core::BlockRead &read);
QString messageOf(const core::BlockRead &read, const core::Block &block, const QString &device);
ExitStatus statusOf(const core::BlockRead &read);

// What register 27 held (`raw`, 0 to 65535) when it is no calibration coefficient.
QString noCoefficientText(int raw);

// The same of a poll: "ok" and Done for a good one.
QString causeOf(const core::PollResult &result);
QString messageOf(const core::PollResult &result, const QString &device);
ExitStatus statusOf(const core::PollResult &result);

} // namespace cli
