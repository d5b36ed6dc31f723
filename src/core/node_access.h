#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace core {

// The group that Debian gives its serial device nodes, and the one a user joins to open them.
inline constexpr QLatin1StringView kSerialGroup {"dialout"};

// The group whose members may read and write a device node, as the node's group and mode say:
// its own group when the mode gives that group read and write (crw-rw---- root:dialout gives
// dialout, root:uucp gives uucp), or an empty text when no group may (crw------- root:root: only
// root opens it, or a udev rule that gives the node a group). A node that cannot be looked at
// counts as Debian's serial nodes do: dialout.
QString accessGroupOf(const QString &node);

// Looks up the access group of a device node. Injectable: tests give nodes of any group.
using AccessGroupLookup = std::function<QString(const QString &node)>;

// A process that holds a device node open.
struct NodeHolder
{
    qint64 pid = 0;
    QString name; // the program's name as the process table gives it ("cat")

    friend bool operator==(const NodeHolder &, const NodeHolder &) = default;
};

// The first process other than this one that holds `node` open, as `fuser` finds it: through the
// links of each process's open files under `procRoot`. Only processes whose open files this user
// may look at are seen: every process for root, those of the same user for anyone else. The other
// end of a pseudo-terminal (the process that holds its master side, and the slave side too to
// keep the line's settings) is not counted. Nothing when no other process holds it, when the node
// cannot be looked at, or on a system without a process table.
std::optional<NodeHolder> otherHolderOf(const QString &node, const QString &procRoot = QStringLiteral("/proc"));

// Claims an opened device for this open: takes the advisory lock (flock, exclusive) that serial
// terminals take on a port, then looks for another process that holds the node open. Returns
// who holds it ("cat (pid 1234)", or "another program" when only the lock says so); empty when
// the device is this open's alone. `fd` stays open either way; the lock ends when it is closed.
QString claimOpenDevice(int fd, const QString &node);

// The name of the user this program runs as, from the user database: the name to give in a
// command that root runs for this user (in root's shell $USER would be root).
QString loginName();

// A command for the user to run as root, worded for this machine so that it works as written:
// `sudo adduser alice dialout` where sudo is installed (found on PATH), otherwise
// `su - -c 'adduser alice dialout'` (a minimal Debian has no sudo; `su -` gives root's PATH, where
// adduser lives). Arguments that the shell would split or expand are quoted.
QString asRoot(const QStringList &arguments);

} // namespace core
