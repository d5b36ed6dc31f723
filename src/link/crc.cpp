/*
 * Updates a 16-bit CRC register, held as a high and a low byte, with one message byte at a time.
 */
#include "crc.h"

namespace modlink {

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
            // The low bit was set before the shift, so the register is XORed with A001.
            CRC_H = static_cast<std::uint8_t>(CRC_H ^ 0xA0);
            CRC_L = static_cast<std::uint8_t>(CRC_L ^ 0x01);
        }
    }
}

} // namespace modlink
