/*
 * Linux build of the per-system serial pieces: linuxDeviceForPort naming and a SerialPortControl
 * as Com1.
 */
#include "core/system_serial.h"

#include "core/serial_port_control.h"

namespace core {

QString systemDeviceForPort(int port) { return linuxDeviceForPort(port); }

std::unique_ptr<SerialControl> makeSystemSerialControl(PortMap portMap)
{
    return std::make_unique<SerialPortControl>(std::move(portMap));
}

} // namespace core
