#include "cli/commands.h"
#include "cli/module_link.h"
#include "cli/output.h"
#include "cli/poll.h"
#include "link/ports.h"
#include "settings/calibration_sequence.h"
#include "toolkit/failure.h"
#include "toolkit/scoped_flag.h"
#include "toolkit/timer.h"

#include <QEventLoop>
#include <QFile>

#include <cstdio>

#include <unistd.h>

namespace cli {
namespace {

// Steps 0, 1 and 3 are commands; step 2 writes the calibration block.
constexpr std::uint8_t kBlockWriteStep = 2;
// After the four steps, one more tick of the step timer reads the coefficient back: the module
// gets the same second after the last command as between the others.
constexpr std::uint8_t kReadBackStep = settings::kCalibrationSteps;

// The window's write sequence: one step at each tick of Timer1, a second apart, all to module
// address 0 at 0xF000; during the block write Timer1 rests, so that the last command comes a
// whole interval after the write has ended. Where the window asks the operator (a command without
// its reply, a port that cannot be opened), the command line repeats the step up to `retries`
// times and then gives up. The coefficient is read back from `address` at the tick after the
// last step.
class WriteSequence : public QObject
{
public:
    WriteSequence(ModuleLink &link, std::uint8_t address, int retries, std::int16_t coefficient)
        : link_(link), address_(address), retries_(retries), coefficient_(coefficient)
    {
        connect(&Timer1, &toolkit::Timer::tick, this, &WriteSequence::onTimer1Tick);
    }

    // Runs the sequence; Done when the module holds the new coefficient, or throws CommandFailure.
    void exec()
    {
        link_.state().Set_Step = 0;
        retriesLeft_ = retries_;
        Timer1.setEnabled(true);
        loop_.exec();
        if (status_ != ExitStatus::Done)
            throw CommandFailure(status_, message_);
    }

private:
    QString stepName() const
    {
        const std::uint8_t step = link_.state().Set_Step;
        if (step == kReadBackStep)
            return QStringLiteral("the read-back of the coefficient");
        return QStringLiteral("calibration step %1 of %2").arg(step + 1).arg(settings::kCalibrationSteps);
    }

    // Takes one retry from the step's budget; false when it is used up.
    bool takeRetry()
    {
        if (retriesLeft_ <= 0)
            return false;
        --retriesLeft_;
        return true;
    }

    void nextStep()
    {
        ++link_.state().Set_Step;
        retriesLeft_ = retries_;
    }

    void onTimer1Tick()
    {
        if (stepInProgress_ || finished_)
            return;
        const toolkit::ScopedFlag step(stepInProgress_);

        link_.state().Com_Port = link_.port().Com_Port;
        if (!link_.ports().Open_Port()) {
            // The window warns and tries the same step at the next tick until the port is back.
            if (!takeRetry())
                finish(ExitStatus::PortFailed,
                    QStringLiteral("%1: the port %2 cannot be opened any more").arg(stepName(), link_.port().device));
            return;
        }
        try {
            performStep();
        } catch (const toolkit::Failure &failure) {
            // A second failure of the port inside a command's exchange, or a failure of the discard
            // after the block write: the same step again at the next tick.
            Timer1.setEnabled(true);
            if (!takeRetry())
                finish(ExitStatus::NoAnswer, QStringLiteral("%1: the port failed: %2").arg(stepName(), failure.text()));
        }
    }

    void performStep()
    {
        const std::uint8_t step = link_.state().Set_Step;
        if (step == kReadBackStep) {
            readBack();
            return;
        }
        if (step == kBlockWriteStep) {
            // The block write is not asked about: it is sent again right away while retries last.
            Timer1.setEnabled(false);
            while (!settings::calibrationExchange(link_.transactions(), step)) {
                if (!takeRetry() || !link_.ports().Open_Port()) {
                    finish(ExitStatus::NoAnswer,
                        QStringLiteral("%1 (the block write) got no reply of %2 bytes")
                            .arg(stepName())
                            .arg(modlink::kCalibrationBlockReplyLength));
                    return;
                }
            }
            Timer1.setEnabled(true);
            nextStep();
            return;
        }
        // A command without its reply asks the link's operator, which answers from the budget.
        link_.setCommandRetries(retriesLeft_);
        struct BudgetScope
        {
            WriteSequence &sequence;
            ~BudgetScope() { sequence.retriesLeft_ = sequence.link_.commandRetriesLeft(); }
        } budget {*this};
        const bool answered = settings::calibrationExchange(link_.transactions(), step);
        if (!answered) {
            finish(ExitStatus::NoAnswer,
                QStringLiteral("%1 (a command) got no reply of %2 bytes")
                    .arg(stepName())
                    .arg(modlink::kCommandReplyLength));
            return;
        }
        nextStep();
    }

    void readBack()
    {
        const BlockRead read = link_.readBlock(kSecondBlock, address_, retries_);
        if (!read.good()) {
            finish(read.fault == ReadFault::PortNotOpen ? ExitStatus::PortFailed : ExitStatus::NoAnswer,
                QStringLiteral("the coefficient was written, but %1").arg(read.message(kSecondBlock)));
            return;
        }
        try {
            const std::int16_t held = monitor::calFactorFromReply(read.reply);
            if (held == coefficient_)
                finish(ExitStatus::Done, {});
            else
                finish(ExitStatus::NotHeld,
                    QStringLiteral("the module holds the coefficient %1, not %2").arg(held).arg(coefficient_));
        } catch (const toolkit::Failure &) {
            finish(ExitStatus::NotHeld,
                QStringLiteral("the module holds %1 in register 27, not the coefficient %2")
                    .arg(static_cast<int>(
                        monitor::registerRaw(read.reply, monitor::kCalFactorRegister, kSecondBlock.start)))
                    .arg(coefficient_));
        }
    }

    void finish(ExitStatus status, const QString &message)
    {
        finished_ = true;
        status_ = status;
        message_ = message;
        link_.state().Set_Step = 0;
        Timer1.setEnabled(false);
        loop_.quit();
    }

    ModuleLink &link_;
    const std::uint8_t address_;
    const int retries_;
    const std::int16_t coefficient_;
    toolkit::Timer Timer1 {settings::kCalibrationStepInterval};
    QEventLoop loop_;
    int retriesLeft_ = 0;
    bool stepInProgress_ = false;
    bool finished_ = false;
    ExitStatus status_ = ExitStatus::Done;
    QString message_;
};

// The longest answer taken from the terminal.
constexpr qint64 kLongestAnswer = 64;

// Asks on the terminal; only y or yes (in any case) confirms, and no answer (end of input) does
// not.
bool confirmed(std::int16_t coefficient)
{
    const QByteArray prompt =
        QStringLiteral("Write the coefficient %1 to the module? [y/N] ").arg(coefficient).toUtf8();
    std::fwrite(prompt.constData(), 1, static_cast<std::size_t>(prompt.size()), stderr);
    std::fflush(stderr);
    QFile input;
    // Unbuffered: the answer is taken up to its line break, and no further.
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return false;
    const QString text = QString::fromLocal8Bit(input.readLine(kLongestAnswer)).trimmed().toLower();
    return text == QLatin1String("y") || text == QLatin1String("yes");
}

} // namespace

ExitStatus runCalibrate(const Invocation &invocation)
{
    if (!invocation.yes && ::isatty(STDIN_FILENO) != 1)
        throw CommandFailure(ExitStatus::Usage,
            QStringLiteral("calibrate asks for confirmation on a terminal, and standard input is none: give --yes "
                           "to write without asking"));

    ModuleLink link(invocation.port);
    link.open();
    const PollResult result = poll(link, invocation.address, invocation.retries);
    if (!result.reading)
        throw CommandFailure(result.status, result.message);
    const Reading &reading = *result.reading;

    // The window's arithmetic, from the DC text it would show and the coefficient it would hold.
    std::int16_t coefficient = 0;
    try {
        coefficient = settings::newCoefficient(reading.values.dc, reading.coefficient, invocation.measured);
    } catch (const toolkit::Failure &failure) {
        throw CommandFailure(ExitStatus::Refused,
            QStringLiteral("no coefficient follows from DC %1, the coefficient %2 and %3 V measured (%4); nothing "
                           "was sent")
                .arg(reading.values.dc)
                .arg(reading.coefficient)
                .arg(invocation.measured, failure.text()));
    }
    if (!settings::coefficientAccepted(coefficient))
        throw CommandFailure(ExitStatus::Refused,
            QStringLiteral("the new coefficient %1 (from DC %2, the coefficient %3 and %4 V measured) is outside 701 "
                           "to 1399; nothing was sent")
                .arg(coefficient)
                .arg(reading.values.dc)
                .arg(reading.coefficient)
                .arg(invocation.measured));
    printLine(QStringLiteral("%1 -> %2").arg(reading.coefficient).arg(coefficient), true);
    if (!invocation.yes && !confirmed(coefficient))
        throw CommandFailure(ExitStatus::Declined, QStringLiteral("not confirmed; nothing was sent"));

    settings::prepareCalibrationBlock(link.state());
    settings::storeCoefficient(link.state(), coefficient);
    WriteSequence sequence(link, invocation.address, invocation.retries, coefficient);
    sequence.exec();
    printLine(QStringLiteral("the module holds %1").arg(coefficient));
    return ExitStatus::Done;
}

} // namespace cli
