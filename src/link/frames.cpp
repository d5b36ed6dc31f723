/*
 * Builds the request frames sent to the module and checks a reply's CRC. Each builder splits its
 * numbers into the header bytes of ModuleState, and throws the overflow failure when one does not
 * fit. It then resets the CRC register to FFFF, feeds every byte before the CRC through it, and
 * appends the register low byte first. The header bytes and the register stay in the state after
 * each call.
 */
#include "link/frames.h"

#include "link/crc.h"
#include "toolkit/failure.h"

#include <QString>

namespace modlink {
namespace {

void resetCrc(ModuleState &state)
{
    state.CRC_H = 0xFF;
    state.CRC_L = 0xFF;
}

// A byte at a time by table: the register ends where Calc_CRC would leave it (tst_crc compares the
// two over every register value and byte).
void feed(ModuleState &state, std::uint8_t byte) { feedCrcByTable(state.CRC_H, state.CRC_L, byte); }

[[noreturn]] void failOverflow() { throw toolkit::Failure(toolkit::kOverflow, QStringLiteral("Overflow")); }

// Only 0 to 65535 fit: 1000 gives high 3 and low 232, since 3*256+232 is 1000.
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
    // Anything below -32768 or above 65535 fails with the overflow failure.
    if (value < -32768 || value > 0xFFFF)
        failOverflow();
    const auto word = static_cast<std::uint16_t>(value < 0 ? value + 0x10000 : value);
    high = static_cast<std::uint8_t>(word >> 8);
    low = static_cast<std::uint8_t>(word & 0xFF);
}

// The eight bytes are the address, the function, the start address and the count, each high then
// low, then the CRC low then high.
QByteArray buildEightByteFrame(ModuleState &state, std::uint8_t Ats_Addr, std::uint8_t Ats_Func)
{
    const std::uint8_t header[] = {Ats_Addr, Ats_Func, state.Addr_H, state.Addr_L, state.Count_H, state.Count_L};
    resetCrc(state);
    QByteArray frame;
    frame.reserve(8);
    for (std::uint8_t byte : header) {
        feed(state, byte);
        frame.append(static_cast<char>(byte));
    }
    frame.append(static_cast<char>(state.CRC_L));
    frame.append(static_cast<char>(state.CRC_H));
    return frame;
}

} // namespace

QByteArray buildReadRequest(ModuleState &state, std::uint8_t Ats_Addr, std::uint8_t Ats_Func,
    std::int16_t Ats_Start_Addr, std::int16_t Byte_Count)
{
    // A negative start address fails here, where buildCommandRequest wraps it.
    splitNonNegative(Ats_Start_Addr, state.Addr_H, state.Addr_L);
    splitNonNegative(Byte_Count, state.Count_H, state.Count_L);
    return buildEightByteFrame(state, Ats_Addr, Ats_Func);
}

QByteArray buildCommandRequest(ModuleState &state, std::uint8_t Ats_Addr, std::uint8_t Ats_Func,
    std::int16_t Ats_Start_Addr, std::int16_t Byte_Count)
{
    splitStartAddress(Ats_Start_Addr, state.Addr_H, state.Addr_L);
    splitNonNegative(Byte_Count, state.Count_H, state.Count_L);
    return buildEightByteFrame(state, Ats_Addr, Ats_Func);
}

QByteArray buildBlockWrite(ModuleState &state, std::uint8_t Ats_Addr, std::uint8_t Ats_Func,
    std::int32_t Ats_Start_Addr, std::uint8_t Byte_Count, std::int16_t Byte_Data_Num)
{
    splitStartAddress(Ats_Start_Addr, state.Addr_H, state.Addr_L);
    // last is the index of the final Tx_Data byte sent: from 10 with a count of 5 it is 14, which
    // must stay below the array's 101 entries.
    const int last = int(Byte_Data_Num) + int(Byte_Count) - 1;
    if (Byte_Count == 0 || Byte_Data_Num < 0 || last >= int(state.Tx_Data.size()))
        throw toolkit::Failure(toolkit::kSubscriptOutOfRange, QStringLiteral("Subscript out of range"));

    QByteArray frame;
    // The frame holds five header bytes, Byte_Count data bytes and two CRC bytes.
    frame.reserve(Byte_Count + 7);
    resetCrc(state);
    auto put = [&](std::uint8_t byte) {
        feed(state, byte);
        frame.append(static_cast<char>(byte));
    };
    put(Ats_Addr);
    put(Ats_Func);
    put(state.Addr_H);
    put(state.Addr_L);
    // The count travels here as a single byte, not as the high-low pair of the eight-byte frames.
    put(Byte_Count);
    for (int i = Byte_Data_Num; i <= last; ++i)
        put(state.Tx_Data[std::size_t(i)]);
    frame.append(static_cast<char>(state.CRC_L));
    frame.append(static_cast<char>(state.CRC_H));
    return frame;
}

bool replyCrcMatches(ModuleState &state, const QByteArray &reply, int ComCount)
{
    if (ComCount < 3 || reply.size() < ComCount)
        throw toolkit::Failure(toolkit::kSubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    resetCrc(state);
    // The CRC covers every byte but the last two: with ComCount 7 it covers bytes 0 to 4, and
    // bytes 5 and 6 must hold the register low then high.
    for (int i = 0; i <= ComCount - 3; ++i)
        feed(state, static_cast<std::uint8_t>(reply[i]));
    return state.CRC_H == static_cast<std::uint8_t>(reply[ComCount - 1])
        && state.CRC_L == static_cast<std::uint8_t>(reply[ComCount - 2]);
}

} // namespace modlink
