#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

class QIODevice;

// The wire trace: one line for every frame the tool sends, every reply as the link takes it at
// the end of its wait (all its bytes, good or not) and every event with no bytes on the line
// (input discarded). The format is described in docs/trace.md; this file is its one home, the
// writer and the reader side by side.
//
//   zemtar.frames: zemtar frame trace 1, began 2026-12-13T21:10:02.123
//   zemtar.frames: 0.412 21:10:02.123 TX 01 03 00 00 00 15 84 05 | read of registers 0 to 20 at address 1
//   zemtar.frames: 55.204 21:10:02.178 RX 01 03 2A ... | reply with 21 registers
//   zemtar.frames: 457.310 21:10:02.580 RX | time-out after 400 ms
//
// The prefix is what Qt's default message pattern puts before a message of the logging category
// zemtar.frames, so a trace written to a file and one on a window's standard error read alike.
Q_DECLARE_LOGGING_CATEGORY(lcFrames)

namespace core {

inline constexpr int kTraceFormatVersion = 1;

// Which way a trace line's bytes went.
enum class TraceDirection {
    Sent, // "TX": a frame the tool wrote
    Taken, // "RX": what waited at the end of a reply's wait; no bytes when nothing came
    Event, // "--": something with no bytes on the line (input discarded)
};

// What a reply is an answer to, for its words.
enum class ReplyKind { Read, Command, BlockWrite };

// The words of a request line, from the frame itself: "read of registers 0 to 20 at address 1".
// A command or block write is worded after what its sender says it is for ("calibration step 1
// of 4, command 0 at address 0").
QString describeRequest(const QByteArray &frame, const QString &purpose);
// The words of a reply line: "reply with 21 registers", "bad CRC, 47 bytes", "wrong length, 12
// bytes of 47, time-out after 400 ms", "time-out after 400 ms".
QString describeReply(
    const QByteArray &bytes, int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout, bool crcMatches);

// Writes trace lines to the logging category zemtar.frames (off unless the user's logging rules
// turn it on) and to a device the caller owns. When neither listens, active() is false and the
// link builds no text at all.
class FrameTrace
{
public:
    // Not owned; nullptr stops writing to it. A new device gets the format line first.
    void setDevice(QIODevice *device);
    bool active() const { return device_ != nullptr || lcFrames().isDebugEnabled(); }

    void record(TraceDirection direction, const QByteArray &bytes, const QString &words);
    // What waits at the end of a reply's wait, before anything takes it.
    void recordReply(const QByteArray &waiting, int expectedLength, ReplyKind kind, std::chrono::milliseconds timeout);

private:
    void write(const QString &message);
    QString formatLine() const;

    QIODevice *device_ = nullptr;
    QElapsedTimer began_;
    QString beganAt_;
    bool categoryHeard_ = false; // the category has had its format line
};

// One line of a trace, as read back.
struct TraceRecord
{
    int line = 0; // 1 for the file's first line
    double msecs = 0;
    TraceDirection direction = TraceDirection::Event;
    QByteArray bytes;
    QString words;
};

struct TraceReadResult
{
    QList<TraceRecord> records;
    QString error; // empty when the trace was read whole; names the line otherwise
    bool ok() const { return error.isEmpty(); }
};

// Limits on a trace that comes from outside: a longer line, a larger file or more records is an
// error at the line where the limit is crossed.
inline constexpr qsizetype kTraceLineLimit = 4096;
inline constexpr qint64 kTraceSizeLimit = 256LL * 1024 * 1024;
inline constexpr int kTraceRecordLimit = 2'000'000;

// Reads the trace lines out of a file of either program. Lines without the prefix
// "zemtar.frames: " are other output and are passed over; a line with it that is neither the
// format line nor a record, a record before the format line, a format of another version, or a
// file with no trace at all is an error naming the line.
TraceReadResult readTrace(QIODevice &device);
TraceReadResult readTrace(const QByteArray &text);

} // namespace core
