#include "cli/commands.h"
#include "cli/module_link.h"
#include "cli/output.h"
#include "cli/poll.h"
#include "monitor/decoding.h"
#include "toolkit/failure.h"

namespace cli {

ExitStatus runRead(const Invocation &invocation)
{
    ModuleLink link(invocation.port);
    link.open();
    const PollResult result = poll(link, invocation.address, invocation.retries);
    if (!result.reading)
        throw CommandFailure(result.status, result.message);
    if (invocation.json) {
        printLine(readingJson(*result.reading, invocation.port.device, invocation.address));
    } else {
        for (const QString &line : readingLines(*result.reading))
            printLine(line);
    }
    return ExitStatus::Done;
}

// The window's configuration read: attempts that each wait the whole 500 ms, one automatic repeat
// after the first attempt (even a good one), none after a reply whose coefficient cannot be
// taken, and the outcome judged by the last attempt: complete (0), a read error (register 27
// above 32767, 4) or no valid reply (4). The window then offers the operator another attempt;
// the command line leaves that to the script that runs it.
ExitStatus runConfig(const Invocation &invocation)
{
    ModuleLink link(invocation.port);
    link.open();

    int Retry_Count = 1;
    int attempts = 0;
    BlockRead last;
    bool Err_Flag = false; // the last valid reply's coefficient could not be taken
    std::int16_t coefficient = 0;
    for (;;) {
        ++attempts;
        Err_Flag = false;
        last = link.readBlock(
            kSecondBlock, invocation.address, 0, modlink::kConfigurationReplyTimeout, modlink::ReplyWait::WholeTimeout);
        if (last.good()) {
            try {
                coefficient = monitor::calFactorFromReply(last.reply);
            } catch (const toolkit::Failure &) {
                Err_Flag = true;
            }
        }
        if (Err_Flag)
            Retry_Count = 0;
        if (Retry_Count > 0) {
            --Retry_Count;
            continue;
        }
        break;
    }

    if (!last.good()) {
        last.attempts = attempts;
        throw CommandFailure(last.fault == ReadFault::PortNotOpen ? ExitStatus::PortFailed : ExitStatus::NoAnswer,
            QStringLiteral("configuration read: %1").arg(last.message(kSecondBlock)));
    }
    if (Err_Flag) {
        const int raw =
            static_cast<int>(monitor::registerRaw(last.reply, monitor::kCalFactorRegister, kSecondBlock.start));
        throw CommandFailure(ExitStatus::NoAnswer,
            QStringLiteral("configuration read: register 27 holds %1, which is no calibration coefficient "
                           "(0 to 32767)")
                .arg(raw));
    }

    QList<std::pair<QString, QString>> registers;
    QStringList lines {QStringLiteral("coefficient  %1").arg(coefficient)};
    for (int r = kSecondBlock.start; r < kSecondBlock.start + kSecondBlock.count; ++r) {
        const int value = static_cast<int>(monitor::registerRaw(last.reply, r, kSecondBlock.start));
        registers.append({QString::number(r), QString::number(value)});
        lines.append(QStringLiteral("register %1  %2").arg(r).arg(value));
    }
    if (invocation.json) {
        printLine(jsonObject({
            {QStringLiteral("port"), jsonValue(invocation.port.device)},
            {QStringLiteral("address"), QString::number(invocation.address)},
            {QStringLiteral("coefficient"), QString::number(coefficient)},
            {QStringLiteral("registers"), jsonObject(registers)},
        }));
    } else {
        for (const QString &line : lines)
            printLine(line);
    }
    return ExitStatus::Done;
}

} // namespace cli
