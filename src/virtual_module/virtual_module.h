#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ratio>

class QSocketNotifier;
class QTimer;

namespace virtual_module {

// The module's line: 9600 baud, and 11 bits a byte (a start bit, 8 data bits, 2 stop bits).
inline constexpr int kLineBaudRate = 9600;
inline constexpr int kLineBitsPerByte = 11;
// A duration counted in bytes on that line: one tick is the time one byte takes, 11/9600 s
// (about 1.146 ms).
using ByteTimes = std::chrono::duration<std::int64_t, std::ratio<kLineBitsPerByte, kLineBaudRate>>;

// The time byteCount bytes take on the line, rounded up to a microsecond: the 47 bytes of a read
// of 21 registers take 53.855 ms.
constexpr std::chrono::microseconds lineTime(std::int64_t byteCount)
{
    return std::chrono::ceil<std::chrono::microseconds>(ByteTimes(byteCount));
}

// How the module's bytes reach the pty.
enum class Pacing {
    // Each reply is written at once, whole (the pty passes it on at once). For tests that want
    // answers without waiting for the line.
    Instant,
    // The bytes leave at the rate of the line, as from a real module: a few at a time, every
    // kLineRatePieceInterval, none before the line would have carried it. The last byte of a
    // reply reaches the pty lineTime(its length) after the reply started going out.
    LineRate,
};

// With Pacing::LineRate, how often the module hands the bytes that the line has carried so far
// to the pty: about 4 bytes at a time.
inline constexpr std::chrono::milliseconds kLineRatePieceInterval {5};

// What the module does wrong with one reply. Faults are queued and each one is used up by the
// next request the module would answer.
enum class Fault {
    NoAnswer, // stays silent
    Late, // answers after `delay`
    Split, // answers in pieces of `pieceSize` bytes, `delay` apart
    MissingBytes, // leaves out the last `count` bytes
    ExtraBytes, // appends `count` bytes of 0x55
    BadCrc, // flips a bit in the CRC
    SwappedCrc, // sends the CRC high byte first
    WrongAddress, // answers with another address byte (the CRC is made over that byte)
};

struct FaultSpec
{
    Fault kind = Fault::NoAnswer;
    std::chrono::milliseconds delay {0};
    int count = 1;
    int pieceSize = 5;
};

struct ReceivedRequest
{
    QByteArray bytes;
    qint64 msecsSinceEpoch = 0; // when the last byte of the request arrived
};

// A ZEMTAR simulator on a pseudo-terminal. The tool opens the pty's other side as its serial
// port. Runs in the caller's event loop (single-threaded, deterministic).
//
// It answers requests to its own address and to address 0, and is silent to any other address
// or to a frame whose CRC is wrong. Function 3 returns the registers asked for (0 to 40), function
// 9 is answered with 8 bytes, function 10 with as many bytes as the request had; a block written
// at 0xF000 stores its data bytes 12 and 13 (low byte first) in register 27, unless the module is
// told to ignore it. As on a real module, the DC supply reading (register 3) is the module's own
// measurement scaled by the coefficient (register 27) / 1000, so it follows a stored coefficient:
// 24.00 at 1000 reads 24.50 once 1021 is stored.
class VirtualModule : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRegisterCount = 41;

    explicit VirtualModule(QObject *parent = nullptr);
    ~VirtualModule() override;

    // Creates the pty (raw mode, 9600 8N2). With a link path, a symbolic link to the pty's device
    // node is made there (replacing an older link), so that the port stays at one path across
    // close() and open(). Something at the link path that is not a symbolic link is left alone
    // and open() fails. Opening an open module closes it first. Returns false with
    // errorString() on failure.
    bool open(const QString &linkPath = {});
    // Closes the pty's master side: for the tool, the device has gone away. Removes the link
    // (if it still leads to this pty). Answers still waiting to go out, whole or in part, are
    // dropped; devicePath() and linkPath() are empty until the next open().
    void close();
    bool isOpen() const;
    QString devicePath() const; // the pty's slave side, /dev/pts/N
    QString linkPath() const;
    QString errorString() const;
    int masterFd() const; // for tests that look at the line settings

    void setAddress(std::uint8_t address);
    std::uint8_t address() const;
    // Sets a register as it stands. Registers 3 and 27 may be set in either order: together they
    // are the reading at that coefficient, which the next stored coefficient scales.
    void setRegister(int index, std::uint16_t value);
    std::uint16_t registerValue(int index) const;

    void queueFault(const FaultSpec &fault);
    void clearFaults();
    // Delay applied to every answer that has no fault of its own (0 by default).
    void setAnswerDelay(std::chrono::milliseconds delay);
    // With true, a calibration block written at 0xF000 is answered as usual but register 27 keeps
    // its value, like a module that did not store the block; false (the default) stores it.
    void setIgnoresCalibrationBlock(bool ignores);
    bool ignoresCalibrationBlock() const;

    // Pacing::Instant by default; kept across close() and open(). At the line rate, everything
    // the module sends (answers, faulty answers, sendRaw()) takes its time on the line: a late or
    // delayed answer starts going out when its delay has passed, and the pieces of a split answer
    // go out at the line rate, so that a gap between them shorter than a piece's line time
    // disappears. The module listens while it talks (the line is full-duplex): a request that
    // comes while a reply is still going out is answered at once, and its answer follows on the
    // line right behind the earlier one. Switching to Pacing::Instant sends at once whatever
    // still waits for the line.
    void setPacing(Pacing pacing);
    Pacing pacing() const;

    // With a source, the module answers every request (whatever its address) with what the source
    // gives for it, sent as it is, without faults or delay; nothing for silence. The replay of
    // a trace answers so. An empty function gives the module its own answers back.
    using AnswerSource = std::function<QByteArray(const QByteArray &request)>;
    void setAnswerSource(AnswerSource source);

    // Puts bytes on the line without being asked (noise, bytes waiting before the tool opens).
    void sendRaw(const QByteArray &bytes);

    // Every request seen on the line, whatever its address: a frame with function 3, 9 or 10,
    // complete and with a matching CRC. Noise and frames with a wrong CRC are not requests.
    const QList<ReceivedRequest> &requests() const;
    void clearRequests();

Q_SIGNALS:
    // Emitted for each entry of requests(), before the module answers it.
    void requestReceived(const QByteArray &request);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// CRC-16/MODBUS of the bytes, computed independently of the tool's own CRC code; the module uses
// it for its replies and tests use it to build expected frames.
std::uint16_t modbusCrc(const QByteArray &bytes);
// The bytes followed by their CRC, low byte first.
QByteArray withCrc(const QByteArray &bytes);

} // namespace virtual_module
