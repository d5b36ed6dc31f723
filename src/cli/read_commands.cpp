#include "cli/commands.h"
#include "cli/field_kit.h"
#include "cli/module_view.h"
#include "cli/output.h"
#include "core/configuration_read.h"
#include "core/decoding.h"

namespace cli {

ExitStatus runRead(const Invocation &invocation)
{
    core::Session session(invocation.port.portMap);
    TraceFile trace(session, invocation.trace);
    const TerminationStop stop(session);
    if (invocation.lowLatency)
        setLowLatency(invocation.port);
    openPort(session, invocation.port);
    AddressedPoll view(invocation.address);
    core::PollCycle cycle(session, view, {.readRetries = invocation.retries});
    const core::PollResult result = cycle.run();
    stop.check();
    // A reading whose second read failed still shows its first block, as the window does; the
    // command then ends with that read's status.
    if (!result.good() && !core::firstBlockKept(result))
        throw CommandFailure(statusOf(result), messageOf(result, invocation.port.device));
    if (invocation.json) {
        printLine(readingJson(result, invocation.port, invocation.address, numbersJson(result.numbers)));
    } else {
        for (const QString &line : readingLines(result))
            printLine(line);
    }
    if (!result.good())
        throw CommandFailure(statusOf(result), messageOf(result, invocation.port.device));
    return trace.finish(ExitStatus::Done);
}

namespace {

// The configuration read as the window runs it, with the module's address from --address. The
// window then offers the operator another attempt; the command line leaves that to the script
// that runs it.
class AddressedConfigurationRead : public core::ConfigurationView
{
public:
    explicit AddressedConfigurationRead(std::uint8_t address) : address_(address) { }
    std::uint8_t moduleAddress() override { return address_; }
    bool readEnded(const core::ConfigurationResult &) override { return false; }

private:
    std::uint8_t address_;
};

} // namespace

// The window's configuration read: attempts that each wait the whole 500 ms, one automatic repeat
// after the first attempt (even a good one), none after a reply whose coefficient cannot be
// taken, and the outcome judged by the last attempt: complete (0), a read error (register 27
// above 32767, 4) or no valid reply (4).
ExitStatus runConfig(const Invocation &invocation)
{
    core::Session session(invocation.port.portMap);
    TraceFile trace(session, invocation.trace);
    const TerminationStop stop(session);
    openPort(session, invocation.port);
    AddressedConfigurationRead view(invocation.address);
    core::ConfigurationRead read(session, view);
    const core::ConfigurationResult result = read.run();
    stop.check();
    const core::BlockRead &last = result.last;

    switch (result.outcome) {
    case core::ConfigurationOutcome::CommunicationFailure: {
        core::BlockRead counted = last;
        counted.attempts = result.attempts;
        throw CommandFailure(statusOf(counted),
            QStringLiteral("configuration read: %1")
                .arg(messageOf(counted, core::kSecondBlock, invocation.port.device)));
    }
    case core::ConfigurationOutcome::ReadError:
        throw CommandFailure(ExitStatus::NoAnswer,
            QStringLiteral("configuration read: %1").arg(noCoefficientText(core::rawCalFactor(last.reply))));
    case core::ConfigurationOutcome::Complete: break;
    }

    const std::int16_t coefficient = session.state.Cal_Factor;
    QStringList registers;
    QStringList lines {QStringLiteral("coefficient  %1").arg(coefficient)};
    for (int r = core::kSecondBlock.start; r < core::kSecondBlock.start + core::kSecondBlock.count; ++r) {
        const int value = static_cast<int>(core::registerRaw(last.reply, r, core::kSecondBlock.start));
        registers.append(QString::number(value));
        lines.append(QStringLiteral("register %1  %2").arg(r).arg(value));
    }
    if (invocation.json) {
        // The registers as `read` gives them: an array, from first_register on.
        printLine(
            jsonObject(QList<std::pair<QString, QString>> {{QStringLiteral("format"), QString::number(kJsonFormat)}}
                + portJson(invocation.port)
                + QList<std::pair<QString, QString>> {
                    {QStringLiteral("address"), QString::number(invocation.address)},
                    {QStringLiteral("coefficient"), QString::number(coefficient)},
                    {QStringLiteral("first_register"), QString::number(core::kSecondBlock.start)},
                    {QStringLiteral("registers"), jsonArray(registers)},
                }));
    } else {
        for (const QString &line : lines)
            printLine(line);
    }
    return trace.finish(ExitStatus::Done);
}

} // namespace cli
