#include "virtual_module/virtual_module.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace virtual_module {

namespace {

// Bytes of an unfinished request are dropped after this much silence on the line. The tool
// hands each request to the port whole, so on a pty its bytes arrive within a few
// milliseconds; a remainder that is still incomplete after this long is noise or the start of
// a frame whose rest was lost, and must not swallow the next real request.
constexpr auto kStalePartialTimeout = 100ms;

using Clock = std::chrono::steady_clock;

// The time byteCount bytes take on the line, to the nanosecond, never short of it.
std::chrono::nanoseconds byteTimes(std::int64_t byteCount)
{
    return std::chrono::ceil<std::chrono::nanoseconds>(ByteTimes(byteCount));
}

// The calibration block is written at this start address; its data bytes 12 and 13 carry the
// coefficient, low byte first.
constexpr std::uint16_t kCalibrationBlockAddress = 0xF000;
constexpr int kCoefficientRegister = 27;
constexpr int kCoefficientLowByte = 12;
constexpr int kCoefficientHighByte = 13;
// The DC supply reading, in hundredths of a volt.
constexpr int kDcRegister = 3;
// The coefficient that leaves the module's own measurement of its supply as it is: register 3
// shows the measurement times register 27 / 1000.
constexpr double kUnitCoefficient = 1000;

constexpr std::uint8_t kFunctionRead = 3;
constexpr std::uint8_t kFunctionCommand = 9;
constexpr std::uint8_t kFunctionBlockWrite = 10;

// Header of a block write: address, function, start high, start low, data count.
constexpr int kBlockWriteHeaderLength = 5;
constexpr int kCrcLength = 2;

constexpr std::array<std::uint16_t, 256> makeCrcTable()
{
    std::array<std::uint16_t, 256> table {};
    for (int value = 0; value < 256; ++value) {
        auto crc = static_cast<std::uint16_t>(value);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : static_cast<std::uint16_t>(crc >> 1);
        table[static_cast<std::size_t>(value)] = crc;
    }
    return table;
}

constexpr auto kCrcTable = makeCrcTable();

std::uint8_t byteAt(const QByteArray &bytes, qsizetype index) { return static_cast<std::uint8_t>(bytes.at(index)); }

std::uint16_t wordAt(const QByteArray &bytes, qsizetype index)
{
    return static_cast<std::uint16_t>(byteAt(bytes, index) << 8 | byteAt(bytes, index + 1));
}

// Length of the request that would start at `at`: 0 when the byte after it is no function code
// the module knows (so no request starts there), -1 when too few bytes have come to tell.
int requestLengthAt(const QByteArray &bytes, qsizetype at)
{
    const qsizetype available = bytes.size() - at;
    if (available < 2)
        return -1;
    switch (byteAt(bytes, at + 1)) {
    case kFunctionRead:
    case kFunctionCommand: return 8;
    case kFunctionBlockWrite:
        if (available < kBlockWriteHeaderLength)
            return -1;
        return kBlockWriteHeaderLength + byteAt(bytes, at + 4) + kCrcLength;
    default: return 0;
    }
}

bool crcMatches(const QByteArray &frame)
{
    const qsizetype payload = frame.size() - kCrcLength;
    const std::uint16_t crc = modbusCrc(frame.left(payload));
    return byteAt(frame, payload) == (crc & 0xFF) && byteAt(frame, payload + 1) == (crc >> 8);
}

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Why the link at `path` cannot be made (errno), and what to do about it.
QString linkError(const QString &path)
{
    const int error = errno;
    const QString folder = QFileInfo(path).absolutePath();
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        if (QFileInfo(folder).isDir())
            break;
        return QStringLiteral("cannot make the link %1: there is no folder %2; make it first (mkdir -p %2) or choose "
                              "another path")
            .arg(path, folder);
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("cannot make the link %1: no permission to write in %2; choose a path in a folder of "
                              "your own, such as /tmp/COM5")
            .arg(path, folder);
    default: break;
    }
    return QStringLiteral("cannot make the link %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

std::uint16_t modbusCrc(const QByteArray &bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (const char c : bytes)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ static_cast<std::uint8_t>(c)) & 0xFF]);
    return crc;
}

QByteArray withCrc(const QByteArray &bytes)
{
    const std::uint16_t crc = modbusCrc(bytes);
    QByteArray frame = bytes;
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

struct VirtualModule::Private
{
    explicit Private(VirtualModule *owner) : q(owner)
    {
        staleTimer.setSingleShot(true);
        staleTimer.setInterval(kStalePartialTimeout);
        lineTimer.setSingleShot(true);
        lineTimer.setTimerType(Qt::PreciseTimer);
    }

    VirtualModule *q;

    int masterFd = -1;
    // The module keeps a descriptor of the slave side open for as long as the pty exists: the
    // line settings live with the slave, and with no slave open the master reports a hang-up
    // without end whenever the tool closes its port.
    int heldSlaveFd = -1;
    QString devicePath;
    QString linkPath;
    QString errorString;
    std::unique_ptr<QSocketNotifier> readNotifier;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    QTimer staleTimer;

    // Answers still on their way (late or split) belong to one pty: close() moves on to a new
    // generation, and an answer of an older one is dropped instead of reaching the next pty.
    quint64 lineGeneration = 0;

    std::uint8_t address = 1;
    std::array<std::uint16_t, kRegisterCount> registers {};
    std::deque<FaultSpec> faults;
    std::chrono::milliseconds answerDelay {0};
    bool ignoreCalibrationBlock = false;
    AnswerSource answerSource;
    Pacing pacing = Pacing::Instant;
    // The module's own measurement of its DC supply, before the coefficient scales it, in
    // hundredths of a volt: register 3 as it would read at the coefficient 1000.
    double dcMeasurement = 0;

    QByteArray inbox;
    QByteArray outbox;
    // At the line rate: the bytes handed to the line that it has not carried yet, and the
    // schedule of the burst they belong to (when its first byte started, how many of its bytes
    // have reached the pty). The pty side of the line is the outbox.
    QByteArray lineQueue;
    Clock::time_point burstStart;
    std::int64_t burstBytesCarried = 0;
    QTimer lineTimer;
    QList<ReceivedRequest> requests;
    // A slot of requestReceived may run the event loop, and the line may be read again inside
    // it; only the outermost reader takes requests out of the inbox.
    bool takingRequests = false;

    bool isOpen() const { return masterFd >= 0; }

    void readLine();
    void takeRequests();
    void dropStalePartial();
    void answer(const QByteArray &request, quint64 generation);
    QByteArray replyTo(const QByteArray &request);
    void deliver(QByteArray reply, std::optional<FaultSpec> fault);
    void sendPieces(QByteArray rest, int pieceSize, std::chrono::milliseconds gap, quint64 generation);
    void sendLater(const QByteArray &bytes, std::chrono::milliseconds delay);
    void transmit(const QByteArray &bytes);
    void carryDueBytes();
    void flushOutbox();
    bool makeLink(const QString &path);
    void removeLink();
    // Register 3 and register 27 set from outside, in either order, describe a reading taken at
    // that coefficient: the measurement behind it is worked out again from both.
    void takeDcMeasurement();
    // A stored coefficient scales the reading as a real module's does: 24.00 at 1000 reads 24.50
    // at 1021 (2400 * 1021 / 1000 = 2450.4). A coefficient of 0 or below scales nothing.
    void scaleDcReading();
};

void VirtualModule::Private::readLine()
{
    for (;;) {
        char chunk[512];
        const ssize_t got = ::read(masterFd, chunk, sizeof chunk);
        if (got > 0) {
            inbox.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of file or EIO: no slave side is open any more. The held slave descriptor rules
        // that out, but should it happen the notifier would fire without end.
        readNotifier->setEnabled(false);
        break;
    }
    takeRequests();
}

// Takes every complete request out of the inbox. A request is a frame with a function code the
// module knows, its full length, and a matching CRC. Bytes before the first such frame are
// noise; that includes the start of a frame that claims more bytes than ever came (a noise byte
// 10 with a large count byte would otherwise hide the requests behind it).
void VirtualModule::Private::takeRequests()
{
    if (takingRequests)
        return;
    takingRequests = true;
    const quint64 generation = lineGeneration;
    while (generation == lineGeneration) {
        qsizetype frameStart = -1;
        int frameLength = 0;
        qsizetype firstPossibleStart = inbox.size();
        for (qsizetype at = 0; at < inbox.size(); ++at) {
            const int length = requestLengthAt(inbox, at);
            if (length == 0)
                continue;
            if (length < 0 || at + length > inbox.size()) {
                firstPossibleStart = std::min(firstPossibleStart, at);
                continue;
            }
            if (crcMatches(inbox.mid(at, length))) {
                frameStart = at;
                frameLength = length;
                break;
            }
        }
        if (frameStart < 0) {
            inbox.remove(0, firstPossibleStart);
            break;
        }
        const QByteArray request = inbox.mid(frameStart, frameLength);
        inbox.remove(0, frameStart + frameLength);
        requests.append({request, QDateTime::currentMSecsSinceEpoch()});
        // Emitted before the answer is made, so that a slot can still change registers or
        // faults for this very request.
        Q_EMIT q->requestReceived(request);
        if (generation != lineGeneration)
            break;
        answer(request, generation);
    }
    takingRequests = false;
    if (generation != lineGeneration)
        return;
    if (inbox.isEmpty())
        staleTimer.stop();
    else
        staleTimer.start();
}

void VirtualModule::Private::dropStalePartial() { inbox.clear(); }

void VirtualModule::Private::answer(const QByteArray &request, quint64 generation)
{
    if (generation != lineGeneration)
        return;
    if (answerSource) {
        if (const QByteArray reply = answerSource(request); !reply.isEmpty())
            transmit(reply);
        return;
    }
    const std::uint8_t to = byteAt(request, 0);
    if (to != address && to != 0)
        return;
    const QByteArray reply = replyTo(request);
    if (reply.isEmpty())
        return;
    std::optional<FaultSpec> fault;
    if (!faults.empty()) {
        fault = faults.front();
        faults.pop_front();
    }
    deliver(reply, fault);
}

// The module's own answer, without faults; empty where the module stays silent.
QByteArray VirtualModule::Private::replyTo(const QByteArray &request)
{
    switch (byteAt(request, 1)) {
    case kFunctionRead: {
        const int start = wordAt(request, 2);
        const int count = wordAt(request, 4);
        // The module has registers 0 to 40 only; it does not answer a read of none of them or
        // one that reaches beyond them.
        if (count == 0 || start + count > kRegisterCount)
            return {};
        QByteArray reply;
        reply.append(static_cast<char>(address));
        reply.append(static_cast<char>(kFunctionRead));
        reply.append(static_cast<char>(2 * count));
        for (int r = start; r < start + count; ++r) {
            reply.append(static_cast<char>(registers[static_cast<std::size_t>(r)] >> 8));
            reply.append(static_cast<char>(registers[static_cast<std::size_t>(r)] & 0xFF));
        }
        return withCrc(reply);
    }
    case kFunctionCommand: return request;
    case kFunctionBlockWrite: {
        const int dataCount = byteAt(request, 4);
        if (!ignoreCalibrationBlock && wordAt(request, 2) == kCalibrationBlockAddress
            && dataCount > kCoefficientHighByte) {
            const std::uint8_t low = byteAt(request, kBlockWriteHeaderLength + kCoefficientLowByte);
            const std::uint8_t high = byteAt(request, kBlockWriteHeaderLength + kCoefficientHighByte);
            registers[kCoefficientRegister] = static_cast<std::uint16_t>(high << 8 | low);
            scaleDcReading();
        }
        return request;
    }
    default: return {};
    }
}

void VirtualModule::Private::deliver(QByteArray reply, std::optional<FaultSpec> fault)
{
    if (!fault) {
        sendLater(reply, answerDelay);
        return;
    }
    const qsizetype crcAt = reply.size() - kCrcLength;
    switch (fault->kind) {
    case Fault::NoAnswer: return;
    case Fault::Late: sendLater(reply, fault->delay); return;
    case Fault::Split: sendPieces(reply, std::max(1, fault->pieceSize), fault->delay, lineGeneration); return;
    case Fault::MissingBytes: reply.chop(std::clamp<qsizetype>(fault->count, 0, reply.size())); break;
    case Fault::ExtraBytes: reply.append(QByteArray(std::max(0, fault->count), '\x55')); break;
    case Fault::BadCrc: reply[crcAt] = static_cast<char>(byteAt(reply, crcAt) ^ 0x01); break;
    case Fault::SwappedCrc: std::swap(reply[crcAt], reply[crcAt + 1]); break;
    case Fault::WrongAddress:
        reply[0] = static_cast<char>(byteAt(reply, 0) + 1);
        reply = withCrc(reply.left(crcAt));
        break;
    }
    transmit(reply);
}

void VirtualModule::Private::sendPieces(
    QByteArray rest, int pieceSize, std::chrono::milliseconds gap, quint64 generation)
{
    if (generation != lineGeneration)
        return;
    transmit(rest.left(pieceSize));
    rest.remove(0, pieceSize);
    if (rest.isEmpty())
        return;
    QTimer::singleShot(gap, Qt::PreciseTimer, q,
        [this, rest, pieceSize, gap, generation] { sendPieces(rest, pieceSize, gap, generation); });
}

void VirtualModule::Private::sendLater(const QByteArray &bytes, std::chrono::milliseconds delay)
{
    if (delay <= 0ms) {
        transmit(bytes);
        return;
    }
    QTimer::singleShot(delay, Qt::PreciseTimer, q, [this, bytes, generation = lineGeneration] {
        if (generation == lineGeneration)
            transmit(bytes);
    });
}

void VirtualModule::Private::transmit(const QByteArray &bytes)
{
    if (!isOpen())
        return;
    if (pacing == Pacing::Instant) {
        outbox.append(bytes);
        flushOutbox();
        return;
    }
    // One transmitter: bytes handed over while the line still carries earlier ones follow them
    // on the same schedule, never interleaved; on an idle line they start a burst now.
    if (lineQueue.isEmpty()) {
        burstStart = Clock::now();
        burstBytesCarried = 0;
    }
    lineQueue.append(bytes);
    carryDueBytes();
}

// Hands the pty every byte that the line has carried by now: byte k of a burst (counted from 0)
// has arrived once k + 1 byte times have passed since the burst started. Reckoning from the
// burst's start, not from the last wake-up, keeps late timers from stretching a reply beyond
// its line time; a late wake-up hands over more bytes at once instead.
void VirtualModule::Private::carryDueBytes()
{
    const Clock::time_point now = Clock::now();
    const std::int64_t carriedByNow = std::chrono::floor<ByteTimes>(now - burstStart).count();
    const auto due =
        static_cast<qsizetype>(std::clamp<std::int64_t>(carriedByNow - burstBytesCarried, 0, lineQueue.size()));
    if (due > 0) {
        outbox.append(lineQueue.left(due));
        lineQueue.remove(0, due);
        burstBytesCarried += due;
        flushOutbox();
    }
    if (lineQueue.isEmpty())
        return;
    // The next piece after the usual interval, or the last byte if that is sooner; never before
    // the next byte has arrived, so that no wake-up finds nothing to hand over.
    const Clock::time_point nextByte = burstStart + byteTimes(burstBytesCarried + 1);
    const Clock::time_point lastByte = burstStart + byteTimes(burstBytesCarried + lineQueue.size());
    const Clock::time_point wake =
        std::max(nextByte, std::min<Clock::time_point>(now + kLineRatePieceInterval, lastByte));
    lineTimer.start(std::chrono::ceil<std::chrono::milliseconds>(wake - now));
}

// What the pty cannot take now (its buffer is full while nobody reads the slave side) waits
// in the outbox until the master is writable again.
void VirtualModule::Private::flushOutbox()
{
    while (!outbox.isEmpty()) {
        const ssize_t written = ::write(masterFd, outbox.constData(), static_cast<size_t>(outbox.size()));
        if (written > 0) {
            outbox.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier->setEnabled(true);
            return;
        }
        qWarning("virtual module: %s", qPrintable(systemError("write to the pty")));
        outbox.clear();
    }
    writeNotifier->setEnabled(false);
}

bool VirtualModule::Private::makeLink(const QString &path)
{
    const QByteArray link = QFile::encodeName(path);
    struct stat existing
    {
    };
    if (::lstat(link.constData(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        errorString = QStringLiteral("cannot make the link %1: something that is not a symbolic link is there; remove "
                                     "it or choose another path")
                          .arg(path);
        return false;
    }
    // Made under another name and renamed over the old link, so that the path never points
    // nowhere for someone who opens it right now.
    const QByteArray fresh = link + ".new-" + QByteArray::number(::getpid());
    ::unlink(fresh.constData());
    if (::symlink(QFile::encodeName(devicePath).constData(), fresh.constData()) != 0) {
        errorString = linkError(path);
        return false;
    }
    if (::rename(fresh.constData(), link.constData()) != 0) {
        errorString = linkError(path);
        ::unlink(fresh.constData());
        return false;
    }
    linkPath = path;
    return true;
}

void VirtualModule::Private::takeDcMeasurement()
{
    const auto reading = static_cast<std::int16_t>(registers[kDcRegister]);
    const auto coefficient = static_cast<std::int16_t>(registers[kCoefficientRegister]);
    dcMeasurement = coefficient > 0 ? reading * kUnitCoefficient / coefficient : reading;
}

void VirtualModule::Private::scaleDcReading()
{
    const auto coefficient = static_cast<std::int16_t>(registers[kCoefficientRegister]);
    if (coefficient <= 0)
        return;
    const long reading = std::clamp(std::lround(dcMeasurement * coefficient / kUnitCoefficient), -32768L, 32767L);
    registers[kDcRegister] = static_cast<std::uint16_t>(static_cast<std::int16_t>(reading));
}

// Removes the link only while it still leads to this module's pty; a link that someone has
// pointed elsewhere in the meantime is theirs.
void VirtualModule::Private::removeLink()
{
    if (linkPath.isEmpty())
        return;
    const QByteArray link = QFile::encodeName(linkPath);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    if (length > 0 && QByteArray(target, length) == QFile::encodeName(devicePath))
        ::unlink(link.constData());
    linkPath.clear();
}

VirtualModule::VirtualModule(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this))
{
    // A module that a tool can show at once: 24.5 V, 1.2 A, 50.5 % out of 24.00 V DC; Time
    // 2.5 s, Mult 1.5, Preset 75 %, Limit 20 %, PWM 35 %; version 1.2; UP and PRESET active;
    // calibration coefficient 1000.
    d->registers[0] = 245;
    d->registers[1] = 12;
    d->registers[2] = 505;
    d->registers[3] = 2400;
    d->registers[5] = 25;
    d->registers[7] = 15;
    d->registers[9] = 75;
    d->registers[11] = 20;
    d->registers[13] = 35;
    d->registers[19] = 12;
    d->registers[20] = 0x14;
    d->registers[kCoefficientRegister] = 1000;
    d->takeDcMeasurement();

    connect(&d->staleTimer, &QTimer::timeout, this, [this] { d->dropStalePartial(); });
    connect(&d->lineTimer, &QTimer::timeout, this, [this] { d->carryDueBytes(); });
}

VirtualModule::~VirtualModule() { close(); }

bool VirtualModule::open(const QString &linkPath)
{
    close();
    d->errorString.clear();

    auto fail = [this](const QString &error) {
        d->errorString = error;
        closeFd(d->heldSlaveFd);
        closeFd(d->masterFd);
        d->devicePath.clear();
        return false;
    };

    d->masterFd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (d->masterFd < 0)
        return fail(systemError("posix_openpt"));
    if (::fcntl(d->masterFd, F_SETFD, FD_CLOEXEC) != 0)
        return fail(systemError("fcntl"));
    if (::grantpt(d->masterFd) != 0)
        return fail(systemError("grantpt"));
    if (::unlockpt(d->masterFd) != 0)
        return fail(systemError("unlockpt"));
    char name[128];
    if (::ptsname_r(d->masterFd, name, sizeof name) != 0)
        return fail(systemError("ptsname"));
    d->devicePath = QFile::decodeName(name);

    d->heldSlaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d->heldSlaveFd < 0)
        return fail(systemError("open the pty's slave side"));

    // Raw at once, so that nothing is echoed or translated before the tool opens the port, and
    // the module's line: 9600 baud, 8 data bits, no parity, 2 stop bits.
    termios line {};
    if (::tcgetattr(d->heldSlaveFd, &line) != 0)
        return fail(systemError("tcgetattr"));
    ::cfmakeraw(&line);
    ::cfsetispeed(&line, B9600);
    ::cfsetospeed(&line, B9600);
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
    line.c_cflag |= CS8 | CSTOPB | CREAD | CLOCAL;
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    if (::tcsetattr(d->heldSlaveFd, TCSANOW, &line) != 0)
        return fail(systemError("tcsetattr"));

    const int flags = ::fcntl(d->masterFd, F_GETFL);
    if (flags < 0 || ::fcntl(d->masterFd, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(systemError("fcntl"));

    if (!linkPath.isEmpty() && !d->makeLink(linkPath))
        return fail(d->errorString);

    d->readNotifier = std::make_unique<QSocketNotifier>(d->masterFd, QSocketNotifier::Read);
    connect(d->readNotifier.get(), &QSocketNotifier::activated, this, [this] { d->readLine(); });
    d->writeNotifier = std::make_unique<QSocketNotifier>(d->masterFd, QSocketNotifier::Write);
    d->writeNotifier->setEnabled(false);
    connect(d->writeNotifier.get(), &QSocketNotifier::activated, this, [this] { d->flushOutbox(); });
    return true;
}

void VirtualModule::close()
{
    if (!d->isOpen())
        return;
    ++d->lineGeneration;
    d->readNotifier.reset();
    d->writeNotifier.reset();
    d->staleTimer.stop();
    d->lineTimer.stop();
    d->inbox.clear();
    d->lineQueue.clear();
    d->outbox.clear();
    d->removeLink();
    // Closing the master hangs up the slave side: the tool's port reports an error, and the
    // device node goes away.
    closeFd(d->masterFd);
    closeFd(d->heldSlaveFd);
    d->devicePath.clear();
}

bool VirtualModule::isOpen() const { return d->isOpen(); }

QString VirtualModule::devicePath() const { return d->devicePath; }

QString VirtualModule::linkPath() const { return d->linkPath; }

QString VirtualModule::errorString() const { return d->errorString; }

int VirtualModule::masterFd() const { return d->masterFd; }

void VirtualModule::setAddress(std::uint8_t address) { d->address = address; }

std::uint8_t VirtualModule::address() const { return d->address; }

void VirtualModule::setRegister(int index, std::uint16_t value)
{
    if (index < 0 || index >= kRegisterCount) {
        qWarning("virtual module: there is no register %d", index);
        return;
    }
    d->registers[static_cast<std::size_t>(index)] = value;
    if (index == kDcRegister || index == kCoefficientRegister)
        d->takeDcMeasurement();
}

std::uint16_t VirtualModule::registerValue(int index) const
{
    if (index < 0 || index >= kRegisterCount)
        return 0;
    return d->registers[static_cast<std::size_t>(index)];
}

void VirtualModule::queueFault(const FaultSpec &fault) { d->faults.push_back(fault); }

void VirtualModule::clearFaults() { d->faults.clear(); }

void VirtualModule::setAnswerDelay(std::chrono::milliseconds delay) { d->answerDelay = delay; }

void VirtualModule::setIgnoresCalibrationBlock(bool ignores) { d->ignoreCalibrationBlock = ignores; }

bool VirtualModule::ignoresCalibrationBlock() const { return d->ignoreCalibrationBlock; }

void VirtualModule::setPacing(Pacing pacing)
{
    d->pacing = pacing;
    if (pacing == Pacing::Instant && !d->lineQueue.isEmpty()) {
        d->lineTimer.stop();
        d->transmit(std::exchange(d->lineQueue, {}));
    }
}

Pacing VirtualModule::pacing() const { return d->pacing; }

void VirtualModule::setAnswerSource(AnswerSource source) { d->answerSource = std::move(source); }

void VirtualModule::sendRaw(const QByteArray &bytes) { d->transmit(bytes); }

const QList<ReceivedRequest> &VirtualModule::requests() const { return d->requests; }

void VirtualModule::clearRequests() { d->requests.clear(); }

} // namespace virtual_module
