#include "link/adapters.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace modlink {

AdapterDetails systemAdapterDetails(const QString &devicePath)
{
    const QFileInfo node(devicePath);
    const QString location = node.exists() ? node.canonicalFilePath() : devicePath;
    // No adapter stands behind a pseudo-terminal or a node outside /dev: the device database is
    // not asked at all.
    if (!location.startsWith(QLatin1String("/dev/")) || location.startsWith(QLatin1String("/dev/pts/")))
        return {};
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        if (port.systemLocation() == location || port.systemLocation() == devicePath)
            return {port.description(), port.manufacturer(), port.serialNumber()};
    }
    return {};
}

} // namespace modlink
