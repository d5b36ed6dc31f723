#include "core/adapters.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace core {

QList<ListedAdapter> listSystemAdapters()
{
    QList<ListedAdapter> listed;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        listed.append({port.systemLocation(), {port.description(), port.manufacturer(), port.serialNumber()}});
    return listed;
}

AdapterDetails AdapterRound::operator()(const QString &devicePath)
{
    const QFileInfo node(devicePath);
    const QString location = node.exists() ? node.canonicalFilePath() : devicePath;
    // No adapter stands behind a pseudo-terminal or a node outside /dev: the device database is
    // not read at all.
    if (!location.startsWith(QLatin1String("/dev/")) || location.startsWith(QLatin1String("/dev/pts/")))
        return {};
    if (!listed_)
        listed_ = list_();
    for (const ListedAdapter &adapter : *listed_) {
        if (adapter.systemLocation == location || adapter.systemLocation == devicePath)
            return adapter.details;
    }
    return {};
}

} // namespace core
