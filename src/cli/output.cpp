/*
 * Turns poll results into the text the commands print (JSON objects whose members come in a fixed
 * order, name-and-value lines, one-line watch rows) and writes lines to standard output and
 * standard error. Every write to standard output goes through written(), which keeps the errno of
 * the first failed write in a variable shared across the file. From then on tryPrintLine and
 * flushOutput write nothing and return false, and printLine throws outputFailure().
 * readerWentAway() checks that same errno for EPIPE, together with the flag set by
 * noteReaderWentAway(). Error text passes through printable(), so control characters reach the
 * terminal only as escapes.
 */
#include "cli/output.h"

#include "cli/module_view.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cli {
namespace {

// readingLines pads each name to this width, so "coefficient" (11 characters) gets 4 spaces before
// its value; leftJustified does not cut a longer name short.
constexpr int kNameWidth = 15; // "PWM set-point" and a gap

// inputs[i] is paired with kInputNames[i], so both must list the inputs in one order. With two
// inputs set the result is "A, B"; with none set it is "none".
QString inputsText(const core::InputStates &inputs)
{
    QStringList active;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i])
            active.append(QString::fromLatin1(kInputNames[i]));
    }
    return active.isEmpty() ? QStringLiteral("none") : active.join(QStringLiteral(", "));
}

} // namespace

QList<std::pair<QString, QString>> portJson(const PortChoice &port)
{
    // The values are JSON text already: a port given by path has no name, so "port" gets the bare
    // literal null, not a quoted string.
    return {{QStringLiteral("port"), port.name.isEmpty() ? QStringLiteral("null") : jsonValue(port.name)},
        {QStringLiteral("device"), jsonValue(port.shownDevice())}};
}

QString readingJson(const core::PollResult &reading, const PortChoice &port, int address, const QString &values,
    const JsonMembers &afterPort, const JsonMembers &atEnd)
{
    // Registers of a block that was not read are null; so is the coefficient of a reading that
    // kept its first block only.
    QStringList registers;
    // Each block adds one entry per register from its start to start + count - 1. A block whose
    // reply is empty adds "null" for each of its registers, so the array always has both blocks'
    // counts together.
    for (const auto &[block, reply] :
        {std::pair {core::kFirstBlock, reading.firstReply}, std::pair {core::kSecondBlock, reading.secondReply}}) {
        for (int r = block.start; r < block.start + block.count; ++r)
            registers.append(reply.isEmpty() ? QStringLiteral("null")
                                             : QString::number(int(core::registerRaw(reply, r, block.start))));
    }
    QList<std::pair<QString, QString>> texts;
    for (const ValueColumn &column : kValueColumns)
        texts.append({QString::fromLatin1(column.key), jsonValue(reading.values.*column.text)});
    QList<std::pair<QString, QString>> inputs;
    for (std::size_t i = 0; i < kInputKeys.size(); ++i)
        inputs.append({QString::fromLatin1(kInputKeys[i]), jsonValue(reading.values.inputs[i])});
    // The members are joined in this order: format, port, device, afterPort, address, status,
    // first_register (always 0), registers, texts, inputs, coefficient, values only when
    // non-empty, then atEnd.
    return jsonObject(QList<std::pair<QString, QString>> {{QStringLiteral("format"), QString::number(kJsonFormat)}}
        + portJson(port) + afterPort
        + QList<std::pair<QString, QString>> {
            {QStringLiteral("address"), QString::number(address)},
            {QStringLiteral("status"), jsonValue(core::cycleStatus(reading))},
            {QStringLiteral("first_register"), QStringLiteral("0")},
            {QStringLiteral("registers"), jsonArray(registers)},
            {QStringLiteral("texts"), jsonObject(texts)},
            {QStringLiteral("inputs"), jsonObject(inputs)},
            {QStringLiteral("coefficient"),
                reading.good() ? QString::number(reading.coefficient) : QStringLiteral("null")},
        }
        + (values.isEmpty() ? QList<std::pair<QString, QString>> {}
                            : QList<std::pair<QString, QString>> {{QStringLiteral("values"), values}})
        + atEnd);
}

// Builds one line per value column, then one per input ("active" or "inactive"), then the
// coefficient. A reading that is not good shows the cycle status in place of the number.
QStringList readingLines(const core::PollResult &reading)
{
    QStringList lines;
    auto add = [&lines](
                   const QString &name, const QString &value) { lines.append(name.leftJustified(kNameWidth) + value); };
    for (const ValueColumn &column : kValueColumns)
        add(QString::fromLatin1(column.name), reading.values.*column.text);
    for (std::size_t i = 0; i < kInputNames.size(); ++i)
        add(QString::fromLatin1(kInputNames[i]),
            reading.values.inputs[i] ? QStringLiteral("active") : QStringLiteral("inactive"));
    add(QStringLiteral("coefficient"),
        reading.good() ? QString::number(reading.coefficient)
                       : QStringLiteral("unknown (%1)").arg(core::cycleStatus(reading)));
    return lines;
}

QString watchLine(const QDateTime &time, const core::PollResult &result, const QString &device)
{
    // The parts are joined by two spaces: the time stamp, the values and inputs when the first
    // block is usable, and last the coefficient or "failed: " with the message for the device.
    QStringList parts {isoTimestamp(time)};
    // A cycle whose second read failed still shows its first block, as the window does.
    if (result.good() || core::firstBlockKept(result)) {
        const core::PollResult &reading = result;
        for (const ValueColumn &column : kValueColumns)
            parts.append(QString::fromLatin1(column.name) + u' ' + reading.values.*column.text);
        parts.append(QStringLiteral("inputs ") + inputsText(reading.values.inputs));
    }
    if (result.good())
        parts.append(QStringLiteral("coefficient %1").arg(result.coefficient));
    else
        parts.append(QStringLiteral("failed: %1").arg(messageOf(result, device)));
    return parts.join(QStringLiteral("  "));
}

namespace {

// errno of the first write to standard output that failed; 0 while none has. SIGPIPE is ignored
// while a command runs, so that a reader that goes away (`watch | head`) lets it release its
// port lock; main() then ends the program by SIGPIPE, as the reader expects.
int outputErrno = 0;

// Only the first failure is stored; callers set errno to 0 before the call, so a failure that
// leaves errno at 0 is stored as EIO. A later success never clears the stored failure, because the
// result reflects every write so far.
bool written(bool ok)
{
    if (!ok && outputErrno == 0)
        outputErrno = errno != 0 ? errno : EIO;
    return outputErrno == 0;
}

} // namespace

// Once any write has failed this returns false without writing. An fwrite that writes fewer bytes
// than the line holds counts as a failure. The flush happens only when asked.
bool tryPrintLine(const QString &text, bool flush)
{
    if (outputErrno != 0)
        return false;
    const QByteArray bytes = text.toUtf8() + '\n';
    errno = 0;
    if (!written(std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
            == static_cast<std::size_t>(bytes.size())))
        return false;
    return !flush || written(std::fflush(stdout) == 0);
}

void printLine(const QString &text, bool flush)
{
    if (!tryPrintLine(text, flush))
        throw outputFailure();
}

bool flushOutput()
{
    if (outputErrno != 0)
        return false;
    errno = 0;
    // ferror catches a failure in an earlier buffered write that fwrite reported as complete.
    return written(std::fflush(stdout) == 0 && std::ferror(stdout) == 0);
}

CommandFailure outputFailure()
{
    // The text comes from the errno that written() stored.
    return CommandFailure(ExitStatus::OutputFailed,
        QStringLiteral("cannot write to standard output: %1").arg(QString::fromLocal8Bit(std::strerror(outputErrno))));
}

// Escapes C0 controls, DEL and the C1 range 0x80 to 0x9f. For example, U+0007 becomes "\x07" (two
// hex digits, zero-padded) and U+0085 becomes "\x85". Characters from 0xa0 upward pass through
// unchanged.
QString printable(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'\n')
            shown += QStringLiteral("\\n");
        else if (code == u'\r')
            shown += QStringLiteral("\\r");
        else if (code == u'\t')
            shown += QStringLiteral("\\t");
        else if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0))
            shown += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// Set only by noteReaderWentAway(); nothing here clears it.
bool traceReaderGone = false;

bool readerWentAway() { return outputErrno == EPIPE || traceReaderGone; }

void noteReaderWentAway() { traceReaderGone = true; }

void printError(const QString &text)
{
    // The prefix is added before escaping, so only the caller's text is escaped.
    const QByteArray bytes = "zemtar-cli: " + printable(text).toUtf8() + '\n';
    // The results of writing to and flushing standard error are not checked. The flush puts the
    // message out at once.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace cli
