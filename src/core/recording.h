#pragma once

#include "core/adapters.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A record of the poll on disk: a plain CSV, one row a cycle written through to the disk as it
// comes, and beside it FILE.json, which says who and what was recorded and is only ever replaced
// whole.
namespace core {

// What FILE.json says.
struct RecordingFacts
{
    QString toolVersion;
    QString port; // "COM5"; empty when no port is chosen
    QString device; // the device node
    AdapterDetails adapter {};
    std::optional<int> address {}; // the module address of the last poll
    QString moduleVersion {}; // the Version text of the last good poll, "V1.2"
    QList<int> configuration {}; // registers 21 to 40 as last polled
    QDateTime started {};
    std::optional<QDateTime> stopped {};

    friend bool operator==(const RecordingFacts &, const RecordingFacts &) = default;
};

// The path of the facts beside a record: FILE.json.
QString factsPath(const QString &recordPath);
// The facts as the JSON object FILE.json holds.
QByteArray factsJson(const RecordingFacts &facts);
// Writes `bytes` to `path` whole or not at all: a temporary file beside it, written to the disk,
// then renamed over it. The error's text, or an empty one.
QString replaceWhole(const QString &path, const QByteArray &bytes);

class Recording
{
public:
    enum class Existing {
        Refuse, // a file that is already there is not touched (--record)
        Replace, // the operator has agreed to replace it (Record…)
    };

    // Creates the record with its header line and FILE.json. Null, with `error` saying why, when
    // the file exists (Refuse), cannot be created, or the header or FILE.json cannot be written.
    static std::unique_ptr<Recording> start(
        const QString &path, Existing existing, const QString &header, const RecordingFacts &facts, QString *error);
    ~Recording();
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

    // Writes one row and waits until the disk has it: a crash, a kill or a power cut loses at
    // most the row being written. False when it could not be written, or when the record is no
    // longer where it was made (its folder removed): from then on nothing more is written.
    bool writeRow(const QString &row);
    // Replaces FILE.json when the facts changed. False when it could not.
    bool setFacts(const RecordingFacts &facts);
    // Says in FILE.json when the record stopped, and closes it. False when FILE.json could not be
    // written; the record is closed all the same.
    bool stop(const QDateTime &at);

    const QString &path() const { return path_; }
    const RecordingFacts &facts() const { return facts_; }
    // Why the last write failed.
    const QString &errorString() const { return error_; }

private:
    Recording(const QString &path, const RecordingFacts &facts);
    bool fail(const QString &error);

    QString path_;
    QFile file_;
    RecordingFacts facts_;
    QString error_;
    bool failed_ = false;
};

} // namespace core
