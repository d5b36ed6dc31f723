#include "cli/commands.h"
#include "cli/output.h"
#include "core/adapters.h"
#include "core/node_access.h"
#include "core/port_locks.h"
#include "core/ports.h"
#include "core/session.h"

namespace cli {
namespace {

QString stateText(core::PortProbe probe, const QString &device)
{
    switch (probe) {
    case core::PortProbe::Free: return QStringLiteral("free");
    case core::PortProbe::InUse:
        // A lock file left by a program that was killed holds it, not a program.
        if (core::PortLocks().staleLock(device))
            return QStringLiteral("stale lock");
        return QStringLiteral("in use");
    case core::PortProbe::NoAccess: return QStringLiteral("no access");
    case core::PortProbe::Absent: break;
    }
    return {};
}

using core::jsonTextOrNull;

// Each reply waits in an FTDI adapter up to its latency timer before it is passed on: at 16 ms
// (its default) that is 16 ms more on every read's round trip.
QString latencyHint(const core::KernelTty &tty, const QString &root)
{
    if (tty.latencyTimerMs != core::kFtdiDefaultLatencyMs)
        return {};
    // Worded for this machine: with sudo where it is installed, with su where it is not.
    const QString lower = core::asRoot({QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("echo 1 > %1/class/tty/%2/device/latency_timer").arg(root, tty.name)});
    return QStringLiteral("%1: the adapter holds each reply up to %2 ms (its latency timer), which every read's "
                          "round_trip_ms shows; lower it with: %3 (or use --low-latency)")
        .arg(tty.name)
        .arg(*tty.latencyTimerMs)
        .arg(lower);
}

} // namespace

ExitStatus runPorts(const Invocation &invocation, const core::PortMap &numbers)
{
    core::Session session(numbers);
    QStringList entries;
    bool anyListed = false;
    core::AdapterRound adapters;
    const core::KernelTtys kernel = kernelTtysFromEnvironment();
    const QString sysfsRoot = qEnvironmentVariable(kSysfsRootVariable, QStringLiteral("/sys"));
    QStringList hints;
    for (int n = core::kFirstPort; n <= core::kLastPort; ++n) {
        const core::PortProbe probe = session.ports().Probe_Port(static_cast<std::uint8_t>(n));
        if (probe == core::PortProbe::Absent)
            continue;
        anyListed = true;
        const QString port = QStringLiteral("COM%1").arg(n);
        const QString device = numbers(n);
        const core::AdapterDetails adapter = adapters(device);
        const QString &description = adapter.description;
        const core::KernelTty tty = kernel.of(device).value_or(core::KernelTty {});
        // The device database may not know a serial number that the kernel tells.
        const QString serialNumber = adapter.serialNumber.isEmpty() ? tty.serialNumber : adapter.serialNumber;
        const QString hint = latencyHint(tty, sysfsRoot);
        if (!hint.isEmpty())
            hints.append(hint);
        if (invocation.json) {
            entries.append(jsonObject({
                {QStringLiteral("port"), jsonValue(port)},
                {QStringLiteral("device"), jsonValue(device)},
                {QStringLiteral("state"), jsonValue(stateText(probe, device))},
                {QStringLiteral("description"), jsonTextOrNull(description)},
                {QStringLiteral("serial_number"), jsonTextOrNull(serialNumber)},
                {QStringLiteral("driver"), jsonTextOrNull(tty.driver)},
                {QStringLiteral("latency_timer_ms"),
                    tty.latencyTimerMs ? QString::number(*tty.latencyTimerMs) : QStringLiteral("null")},
                {QStringLiteral("hint"), jsonTextOrNull(hint)},
            }));
            continue;
        }
        // Fields apart by tabs, for cut and awk; what the system does not know is left off the end.
        QStringList fields {port, device, stateText(probe, device), description, serialNumber, tty.driver,
            tty.latencyTimerMs ? QStringLiteral("latency %1 ms").arg(*tty.latencyTimerMs) : QString()};
        while (fields.last().isEmpty())
            fields.removeLast();
        printLine(fields.join(u'\t'));
    }
    if (invocation.json)
        printLine(jsonObject(
            {{QStringLiteral("format"), QString::number(kJsonFormat)}, {QStringLiteral("ports"), jsonArray(entries)}}));
    for (const QString &hint : hints)
        printError(hint);
    // An empty list says nothing by itself; the output stays a list (or empty) for scripts.
    if (entries.isEmpty() && !anyListed)
        printError(QStringLiteral("no serial port found: none of COM1 to COM16 has a device node that opens or is in "
                                  "use (is the adapter plugged in?)"));
    return ExitStatus::Done;
}

} // namespace cli
