#include "core/node_access.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <grp.h>
#include <pwd.h>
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

} // namespace modlink
