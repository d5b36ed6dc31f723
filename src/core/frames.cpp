/*
 * Builds the tool's request frames and checks reply CRCs. Every frame is address, function and a
 * two-byte start, then either a two-byte count or a one-byte count with its data bytes. The frame
 * ends with a CRC computed from 0xFFFF over every earlier byte, sent low byte then high byte. A
 * field out of range throws Failure with the overflow or subscript number rather than being
 * truncated.
 */
#include "core/frames.h"

#include "core/crc.h"
#include "core/failure.h"

#include <QString>

namespace core {
namespace {

// The CRC register, from its start value 0xFFFF. It is fed a byte at a time by table: the register
// ends where Calc_CRC would leave it (tst_crc compares the two over every register value and byte).
struct CrcRegister
{
    std::uint8_t CRC_H = 0xFF;
    std::uint8_t CRC_L = 0xFF;

    void feed(std::uint8_t byte) { feedCrcByTable(CRC_H, CRC_L, byte); }
};

[[noreturn]] void failOverflow() { throw Failure(kOverflow, QStringLiteral("Overflow")); }

// Accepts only 0 to 65535. The int16 arguments of buildReadRequest can fail here only by being
// negative.
void splitNonNegative(std::int32_t value, std::uint8_t &high, std::uint8_t &low)
{
    if (value < 0 || value > 0xFFFF)
        failOverflow();
    high = static_cast<std::uint8_t>(value / 256);
    low = static_cast<std::uint8_t>(value % 256);
}

// A negative start address travels as its 16-bit two's complement: -4096 is F0 00, -1 is FF FF.
void splitStartAddress(std::int32_t value, std::uint8_t &high, std::uint8_t &low)
{
    if (value < -32768 || value > 0xFFFF)
        failOverflow();
    // Values 32768 to 65535 can reach this only through buildBlockWrite's int32 start. The int16
    // starts stay within -32768 to 32767.
    const auto word = static_cast<std::uint16_t>(value < 0 ? value + 0x10000 : value);
    high = static_cast<std::uint8_t>(word >> 8);
    low = static_cast<std::uint8_t>(word & 0xFF);
}

QByteArray buildEightByteFrame(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::uint8_t Addr_H, std::uint8_t Addr_L,
    std::uint8_t Count_H, std::uint8_t Count_L)
{
    const std::uint8_t header[] = {Ats_Addr, Ats_Func, Addr_H, Addr_L, Count_H, Count_L};
    CrcRegister crc;
    QByteArray frame;
    frame.reserve(8);
    for (std::uint8_t byte : header) {
        crc.feed(byte);
        frame.append(static_cast<char>(byte));
    }
    // The CRC goes on the wire low byte first, matching the order replyCrcMatches checks.
    frame.append(static_cast<char>(crc.CRC_L));
    frame.append(static_cast<char>(crc.CRC_H));
    return frame;
}

} // namespace

QByteArray buildReadRequest(
    std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count)
{
    std::uint8_t Addr_H = 0, Addr_L = 0, Count_H = 0, Count_L = 0;
    splitNonNegative(Ats_Start_Addr, Addr_H, Addr_L);
    splitNonNegative(Byte_Count, Count_H, Count_L);
    return buildEightByteFrame(Ats_Addr, Ats_Func, Addr_H, Addr_L, Count_H, Count_L);
}

QByteArray buildCommandRequest(
    std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count)
{
    std::uint8_t Addr_H = 0, Addr_L = 0, Count_H = 0, Count_L = 0;
    splitStartAddress(Ats_Start_Addr, Addr_H, Addr_L);
    splitNonNegative(Byte_Count, Count_H, Count_L);
    return buildEightByteFrame(Ats_Addr, Ats_Func, Addr_H, Addr_L, Count_H, Count_L);
}

QByteArray buildBlockWrite(const TxData &Tx_Data, std::uint8_t Ats_Addr, std::uint8_t Ats_Func,
    std::int32_t Ats_Start_Addr, std::uint8_t Byte_Count, std::int16_t Byte_Data_Num)
{
    std::uint8_t Addr_H = 0, Addr_L = 0;
    splitStartAddress(Ats_Start_Addr, Addr_H, Addr_L);
    // last is the index of the final data byte: start 2 with count 4 takes Tx_Data[2] to
    // Tx_Data[5]. A zero count, a negative start or a run past the end throws before any byte is
    // built.
    const int last = int(Byte_Data_Num) + int(Byte_Count) - 1;
    if (Byte_Count == 0 || Byte_Data_Num < 0 || last >= int(Tx_Data.size()))
        throw Failure(kSubscriptOutOfRange, QStringLiteral("Subscript out of range"));

    QByteArray frame;
    // Five header bytes, the data, and two CRC bytes.
    frame.reserve(Byte_Count + 7);
    CrcRegister crc;
    auto put = [&](std::uint8_t byte) {
        crc.feed(byte);
        frame.append(static_cast<char>(byte));
    };
    put(Ats_Addr);
    put(Ats_Func);
    put(Addr_H);
    put(Addr_L);
    put(Byte_Count);
    for (int i = Byte_Data_Num; i <= last; ++i)
        put(Tx_Data[std::size_t(i)]);
    frame.append(static_cast<char>(crc.CRC_L));
    frame.append(static_cast<char>(crc.CRC_H));
    return frame;
}

bool replyCrcMatches(const QByteArray &reply, int ComCount)
{
    // ComCount is the expected reply length. Bytes past it are ignored, and a shorter reply or a
    // ComCount below 3 throws.
    if (ComCount < 3 || reply.size() < ComCount)
        throw Failure(kSubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    CrcRegister crc;
    // For an 8-byte reply, bytes 0 to 5 are fed in, and the result is compared with byte 6 (low)
    // and byte 7 (high).
    for (int i = 0; i <= ComCount - 3; ++i)
        crc.feed(static_cast<std::uint8_t>(reply[i]));
    return crc.CRC_H == static_cast<std::uint8_t>(reply[ComCount - 1])
        && crc.CRC_L == static_cast<std::uint8_t>(reply[ComCount - 2]);
}

} // namespace core
