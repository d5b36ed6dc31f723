#include "cli/commands.h"
#include "cli/field_kit.h"
#include "cli/module_view.h"
#include "cli/output.h"
#include "core/adapters.h"
#include "core/sample_csv.h"
#include "core/termination_signals.h"
#include "core/timer.h"

#include <QDateTime>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

// One watch over one port or several. Each port has a PortWatch of its own: its session, its poll
// cycle and its timer. An exchange waits for its reply by running the event pump, so two ports in
// one event loop would wait inside each other (one port's 400 ms time-out holding up the other's
// cycle): with several ports, each PortWatch lives in a thread of its own with its own event loop,
// and shares nothing with the others but standard output. It writes its rows there itself, one
// row at a time under the watch's lock, in the order they come (each port's in its own order);
// it hands its start and its end to the main thread, which takes the signals and ends the watch.
// With one port, the PortWatch runs in the main thread, as the watch always did.
namespace cli {
namespace {

// How one port's watch ended.
struct PortOutcome
{
    bool opened = false;
    QString openFailure; // why the port could not be opened at the start
    int cycles = 0;
    int goodCycles = 0;
    int firstBlockOnlyCycles = 0;
    QString lastFailure;
    QStringList summary; // the line's health and the ticks skipped
    bool traceFailed = false;
};

// What a port's rows begin with when the watch has several: port, device, adapter serial number.
struct PortColumns
{
    QString port; // "COM5", "serial:A50285BI", or empty for a port given by its path
    QString device;
    QString adapterSerial;
};

QString adapterSerialOf(const PortChoice &port)
{
    if (!port.serialNumber.isEmpty())
        return port.serialNumber;
    if (const auto tty = kernelTtysFromEnvironment().of(port.device))
        return tty->serialNumber;
    return {};
}

// Polls the module of one port at every tick of its timer, as the window's Sample_Timer does,
// and hands a row for each cycle to its owner. A tick that falls due while a cycle still waits
// for a reply does nothing. stop() ends the watch once the cycle under way has ended and been
// handed on. Lives in the thread it was made for: prepare(), begin() and stop() are called there.
class PortWatch : public QObject
{
public:
    struct Owner
    {
        QObject *receiver; // in the main thread: the hooks but `row` run there
        std::function<void(int port, const QString &row)> row; // runs in the port's thread
        std::function<void(int port, bool opened)> prepared;
        std::function<void(int port, const PortOutcome &outcome)> ended;
    };

    PortWatch(int index, const Invocation &invocation, PortChoice port, bool several, Owner owner)
        : index_(index), invocation_(invocation), port_(std::move(port)), several_(several), owner_(std::move(owner))
    { }

    // Makes the session and opens the port (with --low-latency, its flag first). With one port
    // a failure throws, as before the watch began; with several it is reported and this port
    // ends.
    void prepare()
    {
        try {
            session_ = std::make_unique<core::Session>(port_.portMap);
            if (!several_) {
                trace_ = std::make_unique<TraceFile>(*session_, invocation_.trace);
                trace_->onFailure([this] {
                    outcome_.traceFailed = true;
                    stop(0);
                });
            }
            if (invocation_.lowLatency)
                setLowLatency(port_);
            // A port that cannot be opened at the start is a mistake to report at once; once the
            // watch runs, a lost adapter only fails cycles until it is back.
            openPort(*session_, port_);
            columns_ = {port_.name, port_.device, adapterSerialOf(port_)};
            csvColumns_ = csvLine({columns_.port, port_.shownDevice(), columns_.adapterSerial}) + u',';
        } catch (const CommandFailure &failure) {
            if (!several_)
                throw;
            outcome_.openFailure = failure.text();
            teardown();
            return;
        }
        outcome_.opened = true;
        view_ = std::make_unique<AddressedPoll>(invocation_.address);
        poll_ = std::make_unique<core::PollCycle>(*session_, *view_);
        Sample_Timer = std::make_unique<core::Timer>(invocation_.interval);
        connect(Sample_Timer.get(), &core::Timer::tick, this, &PortWatch::runCycle);
        tell([owner = owner_, index = index_] { owner.prepared(index, true); });
    }

    void begin()
    {
        if (finished_)
            return;
        // The first cycle at once, the others at the interval from it.
        Sample_Timer->setEnabled(true);
        QTimer::singleShot(0, this, &PortWatch::runCycle);
    }

    void stop(int signalNumber)
    {
        Q_UNUSED(signalNumber);
        stopRequested_ = true;
        if (!poll_ || !poll_->cycleRunning())
            finish();
    }

    // Closes the port and drops the timer of a watch that was prepared but never began.
    void release()
    {
        Sample_Timer.reset();
        poll_.reset();
        view_.reset();
        if (several_)
            session_.reset();
    }

    // With one port: the trace's end (TraceFile::finish), in the main thread.
    ExitStatus traceStatus(ExitStatus status) const { return trace_ ? trace_->finish(status) : status; }
    bool hasTrace() const { return trace_ != nullptr; }

private:
    // Runs `call` in the owner's thread: at once in the same thread, queued from another.
    template <typename Call> void tell(Call call)
    {
        QMetaObject::invokeMethod(owner_.receiver, std::move(call), Qt::AutoConnection);
    }

    QString row(const QDateTime &started, const core::PollResult &result) const
    {
        const QString device = port_.shownDevice();
        if (invocation_.json) {
            QString values = QStringLiteral("null");
            if (result.good() || core::firstBlockKept(result))
                values = numbersJson(result.numbers);
            // After "format", "port" and "device": the adapter and the time; the round trip at the end.
            return readingJson(result, port_, invocation_.address, values,
                {{QStringLiteral("adapter_serial"), core::jsonTextOrNull(columns_.adapterSerial)},
                    {QStringLiteral("time"), jsonValue(isoTimestamp(started))}},
                {{QStringLiteral("round_trip_ms"),
                    result.good() && result.roundTrip
                        ? QString::number(double(result.roundTrip->count()) / 1000.0, 'f', 3)
                        : QStringLiteral("null")}});
        }
        if (invocation_.csv) {
            const QString line = core::sampleCsvRow(started, result);
            return several_ ? csvColumns_ + line : line;
        }
        const QString line = watchLine(started, result, device);
        return several_ ? (port_.name.isEmpty() ? device : port_.name) + QStringLiteral("  ") + line : line;
    }

    void runCycle()
    {
        if (finished_)
            return;
        if (poll_->cycleRunning()) {
            ++skippedTicks_;
            return;
        }
        const QDateTime started = QDateTime::currentDateTime();
        // A failed cycle is printed and the watch goes on; no read is repeated, the next cycle
        // is the retry.
        const core::PollResult result = poll_->run();
        ++outcome_.cycles;
        health_.add(result);
        if (!result.good())
            outcome_.lastFailure = messageOf(result, port_.shownDevice());
        owner_.row(index_, row(started, result));
        // The owner may have stopped the watch while taking the row (an output that failed).
        if (finished_)
            return;
        if (stopRequested_ || (invocation_.count && outcome_.cycles >= *invocation_.count))
            finish();
    }

    void finish()
    {
        if (finished_)
            return;
        finished_ = true;
        if (Sample_Timer)
            Sample_Timer->setEnabled(false);
        // Not from inside the timer's own tick: the session and the timer go on the next turn.
        QTimer::singleShot(0, this, &PortWatch::teardown);
    }

    void teardown()
    {
        finished_ = true;
        outcome_.goodCycles = health_.goodCycles();
        outcome_.firstBlockOnlyCycles = health_.firstBlockOnlyCycles();
        if (outcome_.opened) {
            outcome_.summary = health_.summary();
            if (skippedTicks_ > 0)
                outcome_.summary.append(
                    QStringLiteral("%1 %2 skipped while a cycle ran longer than the interval")
                        .arg(skippedTicks_)
                        .arg(skippedTicks_ == 1 ? QStringLiteral("tick was") : QStringLiteral("ticks were")));
        }
        // The port closes and its lock goes in this thread, before the owner hears of the end. A
        // single port's trace stays until the owner has judged it.
        Sample_Timer.reset();
        poll_.reset();
        view_.reset();
        if (several_ || !trace_)
            session_.reset();
        tell([owner = owner_, index = index_, outcome = outcome_] { owner.ended(index, outcome); });
    }

    const int index_;
    const Invocation &invocation_;
    const PortChoice port_;
    const bool several_;
    const Owner owner_;
    PortColumns columns_;
    QString csvColumns_; // the CSV row's first three fields and the comma after them
    std::unique_ptr<core::Session> session_;
    std::unique_ptr<TraceFile> trace_;
    std::unique_ptr<AddressedPoll> view_;
    std::unique_ptr<core::PollCycle> poll_;
    std::unique_ptr<core::Timer> Sample_Timer;
    LineHealth health_;
    PortOutcome outcome_;
    bool stopRequested_ = false;
    bool finished_ = false;
    int skippedTicks_ = 0;
};

// The main thread's side: the ports' watches, the output, the signals and the end.
// SIGINT, SIGTERM and SIGHUP end the watch once the cycles under way have ended and been printed:
// a watch without --count has no end of its own, so that is its normal end (0); one with --count
// is cut short, and ends with 128 + the signal's number after its last row, as the other commands
// end. A trace or standard output that cannot be written ends the watch at once (7).
class Watch : public QObject
{
public:
    explicit Watch(const Invocation &invocation) : invocation_(invocation), several_(invocation.ports.size() > 1)
    {
        const PortWatch::Owner owner {
            .receiver = this,
            .row = [this](int, const QString &text) { printRow(text); },
            .prepared =
                [this](int index, bool) {
                    ports_[std::size_t(index)].outcome.opened = true;
                    onPrepared();
                },
            .ended = [this](int index, const PortOutcome &outcome) { onEnded(index, outcome); },
        };
        for (qsizetype i = 0; i < invocation.ports.size(); ++i) {
            Port &port = ports_.emplace_back();
            port.watch = std::make_unique<PortWatch>(int(i), invocation, invocation.ports[i], several_, owner);
            if (several_) {
                port.thread = std::make_unique<QThread>();
                port.watch->moveToThread(port.thread.get());
            }
        }
    }

    ~Watch() override
    {
        for (Port &port : ports_) {
            if (port.thread) {
                // A watch that ends before its ports began (standard output that takes no header)
                // closes each port in its own thread: its port and timers belong there.
                if (!port.ended)
                    QMetaObject::invokeMethod(port.watch.get(), &PortWatch::release, Qt::BlockingQueuedConnection);
                port.thread->quit();
                port.thread->wait();
            }
        }
    }

    ExitStatus exec()
    {
        // Every port opened (or found unable to open) before the first row: the rows of all ports
        // start together, and a single port that cannot be opened ends the watch before it began.
        if (!several_) {
            ports_.front().watch->prepare();
        } else {
            for (Port &port : ports_) {
                port.thread->start();
                QMetaObject::invokeMethod(port.watch.get(), &PortWatch::prepare, Qt::QueuedConnection);
            }
            if (waiting_ > 0)
                loop_.exec();
        }
        core::TerminationSignals stopSignals;
        connect(&stopSignals, &core::TerminationSignals::received, this, &Watch::stop);
        if (!stopSignals.isWatching())
            throw CommandFailure(ExitStatus::Usage, QStringLiteral("cannot catch SIGINT and SIGTERM"));
        int opened = 0;
        for (Port &port : ports_) {
            if (port.outcome.opened)
                ++opened;
            else if (!port.outcome.openFailure.isEmpty())
                printError(QStringLiteral("%1: %2").arg(label(port), port.outcome.openFailure));
        }
        if (opened == 0)
            throw CommandFailure(ExitStatus::PortFailed, QStringLiteral("no port could be opened"));
        if (invocation_.csv)
            printLine(
                (several_ ? QStringLiteral("port,device,adapter_serial,") : QString()) + core::sampleCsvHeader(), true);
        running_ = opened;
        for (Port &port : ports_) {
            if (port.outcome.opened)
                QMetaObject::invokeMethod(port.watch.get(), &PortWatch::begin, Qt::AutoConnection);
        }
        loop_.exec();
        return end();
    }

private:
    struct Port
    {
        std::unique_ptr<PortWatch> watch;
        std::unique_ptr<QThread> thread;
        PortOutcome outcome;
        bool ended = false;
    };

    QString label(const Port &port) const
    {
        const PortChoice &choice = invocation_.ports[qsizetype(&port - ports_.data())];
        return choice.name.isEmpty() ? choice.device : choice.name;
    }

    void onPrepared()
    {
        if (--waiting_ == 0)
            loop_.quit();
    }

    // In the thread of the port whose row it is.
    void printRow(const QString &text)
    {
        const std::lock_guard lock(outputMutex_);
        if (outputFailed_)
            return;
        // A line that cannot be written ends the watch: a log that silently stays empty is worse
        // than none.
        if (!tryPrintLine(text, true)) {
            outputFailed_ = true;
            QMetaObject::invokeMethod(
                this, [this] { stopAll(0); }, Qt::AutoConnection);
        }
    }

    void onEnded(int index, const PortOutcome &outcome)
    {
        Port &port = ports_[std::size_t(index)];
        const bool wasRunning = port.outcome.opened;
        port.outcome = outcome;
        port.ended = true;
        if (port.thread)
            port.thread->quit();
        if (!wasRunning && waiting_ > 0) {
            // A port that could not be opened ends before the watch begins.
            onPrepared();
            return;
        }
        if (--running_ == 0)
            loop_.quit();
    }

    void stop(int signalNumber)
    {
        if (signalNumber != 0 && signalNumber_ == 0)
            signalNumber_ = signalNumber;
        stopAll(signalNumber);
    }

    void stopAll(int signalNumber)
    {
        for (Port &port : ports_) {
            if (!port.ended)
                QMetaObject::invokeMethod(
                    port.watch.get(), [watch = port.watch.get(), signalNumber] { watch->stop(signalNumber); },
                    Qt::AutoConnection);
        }
    }

    ExitStatus end()
    {
        for (Port &port : ports_) {
            if (port.thread)
                port.thread->wait();
        }
        QList<std::pair<ExitStatus, QString>> failures;
        int cyclesInAll = 0;
        for (const Port &port : ports_) {
            const PortOutcome &outcome = port.outcome;
            if (!outcome.opened) {
                failures.append({ExitStatus::PortFailed, {}});
                continue;
            }
            cyclesInAll = std::max(cyclesInAll, outcome.cycles);
            for (const QString &line : outcome.summary)
                printError(several_ ? QStringLiteral("%1: %2").arg(label(port), line) : line);
        }
        if (signalNumber_ != 0 && invocation_.count) {
            if (several_)
                printError(QStringLiteral("cut short after %1 of %2 cycles").arg(cyclesInAll).arg(*invocation_.count));
            else
                printError(QStringLiteral("cut short after %1 of %2 cycles")
                               .arg(ports_.front().outcome.cycles)
                               .arg(*invocation_.count));
        }
        if (outputFailed_)
            throw outputFailure();
        // The trace's failure was said when it happened.
        if (ports_.front().outcome.traceFailed)
            return ExitStatus::OutputFailed;
        if (signalNumber_ != 0 && invocation_.count)
            return interruptedBy(signalNumber_);
        // A watch in which no cycle read both blocks has not watched the module whole: 4, as a read
        // whose second block failed. The cycles that kept their first block are said apart.
        for (const Port &port : ports_) {
            const PortOutcome &outcome = port.outcome;
            if (!outcome.opened || outcome.goodCycles > 0)
                continue;
            QString text;
            if (outcome.firstBlockOnlyCycles > 0)
                text = QStringLiteral("no cycle of %1 read both blocks; %2 read %3 only (the last failure: %4)")
                           .arg(outcome.cycles)
                           .arg(outcome.firstBlockOnlyCycles)
                           .arg(core::kFirstBlock.name(), outcome.lastFailure);
            else
                text = QStringLiteral("no cycle of %1 got a valid reply (the last: %2)")
                           .arg(outcome.cycles)
                           .arg(outcome.lastFailure);
            failures.append({ExitStatus::NoAnswer, several_ ? QStringLiteral("%1: %2").arg(label(port), text) : text});
        }
        if (failures.isEmpty())
            return ExitStatus::Done;
        // The worst port's status: one that could not be opened (5) over one without a good cycle (4).
        std::stable_sort(
            failures.begin(), failures.end(), [](const auto &a, const auto &b) { return int(a.first) > int(b.first); });
        for (qsizetype i = 1; i < failures.size(); ++i) {
            if (!failures[i].second.isEmpty())
                printError(failures[i].second);
        }
        if (failures.first().second.isEmpty())
            return failures.first().first; // the port's failure was said at the start
        throw CommandFailure(failures.first().first, failures.first().second);
    }

public:
    // With one port, its trace's judgement of the watch's status.
    ExitStatus traceStatus(ExitStatus status) const { return ports_.front().watch->traceStatus(status); }

private:
    const Invocation &invocation_;
    const bool several_;
    std::vector<Port> ports_;
    QEventLoop loop_;
    int waiting_ = int(invocation_.ports.size()) > 1 ? int(invocation_.ports.size()) : 0;
    int running_ = 0;
    std::mutex outputMutex_; // standard output and outputFailed_, while the ports' threads run
    bool outputFailed_ = false;
    int signalNumber_ = 0;
};

} // namespace

ExitStatus runWatch(const Invocation &invocation)
{
    Watch watch(invocation);
    const ExitStatus status = watch.exec();
    return watch.traceStatus(status);
}

} // namespace cli
