/*
 * Keeps poll cycles in fixed blocks of samples held by a deque, with the oldest sample at head_ in
 * the first block, and keeps each run of identical configuration registers once in a second deque
 * that samples refer to by a running number. add() fills the next slot, stores or extends a
 * configuration, then drops the oldest samples until both limits hold. result() works the other
 * way: it rebuilds reply bytes from the kept registers and decodes them again. HistoryFeed stamps
 * both clocks when a cycle starts and hands the result to add() once its view has seen it.
 */
#include "core/history.h"

#include "core/decoding.h"
#include "core/failure.h"

#include <algorithm>
#include <cstring>

namespace core {
namespace {

// A reply of a read rebuilt around the registers it carried: address, function and byte count
// before them, a CRC of zeros after them. Decoding reads only the registers.
QByteArray rebuiltReply(const std::uint16_t *registers, std::size_t count)
{
    // Three header bytes, two per register and two CRC bytes: 21 registers give 47 bytes, with
    // byte 2 set to 42.
    QByteArray reply(static_cast<qsizetype>(3 + 2 * count + 2), '\0');
    reply[1] = char(kReadRegisters);
    reply[2] = char(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        reply[qsizetype(3 + 2 * i)] = char(registers[i] >> 8);
        reply[qsizetype(4 + 2 * i)] = char(registers[i] & 0xFF);
    }
    return reply;
}

// The registers of a reply whose length has been checked: high byte first, from byte 3.
template <std::size_t N> void takeRegisters(const QByteArray &reply, std::array<std::uint16_t, N> &into)
{
    // The caller must have checked that the reply holds at least 3 + 2 * N bytes; bytes 01 2C
    // become 300.
    const auto *bytes = reinterpret_cast<const unsigned char *>(reply.constData()) + 3;
    for (std::size_t i = 0; i < N; ++i)
        into[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
}

} // namespace

std::int64_t steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

History::History() = default;
History::~History() = default;

void History::add(const PollResult &result, std::int64_t wallMs, std::int64_t steadyUs)
{
    // place counts from the start of the first block. With head_ 1000 and size_ 24 it is 1024,
    // which is block 1; if only one block exists, one is added, taken from spare_ when there is
    // one.
    const std::size_t place = head_ + size_;
    if (place / kBlockSamples == blocks_.size())
        blocks_.push_back(spare_ ? std::move(spare_) : std::make_unique<Block>());
    Sample &sample = (*blocks_[place / kBlockSamples])[place % kBlockSamples];
    // The whole slot is assigned because a reused block still holds an older sample; fields not
    // named here go back to their defaults (no configuration, no round trip, hasFirst false).
    sample = Sample {.wallMs = wallMs,
        .steadyUs = steadyUs,
        .failureNumber = static_cast<std::uint16_t>(result.failureNumber),
        .outcomeCode = static_cast<std::uint8_t>(result.outcome),
        .faultCode = static_cast<std::uint8_t>(result.failedRead.fault)};
    // A failed read's own failure number replaces the cycle's, and its byte count is clamped to
    // fit one byte.
    if (result.failedRead.fault != ReadFault::None) {
        sample.failureNumber = static_cast<std::uint16_t>(result.failedRead.failureNumber);
        sample.bytesReceived = static_cast<std::uint8_t>(std::min(result.failedRead.bytesReceived, 255));
    }
    // Registers are kept only when the first reply has exactly the expected length.
    if (result.firstReply.size() == kFirstBlock.replyLength) {
        takeRegisters(result.firstReply, sample.first);
        sample.hasFirst = true;
    }
    // The clamp stops at 0xFFFFFFFE so that a kept round trip can never read as kNoRoundTrip.
    if (result.roundTrip)
        sample.roundTripUs = static_cast<std::uint32_t>(std::min<std::int64_t>(result.roundTrip->count(), 0xFFFFFFFE));
    // size_ grows first because keepConfiguration() takes added() - 1 as this sample's sequence
    // number.
    ++size_;
    // Its configuration is kept before anything drops off, so that a new one never goes first.
    if (result.secondReply.size() == kSecondBlock.replyLength)
        sample.configuration = keepConfiguration(result.secondReply);
    // Each add puts in one sample, so one drop is enough to get back to kHistorySamples.
    if (size_ > kHistorySamples)
        dropOldest();
    // With too many configurations, samples drop until the oldest configuration's last referring
    // sample has gone.
    while (configurations_.size() > kHistoryConfigurations)
        dropOldest();
    // The reference passed points into a block and stays valid only until that sample drops off.
    if (sampleAdded)
        sampleAdded(newest());
}

// Only the newest stored configuration is compared. A configuration that returns after a different
// one is stored again under a new number.
std::uint32_t History::keepConfiguration(const QByteArray &secondReply)
{
    ConfigurationRegisters registers;
    takeRegisters(secondReply, registers);
    const std::uint64_t sequence = added() - 1;
    if (!configurations_.empty() && configurations_.back().registers == registers) {
        configurations_.back().lastSample = sequence;
        // The number is firstConfiguration_ plus the index, so it still resolves after entries
        // leave the front.
        return firstConfiguration_ + std::uint32_t(configurations_.size() - 1);
    }
    configurations_.push_back({.lastSample = sequence, .registers = registers});
    return firstConfiguration_ + std::uint32_t(configurations_.size() - 1);
}

void History::dropOldest()
{
    // Advancing head_ frees the slot; once the first block is wholly past, it becomes spare_,
    // replacing any earlier spare.
    ++head_;
    --size_;
    ++dropped_;
    if (head_ == kBlockSamples) {
        spare_ = std::move(blocks_.front());
        blocks_.pop_front();
        head_ = 0;
    }
    // A configuration goes once the last sample that refers to it has gone.
    while (!configurations_.empty() && configurations_.front().lastSample < dropped_) {
        configurations_.pop_front();
        ++firstConfiguration_;
    }
}

void History::addEvent(const HistoryEvent &event)
{
    // At most kHistoryEvents are kept; the oldest goes first.
    events_.push_back(event);
    if (events_.size() > kHistoryEvents)
        events_.pop_front();
    if (eventAdded)
        eventAdded(events_.back());
}

const Sample &History::at(std::size_t index) const
{
    Q_ASSERT(index < size_);
    const std::size_t place = head_ + index;
    return (*blocks_[place / kBlockSamples])[place % kBlockSamples];
}

std::optional<ConfigurationRegisters> History::configuration(const Sample &sample) const
{
    // A number below firstConfiguration_ names a configuration that has already dropped off.
    if (sample.configuration == Sample::kNoConfiguration || sample.configuration < firstConfiguration_)
        return std::nullopt;
    const std::size_t index = sample.configuration - firstConfiguration_;
    if (index >= configurations_.size())
        return std::nullopt;
    return configurations_[index].registers;
}

QList<int> History::registers(const Sample &sample) const
{
    QList<int> values;
    if (!sample.hasFirst)
        return values;
    // 21 first registers plus 20 configuration registers.
    values.reserve(41);
    for (const std::uint16_t value : sample.first)
        values.append(value);
    if (const auto second = configuration(sample)) {
        for (const std::uint16_t value : *second)
            values.append(value);
    }
    return values;
}

PollResult History::result(const Sample &sample) const
{
    PollResult result {.outcome = sample.outcome(), .failureNumber = sample.failureNumber};
    if (sample.fault() != ReadFault::None) {
        // The failure number moves back into failedRead, as add() took it from there. The attempt
        // count was not kept, so 1 stands in for it.
        result.failedRead = {.fault = sample.fault(),
            .bytesReceived = sample.bytesReceived,
            .attempts = 1,
            .failureNumber = sample.failureNumber};
        result.failureNumber = 0;
    }
    if (sample.hasFirst) {
        result.firstReply = rebuiltReply(sample.first.data(), sample.first.size());
        try {
            result.numbers = decodeNumbers(result.firstReply);
            result.values = decodeFirstBlock(result.firstReply, result.numbers);
        } catch (const Failure &) {
            // The cycle could not show them either (its outcome says Failure).
        }
    }
    if (const auto second = configuration(sample)) {
        result.secondReply = rebuiltReply(second->data(), second->size());
        // The coefficient is given only for a good cycle.
        if (sample.good())
            result.coefficient = calFactorFromReply(result.secondReply);
    }
    if (sample.roundTripUs != Sample::kNoRoundTrip)
        result.roundTrip = std::chrono::microseconds(sample.roundTripUs);
    return result;
}

std::size_t History::lowerBound(std::int64_t steadyUs) const
{
    std::size_t low = 0;
    std::size_t high = size_;
    while (low < high) {
        // Binary search on the start times. For times 10, 20 and 30, a search for 20 gives 1 and a
        // search for 35 gives 3.
        const std::size_t middle = low + (high - low) / 2;
        if (at(middle).steadyUs < steadyUs)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::optional<QDateTime> History::reachesBackTo() const
{
    if (empty())
        return std::nullopt;
    return at(0).wallTime();
}

std::size_t History::memoryBytes() const
{
    // Blocks are counted whole, spare included, however few samples they hold.
    return (blocks_.size() + (spare_ ? 1 : 0)) * sizeof(Block) + configurations_.size() * sizeof(StoredConfiguration)
        + events_.size() * sizeof(HistoryEvent);
}

namespace {

HistoryEvent eventNow(HistoryEvent::Kind kind, int outcome, std::int16_t before, std::optional<std::int16_t> after)
{
    // Both clocks are read at the moment of the call, so an event is timed when it is built.
    return {.wallMs = QDateTime::currentMSecsSinceEpoch(),
        .steadyUs = steadyMicroseconds(),
        .kind = kind,
        .outcome = static_cast<std::uint8_t>(outcome),
        .coefficientBefore = before,
        .coefficientAfter = after};
}

} // namespace

HistoryEvent calibrationEvent(const CalibrationResult &result)
{
    const bool written = result.outcome == CalibrationOutcome::Written;
    // The coefficient after is given only when the outcome is Written.
    return eventNow(HistoryEvent::Kind::Calibration, int(result.outcome), result.coefficientBefore,
        written ? result.coefficient : std::nullopt);
}

HistoryEvent configurationReadEvent(
    std::int16_t coefficientBefore, const ConfigurationResult &result, std::int16_t Cal_Factor)
{
    const bool complete = result.outcome == ConfigurationOutcome::Complete;
    // Cal_Factor counts only when the read is Complete.
    return eventNow(HistoryEvent::Kind::ConfigurationRead, int(result.outcome), coefficientBefore,
        complete ? std::optional(Cal_Factor) : std::nullopt);
}

void HistoryFeed::cycleStarted()
{
    // The times are taken before the view hears of the cycle, so the sample is stamped at its
    // start.
    startedWallMs_ = QDateTime::currentMSecsSinceEpoch();
    startedSteadyUs_ = steadyMicroseconds();
    view_.cycleStarted();
}

void HistoryFeed::cycleEnded(const PollResult &result)
{
    // The view sees the result before the history keeps it, so sampleAdded fires only after that.
    view_.cycleEnded(result);
    history_.add(result, startedWallMs_, startedSteadyUs_);
}

} // namespace core
