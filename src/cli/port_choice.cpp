/*
 * Turns the text of --port into a PortChoice: a device path, a COM number mapped through a
 * PortMap, or serial:NUMBER looked up among the adapters plugged in. The environment can move
 * where ports are looked for. kPortDirVariable names a folder whose COMn entries replace the
 * system map and which replaces /dev for tty lookup; kSysfsRootVariable replaces /sys. Each choice
 * carries a portMap that is called at open. For a serial number, that map repeats the lookup and
 * stores the node it finds in a shared string that shownDevice reads. deviceIdentity gives a path
 * that lets two --port naming one device be recognised.
 */
#include "cli/port_choice.h"

#include "cli/exit_status.h"
#include "core/adapters.h"
#include "core/system_serial.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace cli {

core::PortMap portMapFromEnvironment()
{
    const QString folder = qEnvironmentVariable(kPortDirVariable);
    if (folder.isEmpty())
        return core::systemDeviceForPort;
    // With the folder set, a port outside kFirstPort to kLastPort maps to an empty path; port 3
    // maps to the folder's "COM3".
    return [folder](int port) {
        if (port < core::kFirstPort || port > core::kLastPort)
            return QString();
        return QDir(folder).filePath(QStringLiteral("COM%1").arg(port));
    };
}

core::KernelTtys kernelTtysFromEnvironment()
{
    const QString root = qEnvironmentVariable(kSysfsRootVariable, QStringLiteral("/sys"));
    const QString folder = qEnvironmentVariable(kPortDirVariable);
    return core::KernelTtys(root, folder.isEmpty() ? QStringLiteral("/dev") : QDir(folder).absolutePath());
}

SerialLookup serialLookupFromEnvironment()
{
    const core::KernelTtys ttys = kernelTtysFromEnvironment();
    // The tty view is captured by value, so each lookup uses the roots read from the environment
    // when this was built. When sysfs is not available, an empty serial number matches no adapter.
    return [ttys](const QString &serialNumber) {
        if (ttys.available())
            return ttys.devicesWithSerialNumber(serialNumber);
        // No sysfs (Windows): the serial numbers the system's device database reports.
        QStringList devices;
        for (const core::ListedAdapter &adapter : core::listSystemAdapters()) {
            if (!serialNumber.isEmpty() && adapter.details.serialNumber == serialNumber)
                devices.append(adapter.systemLocation);
        }
        return devices;
    };
}

QString PortChoice::shownDevice() const
{
    // A choice without a serial number shows the device fixed at parse time. A serial-number
    // choice shows the node found at the latest open, or at parse time if there has been no open.
    // When that is empty, it shows the text as given, such as "serial:ABC".
    if (serialNumber.isEmpty())
        return device;
    const QString now = followed ? *followed : device;
    return now.isEmpty() ? name : now;
}

namespace {

constexpr QLatin1StringView kSerialPrefix("serial:");

// Why a serial number names no single adapter now; empty when it names one.
QString lookupProblem(const QString &serialNumber, const QStringList &devices)
{
    if (devices.isEmpty())
        return QStringLiteral("no adapter with the serial number %1 is plugged in").arg(serialNumber);
    if (devices.size() > 1)
        return QStringLiteral("%1 adapters have the serial number %2 (%3): name the port by its device instead")
            .arg(devices.size())
            .arg(serialNumber, devices.join(QStringLiteral(", ")));
    return {};
}

PortChoice bySerialNumber(const QString &text, const QString &serialNumber, const SerialLookup &lookup)
{
    // Both an empty number ("serial:" alone) and a missing lookup are usage failures.
    if (serialNumber.isEmpty() || !lookup)
        throw CommandFailure(ExitStatus::Usage, QStringLiteral("--port serial: wants the adapter's serial number"));
    const QStringList devices = lookup(serialNumber);
    // The map and the returned choice share this string, so a lookup made at open also changes
    // what shownDevice reports.
    auto followed = std::make_shared<QString>(devices.size() == 1 ? devices.first() : QString());
    PortChoice choice {.Com_Port = core::kFirstPort,
        .device = *followed,
        // Looked up at every open: an adapter re-plugged under another node is followed; while no
        // adapter (or two) has the number, the port has no node and stays closed.
        .portMap =
            [lookup, serialNumber, followed](int) {
                const QStringList now = lookup(serialNumber);
                *followed = now.size() == 1 ? now.first() : QString();
                return *followed;
            },
        .name = text,
        .serialNumber = serialNumber,
        .unavailable = lookupProblem(serialNumber, devices),
        .followed = followed};
    return choice;
}

} // namespace

PortChoice choosePort(const QString &text, const core::PortMap &numbers, const SerialLookup &serialLookup)
{
    // The checks run in order: the serial: prefix first, then any slash marks a path, and only
    // then a COM number.
    if (text.startsWith(kSerialPrefix))
        return bySerialNumber(text, text.mid(kSerialPrefix.size()), serialLookup);
    if (text.contains(u'/')) {
        // A device path stands for itself, whatever number the serial control gives it.
        return {.Com_Port = core::kFirstPort, .device = text, .portMap = [text](int) { return text; }};
    }
    // Accepts "COM5", "com5" or "5", with up to three digits. Text that does not match gives 0,
    // which fails the range check below, as does a number the map turns into an empty path.
    static const QRegularExpression shape(QStringLiteral("^(?:[Cc][Oo][Mm])?([0-9]{1,3})$"));
    const QRegularExpressionMatch match = shape.match(text);
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (number < core::kFirstPort || number > core::kLastPort || !numbers || numbers(number).isEmpty())
        throw CommandFailure(ExitStatus::Usage,
            QStringLiteral("--port wants COM1 to COM16 (or 1 to 16), a device path or serial:NUMBER, not '%1'")
                .arg(text));
    return {.Com_Port = static_cast<std::uint8_t>(number),
        .device = numbers(number),
        .portMap = numbers,
        .name = QStringLiteral("COM%1").arg(number)};
}

QString deviceIdentity(const PortChoice &port)
{
    if (port.device.isEmpty())
        return {};
    // canonicalFilePath resolves links, so a link and its target give one identity. It is empty
    // for a path that does not exist, and then the absolute path is used. A device that is empty,
    // as with a serial number naming no single adapter, gives an empty identity.
    const QString canonical = QFileInfo(port.device).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(port.device).absoluteFilePath() : canonical;
}

} // namespace cli
