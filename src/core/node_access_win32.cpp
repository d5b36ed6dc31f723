#include "core/node_access.h"

// Windows gives serial ports no group: any user may open a port that no program holds. So no
// group is needed to open one.

namespace core {

QString accessGroupOf(const QString &) { return {}; }

// Windows opens a serial port for one program only: no other program holds it while this one does.
std::optional<NodeHolder> otherHolderOf(const QString &, const QString &) { return std::nullopt; }

QString claimOpenDevice(int, const QString &) { return {}; }

// No advice names a group on Windows; these serve the texts that would.
QString loginName() { return qEnvironmentVariable("USERNAME"); }

QString asRoot(const QStringList &arguments) { return arguments.join(u' '); }

} // namespace core
