/*
 * Writes and reads back the frame trace. FrameTrace stamps each record with milliseconds since its
 * first record or device, the wall clock, a direction tag and the bytes in upper-case hex. It
 * sends the line to the zemtar.frames debug category when that is enabled, and to an optional
 * device; each destination gets the format line before its first record. describeRequest and
 * describeReply build the words after the bar from the frame's own fields. readTrace walks a
 * device line by line, passes over lines without the prefix, checks the format line and parses
 * each record into a TraceRecord. It stops at the first error or limit and then returns no
 * records.
 */
#include "core/frame_trace.h"

#include "core/frames.h"
#include "core/protocol.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>

// Off unless the user's logging rules turn it on: QT_LOGGING_RULES="zemtar.frames.debug=true".
Q_LOGGING_CATEGORY(lcFrames, "zemtar.frames", QtInfoMsg)

namespace core {
namespace {

const QString kPrefix = QStringLiteral("zemtar.frames: ");
const QString kFormatName = QStringLiteral("zemtar frame trace ");

// Big-endian 16-bit word from index and index + 1, so bytes 00 15 give 21. Callers must make sure
// index + 1 is inside the frame.
int wordAt(const QByteArray &frame, int index)
{
    return (static_cast<std::uint8_t>(frame[index]) << 8) | static_cast<std::uint8_t>(frame[index + 1]);
}

// Event, and any value outside the enum, both give "--", which directionFrom maps back to Event.
QString directionText(TraceDirection direction)
{
    switch (direction) {
    case TraceDirection::Sent: return QStringLiteral("TX");
    case TraceDirection::Taken: return QStringLiteral("RX");
    case TraceDirection::Event: break;
    }
    return QStringLiteral("--");
}

std::optional<TraceDirection> directionFrom(QStringView text)
{
    if (text == u"TX")
        return TraceDirection::Sent;
    if (text == u"RX")
        return TraceDirection::Taken;
    if (text == u"--")
        return TraceDirection::Event;
    return std::nullopt;
}

// Exactly two characters, each 0-9, A-F or a-f, so the base-16 conversion in parseRecord cannot
// fail.
bool isHexPair(QStringView token)
{
    const auto hex = [](QChar c) { return c.isDigit() || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); };
    return token.size() == 2 && hex(token[0]) && hex(token[1]);
}

QString lineError(int line, const QString &what) { return QStringLiteral("line %1: %2").arg(line).arg(what); }

// A record: "<ms> <hh:mm:ss.zzz> <TX|RX|--> [<hex pair> ...] | <words>".
std::optional<QString> parseRecord(QStringView text, TraceRecord &record)
{
    // The first " |" splits the record. Everything after it is the words, kept whole even if it
    // holds another bar.
    const qsizetype bar = text.indexOf(u" |");
    if (bar < 0)
        return QStringLiteral("no \" | \" before the words");
    record.words = text.mid(bar + 2).trimmed().toString();
    const QList<QStringView> fields = text.left(bar).split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 3)
        return QStringLiteral("not a trace record (time, clock, direction, bytes | words)");
    bool ok = false;
    // The time must parse as a number and be non-negative. The clock field below is only
    // validated, never stored.
    record.msecs = fields[0].toDouble(&ok);
    if (!ok || record.msecs < 0)
        return QStringLiteral("the time \"%1\" is not milliseconds").arg(fields[0]);
    if (!QTime::fromString(fields[1].toString(), QStringLiteral("HH:mm:ss.zzz")).isValid())
        return QStringLiteral("the clock \"%1\" is not hh:mm:ss.zzz").arg(fields[1]);
    const auto direction = directionFrom(fields[2]);
    if (!direction)
        return QStringLiteral("the direction \"%1\" is not TX, RX or --").arg(fields[2]);
    record.direction = *direction;
    record.bytes.clear();
    // Fields from the fourth on are the bytes. A record with none, such as a time-out, leaves
    // bytes empty.
    for (qsizetype i = 3; i < fields.size(); ++i) {
        if (!isHexPair(fields[i]))
            return QStringLiteral("\"%1\" is not a byte in two hex digits").arg(fields[i]);
        record.bytes.append(static_cast<char>(fields[i].toUInt(nullptr, 16)));
    }
    return std::nullopt;
}

} // namespace

QString describeRequest(const QByteArray &frame, const QString &purpose)
{
    // Fewer than six bytes cannot hold the function and the two words read below, so only the
    // length is reported.
    if (frame.size() < 6)
        return QStringLiteral("frame of %1 bytes").arg(frame.size());
    const int address = static_cast<std::uint8_t>(frame[0]);
    const int start = wordAt(frame, 2);
    switch (static_cast<std::uint8_t>(frame[1])) {
    case kReadRegisters:
        // The last register is start + count - 1: start 0 with count 21 (00 15) gives "registers 0
        // to 20".
        return QStringLiteral("read of registers %1 to %2 at address %3")
            .arg(start)
            .arg(start + wordAt(frame, 4) - 1)
            .arg(address);
    case kCommand:
        return QStringLiteral("%1, command %2 at address %3").arg(purpose).arg(wordAt(frame, 4)).arg(address);
    // For a block write, byte 4 is the single-byte data count, not a word.
    case kBlockWrite:
        return QStringLiteral("%1, block write of %2 bytes at address %3")
            .arg(purpose)
            .arg(static_cast<std::uint8_t>(frame[4]))
            .arg(address);
    default: return QStringLiteral("function %1 at address %2").arg(static_cast<std::uint8_t>(frame[1])).arg(address);
    }
}

QString describeReply(
    const QByteArray &bytes, int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout, bool crcMatches)
{
    const QString timedOut = QStringLiteral("time-out after %1 ms").arg(timeout.count());
    // An empty wait means nothing came at all, so the time-out alone is the whole description.
    if (bytes.isEmpty())
        return timedOut;
    // Any length other than the expected one is a wrong length. Its words also carry the time-out
    // wording, and the CRC is not considered.
    if (bytes.size() != expectedLength)
        return QStringLiteral("wrong length, %1 bytes of %2, %3").arg(bytes.size()).arg(expectedLength).arg(timedOut);
    switch (kind) {
    case ReplyKind::Read:
        // Only read replies are judged by their CRC; command and block-write replies are described
        // by length alone.
        if (!crcMatches)
            return QStringLiteral("bad CRC, %1 bytes").arg(bytes.size());
        // A read reply is five framing bytes plus two per register, so 47 bytes give (47 - 5) / 2
        // = 21 registers.
        return QStringLiteral("reply with %1 registers").arg((expectedLength - 5) / 2);
    case ReplyKind::Command: return QStringLiteral("command answered, %1 bytes").arg(bytes.size());
    case ReplyKind::BlockWrite: break;
    }
    return QStringLiteral("block write echoed, %1 bytes").arg(bytes.size());
}

// The clock starts at whichever comes first, setDevice or record, and is never restarted. Each
// non-null device gets the format line at once, followed by a zero-wait flush attempt.
void FrameTrace::setDevice(QIODevice *device)
{
    device_ = device;
    if (!began_.isValid()) {
        began_.start();
        beganAt_ = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    }
    if (device_) {
        device_->write((kPrefix + formatLine() + u'\n').toUtf8());
        device_->waitForBytesWritten(0);
    }
}

QString FrameTrace::formatLine() const
{
    return kFormatName + QString::number(kTraceFormatVersion) + QStringLiteral(", began ") + beganAt_;
}

void FrameTrace::recordReply(
    const QByteArray &waiting, int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout)
{
    // The CRC is checked only at the expected length, because replyCrcMatches throws on a reply
    // shorter than that.
    const bool crcMatches = waiting.size() == expectedLength && replyCrcMatches(waiting, expectedLength);
    record(TraceDirection::Taken, waiting, describeReply(waiting, expectedLength, kind, timeout, crcMatches));
}

void FrameTrace::record(TraceDirection direction, const QByteArray &bytes, const QString &words)
{
    if (!began_.isValid()) {
        began_.start();
        beganAt_ = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    }
    // Elapsed nanoseconds become milliseconds with three decimals, so 412345678 ns reads
    // "412.346".
    QString message = QString::number(double(began_.nsecsElapsed()) / 1e6, 'f', 3) + u' '
        + QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + u' ' + directionText(direction);
    // Hex pairs are upper case and space-separated. A record with no bytes goes straight from
    // direction to bar.
    if (!bytes.isEmpty())
        message += u' ' + QString::fromLatin1(bytes.toHex(' ').toUpper());
    message += QStringLiteral(" | ") + words;
    write(message);
}

void FrameTrace::write(const QString &message)
{
    // The category gets the format line once, just before its first record, because it has no
    // setDevice moment of its own.
    if (lcFrames().isDebugEnabled()) {
        if (!categoryHeard_) {
            categoryHeard_ = true;
            qCDebug(lcFrames).noquote() << formatLine();
        }
        qCDebug(lcFrames).noquote() << message;
    }
    // The device needs the prefix added by hand, since it does not pass through Qt's message
    // pattern.
    if (device_)
        device_->write((kPrefix + message + u'\n').toUtf8());
}

TraceReadResult readTrace(QIODevice &device)
{
    TraceReadResult result;
    int line = 0;
    qint64 size = 0;
    bool formatSeen = false;
    while (!device.atEnd()) {
        ++line;
        // A chunk of at least kTraceLineLimit bytes with no newline is treated as an over-long
        // line and ends the read.
        const QByteArray raw = device.readLine(kTraceLineLimit + 1);
        // Running total of bytes read, checked against kTraceSizeLimit; shifting that limit right
        // by 20 reports it in MiB (256).
        size += raw.size();
        if (raw.size() >= kTraceLineLimit && !raw.endsWith('\n')) {
            result.error = lineError(line, QStringLiteral("longer than %1 bytes").arg(kTraceLineLimit));
            break;
        }
        if (size > kTraceSizeLimit) {
            result.error =
                lineError(line, QStringLiteral("the trace is larger than %1 MiB").arg(kTraceSizeLimit >> 20));
            break;
        }
        const QString text = QString::fromUtf8(raw).trimmed();
        // The prefix may appear anywhere in the line. It is searched without its trailing space
        // because the line was trimmed, so a bare "zemtar.frames:" still matches. The body then
        // starts just past the colon.
        const qsizetype at = text.indexOf(kPrefix.trimmed());
        if (at < 0)
            continue;
        const QStringView body = QStringView(text).mid(at + kPrefix.size() - 1).trimmed();
        if (body.startsWith(kFormatName)) {
            const QStringView rest = body.mid(kFormatName.size());
            // The version is the text between the format name and the first comma, compared as
            // text with kTraceFormatVersion.
            const QStringView version = rest.left(rest.indexOf(u','));
            if (version != QString::number(kTraceFormatVersion)) {
                result.error = lineError(line,
                    QStringLiteral("trace format %1, this program reads format %2")
                        .arg(version.toString(), QString::number(kTraceFormatVersion)));
                break;
            }
            // A later format line of the same version is accepted again, so traces appended one
            // after another read as one.
            formatSeen = true;
            continue;
        }
        // A record line before any format line is an error, not skipped.
        if (!formatSeen) {
            result.error = lineError(line, QStringLiteral("a trace line before the line \"zemtar frame trace 1\""));
            break;
        }
        TraceRecord record;
        record.line = line;
        if (const auto error = parseRecord(body, record)) {
            result.error = lineError(line, *error);
            break;
        }
        // The limit is checked before appending, so at most kTraceRecordLimit records are kept.
        if (result.records.size() >= kTraceRecordLimit) {
            result.error = lineError(line, QStringLiteral("more than %1 records").arg(kTraceRecordLimit));
            break;
        }
        result.records.append(record);
    }
    // A file with no lines and a file with lines but no format line get different errors. Both
    // mean there is no trace.
    if (result.ok() && line == 0)
        result.error = QStringLiteral("the file is empty: not a trace");
    else if (result.ok() && !formatSeen)
        result.error = lineError(line, QStringLiteral("end of file and no line \"zemtar frame trace 1\": not a trace"));
    // All or nothing: on any error the records read so far are dropped.
    if (!result.ok())
        result.records.clear();
    return result;
}

TraceReadResult readTrace(const QByteArray &text)
{
    // QBuffer needs a non-const array, so it works on a copy. The copy is implicitly shared and
    // costs nothing unless written.
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readTrace(buffer);
}

} // namespace core
