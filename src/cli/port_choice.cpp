#include "cli/port_choice.h"

#include "cli/exit_status.h"

#include <QDir>
#include <QRegularExpression>

namespace cli {

modlink::PortMap portMapFromEnvironment()
{
    const QString folder = qEnvironmentVariable(kPortDirVariable);
    if (folder.isEmpty())
        return modlink::linuxDeviceForPort;
    return [folder](int port) {
        if (port < modlink::kFirstPort || port > modlink::kLastPort)
            return QString();
        return QDir(folder).filePath(QStringLiteral("COM%1").arg(port));
    };
}

PortChoice choosePort(const QString &text, const modlink::PortMap &numbers)
{
    if (text.contains(u'/')) {
        // A device path stands for itself, whatever number the serial control gives it.
        return {.Com_Port = modlink::kFirstPort, .device = text, .portMap = [text](int) { return text; }};
    }
    static const QRegularExpression shape(QStringLiteral("^(?:[Cc][Oo][Mm])?([0-9]{1,3})$"));
    const QRegularExpressionMatch match = shape.match(text);
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (number < modlink::kFirstPort || number > modlink::kLastPort || !numbers || numbers(number).isEmpty())
        throw CommandFailure(ExitStatus::Usage,
            QStringLiteral("--port wants COM1 to COM16 (or 1 to 16) or a device path, not '%1'").arg(text));
    return {.Com_Port = static_cast<std::uint8_t>(number),
        .device = numbers(number),
        .portMap = numbers,
        .name = QStringLiteral("COM%1").arg(number)};
}

} // namespace cli
