#include "link_rig.h"

#include <QElapsedTimer>
#include <QList>
#include <QTest>
#include <QTimer>

#include <chrono>

// The exchanges against a module whose replies take their time on a 9600-baud line, as a real
// module's do: a reply reaches the port a few bytes at a time, over 54 ms for the 47 bytes of the
// poll's first read. The wait must neither end on a part of a reply nor miss the whole of it.
namespace {

using std::chrono::milliseconds;

// A wait ends at its timer's tick or when the last byte is in; on two busy cores either can come
// late, never early. Durations are judged from a little under the expected to well over it.
constexpr milliseconds kEarly {15};
constexpr milliseconds kLate {250};

milliseconds lineTimeOf(int bytes) { return std::chrono::ceil<milliseconds>(virtual_module::lineTime(bytes)); }

bool lasted(qint64 ms, milliseconds expected)
{
    return ms >= (expected - kEarly).count() && ms <= (expected + kLate).count();
}

QByteArray describe(qint64 ms, milliseconds expected)
{
    return QByteArray::number(ms) + " ms, expected " + QByteArray::number(expected.count()) + " ms";
}

// Watches how many bytes wait at the port while an exchange waits, every couple of
// milliseconds, and when: the sampling runs inside the exchange's own event pump.
struct ArrivalWatch
{
    explicit ArrivalWatch(core::SerialPortControl &serial)
    {
        since.start();
        timer.setInterval(milliseconds(2));
        QObject::connect(&timer, &QTimer::timeout, &timer, [this, &serial] {
            if (serial.portOpen())
                samples << Sample {since.elapsed(), serial.inBufferCount()};
        });
        timer.start();
    }
    // The first sample at which more bytes were waiting than the line could have carried since
    // the watch began, if any. A sampler that wakes late sees the bytes later, and perhaps fewer
    // counts between nothing and the whole reply; it never sees them early.
    QString early() const
    {
        for (const Sample &sample : samples) {
            if (sample.ms < lineTimeOf(sample.count).count() - kEarly.count())
                return QStringLiteral("%1 bytes after %2 ms").arg(sample.count).arg(sample.ms);
        }
        return {};
    }

    struct Sample
    {
        qint64 ms;
        int count;
    };
    QElapsedTimer since;
    QTimer timer;
    QList<Sample> samples;
};

} // namespace

class TestLineRate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The poll's two reads: each reply comes in pieces, the wait lasts about the reply's line
    // time and ends with the whole reply, well before the time-out.
    void readsCollectTheirReplyFromPieces_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::newRow("registers 0 to 20, 47 bytes") << 0 << 21;
        QTest::newRow("registers 21 to 40, 45 bytes") << 21 << 20;
    }
    void readsCollectTheirReplyFromPieces()
    {
        QFETCH(int, start);
        QFETCH(int, count);
        LinkRig rig;
        rig.module.setPacing(virtual_module::Pacing::LineRate);
        const int replyLength = core::readReplyLength(count);

        ArrivalWatch watch(rig.serial);
        QVERIFY(rig.link.Read(1, 3, std::int16_t(start), std::int16_t(count), std::uint8_t(replyLength)));
        const qint64 ms = watch.since.elapsed();

        QCOMPARE(rig.state.Rx_Data.toHex(' '), rig.expectedReadReply(start, count).toHex(' '));
        QCOMPARE(rig.repliesTaken, 1);
        QVERIFY2(lasted(ms, lineTimeOf(replyLength)), describe(ms, lineTimeOf(replyLength)));
        QVERIFY2(ms < core::kReadReplyTimeout.count() - kEarly.count(), describe(ms, lineTimeOf(replyLength)));
        // The bytes came at the line's pace while the wait went on: it ended on the whole reply,
        // not on the part there was when it began to wait.
        QVERIFY2(watch.early().isEmpty(), qPrintable(watch.early()));
    }

    // A command's 8-byte reply and the block write's 21-byte echo, at the line rate.
    void commandAndBlockWrite()
    {
        LinkRig rig;
        rig.module.setPacing(virtual_module::Pacing::LineRate);
        QElapsedTimer took;
        took.start();
        QVERIFY((rig.link.WriteConfig_Value(
            {.Ats_Addr = 0, .Ats_Func = core::kCommand, .Ats_Start_Addr = core::kCalibrationStart, .value = 1},
            rig.retry)));
        QVERIFY2(lasted(took.elapsed(), lineTimeOf(core::kCommandReplyLength)),
            describe(took.elapsed(), lineTimeOf(core::kCommandReplyLength)));
        QVERIFY(rig.linkOperator.asked.isEmpty());

        took.restart();
        QVERIFY((rig.link.Write_Str_Proess({.Ats_Addr = 0,
            .Ats_Func = core::kBlockWrite,
            .Ats_Start_Addr = core::kCalibrationStart,
            .Tx_Data = rig.state.Tx_Data,
            .Byte_Count = core::kCalibrationBlockLength,
            .Byte_Data_Num = core::kCalibrationBlockFirstIndex,
            .ComCount = core::kCalibrationBlockReplyLength})));
        QVERIFY2(lasted(took.elapsed(), lineTimeOf(core::kCalibrationBlockReplyLength)),
            describe(took.elapsed(), lineTimeOf(core::kCalibrationBlockReplyLength)));
    }

    // A module that starts late: the reply counts as on time only when its last byte is in
    // before the time-out, whatever its first byte did.
    void aLateReplyAgainstTheTimeOut_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("result");
        const milliseconds line = lineTimeOf(core::kFirstBlockReplyLength);
        // clang-format off
        QTest::newRow("last byte well before the time-out")
            << int((core::kReadReplyTimeout - line - milliseconds(80)).count()) << true;
        QTest::newRow("first byte before, last byte after the time-out")
            << int((core::kReadReplyTimeout - line / 2).count()) << false;
        // clang-format on
    }
    void aLateReplyAgainstTheTimeOut()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, result);
        LinkRig rig;
        rig.module.setPacing(virtual_module::Pacing::LineRate);
        rig.module.setAnswerDelay(milliseconds(delayMs));
        QElapsedTimer took;
        took.start();
        QCOMPARE(rig.link.Read(1, 3, 0, 21, core::kFirstBlockReplyLength), result);
        const milliseconds expected =
            result ? milliseconds(delayMs) + lineTimeOf(core::kFirstBlockReplyLength) : core::kReadReplyTimeout;
        QVERIFY2(lasted(took.elapsed(), expected), describe(took.elapsed(), expected));
        QCOMPARE(rig.repliesTaken, result ? 1 : 0);
    }

    // The rest of a reply cut off by the time-out keeps arriving after the next request has gone
    // out: the next read sees the end of one reply and the start of another, and must not take
    // them for a reply (the poll's next cycle, half a second on, finds a quiet line).
    void aCutReplyIsNeverTakenForGood()
    {
        LinkRig rig;
        rig.module.setPacing(virtual_module::Pacing::LineRate);
        const milliseconds line = lineTimeOf(core::kFirstBlockReplyLength);
        rig.module.queueFault({virtual_module::Fault::Late, core::kReadReplyTimeout - line / 4});
        rig.module.setRegister(0, 245);

        QVERIFY(!rig.link.Read(1, 3, 0, 21, core::kFirstBlockReplyLength));
        QVERIFY(!rig.link.Read(1, 3, 0, 21, core::kFirstBlockReplyLength));
        QCOMPARE(rig.module.requests().size(), 2);
    }
};

QTEST_MAIN(TestLineRate)
#include "tst_line_rate.moc"
