#pragma once

#include "core/port_map.h"

#include <QString>

#include <cstdint>

namespace cli {

// When this environment variable names a folder, port number n stands for the path <folder>/COMn
// instead of its device node: for tests and training, with zemtar-virtual-module --link
// <folder>/COM5. Unset, the window's fixed table holds (COM5 is /dev/ttyUSB0).
inline constexpr char kPortDirVariable[] = "ZEMTAR_PORT_DIR";

// The device node of each port number, as this process sees it.
modlink::PortMap portMapFromEnvironment();

// The port a command talks through: the number the serial control opens (Com_Port), the device
// node behind it and the table that maps one to the other.
struct PortChoice
{
    std::uint8_t Com_Port = 0;
    QString device;
    modlink::PortMap portMap;
    QString name = {}; // "COM5"; empty for a port given by its path
};

// "COM5", "com5" or "5" take the device node of that number in `numbers`; a text with a slash is
// a device path ("/dev/ttyUSB0"), opened as it stands. Anything else, or a number outside 1 to
// 16, is a usage failure (CommandFailure).
PortChoice choosePort(const QString &text, const modlink::PortMap &numbers);

} // namespace cli
