#include "cli/commands.h"
#include "cli/field_kit.h"
#include "cli/module_view.h"
#include "cli/output.h"
#include "core/decoding.h"
#include "core/record_text.h"

#include <QList>

#include <cstdio>

#include <unistd.h>

namespace cli {
namespace {

// What one address gave.
struct ScanFinding
{
    int address = 0;
    bool damaged = false; // a reply of the right length whose CRC does not match
    QString version {}; // with a good reply
};

QString findingLine(const ScanFinding &finding)
{
    if (finding.damaged)
        return QStringLiteral("%1  answers, reply damaged").arg(finding.address, 3);
    return QStringLiteral("%1  %2").arg(finding.address, 3).arg(finding.version);
}

QString findingJson(const ScanFinding &finding)
{
    return core::jsonObject({
        {QStringLiteral("address"), QString::number(finding.address)},
        {QStringLiteral("state"),
            core::jsonValue(finding.damaged ? QStringLiteral("answers, reply damaged") : QStringLiteral("answers"))},
        {QStringLiteral("version"), core::jsonTextOrNull(finding.version)},
    });
}

// Progress on standard error, overwritten in place: only where a person watches it.
class ScanProgress
{
public:
    explicit ScanProgress(int total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) { }
    void show(int done, int found)
    {
        if (!shown_)
            return;
        std::fprintf(stderr, "\rscanned %d of %d addresses, %d found", done, total_, found);
        std::fflush(stderr);
    }
    void clear()
    {
        if (!shown_)
            return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    int total_;
    bool shown_;
};

} // namespace

// Asks each address for the poll's first read (registers 0 to 20), once, through the session's
// read: the same frame, checks and discard at its end as a poll. A reply counts for an address
// only when its address byte is that address: a late reply of the address before, arriving in
// this one's wait, must not make a module appear where there is none.
ExitStatus runScan(const Invocation &invocation)
{
    core::Session session(invocation.port.portMap);
    TraceFile trace(session, invocation.trace);
    const TerminationStop stop(session);
    openPort(session, invocation.port);

    const core::ReadOptions options {.timeout = invocation.scanTimeout.value_or(core::kReadReplyTimeout)};
    const int total = invocation.scanTo - invocation.scanFrom + 1;
    ScanProgress progress(total);
    QList<ScanFinding> found;
    const auto print = [&](const ScanFinding &finding) {
        progress.clear();
        printLine(invocation.json ? findingJson(finding) : findingLine(finding), true);
    };
    // Said on standard error, so that standard output holds the findings only.
    const auto summary = [&](int scanned) {
        progress.clear();
        if (invocation.json)
            return;
        if (scanned == total)
            printError(QStringLiteral("%1 of %2 addresses answer").arg(found.size()).arg(total));
        else
            printError(QStringLiteral("%1 of the %2 addresses scanned answer (of %3 asked for)")
                           .arg(found.size())
                           .arg(scanned)
                           .arg(total));
    };
    for (int address = invocation.scanFrom; address <= invocation.scanTo; ++address) {
        progress.show(address - invocation.scanFrom, int(found.size()));
        const core::BlockRead read = session.readBlock(
            core::kFirstBlock, [address] { return static_cast<std::uint8_t>(address); }, options);
        try {
            stop.check();
        } catch (const CommandFailure &) {
            summary(address - invocation.scanFrom);
            throw;
        }
        if (read.fault == core::ReadFault::PortNotOpen || read.fault == core::ReadFault::PortFailure) {
            summary(address - invocation.scanFrom);
            throw CommandFailure(statusOf(read), messageOf(read, core::kFirstBlock, invocation.port.device));
        }
        // A reply's first byte is its module's address, whatever its CRC says.
        const bool fromThisAddress =
            !read.reply.isEmpty() && static_cast<std::uint8_t>(read.reply.at(0)) == static_cast<std::uint8_t>(address);
        ScanFinding finding {.address = address};
        if (read.good() && fromThisAddress) {
            finding.version =
                core::versionText(core::registerRaw(read.reply, core::kVersionRegister, core::kFirstBlock.start));
        } else if (read.fault == core::ReadFault::BadCrc && fromThisAddress) {
            finding.damaged = true;
        } else {
            continue;
        }
        found.append(finding);
        print(finding);
    }
    summary(total);
    if (found.isEmpty())
        throw CommandFailure(ExitStatus::NoAnswer,
            QStringLiteral("no module answers on %1 at addresses %2 to %3")
                .arg(invocation.port.device)
                .arg(invocation.scanFrom)
                .arg(invocation.scanTo));
    return trace.finish(ExitStatus::Done);
}

} // namespace cli
