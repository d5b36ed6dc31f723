#include "cli/commands.h"
#include "cli/module_link.h"
#include "cli/output.h"
#include "cli/poll.h"
#include "toolkit/termination_signals.h"
#include "toolkit/timer.h"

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
    Watch(ModuleLink &link, const Invocation &invocation)
        : link_(link), invocation_(invocation), Sample_Timer(invocation.interval)
    {
        connect(&Sample_Timer, &toolkit::Timer::tick, this, &Watch::runCycle);
        connect(&stopSignals_, &toolkit::TerminationSignals::received, this, &Watch::stop);
    }

    ExitStatus exec()
    {
        if (!stopSignals_.isWatching())
            throw CommandFailure(ExitStatus::Usage, QStringLiteral("cannot catch SIGINT and SIGTERM"));
        if (invocation_.csv)
            printLine(watchCsvHeader(), true);
        // The first cycle at once, the others at the interval from it.
        Sample_Timer.setEnabled(true);
        QTimer::singleShot(0, this, &Watch::runCycle);
        loop_.exec();
        return ExitStatus::Done;
    }

private:
    void runCycle()
    {
        if (cycleRunning_ || finished_)
            return;
        cycleRunning_ = true;
        const QDateTime started = QDateTime::currentDateTime();
        // A failed cycle is printed and the watch goes on; no read is repeated, the next cycle
        // is the retry.
        const PollResult result = poll(link_, invocation_.address, 0);
        printLine(invocation_.csv ? watchCsvLine(started, result) : watchLine(started, result), true);
        ++cycles_;
        cycleRunning_ = false;
        if (stopRequested_ || (invocation_.count && cycles_ >= *invocation_.count))
            finish();
    }

    void stop()
    {
        stopRequested_ = true;
        if (!cycleRunning_)
            finish();
    }

    void finish()
    {
        finished_ = true;
        Sample_Timer.setEnabled(false);
        loop_.quit();
    }

    ModuleLink &link_;
    const Invocation &invocation_;
    toolkit::Timer Sample_Timer;
    toolkit::TerminationSignals stopSignals_;
    QEventLoop loop_;
    bool cycleRunning_ = false;
    bool stopRequested_ = false;
    bool finished_ = false;
    int cycles_ = 0;
};

} // namespace

ExitStatus runWatch(const Invocation &invocation)
{
    ModuleLink link(invocation.port);
    // A port that cannot be opened at the start is a mistake to report at once; once the watch
    // runs, a lost adapter only fails cycles until it is back.
    link.open();
    Watch watch(link, invocation);
    return watch.exec();
}

} // namespace cli
