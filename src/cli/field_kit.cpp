#include "cli/field_kit.h"

#include "cli/exit_status.h"
#include "cli/module_view.h"
#include "cli/output.h"
#include "core/protocol.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace cli {
namespace {

double msecs(std::chrono::microseconds time) { return double(time.count()) / 1000.0; }

// The value below which `fraction` of the sorted values lie, by the nearest rank.
double percentile(const QList<double> &sorted, double fraction)
{
    const auto rank = static_cast<qsizetype>(std::ceil(fraction * double(sorted.size())));
    return sorted[std::clamp<qsizetype>(rank - 1, 0, sorted.size() - 1)];
}

QString ms(double value) { return QString::number(value, 'f', 1) + QStringLiteral(" ms"); }

} // namespace

// The trace's file, which tells its owner of the first write that fails, while the exchange
// that wrote is still under way.
class TraceFile::Sink : public QFile
{
public:
    explicit Sink(std::function<void(int)> failed) : failed_(std::move(failed)) { }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        if (broken_)
            return -1;
        errno = 0;
        const qint64 written = QFile::writeData(data, length);
        if (written != length) {
            broken_ = true;
            failed_(errno);
        }
        return written;
    }

private:
    std::function<void(int)> failed_;
    bool broken_ = false;
};

TraceFile::TraceFile(core::Session &session, const QString &name) : session_(session), name_(name)
{
    if (name.isEmpty())
        return;
    // Unbuffered: each line is on disk once written, so a trace of a session that ends badly
    // still holds its last frames, and a full disk shows at the line that did not fit.
    file_ = std::make_unique<Sink>([this](int error) { writeFailed(error); });
    bool opened = false;
    if (name == u"-") {
        opened = file_->open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    } else {
        file_->setFileName(name);
        opened = file_->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }
    if (!opened)
        throw CommandFailure(ExitStatus::OutputFailed,
            QStringLiteral("cannot write the trace to %1: %2; nothing was sent")
                .arg(printable(name), file_->errorString()));
    // The trace's first line is written here: a trace that cannot take even that (/dev/full)
    // fails the command before anything is sent, as one that cannot be created does.
    session_.traceTo(file_.get());
    if (failed()) {
        session_.traceTo(nullptr);
        told_ = true;
        throw CommandFailure(ExitStatus::OutputFailed,
            QStringLiteral("cannot write the trace to %1: %2; nothing was sent")
                .arg(name == u"-" ? QStringLiteral("standard error") : printable(name), file_->errorString()));
    }
    starting_ = false;
}

TraceFile::~TraceFile()
{
    if (!file_)
        return;
    session_.traceTo(nullptr);
    file_->flush();
    if (failed() && !told_)
        printError(failureText());
}

bool TraceFile::failed() const { return file_ && file_->error() != QFileDevice::NoError; }

QString TraceFile::failureText() const
{
    const QString where = name_ == u"-" ? QStringLiteral("standard error") : printable(name_);
    return QStringLiteral("cannot write the trace to %1: %2; the trace is cut short").arg(where, file_->errorString());
}

void TraceFile::writeFailed(int error)
{
    // Said at once: a day's watch must not find out at its end that its trace stopped at noon.
    // A reader that went away (`--trace - 2>&1 | head`) is not told: the program ends quietly by
    // SIGPIPE once the command has ended in order.
    told_ = true;
    if (error == EPIPE)
        noteReaderWentAway();
    else if (!starting_)
        printError(failureText());
    if (starting_)
        return;
    if (failed_)
        failed_();
}

ExitStatus TraceFile::finish(ExitStatus status)
{
    if (!failed() || status != ExitStatus::Done)
        return status;
    return ExitStatus::OutputFailed;
}

QString numbersJson(const core::DecodedNumbers &numbers)
{
    QList<std::pair<QString, QString>> members;
    const QStringList names = numberNames();
    const QStringList texts = numberTexts(numbers);
    for (qsizetype i = 0; i < names.size(); ++i)
        members.append({names[i], texts[i]});
    return jsonObject(members);
}

void LineHealth::add(const core::PollResult &result)
{
    ++cycles_;
    if (result.good()) {
        ++good_;
    } else if (core::firstBlockKept(result)) {
        ++firstBlockOnly_;
        ++firstBlockOnlyByCause_[causeOf(result)];
    } else {
        ++failedByCause_[causeOf(result)];
    }
    const struct
    {
        const std::optional<std::chrono::microseconds> &roundTrip;
        const core::Block &block;
    } reads[] {{result.firstReadRoundTrip, core::kFirstBlock}, {result.secondReadRoundTrip, core::kSecondBlock}};
    for (const auto &read : reads) {
        if (!read.roundTrip)
            continue;
        roundTripsMs_.append(msecs(*read.roundTrip));
        aboveWireMs_.append(
            msecs(*read.roundTrip) - msecs(core::wireTime(core::kReadRequestLength + read.block.replyLength)));
    }
}

QStringList LineHealth::summary() const
{
    const auto byCause = [](const QMap<QString, int> &counts) {
        QStringList causes;
        for (auto cause = counts.cbegin(); cause != counts.cend(); ++cause)
            causes.append(QStringLiteral("%1 %2").arg(cause.value()).arg(cause.key()));
        return causes.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(causes.join(QStringLiteral(", ")));
    };
    QString counts = QStringLiteral("watch: %1 cycles, %2 good").arg(cycles_).arg(good_);
    if (firstBlockOnly_ > 0)
        counts += QStringLiteral(", %1 with %2 only%3")
                      .arg(firstBlockOnly_)
                      .arg(core::kFirstBlock.name(), byCause(firstBlockOnlyByCause_));
    const int failed = cycles_ - good_ - firstBlockOnly_;
    counts += QStringLiteral(", %1 failed%2").arg(failed).arg(byCause(failedByCause_));
    QStringList lines {counts};
    if (roundTripsMs_.isEmpty()) {
        lines.append(QStringLiteral("round trip: no read was answered"));
        return lines;
    }
    QList<double> sorted = roundTripsMs_;
    std::sort(sorted.begin(), sorted.end());
    lines.append(
        QStringLiteral("round trip of %1 reads: minimum %2, median %3, 95th percentile %4, maximum %5")
            .arg(sorted.size())
            .arg(ms(sorted.front()), ms(percentile(sorted, 0.5)), ms(percentile(sorted, 0.95)), ms(sorted.back())));
    QList<double> above = aboveWireMs_;
    std::sort(above.begin(), above.end());
    const auto wire = [](const core::Block &block) {
        return ms(msecs(core::wireTime(core::kReadRequestLength + block.replyLength)));
    };
    // A real line cannot be faster than its bytes; a simulator on a pseudo-terminal, which takes a
    // request at once, can.
    const double median = percentile(above, 0.5);
    lines.append(
        QStringLiteral("the line runs %1 %2 the reads' time on the wire (median; %3 for %4, %5 for %6 "
                       "at %7 baud)")
            .arg(ms(std::fabs(median)), median < 0 ? QStringLiteral("below") : QStringLiteral("above"),
                wire(core::kFirstBlock), core::kFirstBlock.name(), wire(core::kSecondBlock), core::kSecondBlock.name())
            .arg(core::kBaudRate));
    return lines;
}

} // namespace cli
