#pragma once

#include "core/port_map.h"
#include "core/serial_control.h"

#include <QString>

#include <memory>

namespace core {

// The serial pieces that each system has its own of. The build takes one file per system for
// them (system_serial_linux.cpp, system_serial_win32.cpp); the rest of the link is the same code
// on both.

// The port-number to device mapping the programs use when nothing else is asked for: on Linux the
// fixed table (linuxDeviceForPort), on Windows the ports' own names (windowsDeviceForPort).
QString systemDeviceForPort(int port);

// Com1 of this system over `portMap`: QSerialPort on Linux, the Win32 communications API on
// Windows.
std::unique_ptr<SerialControl> makeSystemSerialControl(PortMap portMap);

} // namespace core
