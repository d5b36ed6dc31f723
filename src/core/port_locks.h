#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace core {

// What the lock-file check asks of the system. The real one looks at the folders where the serial
// library keeps its lock files, the process table and the file system; tests give their own
// folder and answers, since a test that runs as root may remove any file.
struct LockSystem
{
    // Searched in this order, as the serial library searches them.
    QStringList folders = defaultLockFolders();
    // Whether a process with this id exists (whoever owns it).
    std::function<bool(qint64 pid)> processExists = systemProcessExists;
    // Whether this user may delete the file.
    std::function<bool(const QString &file)> mayRemove = systemMayRemove;

    static QStringList defaultLockFolders();
    static bool systemProcessExists(qint64 pid);
    static bool systemMayRemove(const QString &file);
};

// A lock file that keeps a port from opening although no program uses the port: the process it
// names has ended, and this user may not delete it. The serial library removes a lock like this
// by itself when it may, so a user who meets one needs someone with more rights.
struct StaleLock
{
    QString lockFile;
    qint64 pid = 0;

    friend bool operator==(const StaleLock &, const StaleLock &) = default;
};

// The serial library's port lock files (UUCP style): a device /dev/ttyUSB0 is locked by a file
// LCK..ttyUSB0 that holds the id of the process that has the port open, first on its first line
// ("4242\n...", or "      4242\n" as older programs write it). The file lies in the first folder
// that this user can read and that either holds the file already or lets this user write in it.
class PortLocks
{
public:
    explicit PortLocks(LockSystem system = {}) : system_(std::move(system)) { }

    // Where the serial library keeps the lock of this device (the node a path leads to); empty
    // when no folder will do.
    QString lockFileOf(const QString &devicePath) const;
    // Whether a running process holds the lock named after `path` as it stands (a link to the
    // device, say): another program that opened the port under that name.
    bool heldUnderName(const QString &path) const;
    // The device's lock file when it is stale and this user cannot remove it; nothing when there
    // is no lock file, when its process still runs, or when the file names no process.
    std::optional<StaleLock> staleLock(const QString &devicePath) const;

private:
    LockSystem system_;
};

} // namespace core
