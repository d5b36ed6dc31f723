#include "cli/commands.h"
#include "cli/field_kit.h"
#include "cli/module_view.h"
#include "cli/output.h"
#include "core/adapters.h"
#include "core/calibration.h"
#include "core/calibration_record.h"
#include "core/decoding.h"
#include "core/failure.h"
#include "core/node_access.h"
#include "core/numbers.h"
#include "core/protocol.h"
#include "core/sample_csv.h"
#include "core/termination_signals.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

namespace cli {
namespace {

// While a calibration's steps run, a reader that goes away (of standard output, or of a trace on
// standard error) must not end the program between two steps: SIGPIPE is ignored meanwhile, the
// write fails instead, and the failure is told once the module holds its coefficient.
class PipeSignalHeld
{
public:
    PipeSignalHeld()
    {
#ifdef SIGPIPE
        previous_ = std::signal(SIGPIPE, SIG_IGN);
#endif
    }
    ~PipeSignalHeld()
    {
#ifdef SIGPIPE
        std::signal(SIGPIPE, previous_);
#endif
    }
    PipeSignalHeld(const PipeSignalHeld &) = delete;
    PipeSignalHeld &operator=(const PipeSignalHeld &) = delete;

private:
    void (*previous_)(int) = SIG_DFL; // Windows has no SIGPIPE: a write to a closed pipe fails there
};

// The command line's view of the write sequence: the window's four steps a second apart, all to
// module address 0 at 0xF000. Where the window asks the operator (a command without its reply, a
// port that cannot be opened), the command line repeats the step up to --retries times and then
// gives up; an unanswered block write is sent again at once while the retries last. The
// coefficient is read back from --address at the tick after the last step.
class CalibrationRun : public core::CalibrationView
{
public:
    CalibrationRun(core::Session &session, const Invocation &invocation, std::int16_t coefficient)
        : invocation_(invocation), coefficient_(coefficient), sequence_(session, *this,
                                                                  {.stepRetries = invocation.retries,
                                                                      .resendUnansweredBlockWrite = true,
                                                                      .readBackAddress = invocation.address})
    { }

    // Writes the coefficient. Status Done when the module holds it; otherwise the status and the
    // line for standard error, with what the module holds afterwards where steps went out.
    ExitStatus status() const { return status_; }
    const QString &message() const { return message_; }
    // The steps whose request went out (0 to 4), and the coefficient read back afterwards.
    int stepsSent() const { return stepsSent_; }
    std::optional<int> heldAfter() const { return heldAfter_; }

    void exec()
    {
        // Until the first step goes out (a step's interval after the start), SIGINT, SIGTERM and
        // SIGHUP end the program with nothing sent, as they end the other commands. Once it has,
        // a module left between its calibration steps is worse than a few more seconds: they are
        // taken, said, and the steps and the read-back run to their end. SIGKILL is the way out.
        const PipeSignalHeld pipeSignal;
        core::TerminationSignals termination;
        QObject::connect(&termination, &core::TerminationSignals::received, &loop_, [this](int signalNumber) {
            interruptedBy_ = signalNumber;
            if (sequence_.cancelBeforeFirstStep())
                return;
            if (std::exchange(signalTold_, true))
                return;
            printError(QStringLiteral("the calibration is under way: finishing its steps and the read-back (a few "
                                      "seconds); SIGKILL ends it at once"));
        });
        sequence_.start(coefficient_);
        loop_.exec();
    }

    bool retryUnansweredCommand() override { return false; }

    void calibrationEnded(const core::CalibrationResult &result) override
    {
        end(result);
        loop_.quit();
    }

private:
    static QString stepName(std::uint8_t step)
    {
        return QStringLiteral("calibration step %1 of %2").arg(step + 1).arg(core::kCalibrationSteps);
    }

    void end(const core::CalibrationResult &result)
    {
        using core::CalibrationOutcome;
        status_ = ExitStatus::NoAnswer;
        switch (result.outcome) {
        case CalibrationOutcome::Written: stepsSent_ = core::kCalibrationSteps; break;
        case CalibrationOutcome::StepUnanswered:
        case CalibrationOutcome::PortFailure: stepsSent_ = result.step + 1; break;
        case CalibrationOutcome::PortLost: stepsSent_ = result.step; break;
        default: break;
        }
        switch (result.outcome) {
        case CalibrationOutcome::Written: break;
        case CalibrationOutcome::Rejected: return; // not begun from the texts here
        case CalibrationOutcome::Cancelled:
            status_ = interruptedBy(interruptedBy_);
            message_ = QStringLiteral("interrupted before the first calibration step went out; nothing was sent");
            return;
        case CalibrationOutcome::StepUnanswered:
            message_ = result.step == core::kBlockWriteStep
                ? QStringLiteral("%1 (the block write) got no reply of %2 bytes")
                      .arg(stepName(result.step))
                      .arg(core::kCalibrationBlockReplyLength)
                : QStringLiteral("%1 (a command) got no reply of %2 bytes")
                      .arg(stepName(result.step))
                      .arg(core::kCommandReplyLength);
            return;
        case CalibrationOutcome::PortLost:
            status_ = ExitStatus::PortFailed;
            message_ = QStringLiteral("%1: the port %2 cannot be opened any more")
                           .arg(stepName(result.step), invocation_.port.device);
            return;
        case CalibrationOutcome::PortFailure:
            status_ = ExitStatus::PortFailed;
            message_ = QStringLiteral("%1: the port failed: %2").arg(stepName(result.step), result.failureText);
            return;
        }
        const core::BlockRead &read = *result.readBack;
        if (!read.good()) {
            status_ = statusOf(read);
            message_ = QStringLiteral("the coefficient was written, but %1")
                           .arg(messageOf(read, core::kSecondBlock, invocation_.port.device));
            return;
        }
        status_ = ExitStatus::NotHeld;
        try {
            const std::int16_t held = core::calFactorFromReply(read.reply);
            heldAfter_ = held;
            if (held == coefficient_)
                status_ = ExitStatus::Done;
            else
                message_ = QStringLiteral("the module holds the coefficient %1, not %2").arg(held).arg(coefficient_);
        } catch (const core::Failure &) {
            message_ = QStringLiteral("the module holds %1 in register 27, not the coefficient %2")
                           .arg(core::rawCalFactor(read.reply))
                           .arg(coefficient_);
        }
    }

    const Invocation &invocation_;
    const std::int16_t coefficient_;
    core::Calibration sequence_;
    QEventLoop loop_;
    ExitStatus status_ = ExitStatus::Done;
    QString message_;
    bool signalTold_ = false;
    int interruptedBy_ = 0;
    int stepsSent_ = 0;
    std::optional<int> heldAfter_;
};

// After a calibration that went wrong once a step had gone out, the module may hold the new
// coefficient, the old one, or neither: one read of both blocks says which (its retries as
// --retries), and the DC value that goes with it.
core::PollResult readAfter(core::Session &session, const Invocation &invocation)
{
    AddressedPoll view(invocation.address);
    core::PollCycle cycle(session, view, {.readRetries = invocation.retries});
    return cycle.run();
}

// Why the arithmetic gave no coefficient, in words.
QString whyNoCoefficient(const core::CoefficientProposal &proposal)
{
    switch (proposal.failureNumber) {
    case core::kOverflow: return QStringLiteral("the result does not fit the coefficient's 16 bits");
    case core::kDivisionByZero: return QStringLiteral("a division by zero");
    case core::kTypeMismatch: return QStringLiteral("the DC value is no number");
    default: return proposal.failureText;
    }
}

// The longest answer taken from the terminal.
constexpr qint64 kLongestAnswer = 64;

// Asks on the terminal; only y or yes (in any case) confirms, and no answer (end of input) does
// not. The question is asked on the terminal that answers it (standard input), so that it is seen
// whatever standard error is redirected to.
bool confirmed(const QString &question)
{
    const QByteArray prompt = question.toUtf8();
    if (::write(STDIN_FILENO, prompt.constData(), static_cast<std::size_t>(prompt.size())) != prompt.size()) {
        std::fwrite(prompt.constData(), 1, static_cast<std::size_t>(prompt.size()), stderr);
        std::fflush(stderr);
    }
    QFile input;
    // Unbuffered: the answer is taken up to its line break, and no further.
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return false;
    const QString text = QString::fromLocal8Bit(input.readLine(kLongestAnswer)).trimmed().toLower();
    return text == QLatin1String("y") || text == QLatin1String("yes");
}

bool confirmed(std::int16_t coefficient, const QString &device)
{
    // The calibration goes to address 0, which every module on the line takes: the question says
    // so, since a coefficient computed from one module's reading would reach all of them.
    return confirmed(
        QStringLiteral("The calibration goes to every module on %1 (address 0). Write the coefficient %2 to "
                       "every module on this line? [y/N] ")
            .arg(device)
            .arg(coefficient));
}

// How the record file is opened and flushed on each system. Windows has no close-on-exec flag (its
// handles are not inherited unless asked) and calls fsync _commit; its files are opened binary, so
// that a line ends in a line feed alone there too.
#ifdef _WIN32
constexpr int kRecordOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_BINARY;
int syncToDisk(int fd) { return ::_commit(fd); }
#else
constexpr int kRecordOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
int syncToDisk(int fd) { return ::fsync(fd); }
#endif

// The record file of --record, opened for appending before anything goes to a module: a folder
// that does not exist, or a file that may not be written, is refused then.
class RecordFile
{
public:
    explicit RecordFile(const QString &path) : path_(path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), kRecordOpenFlags, 0644);
        if (fd_ < 0)
            throw CommandFailure(ExitStatus::OutputFailed,
                QStringLiteral("the record file %1 cannot be opened (%2); nothing was sent")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ~RecordFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // Appends the record as one line in one write, and flushes it to the disk. Empty when it is
    // there; otherwise why not.
    QString append(const QString &record)
    {
        const QByteArray line = record.toUtf8() + '\n';
        ssize_t written = -1;
        do {
            written = ::write(fd_, line.constData(), static_cast<std::size_t>(line.size()));
        } while (written < 0 && errno == EINTR);
        if (written < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (written != line.size())
            return QStringLiteral("only %1 of its %2 bytes were written").arg(written).arg(line.size());
        // A file that cannot be synchronised (a pipe, a terminal) has nothing to flush.
        if (syncToDisk(fd_) != 0 && errno != EINVAL && errno != EROFS)
            return QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    const QString &path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};

// What the module holds after a calibration, said plainly for a record that could not be written:
// nobody must calibrate it twice, nor believe in a calibration that did not happen.
QString moduleState(const core::CalibrationFacts &facts)
{
    const auto held = [&](const std::optional<int> &value) {
        return value ? QString::number(*value) : QStringLiteral("an unknown coefficient");
    };
    switch (facts.verdict) {
    case core::CalibrationVerdict::WrittenAndConfirmed:
        return QStringLiteral("the module WAS calibrated: it holds the new coefficient %1 (before: %2)")
            .arg(held(facts.coefficientAfter), held(facts.coefficientBefore));
    case core::CalibrationVerdict::WrittenNotConfirmed:
        return QStringLiteral("the coefficient %1 WAS sent to the module, but not confirmed: it holds %2 (before: %3)")
            .arg(held(facts.coefficientWritten), held(facts.coefficientAfter), held(facts.coefficientBefore));
    case core::CalibrationVerdict::NotWritten: break;
    }
    return QStringLiteral("the module was NOT calibrated: nothing was written, it holds %1")
        .arg(held(facts.coefficientBefore));
}

// Calibrates the module of one port: the whole command with one --port.
ExitStatus calibrateModule(const Invocation &invocation, RecordFile *record, const QString &prefix);

} // namespace

ExitStatus runCalibrate(const Invocation &invocation)
{
    if (!invocation.yes && ::isatty(STDIN_FILENO) != 1)
        throw CommandFailure(ExitStatus::Usage,
            QStringLiteral("calibrate asks for confirmation on a terminal, and standard input is none: give --yes "
                           "to write without asking"));
    std::optional<RecordFile> record;
    if (!invocation.record.isEmpty())
        record.emplace(invocation.record);
    if (invocation.ports.size() <= 1)
        return calibrateModule(invocation, record ? &*record : nullptr, QString());

    // Modules on one supply: each is calibrated in turn with the one reference, after one question.
    QStringList names;
    for (const PortChoice &port : invocation.ports)
        names.append(port.name.isEmpty() ? port.device : port.name);
    if (!invocation.yes
        && !confirmed(QStringLiteral("Calibrate the modules on %1 with %2 V measured, each with the coefficient its "
                                     "own reading gives (the steps go to address 0 of each line)? [y/N] ")
                          .arg(names.join(QStringLiteral(", ")), invocation.measured)))
        throw CommandFailure(ExitStatus::Declined, QStringLiteral("not confirmed; nothing was sent"));
    std::optional<ExitStatus> firstFailure;
    int calibrated = 0;
    for (qsizetype i = 0; i < invocation.ports.size(); ++i) {
        Invocation one = invocation;
        one.port = invocation.ports.at(i);
        one.ports = {one.port};
        one.yes = true;
        const QString prefix = names.at(i) + QStringLiteral(": ");
        try {
            calibrateModule(one, record ? &*record : nullptr, prefix);
            ++calibrated;
        } catch (const CommandFailure &failure) {
            // A signal before the first step of a port ends the whole run: the operator wants out.
            if (static_cast<int>(failure.status()) > 128) {
                printError(prefix + failure.text());
                throw CommandFailure(failure.status(),
                    QStringLiteral("interrupted: %1 of %2 modules calibrated").arg(calibrated).arg(names.size()));
            }
            if (!firstFailure)
                firstFailure = failure.status();
            printError(prefix + failure.text());
        }
    }
    if (firstFailure)
        throw CommandFailure(
            *firstFailure, QStringLiteral("%1 of %2 modules calibrated").arg(calibrated).arg(names.size()));
    return ExitStatus::Done;
}

namespace {

ExitStatus calibrateModule(const Invocation &invocation, RecordFile *record, const QString &prefix)
{
    core::CalibrationFacts facts;
    facts.time = QDateTime::currentDateTime();
    facts.tool = QStringLiteral("zemtar-cli");
    facts.toolVersion = QStringLiteral(ZEMTAR_VERSION);
    facts.port = invocation.port.name;
    facts.device = invocation.port.device;
    facts.address = invocation.address;
    facts.measuredV = core::strictNumber(invocation.measured);
    facts.operatorName = invocation.operatorName.isEmpty() ? core::loginName() : invocation.operatorName;
    facts.referenceId = invocation.referenceId;
    facts.host = QSysInfo::machineHostName();
    // With --json the record is the one line on standard output, whatever the end: the status
    // and the line on standard error are as without it.
    const auto ending = [&](ExitStatus status, const QString &why) {
        facts.exitStatus = static_cast<int>(status);
        facts.why = why;
        const QString line = core::calibrationRecordJson(facts);
        if (invocation.json)
            printLine(line, true);
        if (record) {
            const QString failure = record->append(line);
            if (!failure.isEmpty())
                throw CommandFailure(ExitStatus::OutputFailed,
                    QStringLiteral("the record could not be written to %1 (%2); %3%4")
                        .arg(record->path(), failure, moduleState(facts),
                            why.isEmpty() ? QString() : QStringLiteral("; %1").arg(why)));
        }
        if (status != ExitStatus::Done)
            throw CommandFailure(status, why);
        return status;
    };

    core::Session session(invocation.port.portMap);
    TraceFile trace(session, invocation.trace);
    const core::AdapterDetails adapter = core::AdapterRound()(invocation.port.device);
    facts.adapterMaker = adapter.manufacturer;
    facts.adapterProduct = adapter.description;
    facts.adapterSerial = adapter.serialNumber;
    const core::PollResult reading = openAndPoll(session, invocation.port, invocation.address, invocation.retries);
    facts.moduleVersion = reading.values.version;
    facts.dcBeforeV = reading.numbers.dc_v;
    facts.coefficientBefore = reading.coefficient;

    // The window's arithmetic, from the DC text it would show and the coefficient it would hold.
    const core::CoefficientProposal proposal =
        core::proposeCoefficient(reading.values.dc, reading.coefficient, invocation.measured);
    if (!proposal.computed)
        return ending(ExitStatus::Refused,
            QStringLiteral("no coefficient follows from DC %1, the coefficient %2 and %3 V measured (%4); nothing "
                           "was sent")
                .arg(reading.values.dc)
                .arg(reading.coefficient)
                .arg(invocation.measured, whyNoCoefficient(proposal)));
    const std::int16_t coefficient = *proposal.computed;
    if (!proposal.accepted())
        return ending(ExitStatus::Refused,
            QStringLiteral("the new coefficient %1 (from DC %2, the coefficient %3 and %4 V measured) is outside 701 "
                           "to 1399; nothing was sent")
                .arg(coefficient)
                .arg(reading.values.dc)
                .arg(reading.coefficient)
                .arg(invocation.measured));
    if (!invocation.json)
        printLine(prefix + QStringLiteral("%1 -> %2").arg(reading.coefficient).arg(coefficient), true);
    if (!invocation.yes && !confirmed(coefficient, invocation.port.device))
        return ending(ExitStatus::Declined, QStringLiteral("not confirmed; nothing was sent"));
    facts.coefficientWritten = coefficient;

    CalibrationRun run(session, invocation, coefficient);
    run.exec();
    facts.stepsSent = run.stepsSent();
    facts.coefficientAfter = run.heldAfter();
    QString why = run.message();
    if (run.stepsSent() > 0 && !run.heldAfter()) {
        // A step went out and nothing was read back: read the module once more and say what it
        // holds, since the write may have landed although its reply did not come.
        const core::PollResult after = readAfter(session, invocation);
        if (after.good()) {
            facts.coefficientAfter = after.coefficient;
            why += QStringLiteral("; the module now holds %1").arg(after.coefficient);
        } else {
            why += QStringLiteral("; what the module holds is unknown (%1)").arg(core::cycleStatus(after));
        }
        if (after.good() || core::firstBlockKept(after))
            facts.dcAfterV = after.numbers.dc_v;
    } else if (run.heldAfter() && invocation.json) {
        // The record gives the DC value that goes with the coefficient read back.
        const core::PollResult after = readAfter(session, invocation);
        if (after.good() || core::firstBlockKept(after))
            facts.dcAfterV = after.numbers.dc_v;
    }
    if (run.status() == ExitStatus::Done)
        facts.verdict = core::CalibrationVerdict::WrittenAndConfirmed;
    else if (run.stepsSent() > 0)
        facts.verdict = core::CalibrationVerdict::WrittenNotConfirmed;
    if (run.status() != ExitStatus::Done)
        return ending(run.status(), why);
    if (!invocation.json)
        printLine(prefix + QStringLiteral("the module holds %1").arg(coefficient));
    return trace.finish(ending(ExitStatus::Done, QString()));
}

} // namespace

} // namespace cli
