#pragma once

#include <cstdint>

namespace core {

// One-bit right shift of the 16-bit value VH * 256 + VL, in place: the low bit of VH moves into
// the top bit of VL.
void ShiftR(std::uint8_t &VH, std::uint8_t &VL);

// Feeds one byte into the CRC register CRC_H:CRC_L (CRC-16/MODBUS: reflected polynomial 0xA001,
// start value 0xFFFF, no final XOR). The register goes on the wire low byte first: over the text
// "123456789" it ends at 0x4B37, sent 37 4B.
void Calc_CRC(std::uint8_t &CRC_H, std::uint8_t &CRC_L, std::uint8_t Va);

// The same step as Calc_CRC, a whole byte at a time from a table of 256 words: the register ends
// exactly where Calc_CRC's eight shifts leave it, for every register value and every byte. The
// frames use it; Calc_CRC stays the procedure it answers to.
void feedCrcByTable(std::uint8_t &CRC_H, std::uint8_t &CRC_L, std::uint8_t Va);

} // namespace core
