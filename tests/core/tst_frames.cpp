/*
 * Checks the core's frame building and CRC code against byte vectors from frame_vectors.h and
 * fixed numbers. It covers the CRC register and its one-bit shift, read and command requests, the
 * calibration block write, the builders' refusal of out-of-range input, and the check of a reply's
 * CRC. Each slot calls one free function of core with plain values and compares bytes, so no port
 * or module takes part; the virtual module only lends its CRC code to build replies. Refusals are
 * expected as thrown core::Failure exceptions.
 */
#include "frame_vectors.h"

#include "core/crc.h"
#include "core/failure.h"
#include "core/frames.h"
#include "virtual_module/virtual_module.h"

#include <QTest>

using core::ModuleState;

// Frame vectors worked out independently of this code. Byte order: start addresses, counts and
// values high byte first; the CRC low byte first.
class TestFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Feeds the nine ASCII digits through Calc_CRC one byte at a time, starting from an all-ones
    // register, and pins the two bytes it ends with; a change in how Calc_CRC folds a byte in
    // moves one of them.
    void crcCheckValue()
    {
        std::uint8_t high = 0xFF, low = 0xFF;
        // Range-for over a QByteArray visits its nine characters, without the literal's
        // terminating zero.
        for (char c : QByteArrayLiteral("123456789"))
            core::Calc_CRC(high, low, static_cast<std::uint8_t>(c));
        QCOMPARE(high, std::uint8_t(0x4B));
        QCOMPARE(low, std::uint8_t(0x37));
    }

    // ShiftR treats high:low as one 16-bit value shifted right by one. For example, 0xA001 gives
    // 0x5000: bit 0 of the high byte becomes bit 7 of the low byte, and bit 0 of the low byte is
    // lost.
    void shiftMovesTheLowBitOfTheHighByte_data()
    {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("expectedHigh");
        QTest::addColumn<int>("expectedLow");
        QTest::newRow("carry") << 0x01 << 0x00 << 0x00 << 0x80;
        QTest::newRow("low bit dropped") << 0x00 << 0x01 << 0x00 << 0x00;
        QTest::newRow("all ones") << 0xFF << 0xFF << 0x7F << 0xFF;
        QTest::newRow("A0 01") << 0xA0 << 0x01 << 0x50 << 0x00;
    }
    void shiftMovesTheLowBitOfTheHighByte()
    {
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(int, expectedHigh);
        QFETCH(int, expectedLow);
        auto h = static_cast<std::uint8_t>(high), l = static_cast<std::uint8_t>(low);
        core::ShiftR(h, l);
        QCOMPARE(int(h), expectedHigh);
        QCOMPARE(int(l), expectedLow);
    }

    void requestFrames_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("expected");
        // Start and count are narrowed to int16, so the command rows' -4096 reaches the builder as
        // address bytes F0 00; for a command the count column carries the command value 0, 1 or 2.
        QTest::newRow("read 0..20 from 1") << 3 << 1 << 0 << 21 << frames::kReadFirstBlock;
        QTest::newRow("read 21..40 from 1") << 3 << 1 << 21 << 20 << frames::kReadSecondBlock;
        QTest::newRow("read 21..40 from 7") << 3 << 7 << 21 << 20 << frames::kReadSecondBlockAddress7;
        QTest::newRow("command 0 at F000") << 9 << 0 << -4096 << 0 << frames::kCommand0;
        QTest::newRow("command 1 at F000") << 9 << 0 << -4096 << 1 << frames::kCommand1;
        QTest::newRow("command 2 at F000") << 9 << 0 << -4096 << 2 << frames::kCommand2;
    }
    void requestFrames()
    {
        QFETCH(int, function);
        QFETCH(int, address);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(QByteArray, expected);
        const auto addr = static_cast<std::uint8_t>(address);
        // A row with function 3 goes to the read builder; any other row goes to the command
        // builder with function 9, whatever its function column holds.
        const QByteArray frame = function == 3
            ? core::buildReadRequest(addr, 3, std::int16_t(start), std::int16_t(count))
            : core::buildCommandRequest(addr, 9, std::int16_t(start), std::int16_t(count));
        // Comparing hex strings rather than byte arrays makes a mismatch print readable bytes.
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    void commandStartAddressBytes_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        // The start goes out as its 16-bit two's complement, high byte first: -4096 is 0xF000,
        // -32768 is 0x8000 and 300 is 0x012C.
        QTest::newRow("-1") << -1 << 0xFF << 0xFF;
        QTest::newRow("0") << 0 << 0x00 << 0x00;
        QTest::newRow("-4096") << -4096 << 0xF0 << 0x00;
        QTest::newRow("-32768") << -32768 << 0x80 << 0x00;
        QTest::newRow("300") << 300 << 0x01 << 0x2C;
    }
    void commandStartAddressBytes()
    {
        QFETCH(int, start);
        QFETCH(int, high);
        QFETCH(int, low);
        const QByteArray frame = core::buildCommandRequest(0, 9, std::int16_t(start), 0);
        QCOMPARE(int(std::uint8_t(frame[2])), high);
        QCOMPARE(int(std::uint8_t(frame[3])), low);
    }

    void calibrationBlockWrite()
    {
        core::TxData Tx_Data {};
        Tx_Data[0] = 1;
        Tx_Data[12] = 0xFD;
        Tx_Data[13] = 0x03;
        Tx_Data[14] = 0x77; // beyond the block: never sent
        // With 14 data bytes taken from index 0 the frame is 21 bytes long, so 7 bytes surround
        // the data, and entries 12 and 13 are the last ones sent.
        const QByteArray frame = core::buildBlockWrite(Tx_Data, 0, 10, -4096, 14, 0);
        QCOMPARE(frame.size(), 21);
        QCOMPARE(frame.toHex(' '), frames::kBlockWrite1021.toHex(' '));
    }

    void conversionFailuresSendNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("dataIndex");
        QTest::newRow("read, negative start") << 3 << -1 << 21 << 0;
        QTest::newRow("read, negative count") << 3 << 0 << -1 << 0;
        QTest::newRow("command, negative value") << 9 << -4096 << -1 << 0;
        // The block builder takes its start as int, so -32769 and 65536 reach it unclipped and
        // must be refused. The read and command builders get int16 values, where a negative start,
        // count or value is the error.
        QTest::newRow("block, start below -32768") << 10 << -32769 << 14 << 0;
        QTest::newRow("block, start above 65535") << 10 << 65536 << 14 << 0;
        QTest::newRow("block, no data bytes") << 10 << 0 << 0 << 0;
        QTest::newRow("block, index beyond 100") << 10 << 0 << 14 << 90;
        QTest::newRow("block, negative index") << 10 << 0 << 1 << -1;
    }
    // A row passes only if the builder throws core::Failure; a frame returned normally leaves
    // failed false and fails the row.
    void conversionFailuresSendNothing()
    {
        QFETCH(int, kind);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, dataIndex);
        bool failed = false;
        try {
            if (kind == 3)
                core::buildReadRequest(1, 3, std::int16_t(start), std::int16_t(count));
            else if (kind == 9)
                core::buildCommandRequest(0, 9, std::int16_t(start), std::int16_t(count));
            else
                core::buildBlockWrite(core::TxData {}, 0, 10, start, std::uint8_t(count), std::int16_t(dataIndex));
        } catch (const core::Failure &) {
            failed = true;
        }
        QVERIFY(failed);
    }

    void blockWriteAcceptsTheWholeUnsignedRange()
    {
        // Start 65535 goes out as FF FF, and index 100 with one byte is accepted. One data byte
        // gives an 8-byte frame, the same 7 bytes around the data as in the calibration write.
        const QByteArray frame = core::buildBlockWrite(core::TxData {}, 0, 10, 65535, 1, 100);
        QCOMPARE(frame.size(), 8);
        QCOMPARE(std::uint8_t(frame[2]), std::uint8_t(0xFF));
        QCOMPARE(std::uint8_t(frame[3]), std::uint8_t(0xFF));
    }

    void replyCheck_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("comCount");
        QTest::addColumn<bool>("accepted");
        // Replies of one register (1000), their CRC from the virtual module's own CRC code.
        const QByteArray good = virtual_module::withCrc(QByteArray::fromHex("01030203E8"));
        // Swapping the two CRC bytes keeps their values but not their order, so a check that
        // ignored byte order would pass this row.
        QByteArray swapped = good;
        std::swap(swapped[5], swapped[6]);
        QByteArray flipped = good;
        // Flips bit 0 of the register's low byte, 0xE8 to 0xE9, and leaves the CRC as it was.
        flipped[4] = char(flipped[4] ^ 0x01);
        QTest::newRow("good") << good << 7 << true;
        QTest::newRow("CRC bytes swapped") << swapped << 7 << false;
        QTest::newRow("data bit flipped") << flipped << 7 << false;
        // Address, function and count bytes are not compared with the request.
        QTest::newRow("other header, its own CRC")
            << virtual_module::withCrc(QByteArray::fromHex("07040903E8")) << 7 << true;
        // Only the first ComCount bytes are judged.
        QTest::newRow("longer buffer") << good + QByteArray("\x55", 1) << 7 << true;
    }
    void replyCheck()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, comCount);
        QFETCH(bool, accepted);
        // replyCrcMatches judges only the first comCount bytes: here 7, the 5 bytes of a
        // one-register reply plus its 2 CRC bytes.
        QCOMPARE(core::replyCrcMatches(reply, comCount), accepted);
    }

    void replyCheckOfAShortBufferFails()
    {
        // A buffer shorter than comCount is reported by throwing core::Failure, not by returning
        // false.
        QVERIFY_THROWS_EXCEPTION(core::Failure, core::replyCrcMatches(QByteArray(6, '\0'), 7));
    }
};

QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
