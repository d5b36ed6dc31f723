#include "core/node_access.h"

// Windows gives serial ports no group: any user may open a port that no program holds. So no
// group is needed to open one.

namespace modlink {

QString accessGroupOf(const QString &) { return {}; }

} // namespace modlink
