#include "core/port_locks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

QStringList LockSystem::defaultLockFolders()
{
    // The serial library's own list, in its order. On Debian /var/lock leads to /run/lock.
    return {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock")};
}

bool LockSystem::systemProcessExists(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only asks: EPERM means the process is there but belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool LockSystem::systemMayRemove(const QString &file)
{
    // Deleting needs write and search rights on the folder; in a folder with the sticky bit (as
    // /run/lock is) only the file's owner, the folder's owner or root may delete.
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return false;
    struct stat folderStatus
    {
    };
    struct stat fileStatus
    {
    };
    if (::stat(folder.constData(), &folderStatus) != 0
        || ::lstat(QFile::encodeName(file).constData(), &fileStatus) != 0)
        return false;
    const uid_t user = ::geteuid();
    return (folderStatus.st_mode & S_ISVTX) == 0 || user == 0 || fileStatus.st_uid == user
        || folderStatus.st_uid == user;
}

namespace {

// "/dev/ttyUSB0" gives LCK..ttyUSB0; a path outside /dev keeps its folders, with each "/" as "_".
QString lockFileName(const QString &path)
{
    QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("/LCK..") + name;
}

} // namespace

bool PortLocks::heldUnderName(const QString &path) const
{
    for (const QString &folder : system_.folders) {
        QFile file(folder + lockFileName(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const qint64 pid = file.readLine(64).trimmed().toLongLong(&ok);
        return ok && pid > 0 && system_.processExists(pid);
    }
    return false;
}

QString PortLocks::lockFileOf(const QString &devicePath) const
{
    // The serial control opens the device a path leads to, and the lock is named after it.
    const QString resolved = QFileInfo(devicePath).canonicalFilePath();
    const QString device = resolved.isEmpty() ? devicePath : resolved;
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString fileName = QStringLiteral("/LCK..") + name;
    for (const QString &folder : system_.folders) {
        const QFileInfo folderInfo(folder);
        if (!folderInfo.isReadable())
            continue;
        const QString path = folder + fileName;
        if (QFile::exists(path) || folderInfo.isWritable())
            return path;
    }
    return {};
}

std::optional<StaleLock> PortLocks::staleLock(const QString &devicePath) const
{
    const QString path = lockFileOf(devicePath);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const qint64 pid = file.readLine(64).trimmed().toLongLong(&ok);
    // A file that names no process is not called stale: it may belong to a program that writes
    // its locks in another way.
    if (!ok || pid <= 0)
        return std::nullopt;
    if (system_.processExists(pid) || system_.mayRemove(path))
        return std::nullopt;
    return StaleLock {path, pid};
}

} // namespace core
