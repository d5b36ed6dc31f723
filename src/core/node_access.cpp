#include "core/node_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace core {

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

namespace {

// The pseudo-terminal number of a slave side (/dev/pts/7 gives 7), or -1 for any other node.
int ptyIndexOf(const QString &node)
{
    const QString canonical = QFileInfo(node).canonicalFilePath();
    if (!canonical.startsWith(QLatin1String("/dev/pts/")))
        return -1;
    bool ok = false;
    const int index = canonical.mid(9).toInt(&ok);
    return ok ? index : -1;
}

// Whether an open file of a process is the master side of pseudo-terminal `index`: its fdinfo
// names the terminal ("tty-index:\t7").
bool isMasterOf(const QString &fdinfo, int index)
{
    QFile file(fdinfo);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file of the process table has no size: read it whole, not up to its size.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("tty-index:"))
            return line.mid(10).trimmed().toInt() == index;
    }
    return false;
}

} // namespace

QString loginName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    // A user id that this system's user database does not name (adduser takes no number): the
    // name the login gave.
    return qEnvironmentVariable("USER");
}

namespace {

QString shellQuoted(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

std::optional<NodeHolder> otherHolderOf(const QString &node, const QString &procRoot)
{
    struct stat target
    {
    };
    if (::stat(QFile::encodeName(node).constData(), &target) != 0)
        return std::nullopt;
    const auto sameNode = [&target](const struct stat &other) {
        if (S_ISCHR(target.st_mode))
            return S_ISCHR(other.st_mode) && other.st_rdev == target.st_rdev;
        return other.st_dev == target.st_dev && other.st_ino == target.st_ino;
    };
    const int ptyIndex = ptyIndexOf(node);
    const qint64 self = ::getpid();

    QList<qint64> pids;
    for (const QString &entry : QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 0 && pid != self)
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());
    for (const qint64 pid : pids) {
        const QString process = procRoot + u'/' + QString::number(pid);
        // A process of another user shows no open files to anyone but root.
        const QDir fds(process + QStringLiteral("/fd"));
        bool holds = false;
        bool otherEnd = false;
        for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            const QString link = fds.filePath(fd);
            // Sockets, pipes and the like lead to no path ("socket:[1234]"): not looked at.
            const QString leadsTo = QFile::symLinkTarget(link);
            if (!leadsTo.startsWith(u'/'))
                continue;
            if (ptyIndex >= 0 && (leadsTo == QLatin1String("/dev/ptmx") || leadsTo == QLatin1String("/dev/pts/ptmx"))
                && isMasterOf(process + QStringLiteral("/fdinfo/") + fd, ptyIndex)) {
                otherEnd = true;
                continue;
            }
            struct stat opened
            {
            };
            if (::stat(QFile::encodeName(link).constData(), &opened) == 0 && sameNode(opened))
                holds = true;
        }
        if (holds && !otherEnd) {
            QFile comm(process + QStringLiteral("/comm"));
            QString name;
            if (comm.open(QIODevice::ReadOnly))
                name = QString::fromLocal8Bit(comm.readAll()).trimmed();
            // The table keeps 15 bytes of a name ("zemtar-virtual-"); the program's file has it whole.
            const QString program = QFileInfo(process + QStringLiteral("/exe")).symLinkTarget().section(u'/', -1);
            if (name.size() >= 15 && program.startsWith(name))
                name = program;
            return NodeHolder {pid, name.isEmpty() ? QStringLiteral("a program") : name};
        }
    }
    return std::nullopt;
}

QString claimOpenDevice(int fd, const QString &node)
{
    // A device that takes no flock (a file system without it) is claimed by the search alone.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    if (const std::optional<NodeHolder> holder = otherHolderOf(node))
        return QStringLiteral("%1 (pid %2)").arg(holder->name).arg(holder->pid);
    return locked ? QString() : QStringLiteral("another program");
}

QString asRoot(const QStringList &arguments)
{
    QStringList words;
    for (const QString &argument : arguments)
        words << shellQuoted(argument);
    const QString command = words.join(u' ');
    if (!QStandardPaths::findExecutable(QStringLiteral("sudo")).isEmpty())
        return QStringLiteral("sudo ") + command;
    return QStringLiteral("su - -c ") + shellQuoted(command);
}

} // namespace core
