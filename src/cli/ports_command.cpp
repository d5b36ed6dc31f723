#include "cli/commands.h"
#include "cli/output.h"
#include "core/adapters.h"
#include "core/port_locks.h"
#include "core/ports.h"
#include "core/session.h"

namespace cli {
namespace {

QString stateText(modlink::PortProbe probe, const QString &device)
{
    switch (probe) {
    case modlink::PortProbe::Free: return QStringLiteral("free");
    case modlink::PortProbe::InUse:
        // A lock file left by a program that was killed holds it, not a program.
        if (modlink::PortLocks().staleLock(device))
            return QStringLiteral("stale lock");
        return QStringLiteral("in use");
    case modlink::PortProbe::NoAccess: return QStringLiteral("no access");
    case modlink::PortProbe::Absent: break;
    }
    return {};
}

QString jsonTextOrNull(const QString &text) { return text.isEmpty() ? QStringLiteral("null") : jsonValue(text); }

} // namespace

ExitStatus runPorts(const Invocation &invocation, const modlink::PortMap &numbers)
{
    modlink::Session session(numbers);
    QStringList entries;
    bool anyListed = false;
    modlink::AdapterRound adapters;
    for (int n = modlink::kFirstPort; n <= modlink::kLastPort; ++n) {
        const modlink::PortProbe probe = session.ports().Probe_Port(static_cast<std::uint8_t>(n));
        if (probe == modlink::PortProbe::Absent)
            continue;
        anyListed = true;
        const QString port = QStringLiteral("COM%1").arg(n);
        const QString device = numbers(n);
        const modlink::AdapterDetails adapter = adapters(device);
        const QString &description = adapter.description;
        const QString &serialNumber = adapter.serialNumber;
        if (invocation.json) {
            entries.append(jsonObject({
                {QStringLiteral("port"), jsonValue(port)},
                {QStringLiteral("device"), jsonValue(device)},
                {QStringLiteral("state"), jsonValue(stateText(probe, device))},
                {QStringLiteral("description"), jsonTextOrNull(description)},
                {QStringLiteral("serial_number"), jsonTextOrNull(serialNumber)},
            }));
            continue;
        }
        // Fields apart by tabs, for cut and awk; what the system does not know is left off the end.
        QStringList fields {port, device, stateText(probe, device), description, serialNumber};
        while (fields.last().isEmpty())
            fields.removeLast();
        printLine(fields.join(u'\t'));
    }
    if (invocation.json)
        printLine(jsonObject(
            {{QStringLiteral("format"), QString::number(kJsonFormat)}, {QStringLiteral("ports"), jsonArray(entries)}}));
    // An empty list says nothing by itself; the output stays a list (or empty) for scripts.
    if (entries.isEmpty() && !anyListed)
        printError(QStringLiteral("no serial port found: none of COM1 to COM16 has a device node that opens or is in "
                                  "use (is the adapter plugged in?)"));
    return ExitStatus::Done;
}

} // namespace cli
