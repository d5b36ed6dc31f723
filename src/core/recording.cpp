#include "core/recording.h"

#include "core/record_text.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace core {
namespace {

// Hands what the file holds to the disk and waits for it.
bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return file.handle() < 0 || ::_commit(file.handle()) == 0;
#else
    return ::fdatasync(file.handle()) == 0;
#endif
}

// False when the file has been removed under the open handle (its folder deleted): rows written
// to it would reach no one. Windows does not let a folder with an open file go.
bool stillThere(const QFile &file)
{
#ifdef Q_OS_WIN
    Q_UNUSED(file);
    return true;
#else
    struct stat status
    {
    };
    return ::fstat(file.handle(), &status) != 0 || status.st_nlink > 0;
#endif
}

} // namespace

QString factsPath(const QString &recordPath) { return recordPath + QStringLiteral(".json"); }

QByteArray factsJson(const RecordingFacts &facts)
{
    QStringList configuration;
    for (const int value : facts.configuration)
        configuration.append(QString::number(value));
    const auto time = [](const std::optional<QDateTime> &at) {
        return at && at->isValid() ? jsonValue(isoTimestamp(*at)) : QStringLiteral("null");
    };
    return jsonObject({
                          {QStringLiteral("tool"), jsonValue(QStringLiteral("zemtar"))},
                          {QStringLiteral("tool_version"), jsonTextOrNull(facts.toolVersion)},
                          {QStringLiteral("port"), jsonTextOrNull(facts.port)},
                          {QStringLiteral("device"), jsonTextOrNull(facts.device)},
                          {QStringLiteral("adapter"),
                              jsonObject({
                                  {QStringLiteral("maker"), jsonTextOrNull(facts.adapter.manufacturer)},
                                  {QStringLiteral("product"), jsonTextOrNull(facts.adapter.description)},
                                  {QStringLiteral("serial"), jsonTextOrNull(facts.adapter.serialNumber)},
                              })},
                          {QStringLiteral("address"),
                              facts.address ? QString::number(*facts.address) : QStringLiteral("null")},
                          {QStringLiteral("module_version"), jsonTextOrNull(facts.moduleVersion)},
                          {QStringLiteral("configuration_first_register"), QStringLiteral("21")},
                          {QStringLiteral("configuration"),
                              configuration.isEmpty() ? QStringLiteral("null") : jsonArray(configuration)},
                          {QStringLiteral("started"), time(facts.started)},
                          {QStringLiteral("stopped"), time(facts.stopped)},
                      })
               .toUtf8()
        + '\n';
}

QString replaceWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes a temporary file in the same folder, hands it to the disk and renames it
    // over the old one: a reader finds the old file or the new one, never half of either.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

Recording::Recording(const QString &path, const RecordingFacts &facts) : path_(path), file_(path), facts_(facts) { }

Recording::~Recording() = default;

std::unique_ptr<Recording> Recording::start(
    const QString &path, Existing existing, const QString &header, const RecordingFacts &facts, QString *error)
{
    std::unique_ptr<Recording> recording(new Recording(path, facts));
    // NewOnly refuses a file that is there as it creates the new one, with no gap between.
    const QIODevice::OpenMode mode = existing == Existing::Refuse ? QIODevice::WriteOnly | QIODevice::NewOnly
                                                                  : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!recording->file_.open(mode)) {
        *error = QFileInfo::exists(path) && existing == Existing::Refuse
            ? QStringLiteral("%1 exists already; a record never replaces a file").arg(path)
            : QStringLiteral("cannot create %1: %2").arg(path, recording->file_.errorString());
        return nullptr;
    }
    if (!recording->writeRow(header)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, recording->errorString());
        return nullptr;
    }
    if (const QString failure = replaceWhole(factsPath(path), factsJson(facts)); !failure.isEmpty()) {
        *error = QStringLiteral("cannot write %1: %2").arg(factsPath(path), failure);
        return nullptr;
    }
    return recording;
}

bool Recording::fail(const QString &error)
{
    failed_ = true;
    error_ = error;
    file_.close();
    return false;
}

bool Recording::writeRow(const QString &row)
{
    if (failed_)
        return false;
    // One write a row, so that a kill leaves whole rows only.
    const QByteArray line = row.toUtf8() + '\n';
    if (file_.write(line) != line.size() || !syncToDisk(file_))
        return fail(file_.errorString());
    if (!stillThere(file_))
        return fail(QStringLiteral("the file has been removed"));
    return true;
}

bool Recording::setFacts(const RecordingFacts &facts)
{
    if (failed_)
        return false;
    if (facts == facts_)
        return true;
    facts_ = facts;
    if (const QString failure = replaceWhole(factsPath(path_), factsJson(facts_)); !failure.isEmpty())
        return fail(QStringLiteral("cannot write %1: %2").arg(factsPath(path_), failure));
    return true;
}

bool Recording::stop(const QDateTime &at)
{
    if (failed_)
        return false;
    facts_.stopped = at;
    file_.close();
    if (const QString failure = replaceWhole(factsPath(path_), factsJson(facts_)); !failure.isEmpty())
        return fail(QStringLiteral("cannot write %1: %2").arg(factsPath(path_), failure));
    failed_ = true; // stopped: nothing more is written
    return true;
}

} // namespace core
