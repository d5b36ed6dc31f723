#pragma once

#include "core/decoding.h"
#include "core/session.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace core {

// How a poll cycle ended.
enum class CycleOutcome {
    Good, // both blocks read; the first decoded, Cal_Factor updated
    PortNotOpen, // the port could not be opened; nothing sent
    Failure, // a conversion failed (an address out of range, a register the texts cannot show)
    FirstReadFailed, // no valid first reply; nothing decoded
    SecondReadFailed, // the first block decoded and told; Cal_Factor unchanged
    CalFactorInvalid, // register 27 does not fit 16 bits; Cal_Factor unchanged
    Skipped, // a cycle asked for while one was still running
};

// What one poll cycle found.
struct PollResult
{
    CycleOutcome outcome = CycleOutcome::Good;
    BlockRead failedRead {}; // the read that failed, with FirstReadFailed and SecondReadFailed
    int failureNumber = 0; // with PortNotOpen and Failure
    QString failureText {};
    QByteArray firstReply {}; // registers 0 to 20, once read
    QByteArray secondReply {}; // registers 21 to 40, once read
    DecodedFirstBlock values {}; // once the first block is decoded
    DecodedNumbers numbers {}; // the same values as numbers
    std::int16_t coefficient = 0; // with Good
    // From the first byte of the cycle's first request written to the last byte of its second
    // reply taken; empty for a cycle that did not read both blocks.
    std::optional<std::chrono::microseconds> roundTrip {};
    // Each read's own round trip (BlockRead::roundTrip), once taken.
    std::optional<std::chrono::microseconds> firstReadRoundTrip {};
    std::optional<std::chrono::microseconds> secondReadRoundTrip {};

    bool good() const { return outcome == CycleOutcome::Good; }
    // Registers 0 to 40, 0 to 65535 each, from a good cycle's replies.
    QList<int> registers() const;
    // Register 27 as the module sent it (0 to 65535), from a cycle that read the second block.
    int rawCoefficient() const;
};

// What a poll cycle tells its view, and asks it.
class PollView
{
public:
    virtual ~PollView() = default;
    // The module's address, asked before each request (the window reads its address field as it
    // stands, even while the operator types in it). A failure ends the cycle (Failure).
    virtual std::uint8_t moduleAddress() = 0;
    // Before the port is opened.
    virtual void cycleStarted() { }
    // A reply of the expected length is being taken, before its CRC is checked.
    virtual void replyTaken() { }
    // The first block arrived whole and is decoded; the second read follows.
    virtual void firstBlockDecoded(const DecodedFirstBlock &) { }
    // The cycle has ended, however it ended (not for a skipped one).
    virtual void cycleEnded(const PollResult &) { }
};

// Where the two programs poll differently.
struct PollParameters
{
    // Further attempts of a failed read, at once: the window has none (the next tick is its
    // retry); the command line's read takes --retries.
    int readRetries = 0;
};

// One poll cycle: make sure the port is open, read registers 0 to 20 of the module and decode
// them, then read registers 21 to 40 and keep the calibration coefficient (register 27) in
// Cal_Factor. A failed cycle only ends: the next one tries again.
class PollCycle : public QObject
{
    Q_OBJECT
public:
    PollCycle(Session &session, PollView &view, PollParameters parameters = {}, QObject *parent = nullptr);

    // Runs one cycle and tells its view. The reads wait inside the event pump, where the caller's
    // timer can fall due again: a cycle asked for while one runs is skipped, and the next one
    // starts only after this one has ended.
    PollResult run();
    bool cycleRunning() const { return cycleRunning_; }

Q_SIGNALS:
    // For the soak run and the benchmark: how each cycle ended. The operator sees none of this.
    void cycleEnded(CycleOutcome outcome);

private:
    PollResult runCycle();

    Session &session_;
    PollView &view_;
    PollParameters parameters_;
    bool cycleRunning_ = false;
};

} // namespace core
