#pragma once

#include "cli/exit_status.h"
#include "core/poll_cycle.h"
#include "core/session.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

// The command line's field kit: the wire trace to a file, the decoded values as numbers for
// charts, and the line's health at the end of a watch.
namespace cli {

// --trace FILE: the session's wire trace goes to FILE ("-": standard error) for as long as this
// lives. An empty name traces nothing. A file that cannot be written is a usage failure.
class TraceFile
{
public:
    TraceFile(modlink::Session &session, const QString &name);
    ~TraceFile();
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    // The status of a command that has run with this trace: a trace that could not be written
    // whole (a full disk) turns Done into OutputFailed. A command that fails otherwise keeps its
    // status; the trace's failure is then said on standard error as the trace closes.
    ExitStatus finish(ExitStatus status);

private:
    bool failed() const;
    QString failureText() const;

    modlink::Session &session_;
    QString name_;
    std::unique_ptr<QFile> file_;
    bool told_ = false;
};

// The numbers of a first block in the order and with the names of `read --json`'s "values" and
// of the columns that `watch --csv` adds: vout_v, iout_a, ..., version.
QStringList numberNames();
QStringList numberTexts(const monitor::DecodedNumbers &numbers);
QString numbersJson(const monitor::DecodedNumbers &numbers);

// The columns `watch --csv` adds after the texts' columns, and their fields for one cycle (empty
// for a failed one): the numbers, then round_trip_ms.
QStringList watchCsvExtraHeader();
QStringList watchCsvExtraFields(const monitor::PollResult &result);

// Counts a watch's cycles and the reads' round trips, and says at the end how the line fared.
class LineHealth
{
public:
    void add(const monitor::PollResult &result);
    // The summary's lines: cycles, good and failed by cause; the reads' round trips (minimum,
    // median, 95th percentile, maximum); how far above the reads' time on the wire they run.
    QStringList summary() const;

private:
    int cycles_ = 0;
    int good_ = 0;
    QMap<QString, int> failedByCause_;
    QList<double> roundTripsMs_;
    QList<double> aboveWireMs_;
};

} // namespace cli
