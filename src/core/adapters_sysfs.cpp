#include "core/adapters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {
namespace {

// The first line of a small attribute file, without its line break; empty when there is none.
QString attribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine(256)).trimmed();
}

// A USB tty's device is its interface (cdc_acm) or a port below it (ftdi_sio, ch341, ...); the USB
// device, which holds the serial number, is the first folder above that has a vendor id.
constexpr int kFoldersUpToTheUsbDevice = 3;

} // namespace

bool KernelTtys::available() const { return QFileInfo(root_ + QStringLiteral("/class/tty")).isDir(); }

std::optional<KernelTty> KernelTtys::named(const QString &name) const
{
    const QString tty = root_ + QStringLiteral("/class/tty/") + name;
    const QFileInfo device(tty + QStringLiteral("/device"));
    if (name.isEmpty() || !device.exists())
        return std::nullopt;
    KernelTty found {.name = name};
    found.driver = QFileInfo(QFileInfo(device.filePath() + QStringLiteral("/driver")).canonicalFilePath()).fileName();
    bool number = false;
    const int latency = attribute(device.filePath() + QStringLiteral("/latency_timer")).toInt(&number);
    if (number)
        found.latencyTimerMs = latency;
    QDir folder(device.canonicalFilePath());
    for (int up = 0; up <= kFoldersUpToTheUsbDevice; ++up) {
        if (folder.exists(QStringLiteral("idVendor"))) {
            found.serialNumber = attribute(folder.filePath(QStringLiteral("serial")));
            break;
        }
        if (!folder.cdUp())
            break;
    }
    return found;
}

std::optional<KernelTty> KernelTtys::of(const QString &devicePath) const
{
    // Links are followed one at a time: the name sysfs knows may be a link's target, and the node
    // at the end may be a pseudo-terminal in a test.
    QString path = devicePath;
    for (int links = 0; links < 16 && !path.isEmpty(); ++links) {
        const QFileInfo info(path);
        if (auto tty = named(info.fileName()))
            return tty;
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    return std::nullopt;
}

QList<KernelTty> KernelTtys::all() const
{
    QList<KernelTty> ttys;
    const QStringList names = QDir(root_ + QStringLiteral("/class/tty"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (auto tty = named(name))
            ttys.append(*tty);
    }
    return ttys;
}

QStringList KernelTtys::devicesWithSerialNumber(const QString &serialNumber) const
{
    QStringList devices;
    if (serialNumber.isEmpty())
        return devices;
    for (const KernelTty &tty : all()) {
        if (tty.serialNumber == serialNumber)
            devices.append(deviceOf(tty.name));
    }
    return devices;
}

} // namespace core
