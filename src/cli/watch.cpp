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
// SIGINT, SIGTERM and SIGHUP end the watch once the cycle under way has ended and been printed.
class Watch : public QObject
{
public:
    Watch(modlink::Session &session, const Invocation &invocation)
        : invocation_(invocation), view_(invocation.address), poll_(session, view_), Sample_Timer(invocation.interval)
    {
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
        for (const QString &line : health_.summary())
            printError(line);
        if (outputFailed_)
            throw outputFailure();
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
        if (poll_.cycleRunning() || finished_)
            return;
        const QDateTime started = QDateTime::currentDateTime();
        // A failed cycle is printed and the watch goes on; no read is repeated, the next cycle
        // is the retry.
        const monitor::PollResult result = poll_.run();
        ++cycles_;
        health_.add(result);
        if (!result.good())
            lastFailure_ = messageOf(result, invocation_.port.device);
        // A line that cannot be written ends the watch: a log that silently stays empty is worse
        // than none.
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

    void stop()
    {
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
};

} // namespace

ExitStatus runWatch(const Invocation &invocation)
{
    modlink::Session session(invocation.port.portMap);
    TraceFile trace(session, invocation.trace);
    // A port that cannot be opened at the start is a mistake to report at once; once the watch
    // runs, a lost adapter only fails cycles until it is back.
    openPort(session, invocation.port);
    Watch watch(session, invocation);
    return trace.finish(watch.exec());
}

} // namespace cli
