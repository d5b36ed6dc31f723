#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

// The module's serial protocol as the tool speaks it: one home for its function codes, the
// blocks the tool reads and writes, and how long it waits for each reply.
//
// Master/slave request and reply at 9600 baud, 8 data bits, no parity, 2 stop bits: one byte
// takes 11 bits on the line, about 1.15 ms. Start addresses, counts and register values travel
// high byte first; the CRC (CRC-16/MODBUS) travels low byte first.
namespace core {

// The line settings, fixed: the module knows no other.
inline const QString kLineSettings = QStringLiteral("9600,n,8,2");

// A byte on the line: a start bit, 8 data bits, 2 stop bits.
inline constexpr int kBaudRate = 9600;
inline constexpr int kBitsPerByte = 11;
// The time `byteCount` bytes take on the line: the 8 bytes of a read request and the 47 of its
// reply for 21 registers take 63.0 ms together, the floor of that read's round trip.
constexpr std::chrono::microseconds wireTime(int byteCount)
{
    return std::chrono::microseconds((std::int64_t {byteCount} * kBitsPerByte * 1'000'000 + kBaudRate - 1) / kBaudRate);
}

// Function codes the tool sends.
inline constexpr std::uint8_t kReadRegisters = 3; // 8-byte request; reply 2k + 5 bytes for k registers
inline constexpr std::uint8_t kCommand = 9; // 8-byte request; the module answers with 8 bytes
inline constexpr std::uint8_t kBlockWrite = 10; // n + 7-byte request; the module echoes n + 7 bytes

inline constexpr int kReadRequestLength = 8;

// A read reply: address, function, byte count, two bytes per register, CRC low, CRC high.
inline constexpr int kReadReplyHeaderLength = 3;
constexpr int readReplyLength(int registers) { return 2 * registers + 5; }

// A command is answered with any 8 bytes; their content is not checked.
inline constexpr int kCommandReplyLength = 8;

// The poll reads registers 0 to 40 in two blocks: 0 to 20 (what the window shows) and 21 to 40
// (the configuration, with the calibration coefficient in register 27).
inline constexpr std::int16_t kFirstBlockStart = 0;
inline constexpr std::int16_t kFirstBlockCount = 21;
inline constexpr std::uint8_t kFirstBlockReplyLength = readReplyLength(kFirstBlockCount); // 47
inline constexpr std::int16_t kSecondBlockStart = 21;
inline constexpr std::int16_t kSecondBlockCount = 20;
inline constexpr std::uint8_t kSecondBlockReplyLength = readReplyLength(kSecondBlockCount); // 45

// The configuration read keeps the second block's reply without its CRC, zero-padded to 51 bytes.
inline constexpr int kConfigurationBlockLength = 51;

// The calibration goes to module address 0, whatever the module's own address, at start address
// 0xF000 (sent as F0 00; -4096 as a 16-bit value). Its block is the first 14 bytes of Tx_Data,
// and the module echoes the whole 21-byte request.
inline constexpr std::uint8_t kBroadcastAddress = 0;
inline constexpr std::int16_t kCalibrationStart = -4096;
inline constexpr std::uint8_t kCalibrationBlockLength = 14;
inline constexpr std::int16_t kCalibrationBlockFirstIndex = 0;
inline constexpr std::uint8_t kCalibrationBlockReplyLength = kCalibrationBlockLength + 7;
// It is written in four steps, Set_Step 0 to 3: a command, a command, the block, a command.
// People count them from 1: "step 3 of 4" is the block write.
inline constexpr std::uint8_t kCalibrationSteps = 4;

// How long each exchange waits for its reply (the interval of Rxd_Timer). A 47-byte read reply
// needs 54 ms on the line, so 400 ms leaves the module ample time to answer; the block write may
// take the module up to a second to store; the configuration read always waits its full 500 ms.
inline constexpr std::chrono::milliseconds kReadReplyTimeout {400};
inline constexpr std::chrono::milliseconds kCommandReplyTimeout {400};
inline constexpr std::chrono::milliseconds kBlockWriteReplyTimeout {1000};
inline constexpr std::chrono::milliseconds kConfigurationReplyTimeout {500};
// Rxd_Timer is created running with this interval; its first tick only ends a wait that never began.
inline constexpr std::chrono::milliseconds kRxdTimerDesignInterval {400};

} // namespace core
