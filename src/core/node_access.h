#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace modlink {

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

// The name of the user this program runs as, from the user database: the name to give in a
// command that root runs for this user (in root's shell $USER would be root).
QString loginName();

// A command for the user to run as root, worded for this machine so that it works as written:
// `sudo adduser alice dialout` where sudo is installed (found on PATH), otherwise
// `su - -c 'adduser alice dialout'` (a minimal Debian has no sudo; `su -` gives root's PATH, where
// adduser lives). Arguments that the shell would split or expand are quoted.
QString asRoot(const QStringList &arguments);

} // namespace modlink
