#include "core/port_locks.h"

// Windows keeps no lock files for serial ports: a port is held by the program that has it open,
// and the system lets go of it when that program ends, however it ends. So there is never a
// stale lock to report.

namespace core {

QStringList LockSystem::defaultLockFolders() { return {}; }

bool LockSystem::systemProcessExists(qint64) { return false; }

bool LockSystem::systemMayRemove(const QString &) { return false; }

QString PortLocks::lockFileOf(const QString &) const { return {}; }

bool PortLocks::heldUnderName(const QString &) const { return false; }

std::optional<StaleLock> PortLocks::staleLock(const QString &) const { return std::nullopt; }

} // namespace core
