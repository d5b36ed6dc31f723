#include "cli/commands.h"
#include "cli/module_link.h"
#include "cli/output.h"
#include "link/ports.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace cli {
namespace {

QString stateText(modlink::PortProbe probe)
{
    switch (probe) {
    case modlink::PortProbe::Free: return QStringLiteral("free");
    case modlink::PortProbe::InUse: return QStringLiteral("in use");
    case modlink::PortProbe::NoAccess: return QStringLiteral("no access");
    case modlink::PortProbe::Absent: break;
    }
    return {};
}

// What the system knows of the adapter behind a device node (through a link, too).
std::optional<QSerialPortInfo> adapterOf(const QString &device, const QList<QSerialPortInfo> &known)
{
    const QString node = QFileInfo(device).canonicalFilePath();
    for (const QSerialPortInfo &info : known) {
        if (info.systemLocation() == device || (!node.isEmpty() && info.systemLocation() == node))
            return info;
    }
    return std::nullopt;
}

QString jsonTextOrNull(const QString &text) { return text.isEmpty() ? QStringLiteral("null") : jsonValue(text); }

} // namespace

ExitStatus runPorts(const Invocation &invocation, const modlink::PortMap &numbers)
{
    ModuleLink link({.Com_Port = modlink::kFirstPort, .device = {}, .portMap = numbers});
    const QList<QSerialPortInfo> known = QSerialPortInfo::availablePorts();
    QStringList entries;
    for (int n = modlink::kFirstPort; n <= modlink::kLastPort; ++n) {
        const modlink::PortProbe probe = link.ports().Probe_Port(static_cast<std::uint8_t>(n));
        if (probe == modlink::PortProbe::Absent)
            continue;
        const QString port = QStringLiteral("COM%1").arg(n);
        const QString device = numbers(n);
        const std::optional<QSerialPortInfo> adapter = adapterOf(device, known);
        const QString description = adapter ? adapter->description() : QString();
        const QString serialNumber = adapter ? adapter->serialNumber() : QString();
        if (invocation.json) {
            entries.append(jsonObject({
                {QStringLiteral("port"), jsonValue(port)},
                {QStringLiteral("device"), jsonValue(device)},
                {QStringLiteral("state"), jsonValue(stateText(probe))},
                {QStringLiteral("description"), jsonTextOrNull(description)},
                {QStringLiteral("serialNumber"), jsonTextOrNull(serialNumber)},
            }));
            continue;
        }
        // Fields apart by tabs, for cut and awk; what the system does not know is left off the end.
        QStringList fields {port, device, stateText(probe), description, serialNumber};
        while (fields.last().isEmpty())
            fields.removeLast();
        printLine(fields.join(u'\t'));
    }
    if (invocation.json)
        printLine(jsonArray(entries));
    return ExitStatus::Done;
}

} // namespace cli
