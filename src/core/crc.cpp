#include "crc.h"

#include <array>
#include <cstddef>

namespace core {

namespace {

// Entry i is what eight shifts of Calc_CRC make of the register 0x00:i (the byte already XORed
// into its low half): the part of the result that depends on the low byte alone. The high byte
// only moves down into the low byte, so a step is
//   CRC_H:CRC_L = (old CRC_H, moved down) XOR kCrcTable[CRC_L XOR Va].
constexpr std::array<std::uint16_t, 256> makeCrcTable()
{
    std::array<std::uint16_t, 256> table {};
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto word = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            word = static_cast<std::uint16_t>((word & 1u) ? (word >> 1) ^ 0xA001u : word >> 1);
        table[i] = word;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = makeCrcTable();
static_assert(kCrcTable[0x01] == 0xC0C1 && kCrcTable[0x80] == 0xA001 && kCrcTable[0xFF] == 0x4040);

} // namespace

void ShiftR(std::uint8_t &VH, std::uint8_t &VL)
{
    VL = static_cast<std::uint8_t>(VL / 2);
    if (VH & 0x01)
        VL = static_cast<std::uint8_t>(VL | 0x80);
    VH = static_cast<std::uint8_t>(VH / 2);
}

void Calc_CRC(std::uint8_t &CRC_H, std::uint8_t &CRC_L, std::uint8_t Va)
{
    CRC_L = static_cast<std::uint8_t>(CRC_L ^ Va);
    for (int bit = 0; bit < 8; ++bit) {
        const bool lowBitSet = (CRC_L & 0x01) != 0; // tested before the shift
        ShiftR(CRC_H, CRC_L);
        if (lowBitSet) {
            CRC_H = static_cast<std::uint8_t>(CRC_H ^ 0xA0);
            CRC_L = static_cast<std::uint8_t>(CRC_L ^ 0x01);
        }
    }
}

void feedCrcByTable(std::uint8_t &CRC_H, std::uint8_t &CRC_L, std::uint8_t Va)
{
    const std::uint16_t entry = kCrcTable[static_cast<std::uint8_t>(CRC_L ^ Va)];
    CRC_L = static_cast<std::uint8_t>(CRC_H ^ (entry & 0xFF));
    CRC_H = static_cast<std::uint8_t>(entry >> 8);
}

} // namespace core
