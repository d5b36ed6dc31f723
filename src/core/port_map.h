#pragma once

#include <QString>

#include <functional>

namespace core {

// Maps a port number (COM1 to COM16) to the device node that stands for it; an empty text for a
// number that has none. Injectable, so that tests map port numbers to pseudo-terminals of their own.
using PortMap = std::function<QString(int port)>;

// The fixed table of the tool on Linux:
//   COM1  to COM4  are /dev/ttyS0   to /dev/ttyS3   (on-board ports)
//   COM5  to COM12 are /dev/ttyUSB0 to /dev/ttyUSB7 (USB serial adapters)
//   COM13 to COM16 are /dev/ttyACM0 to /dev/ttyACM3 (USB modem-class adapters)
QString linuxDeviceForPort(int port);

inline constexpr int kFirstPort = 1;
inline constexpr int kLastPort = 16;

} // namespace core
