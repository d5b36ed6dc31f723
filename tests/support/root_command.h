#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>

// The programs word a command that needs root for the machine they run on: with sudo where it is
// installed, with su where it is not. For as long as it lives, a SudoOnPath makes PATH a folder of
// the test's own that holds an executable named sudo, or nothing at all.
class SudoOnPath
{
public:
    explicit SudoOnPath(bool installed) : path_(qgetenv("PATH"))
    {
        if (installed) {
            QFile sudo(folder_.filePath(QStringLiteral("sudo")));
            if (sudo.open(QIODevice::WriteOnly)) {
                sudo.write("#!/bin/sh\nexit 1\n");
                sudo.close();
                sudo.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        }
        qputenv("PATH", QFile::encodeName(folder_.path()));
    }
    ~SudoOnPath() { qputenv("PATH", path_); }
    SudoOnPath(const SudoOnPath &) = delete;
    SudoOnPath &operator=(const SudoOnPath &) = delete;

private:
    QByteArray path_;
    QTemporaryDir folder_;
};

// The name of the user the test runs as, as the owner of a file the test makes.
inline QString testUserName()
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("mine")));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.close();
    return QFileInfo(file.fileName()).owner();
}
