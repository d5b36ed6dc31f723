#pragma once

#include "core/port_locks.h"

#include <QString>

namespace core {

// Why this user cannot open a serial device node, and what mends it. The system diagnoses; the
// window and the command line each word the diagnosis in their own texts.
enum class PortTrouble {
    StaleLock, // held by the lock file of a program that has ended: root removes the file
    NoGroupAccess, // this user may not read and write it: join the group that may
    RootOnly, // no group may read and write it: use it as root, or give it a group by a udev rule
};

struct PortAdvice
{
    PortTrouble trouble = PortTrouble::NoGroupAccess;
    QString node {}; // the device node
    QString group {}; // NoGroupAccess: the group that may read and write the node
    QString lockFile {}; // StaleLock: the file that holds the node
    qint64 pid = 0; // StaleLock: the process that left it, which has ended
    QString remedy {}; // the command that root runs to mend it, worded for this machine; none for RootOnly
};

// A node that this user may not read and write, whose access group (accessGroupOf()) is `group`:
// join that group (adduser), or, with no group, RootOnly.
PortAdvice accessAdvice(const QString &node, const QString &group);

// A node held by the stale lock file `lock`: remove the file.
PortAdvice staleLockAdvice(const QString &node, const StaleLock &lock);

} // namespace core
