#include "link/adapters.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace modlink {

AdapterDetails systemAdapterDetails(const QString &devicePath)
{
    const QFileInfo node(devicePath);
    const QString location = node.exists() ? node.canonicalFilePath() : devicePath;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        if (port.systemLocation() == location || port.systemLocation() == devicePath)
            return {port.description(), port.manufacturer(), port.serialNumber()};
    }
    return {};
}

} // namespace modlink
