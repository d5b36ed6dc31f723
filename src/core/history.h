#pragma once

#include "core/calibration.h"
#include "core/configuration_read.h"
#include "core/poll_cycle.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

// What the poll found over time, kept while a program runs: the module's registers as sent at each
// cycle, with the cycle's times, round trip and outcome, and the calibrations and configuration
// reads between them. The window's record and trend and the command line read it. Nothing is
// decoded on the way in: a value is decoded when it is drawn or written, by the one decoding.
namespace core {

// A day of cycles at the poll's 500 ms: the history holds that many samples, the oldest dropping
// off as new ones come.
inline constexpr std::size_t kHistorySamples = 24 * 60 * 60 * 2;
// Registers 21 to 40 hold the module's configuration, which changes only when it is calibrated or
// set up: a sample refers to them, kept once for as long as they stay the same. A module whose
// configuration changed at every cycle would hold the history to this many samples.
inline constexpr std::size_t kHistoryConfigurations = 48 * 1024;
inline constexpr std::size_t kHistoryEvents = 4096;
// All of the above together stays below this (History::memoryBytes() counts it).
inline constexpr std::size_t kHistoryMemoryLimit = 16 * 1024 * 1024;

using FirstRegisters = std::array<std::uint16_t, 21>; // registers 0 to 20
using ConfigurationRegisters = std::array<std::uint16_t, 20>; // registers 21 to 40

// One poll cycle as kept: 72 bytes.
struct Sample
{
    static constexpr std::uint32_t kNoRoundTrip = 0xFFFFFFFF;
    static constexpr std::uint32_t kNoConfiguration = 0xFFFFFFFF;

    std::int64_t wallMs = 0; // the PC's clock when the cycle started, ms since 1970 UTC
    std::int64_t steadyUs = 0; // the monotonic clock then, µs (std::chrono::steady_clock)
    FirstRegisters first {}; // with hasFirst
    std::uint16_t failureNumber = 0; // with PortNotOpen, PortFailure, Failure: the failure's number
    std::uint32_t configuration = kNoConfiguration; // registers 21 to 40, in History::configuration()
    std::uint32_t roundTripUs = kNoRoundTrip; // of a good cycle: first request out to second reply in
    std::uint8_t outcomeCode = 0; // CycleOutcome
    std::uint8_t faultCode = 0; // ReadFault of the read that failed
    std::uint8_t bytesReceived = 0; // with WrongLength: how many came (at most 255 counted)
    bool hasFirst = false; // registers 0 to 20 arrived whole

    CycleOutcome outcome() const { return static_cast<CycleOutcome>(outcomeCode); }
    ReadFault fault() const { return static_cast<ReadFault>(faultCode); }
    bool good() const { return outcome() == CycleOutcome::Good; }
    QDateTime wallTime() const { return QDateTime::fromMSecsSinceEpoch(wallMs); }
};
static_assert(sizeof(Sample) == 72);

// A calibration or a configuration read, as the history keeps it.
struct HistoryEvent
{
    enum class Kind : std::uint8_t { Calibration, ConfigurationRead };

    std::int64_t wallMs = 0; // when it ended
    std::int64_t steadyUs = 0;
    Kind kind = Kind::Calibration;
    // CalibrationOutcome or ConfigurationOutcome, as a number.
    std::uint8_t outcome = 0;
    std::int16_t coefficientBefore = 0; // Cal_Factor when it began
    std::optional<std::int16_t> coefficientAfter {}; // written, or read; none when neither was

    QDateTime wallTime() const { return QDateTime::fromMSecsSinceEpoch(wallMs); }
};

// The history itself. Adding costs the same whatever it holds: samples live in blocks of a fixed
// size, one more allocated or freed at a time. Index 0 is the oldest sample kept.
class History
{
public:
    History();
    ~History();
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    // Keeps a cycle's result, taken at `wallMs` and `steadyUs` (its start).
    void add(const PollResult &result, std::int64_t wallMs, std::int64_t steadyUs);
    void addEvent(const HistoryEvent &event);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Sample &at(std::size_t index) const;
    const Sample &newest() const { return at(size_ - 1); }
    // Registers 21 to 40 of a sample that read them.
    std::optional<ConfigurationRegisters> configuration(const Sample &sample) const;
    // The 41 registers of a sample that read both blocks, 0 to 65535 each; fewer when it did not.
    QList<int> registers(const Sample &sample) const;
    // The cycle's result as the poll cycle made it, from what was kept: the replies rebuilt from
    // the registers, the values decoded from them by the poll's own decoding, the round trip. The
    // failure's text is not kept.
    PollResult result(const Sample &sample) const;

    // The first sample at or after a time of the monotonic clock (size() when none): samples are
    // in that order whatever the PC's clock did meanwhile. For a range of samples by time.
    std::size_t lowerBound(std::int64_t steadyUs) const;
    // How far back it reaches: the oldest sample's start, and how many have dropped off.
    std::optional<QDateTime> reachesBackTo() const;
    std::uint64_t dropped() const { return dropped_; }
    std::uint64_t added() const { return dropped_ + size_; }

    const std::deque<HistoryEvent> &events() const { return events_; }

    // What the history holds in memory now, its blocks and lists counted whole.
    std::size_t memoryBytes() const;

    // Told of each sample kept, after it is kept (the window's record writes it).
    std::function<void(const Sample &)> sampleAdded;
    std::function<void(const HistoryEvent &)> eventAdded;

private:
    static constexpr std::size_t kBlockSamples = 1024;
    using Block = std::array<Sample, kBlockSamples>;
    struct StoredConfiguration
    {
        std::uint64_t lastSample; // the last sample that refers to it, counted as added()
        ConfigurationRegisters registers;
    };

    void dropOldest();
    std::uint32_t keepConfiguration(const QByteArray &secondReply);

    std::deque<std::unique_ptr<Block>> blocks_;
    std::unique_ptr<Block> spare_; // the last block freed, for the next one needed
    std::size_t head_ = 0; // the oldest sample's place in the first block
    std::size_t size_ = 0;
    std::uint64_t dropped_ = 0;
    std::deque<StoredConfiguration> configurations_;
    std::uint32_t firstConfiguration_ = 0; // the number of configurations_.front()
    std::deque<HistoryEvent> events_;
};

// Stands between a poll cycle and the program's own view: tells that view everything, and keeps
// each cycle that ran in the history with the time it started.
class HistoryFeed : public PollView
{
public:
    HistoryFeed(PollView &view, History &history) : view_(view), history_(history) { }

    std::uint8_t moduleAddress() override { return view_.moduleAddress(); }
    void cycleStarted() override;
    void replyTaken() override { view_.replyTaken(); }
    void firstBlockDecoded(const DecodedFirstBlock &block) override { view_.firstBlockDecoded(block); }
    void cycleEnded(const PollResult &result) override;

private:
    PollView &view_;
    History &history_;
    std::int64_t startedWallMs_ = 0;
    std::int64_t startedSteadyUs_ = 0;
};

// The monotonic clock as the history counts it.
std::int64_t steadyMicroseconds();

// The events of a calibration and of a configuration read that have just ended, timed now. A
// calibration's coefficient after it is the one it wrote, told once every step was answered; a
// read's is the Cal_Factor it took, once complete.
HistoryEvent calibrationEvent(const CalibrationResult &result);
HistoryEvent configurationReadEvent(
    std::int16_t coefficientBefore, const ConfigurationResult &result, std::int16_t Cal_Factor);

} // namespace core
