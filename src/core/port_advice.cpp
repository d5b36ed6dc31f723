/*
 * Turns a diagnosis into advice: joining the node's group or removing a stale lock file, with the
 * root command worded for this machine.
 */
#include "core/port_advice.h"

#include "core/node_access.h"

namespace core {

PortAdvice accessAdvice(const QString &node, const QString &group)
{
    // An empty group means no group may use the node, so no remedy command is given.
    if (group.isEmpty())
        return {.trouble = PortTrouble::RootOnly, .node = node};
    return {.trouble = PortTrouble::NoGroupAccess,
        .node = node,
        .group = group,
        .remedy = asRoot({QStringLiteral("adduser"), loginName(), group})};
}

PortAdvice staleLockAdvice(const QString &node, const StaleLock &lock)
{
    return {.trouble = PortTrouble::StaleLock,
        .node = node,
        .lockFile = lock.lockFile,
        .pid = lock.pid,
        .remedy = asRoot({QStringLiteral("rm"), lock.lockFile})};
}

} // namespace core
