#include "cli/field_kit.h"

#include "cli/exit_status.h"
#include "cli/module_view.h"
#include "cli/output.h"
#include "core/protocol.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cli {
namespace {

using Number = double monitor::DecodedNumbers::*;
struct NumberColumn
{
    const char *name;
    Number member;
};
constexpr std::array<NumberColumn, 14> kNumberColumns {{
    {"vout_v", &monitor::DecodedNumbers::vout_v},
    {"iout_a", &monitor::DecodedNumbers::iout_a},
    {"pwm_pct", &monitor::DecodedNumbers::pwm_pct},
    {"dc_v", &monitor::DecodedNumbers::dc_v},
    {"time_s", &monitor::DecodedNumbers::time_s},
    {"mult", &monitor::DecodedNumbers::mult},
    {"time_total_s", &monitor::DecodedNumbers::time_total_s},
    {"preset_pct", &monitor::DecodedNumbers::preset_pct},
    {"preset_v", &monitor::DecodedNumbers::preset_v},
    {"limit_pct", &monitor::DecodedNumbers::limit_pct},
    {"limit_low_v", &monitor::DecodedNumbers::limit_low_v},
    {"limit_high_v", &monitor::DecodedNumbers::limit_high_v},
    {"pwm_setpoint_pct", &monitor::DecodedNumbers::pwm_setpoint_pct},
    {"version", &monitor::DecodedNumbers::version},
}};

// The shortest plain decimal that reads back as the same double: no rounding and no exponent
// (a total time of 1,000,000 s is 1000000, not 1e+06).
QString numberText(double value) { return QString::number(value, 'f', QLocale::FloatingPointShortest); }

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

QStringList numberNames()
{
    QStringList names;
    for (const NumberColumn &column : kNumberColumns)
        names.append(QString::fromLatin1(column.name));
    return names;
}

QStringList numberTexts(const monitor::DecodedNumbers &numbers)
{
    QStringList texts;
    for (const NumberColumn &column : kNumberColumns)
        texts.append(numberText(numbers.*column.member));
    return texts;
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

QStringList watchCsvExtraHeader() { return numberNames() << QStringLiteral("round_trip_ms"); }

QStringList watchCsvExtraFields(const monitor::PollResult &result)
{
    if (!result.good())
        return QStringList(kNumberColumns.size() + 1, QString());
    return numberTexts(result.numbers) << (result.roundTrip ? QString::number(msecs(*result.roundTrip), 'f', 3)
                                                            : QString());
}

void LineHealth::add(const monitor::PollResult &result)
{
    ++cycles_;
    if (result.good())
        ++good_;
    else
        ++failedByCause_[causeOf(result)];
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
    QStringList failed;
    for (auto cause = failedByCause_.cbegin(); cause != failedByCause_.cend(); ++cause)
        failed.append(QStringLiteral("%1 %2").arg(cause.value()).arg(cause.key()));
    QString counts =
        QStringLiteral("watch: %1 cycles, %2 good, %3 failed").arg(cycles_).arg(good_).arg(cycles_ - good_);
    if (!failed.isEmpty())
        counts += QStringLiteral(" (%1)").arg(failed.join(QStringLiteral(", ")));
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
