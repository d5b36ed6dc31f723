/*
 * Exercises core::History, the store of poll cycles and events, together with the CSV and status
 * text made from what it keeps. Helpers build first and second read replies and turn them into
 * PollResult values the way a poll cycle would; each slot then adds them with a wall-clock time in
 * milliseconds and a monotonic time in microseconds. The slots check several things: a kept sample
 * rebuilds the same result and CSV row; the store drops its oldest samples at a fixed count and
 * stays within 16 MiB even when every cycle brings a new configuration; lookups by time follow the
 * monotonic clock; and events are kept and capped apart from samples.
 */
#include "core/event_csv.h"
#include "core/history.h"
#include "core/record_text.h"
#include "core/sample_csv.h"

#include <QTest>

using namespace core;

namespace {

// A reply of a read from `start` with every register `fill` but the ones given.
QByteArray reply(int start, int count, std::map<int, int> registers, int fill = 0x0101)
{
    // Five bytes besides the registers: address 1, function 3 and the byte count lead, and the
    // last two, where a CRC would go, stay zero. For 21 registers that makes 47 bytes.
    QByteArray bytes(5 + 2 * count, '\0');
    bytes[0] = 1;
    bytes[1] = 3;
    bytes[2] = char(2 * count);
    for (int r = start; r < start + count; ++r) {
        // A register missing from the map takes fill, 0x0101 by default, so every register reads
        // as bytes 01 01 unless it is set.
        const int value = registers.count(r) ? registers.at(r) : fill;
        bytes[3 + 2 * (r - start)] = char(value >> 8);
        bytes[4 + 2 * (r - start)] = char(value & 0xFF);
    }
    return bytes;
}

const QByteArray kFirst = reply(0, 21,
    {{0, 245}, {1, 12}, {2, 505}, {3, 2412}, {5, 25}, {7, 15}, {9, 75}, {11, 20}, {13, 35}, {19, 12}, {20, 0x14}});
// Register 27 is the only one set in the second block, at 1000; the row "coefficient above 32767"
// uses 0x8000 there instead.
const QByteArray kSecond = reply(21, 20, {{27, 1000}});

// A cycle as the poll cycle makes it.
PollResult cycle(CycleOutcome outcome, const QByteArray &first, const QByteArray &second,
    core::ReadFault fault = core::ReadFault::None)
{
    // The fault goes into failedRead whatever the outcome. Values and numbers come only from a
    // non-empty first reply, and the coefficient and round trip only from a good cycle, as the
    // failed rows below expect.
    PollResult result {.outcome = outcome, .failedRead = {.fault = fault}};
    result.firstReply = first;
    result.secondReply = second;
    if (!first.isEmpty()) {
        result.values = decodeFirstBlock(first);
        result.numbers = decodeNumbers(first);
    }
    if (outcome == CycleOutcome::Good) {
        result.coefficient = calFactorFromReply(second);
        result.roundTrip = std::chrono::microseconds(104321);
    }
    return result;
}

constexpr std::int64_t kStartMs = 1767225600000; // 2026-01-01 00:00 UTC

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsWhatTheCycleRead_data();
    void keepsWhatTheCycleRead();
    void dropsTheOldestAtADay();
    void staysWithinItsMemoryWhenTheConfigurationChangesEachCycle();
    void findsSamplesByTime();
    void keepsEventsAsRowsOfTheirOwn();
};

void TestHistory::keepsWhatTheCycleRead_data()
{
    QTest::addColumn<PollResult>("result");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("registerCount");

    // Register counts follow what was read: 21 + 20 = 41 for both blocks, 21 when only the first
    // block arrived, 0 with no reply, and 41 again for a refused coefficient, since its second
    // reply is still there.
    QTest::newRow("good") << cycle(CycleOutcome::Good, kFirst, kSecond) << "ok" << 41;
    QTest::newRow("no first reply") << cycle(CycleOutcome::FirstReadFailed, {}, {}, core::ReadFault::NoReply)
                                    << "time-out" << 0;
    PollResult shortReply = cycle(CycleOutcome::FirstReadFailed, {}, {}, core::ReadFault::WrongLength);
    shortReply.failedRead.bytesReceived = 30;
    QTest::newRow("wrong length") << shortReply << "wrong length" << 0;
    QTest::newRow("second read bad CRC") << cycle(CycleOutcome::SecondReadFailed, kFirst, {}, core::ReadFault::BadCrc)
                                         << "bad CRC (registers 21 to 40)" << 21;
    QTest::newRow("coefficient above 32767")
        << cycle(CycleOutcome::CalFactorInvalid, kFirst, reply(21, 20, {{27, 0x8000}})) << "bad coefficient" << 41;
    // A port that never opened has no replies and no failed read, only a failure number on the
    // result itself.
    PollResult portShut {.outcome = CycleOutcome::PortNotOpen, .failureNumber = 8002};
    QTest::newRow("port not open") << portShut << "port not open" << 0;
}

// What is kept of a cycle, failed or not, makes the same CSV row as the cycle itself: the record
// and a later export say the same of it.
void TestHistory::keepsWhatTheCycleRead()
{
    QFETCH(PollResult, result);
    QFETCH(QString, status);
    QFETCH(int, registerCount);

    History history;
    // Wall time kStartMs and monotonic time 5,000,000 µs must come back unchanged from the sample.
    history.add(result, kStartMs, 5000000);
    QCOMPARE(history.size(), 1u);
    const Sample &sample = history.newest();
    QCOMPARE(sample.outcome(), result.outcome);
    QCOMPARE(sample.good(), result.good());
    QCOMPARE(sample.wallMs, kStartMs);
    QCOMPARE(sample.steadyUs, 5000000);
    QCOMPARE(history.registers(sample).size(), registerCount);
    // result() rebuilds a PollResult from the sample and its kept registers; the status text and
    // CSV row made from it must equal those of the original.
    const PollResult kept = history.result(sample);
    QCOMPARE(core::cycleStatus(kept), status);
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(kStartMs);
    QCOMPARE(core::sampleCsvRow(time, kept), core::sampleCsvRow(time, result));
    QCOMPARE(kept.failedRead.bytesReceived, result.failedRead.bytesReceived);
    // Only the sum of the two failure numbers is compared, so the kept result may carry the number
    // in either field.
    QCOMPARE(int(kept.failureNumber) + kept.failedRead.failureNumber,
        result.failureNumber + result.failedRead.failureNumber);
}

void TestHistory::dropsTheOldestAtADay()
{
    History history;
    std::size_t told = 0;
    // sampleAdded fires on every add, including samples later dropped, so told ends at the full
    // number added.
    history.sampleAdded = [&told](const Sample &) { ++told; };
    const PollResult good = cycle(CycleOutcome::Good, kFirst, kSecond);
    const std::size_t extra = 1500; // more than a block of samples
    for (std::size_t i = 0; i < kHistorySamples + extra; ++i)
        history.add(good, kStartMs + std::int64_t(i) * 500, std::int64_t(i) * 500000);

    // 172800 samples at one every 500 ms cover 86,400 s, a day. After 1500 more, the oldest kept
    // is the one added with i = 1500, at kStartMs + 750,000 ms.
    QCOMPARE(history.size(), 172800u);
    QCOMPARE(history.dropped(), extra);
    QCOMPARE(told, kHistorySamples + extra);
    QCOMPARE(history.at(0).wallMs, kStartMs + std::int64_t(extra) * 500);
    QCOMPARE(history.reachesBackTo()->toMSecsSinceEpoch(), kStartMs + std::int64_t(extra) * 500);
    QCOMPARE(history.newest().wallMs, kStartMs + std::int64_t(kHistorySamples + extra - 1) * 500);
    // Dropping samples from the front leaves the oldest survivor's full register list intact.
    QCOMPARE(history.registers(history.at(0)), good.registers());
    QVERIFY2(history.memoryBytes() <= 16u * 1024 * 1024, qPrintable(QString::number(history.memoryBytes())));
}

void TestHistory::staysWithinItsMemoryWhenTheConfigurationChangesEachCycle()
{
    History history;
    for (std::size_t i = 0; i < kHistorySamples; ++i) {
        // Register 40 holds the cycle's number mod 65536, so each cycle's second block differs
        // from the one before.
        const PollResult result = cycle(CycleOutcome::Good, kFirst, reply(21, 20, {{27, 1000}, {40, int(i % 65536)}}));
        history.add(result, kStartMs + std::int64_t(i) * 500, std::int64_t(i) * 500000);
    }
    QVERIFY2(history.memoryBytes() <= 16u * 1024 * 1024, qPrintable(QString::number(history.memoryBytes())));
    // It then reaches back as far as its configurations do, each sample with its own.
    QCOMPARE(history.size(), kHistoryConfigurations);
    // dropped() plus the index is the i of the loop pass that added that sample, so register 40
    // must hold that i mod 65536; this shows each sample kept its own configuration.
    for (const std::size_t index : {std::size_t(0), history.size() / 2, history.size() - 1}) {
        const std::size_t added = history.dropped() + index;
        QCOMPARE(history.registers(history.at(index)).at(40), int(added % 65536));
    }
}

void TestHistory::findsSamplesByTime()
{
    History history;
    // An empty history gives index 0 and no earliest time.
    QCOMPARE(history.lowerBound(0), 0u);
    QVERIFY(!history.reachesBackTo());
    const PollResult failed = cycle(CycleOutcome::FirstReadFailed, {}, {}, core::ReadFault::NoReply);
    // The PC's clock set back by an hour in the middle changes nothing: the monotonic clock orders.
    for (int i = 0; i < 10; ++i)
        history.add(failed, kStartMs + i * 500 - (i >= 5 ? 3600000 : 0), 1000000 + i * 500000);
    // Samples sit at 1,000,000 + i·500,000 µs, and lowerBound returns the first index whose
    // monotonic time is not below the argument. So 1,000,001 skips sample 0; 3,500,000 lands
    // exactly on sample 5, the first after the wall clock went back; and 99,000,000 is past all
    // ten, giving the size.
    QCOMPARE(history.lowerBound(0), 0u);
    QCOMPARE(history.lowerBound(1000000), 0u);
    QCOMPARE(history.lowerBound(1000001), 1u);
    QCOMPARE(history.lowerBound(3500000), 5u);
    QCOMPARE(history.lowerBound(99000000), 10u);
}

void TestHistory::keepsEventsAsRowsOfTheirOwn()
{
    History history;
    int told = 0;
    history.eventAdded = [&told](const HistoryEvent &) { ++told; };
    // The written calibration keeps both coefficients. The step left unanswered has no
    // coefficientAfter even though a coefficient was passed. The configuration read takes its
    // after value from its last argument, 1003.
    history.addEvent(calibrationEvent(
        {.outcome = core::CalibrationOutcome::Written, .coefficientBefore = 1000, .coefficient = std::int16_t(1021)}));
    history.addEvent(calibrationEvent({.outcome = core::CalibrationOutcome::StepUnanswered,
        .step = 2,
        .coefficientBefore = 1021,
        .coefficient = std::int16_t(990)}));
    history.addEvent(
        configurationReadEvent(1021, {.outcome = core::ConfigurationOutcome::Complete, .attempts = 2}, 1003));
    QCOMPARE(told, 3);

    const HistoryEvent &written = history.events().at(0);
    QCOMPARE(written.kind, HistoryEvent::Kind::Calibration);
    QCOMPARE(written.coefficientBefore, 1000);
    QCOMPARE(written.coefficientAfter, std::optional<std::int16_t>(1021));
    QVERIFY(!history.events().at(1).coefficientAfter);
    QCOMPARE(history.events().at(2).coefficientAfter, std::optional<std::int16_t>(1003));

    const QStringList header = core::sampleCsvHeader().split(u',');
    // An event row is laid out on the sample header's columns: same count, coefficient and status
    // in their named columns, time first, and every other column empty, so three are filled in
    // all.
    const QStringList row = core::eventCsvRow(written).split(u',');
    QCOMPARE(row.size(), header.size());
    QCOMPARE(row.at(header.indexOf(QStringLiteral("coefficient"))), QStringLiteral("1021"));
    QCOMPARE(row.at(header.indexOf(QStringLiteral("status"))), QStringLiteral("calibration written"));
    QCOMPARE(row.at(0), core::isoTimestamp(written.wallTime()));
    QCOMPARE(row.count(QString()), header.size() - 3);
    QCOMPARE(core::eventStatus(history.events().at(1)), QStringLiteral("calibration unanswered"));
    QCOMPARE(core::eventStatus(history.events().at(2)), QStringLiteral("configuration read complete"));

    // Adding kHistoryEvents more pushes out the three first events. The oldest left is one of the
    // new ones, whose default-made outcome reads as a failed configuration read.
    for (std::size_t i = 0; i < kHistoryEvents; ++i)
        history.addEvent(configurationReadEvent(1003, {}, 1003));
    QCOMPARE(history.events().size(), kHistoryEvents);
    QCOMPARE(core::eventStatus(history.events().front()), QStringLiteral("configuration read failed"));
}

QTEST_APPLESS_MAIN(TestHistory)
#include "tst_history.moc"
