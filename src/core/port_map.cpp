/*
 * Turns a COM port number into its Linux device node by three fixed ranges; any other number gives
 * empty text.
 */
#include "core/port_map.h"

namespace core {

QString linuxDeviceForPort(int port)
{
    if (port >= 1 && port <= 4)
        return QStringLiteral("/dev/ttyS%1").arg(port - 1);
    // Each range counts its nodes from zero, so port 5 gives /dev/ttyUSB0 and port 12 gives
    // /dev/ttyUSB7.
    if (port >= 5 && port <= 12)
        return QStringLiteral("/dev/ttyUSB%1").arg(port - 5);
    if (port >= 13 && port <= 16)
        return QStringLiteral("/dev/ttyACM%1").arg(port - 13);
    return {};
}

} // namespace core
