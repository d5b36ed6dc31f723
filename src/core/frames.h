#pragma once

#include "core/module_state.h"

#include <QByteArray>

#include <cstdint>

// The request frames the tool sends: each a pure function of its inputs. Start addresses, counts
// and values travel high byte first; the CRC travels low byte first. A value that does not fit
// its bytes throws Failure before any byte is built.
namespace core {

// Read request (function 3), 8 bytes: address, function, start high, start low, count high,
// count low, CRC low, CRC high. Start and count must not be negative.
QByteArray buildReadRequest(
    std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count);

// Command request (function 9), 8 bytes, the read layout with the command's value in bytes 4
// and 5. A negative start address goes as its 16-bit two's complement (-4096 is F0 00); a
// negative value fails.
QByteArray buildCommandRequest(
    std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count);

// Block write (function 10), Byte_Count + 7 bytes: address, function, start high, start low,
// Byte_Count, the data Tx_Data[Byte_Data_Num .. Byte_Data_Num + Byte_Count - 1], CRC low, CRC
// high. The start address may be -32768 to 65535; a count of 0 or an index beyond 100 fails.
QByteArray buildBlockWrite(const TxData &Tx_Data, std::uint8_t Ats_Addr, std::uint8_t Ats_Func,
    std::int32_t Ats_Start_Addr, std::uint8_t Byte_Count, std::int16_t Byte_Data_Num);

// True when the reply's last two bytes are the CRC (low, high) of the bytes before them. Only
// the length given and the CRC are checked: address, function and count bytes are not compared.
bool replyCrcMatches(const QByteArray &reply, int ComCount);

} // namespace core
