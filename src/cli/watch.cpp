#include "cli/commands.h"
#include "cli/field_kit.h"
#include "cli/module_view.h"
#include "cli/output.h"
#include "core/sample_csv.h"
#include "core/termination_signals.h"
#include "core/timer.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

namespace cli {
namespace {

// Polls the module at every tick of its timer, as the window's Sample_Timer does, and prints a
// line for each cycle. A tick that falls due while a cycle still waits for a reply does nothing.
// SIGINT, SIGTERM and SIGHUP end the watch once the cycle under way has ended and been printed:
// a watch without --count has no end of its own, so that is its normal end (0); one with --count
// is cut short, and ends with 128 + the signal's number after its last row, as the other commands
// end. A trace or standard output that cannot be written ends the watch at once (7).
class Watch : public QObject
{
public:
    Watch(modlink::Session &session, const Invocation &invocation, TraceFile &trace)
        : invocation_(invocation), view_(invocation.address), poll_(session, view_), Sample_Timer(invocation.interval)
    {
        trace.onFailure([this] {
            traceFailed_ = true;
            stop(0);
        });
        connect(&Sample_Timer, &toolkit::Timer::tick, this, &Watch::runCycle);
        connect(&stopSignals_, &toolkit::TerminationSignals::received, this, &Watch::stop);
    }

    ExitStatus exec()
    {
        if (!stopSignals_.isWatching())
            throw CommandFailure(ExitStatus::Usage, QStringLiteral("cannot catch SIGINT and SIGTERM"));
        if (invocation_.csv)
            printLine(records::sampleCsvHeader(), true);
        // The first cycle at once, the others at the interval from it.
        Sample_Timer.setEnabled(true);
        QTimer::singleShot(0, this, &Watch::runCycle);
        loop_.exec();
        QStringList summary = health_.summary();
        if (skippedTicks_ > 0)
            summary.append(QStringLiteral("%1 %2 skipped while a cycle ran longer than the interval")
                               .arg(skippedTicks_)
                               .arg(skippedTicks_ == 1 ? QStringLiteral("tick was") : QStringLiteral("ticks were")));
        if (signalNumber_ != 0 && invocation_.count)
            summary.append(QStringLiteral("cut short after %1 of %2 cycles").arg(cycles_).arg(*invocation_.count));
        for (const QString &line : summary)
            printError(line);
        if (outputFailed_)
            throw outputFailure();
        // The trace's failure was said when it happened.
        if (traceFailed_)
            return ExitStatus::OutputFailed;
        if (signalNumber_ != 0 && invocation_.count)
            return interruptedBy(signalNumber_);
        // A watch in which no cycle read both blocks has not watched the module whole: 4, as a read
        // whose second block failed. The cycles that kept their first block are said apart.
        if (health_.goodCycles() == 0) {
            if (health_.firstBlockOnlyCycles() > 0)
                throw CommandFailure(ExitStatus::NoAnswer,
                    QStringLiteral("no cycle of %1 read both blocks; %2 read %3 only (the last failure: %4)")
                        .arg(cycles_)
                        .arg(health_.firstBlockOnlyCycles())
                        .arg(modlink::kFirstBlock.name(), lastFailure_));
            throw CommandFailure(ExitStatus::NoAnswer,
                QStringLiteral("no cycle of %1 got a valid reply (the last: %2)").arg(cycles_).arg(lastFailure_));
        }
        return ExitStatus::Done;
    }

private:
    void runCycle()
    {
        if (finished_)
            return;
        if (poll_.cycleRunning()) {
            ++skippedTicks_;
            return;
        }
        const QDateTime started = QDateTime::currentDateTime();
        // A failed cycle is printed and the watch goes on; no read is repeated, the next cycle
        // is the retry.
        const monitor::PollResult result = poll_.run();
        ++cycles_;
        health_.add(result);
        if (!result.good())
            lastFailure_ = messageOf(result, invocation_.port.device);
        // A line that cannot be written ends the watch: a log that silently stays empty is worse
        // than none. A trace that failed during the cycle ends it after its row.
        if (!tryPrintLine(invocation_.csv ? records::sampleCsvRow(started, result)
                                          : watchLine(started, result, invocation_.port.device),
                true)) {
            outputFailed_ = true;
            finish();
            return;
        }
        if (stopRequested_ || (invocation_.count && cycles_ >= *invocation_.count))
            finish();
    }

    void stop(int signalNumber)
    {
        if (signalNumber != 0 && signalNumber_ == 0)
            signalNumber_ = signalNumber;
        stopRequested_ = true;
        if (!poll_.cycleRunning())
            finish();
    }

    void finish()
    {
        finished_ = true;
        Sample_Timer.setEnabled(false);
        loop_.quit();
    }

    const Invocation &invocation_;
    AddressedPoll view_;
    monitor::PollCycle poll_;
    toolkit::Timer Sample_Timer;
    toolkit::TerminationSignals stopSignals_;
    QEventLoop loop_;
    LineHealth health_;
    bool stopRequested_ = false;
    bool finished_ = false;
    int cycles_ = 0;
    QString lastFailure_;
    bool outputFailed_ = false;
    bool traceFailed_ = false;
    int signalNumber_ = 0;
    int skippedTicks_ = 0;
};

} // namespace

ExitStatus runWatch(const Invocation &invocation)
{
    modlink::Session session(invocation.port.portMap);
    TraceFile trace(session, invocation.trace);
    // A port that cannot be opened at the start is a mistake to report at once; once the watch
    // runs, a lost adapter only fails cycles until it is back.
    openPort(session, invocation.port);
    Watch watch(session, invocation, trace);
    return trace.finish(watch.exec());
}

} // namespace cli
