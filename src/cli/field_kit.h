#pragma once

#include "cli/exit_status.h"
#include "core/poll_cycle.h"
#include "core/sample_csv.h"
#include "core/session.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

// The command line's field kit: the wire trace to a file, the decoded values as numbers for
// charts, and the line's health at the end of a watch.
namespace cli {

// --trace FILE: the session's wire trace goes to FILE ("-": standard error) for as long as this
// lives. An empty name traces nothing. A file that cannot be created is an output failure (7).
// The first write that fails is said on standard error at once ("the trace is cut short"), and
// `failed` (when set) is called then, inside the exchange that wrote; nothing more is written.
class TraceFile
{
public:
    TraceFile(core::Session &session, const QString &name);
    ~TraceFile();
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    void onFailure(std::function<void()> failed) { failed_ = std::move(failed); }

    // The status of a command that has run with this trace: a trace that could not be written
    // whole (a full disk) turns Done into OutputFailed. A command that fails otherwise keeps its
    // status.
    ExitStatus finish(ExitStatus status);

private:
    class Sink;
    bool failed() const;
    QString failureText() const;
    void writeFailed(int error);

    core::Session &session_;
    QString name_;
    std::unique_ptr<Sink> file_;
    std::function<void()> failed_;
    bool told_ = false;
    bool starting_ = true;
};

// The numbers of a first block in the order and with the names of `read --json`'s "values" and
// of the CSV's columns after the status: vout_v, iout_a, ..., version.
using core::numberNames;
using core::numberTexts;
QString numbersJson(const core::DecodedNumbers &numbers);

// Counts a watch's cycles and the reads' round trips, and says at the end how the line fared.
class LineHealth
{
public:
    void add(const core::PollResult &result);
    // Cycles that read both blocks, and those that kept their first block only.
    int goodCycles() const { return good_; }
    int firstBlockOnlyCycles() const { return firstBlockOnly_; }
    // The summary's lines: cycles, good (both blocks), first block only and failed, by cause; the reads' round trips
    // (minimum, median, 95th percentile, maximum); how far above the reads' time on the wire they run.
    QStringList summary() const;

private:
    int cycles_ = 0;
    int good_ = 0;
    int firstBlockOnly_ = 0;
    QMap<QString, int> firstBlockOnlyByCause_;
    QMap<QString, int> failedByCause_;
    QList<double> roundTripsMs_;
    QList<double> aboveWireMs_;
};

} // namespace cli
