#include "core/crc.h"

#include <QTest>

#include <cstdint>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRegisterStride = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kRegisterStride = 8;
#else
constexpr int kRegisterStride = 1;
#endif
#else
constexpr int kRegisterStride = 1;
#endif

} // namespace

// The frames feed the CRC register a byte at a time from a table; Calc_CRC is the bitwise
// procedure it must agree with, since the register is what the module checks.
class TestCrc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every register value (65536) with every byte (256): both ways end in the same register.
    // That is 16.7 million steps, about a second in an optimised build; a sanitizer build, some
    // five times slower, takes every 8th register value with every byte, and every register value
    // with the bytes 00 and FF.
    void tableAgreesWithCalcCrcFromEveryRegisterValue()
    {
        for (int value = 0; value <= 0xFFFF; ++value) {
            const bool everyByte = value % kRegisterStride == 0;
            for (int byte = 0; byte <= 0xFF; byte += everyByte ? 1 : 0xFF) {
                std::uint8_t bitwiseH = static_cast<std::uint8_t>(value >> 8);
                std::uint8_t bitwiseL = static_cast<std::uint8_t>(value & 0xFF);
                std::uint8_t tableH = bitwiseH;
                std::uint8_t tableL = bitwiseL;
                core::Calc_CRC(bitwiseH, bitwiseL, static_cast<std::uint8_t>(byte));
                core::feedCrcByTable(tableH, tableL, static_cast<std::uint8_t>(byte));
                if (tableH != bitwiseH || tableL != bitwiseL)
                    QFAIL(qPrintable(QStringLiteral("register %1, byte %2: table %3%4, Calc_CRC %5%6")
                                         .arg(value, 4, 16, QLatin1Char('0'))
                                         .arg(byte, 2, 16, QLatin1Char('0'))
                                         .arg(tableH, 2, 16, QLatin1Char('0'))
                                         .arg(tableL, 2, 16, QLatin1Char('0'))
                                         .arg(bitwiseH, 2, 16, QLatin1Char('0'))
                                         .arg(bitwiseL, 2, 16, QLatin1Char('0'))));
            }
        }
    }

    // The published check value: over "123456789" from 0xFFFF the register ends at 0x4B37.
    void tableCheckValue()
    {
        std::uint8_t high = 0xFF, low = 0xFF;
        for (char c : QByteArrayLiteral("123456789"))
            core::feedCrcByTable(high, low, static_cast<std::uint8_t>(c));
        QCOMPARE(high, std::uint8_t(0x4B));
        QCOMPARE(low, std::uint8_t(0x37));
    }
};

QTEST_GUILESS_MAIN(TestCrc)
#include "tst_crc.moc"
