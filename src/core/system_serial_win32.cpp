/*
 * Windows build of the per-system serial pieces: windowsDeviceForPort naming and a
 * Win32SerialControl as Com1.
 */
#include "core/system_serial.h"

#include "core/win32_serial_control.h"

namespace core {

QString systemDeviceForPort(int port) { return windowsDeviceForPort(port); }

std::unique_ptr<SerialControl> makeSystemSerialControl(PortMap portMap)
{
    return std::make_unique<Win32SerialControl>(std::move(portMap));
}

} // namespace core
