#include "core/node_access.h"

#include <QFile>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace modlink {

QString accessGroupOf(const QString &node)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(node).constData(), &status) != 0)
        return kSerialGroup;
    constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
    if ((status.st_mode & kGroupReadWrite) != kGroupReadWrite)
        return {};
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    group entry {};
    group *found = nullptr;
    if (::getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    // A group that this system's group database does not name.
    return QString::number(status.st_gid);
}

} // namespace modlink
