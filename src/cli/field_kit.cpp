#include "cli/field_kit.h"

#include "cli/exit_status.h"
#include "cli/module_view.h"
#include "cli/output.h"
#include "core/protocol.h"

#include <algorithm>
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

TraceFile::TraceFile(modlink::Session &session, const QString &name) : session_(session), name_(name)
{
    if (name.isEmpty())
        return;
    // Unbuffered: each line is on disk once written, so a trace of a session that ends badly
    // still holds its last frames.
    file_ = std::make_unique<QFile>();
    bool opened = false;
    if (name == u"-") {
        opened = file_->open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    } else {
        file_->setFileName(name);
        opened = file_->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }
    if (!opened)
        throw CommandFailure(ExitStatus::OutputFailed,
            QStringLiteral("cannot write the trace to %1: %2; nothing was sent").arg(name, file_->errorString()));
    session_.traceTo(file_.get());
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
    const QString where = name_ == u"-" ? QStringLiteral("standard error") : name_;
    return QStringLiteral("cannot write the trace to %1: %2; the trace is cut short").arg(where, file_->errorString());
}

ExitStatus TraceFile::finish(ExitStatus status)
{
    if (!failed() || status != ExitStatus::Done)
        return status;
    told_ = true;
    throw CommandFailure(ExitStatus::OutputFailed, failureText());
}

QString numbersJson(const monitor::DecodedNumbers &numbers)
{
    QList<std::pair<QString, QString>> members;
    const QStringList names = numberNames();
    const QStringList texts = numberTexts(numbers);
    for (qsizetype i = 0; i < names.size(); ++i)
        members.append({names[i], texts[i]});
    return jsonObject(members);
}

void LineHealth::add(const monitor::PollResult &result)
{
    ++cycles_;
    if (result.good()) {
        ++good_;
    } else if (records::firstBlockKept(result)) {
        ++firstBlockOnly_;
        ++firstBlockOnlyByCause_[causeOf(result)];
    } else {
        ++failedByCause_[causeOf(result)];
    }
    const struct
    {
        const std::optional<std::chrono::microseconds> &roundTrip;
        const modlink::Block &block;
    } reads[] {{result.firstReadRoundTrip, modlink::kFirstBlock}, {result.secondReadRoundTrip, modlink::kSecondBlock}};
    for (const auto &read : reads) {
        if (!read.roundTrip)
            continue;
        roundTripsMs_.append(msecs(*read.roundTrip));
        aboveWireMs_.append(
            msecs(*read.roundTrip) - msecs(modlink::wireTime(modlink::kReadRequestLength + read.block.replyLength)));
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
                      .arg(modlink::kFirstBlock.name(), byCause(firstBlockOnlyByCause_));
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
    const auto wire = [](const modlink::Block &block) {
        return ms(msecs(modlink::wireTime(modlink::kReadRequestLength + block.replyLength)));
    };
    // A real line cannot be faster than its bytes; a simulator on a pseudo-terminal, which takes a
    // request at once, can.
    const double median = percentile(above, 0.5);
    lines.append(QStringLiteral("the line runs %1 %2 the reads' time on the wire (median; %3 for %4, %5 for %6 "
                                "at %7 baud)")
                     .arg(ms(std::fabs(median)), median < 0 ? QStringLiteral("below") : QStringLiteral("above"),
                         wire(modlink::kFirstBlock), modlink::kFirstBlock.name(), wire(modlink::kSecondBlock),
                         modlink::kSecondBlock.name())
                     .arg(modlink::kBaudRate));
    return lines;
}

} // namespace cli
