#pragma once

#include <QByteArray>

// The request frames the tool sends, as the module must see them, byte for byte. Byte order:
// start addresses, counts and values high byte first; the CRC (CRC-16/MODBUS, reflected
// polynomial 0xA001, start 0xFFFF) low byte first.
//
// Where they came from: the layouts of the module's protocol description, with each CRC worked
// out by hand from the CRC's definition and checked against the simulator's own CRC
// (virtual_module::modbusCrc, written apart from the tool's Calc_CRC); the CRC's published check value is
// 0x4B37 over "123456789". The calibration block is the worked example for coefficient 1021.
namespace frames {

// Reads of the poll, module address 1: registers 0 to 20, then 21 to 40 (also the
// configuration read's request).
inline const QByteArray kReadFirstBlock = QByteArray::fromHex("01 03 00 00 00 15 84 05");
inline const QByteArray kReadSecondBlock = QByteArray::fromHex("01 03 00 15 00 14 54 01");
// The same second read to module address 7.
inline const QByteArray kReadSecondBlockAddress7 = QByteArray::fromHex("07 03 00 15 00 14 54 67");

// The calibration, to module address 0 at 0xF000: commands 0, 1 and 2, and the 14-byte block
// with Tx_Data(0) = 1 and the coefficient 1021 (FD 03, low byte first) at 12 and 13.
inline const QByteArray kCommand0 = QByteArray::fromHex("00 09 F0 00 00 00 EF 1A");
inline const QByteArray kCommand1 = QByteArray::fromHex("00 09 F0 00 00 01 2E DA");
inline const QByteArray kCommand2 = QByteArray::fromHex("00 09 F0 00 00 02 6E DB");
inline const QByteArray kBlockWrite1021 =
    QByteArray::fromHex("00 0A F0 00 0E 01 00 00 00 00 00 00 00 00 00 00 00 FD 03 CD 99");

} // namespace frames
