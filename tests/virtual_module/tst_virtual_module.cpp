#include "virtual_module/drifting_module.h"
#include "virtual_module/virtual_module.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>

#include <unistd.h>

#include <termios.h>

using namespace std::chrono_literals;
using virtual_module::Fault;
using virtual_module::FaultSpec;
using virtual_module::Pacing;
using virtual_module::VirtualModule;

namespace {

// How long a test waits for an answer that should come, and how long it listens to make sure
// that nothing (more) comes. The module answers at once unless told otherwise, so both are
// generous for a loaded machine.
constexpr auto kAnswerWait = 1000ms;
constexpr auto kQuietPeriod = 100ms;
// How long a test waits for the program to serve its pty or to end. It is a process of its own,
// started under the sanitizers in one of the builds, beside the fuzzer: its start and its exit
// (with the leak check) can take seconds. Nothing is measured by this wait.
constexpr std::chrono::milliseconds kProgramWait = 30s;
// Timers may fire a little before their nominal time on a coarse clock.
constexpr qint64 kEarlyToleranceMs = 5;
// How much later than its line time a reply at the line rate may end on a busy machine (two
// builds on two cores). Generous: it only catches a module that is several times too slow.
constexpr auto kLineRateSlack = 250ms;

// The time byteCount bytes take on the module's line, in the whole milliseconds that the test's
// clock counts.
qint64 lineMs(qint64 byteCount)
{
    return std::chrono::floor<std::chrono::milliseconds>(virtual_module::lineTime(byteCount)).count();
}

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

QByteArray readRequest(std::uint8_t address, std::uint16_t start, std::uint16_t count)
{
    const char header[] = {static_cast<char>(address), 3, static_cast<char>(start >> 8),
        static_cast<char>(start & 0xFF), static_cast<char>(count >> 8), static_cast<char>(count & 0xFF)};
    return virtual_module::withCrc(QByteArray(header, sizeof header));
}

// Register r holds a value whose high byte is r and low byte 0xA0 + r, so a reply shows at once
// which register stands where and in which byte order.
std::uint16_t probeValue(int r) { return static_cast<std::uint16_t>(r << 8 | (0xA0 + r)); }

QByteArray readReply(std::uint8_t address, int start, int count)
{
    QByteArray reply;
    reply.append(static_cast<char>(address));
    reply.append('\x03');
    reply.append(static_cast<char>(2 * count));
    for (int r = start; r < start + count; ++r) {
        reply.append(static_cast<char>(probeValue(r) >> 8));
        reply.append(static_cast<char>(probeValue(r) & 0xFF));
    }
    return virtual_module::withCrc(reply);
}

// The calibration block for coefficient 1021 (0x03FD), to address 0 at 0xF000: 14 data bytes
// 01 00 .. 00 FD 03, the coefficient low byte first.
const QByteArray kCalibrationBlock = hex("000AF0000E010000000000000000000000FD03CD99");

// The same block with another coefficient in its bytes 12 and 13.
QByteArray calibrationBlock(std::int16_t coefficient)
{
    QByteArray block = kCalibrationBlock.chopped(2);
    block[5 + 12] = static_cast<char>(static_cast<std::uint16_t>(coefficient) & 0xFF);
    block[5 + 13] = static_cast<char>(static_cast<std::uint16_t>(coefficient) >> 8);
    return virtual_module::withCrc(block);
}

// The reply of module 1 to a read of one register.
QByteArray oneRegisterReply(std::int16_t value)
{
    const auto word = static_cast<std::uint16_t>(value);
    QByteArray reply = hex("010302");
    reply.append(static_cast<char>(word >> 8));
    reply.append(static_cast<char>(word & 0xFF));
    return virtual_module::withCrc(reply);
}

struct Received
{
    QByteArray bytes;
    QList<qsizetype> chunkSizes;
    QList<qint64> chunkTimesMs; // since the request was sent

    qint64 spreadMs() const { return chunkTimesMs.isEmpty() ? 0 : chunkTimesMs.last() - chunkTimesMs.first(); }
    // Whether no piece was there before the module could have sent its last byte: `notBeforeMs`
    // gives, for a count of bytes, the earliest time the last of them can be available. A reader
    // that wakes late only sees its pieces later, and perhaps fewer of them; a module that sends
    // too early is caught whenever the reader is on time.
    template <typename NotBefore> bool neverEarly(NotBefore notBeforeMs) const
    {
        qsizetype arrived = 0;
        for (qsizetype i = 0; i < chunkSizes.size(); ++i) {
            arrived += chunkSizes.at(i);
            if (chunkTimesMs.at(i) < notBeforeMs(arrived) - kEarlyToleranceMs)
                return false;
        }
        return true;
    }
    QByteArray describe() const
    {
        return QStringLiteral("pieces of %1 bytes at %2 ms")
            .arg(QDebug::toString(chunkSizes), QDebug::toString(chunkTimesMs))
            .toLocal8Bit();
    }
};

// Collects what the port receives until `expected` bytes are there or `within` has passed,
// whichever comes first, in the test's own event loop (the module runs in the same loop).
Received receive(
    QSerialPort &port, qsizetype expected, std::chrono::milliseconds within, const QElapsedTimer &sinceRequest)
{
    Received received;
    QEventLoop loop;
    auto take = [&] {
        const QByteArray chunk = port.readAll();
        if (!chunk.isEmpty()) {
            received.bytes += chunk;
            received.chunkSizes.append(chunk.size());
            received.chunkTimesMs.append(sinceRequest.elapsed());
        }
        if (received.bytes.size() >= expected)
            loop.quit();
    };
    QObject::connect(&port, &QSerialPort::readyRead, &loop, take);
    take();
    if (received.bytes.size() < expected) {
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(within);
        loop.exec();
    }
    return received;
}

void letEventsRun(std::chrono::milliseconds period)
{
    QEventLoop loop;
    QTimer::singleShot(period, &loop, &QEventLoop::quit);
    loop.exec();
}

// A module on its pty and the tool's side of the line, a serial port opened like the tool
// opens it.
struct Line
{
    QTemporaryDir dir;
    VirtualModule module;
    QSerialPort port;

    bool start(const QString &linkName = {})
    {
        for (int r = 0; r < VirtualModule::kRegisterCount; ++r)
            module.setRegister(r, probeValue(r));
        if (!module.open(linkName.isEmpty() ? QString() : dir.filePath(linkName))) {
            qWarning() << "module:" << module.errorString();
            return false;
        }
        return openPort(linkName.isEmpty() ? module.devicePath() : module.linkPath());
    }

    bool openPort(const QString &path)
    {
        port.setPortName(path);
        port.setBaudRate(QSerialPort::Baud9600);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::TwoStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        if (!port.open(QIODevice::ReadWrite)) {
            qWarning() << "port:" << port.errorString();
            return false;
        }
        return true;
    }

    QElapsedTimer send(const QByteArray &bytes)
    {
        port.write(bytes);
        port.flush();
        QElapsedTimer sent;
        sent.start();
        return sent;
    }

    // Sends the request and returns what came back, listening a while after the expected
    // length so that surplus bytes are caught too.
    QByteArray exchange(const QByteArray &request, qsizetype expected)
    {
        const QElapsedTimer sent = send(request);
        QByteArray reply = receive(port, expected, kAnswerWait, sent).bytes;
        reply += receive(port, std::numeric_limits<qsizetype>::max(), kQuietPeriod, sent).bytes;
        return reply;
    }
};

} // namespace

class TestVirtualModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crc_data();
    void crc();
    void lineSettingsAfterOpen();
    void readRegisters_data();
    void readRegisters();
    void requestsAreRecorded();
    void addressFilter_data();
    void addressFilter();
    void commandAndBlockWrite_data();
    void commandAndBlockWrite();
    void dcReadingFollowsTheCoefficient_data();
    void dcReadingFollowsTheCoefficient();
    void faults_data();
    void faults();
    void faultsAreUsedOnlyByAnsweredRequests();
    void answerDelay();
    void noiseBeforeRequest_data();
    void noiseBeforeRequest();
    void partialFrameAcrossSilence_data();
    void partialFrameAcrossSilence();
    void sendRaw();
    void toolClosesAndReopensPort();
    void closeAndReopen();
    void pendingAnswerDoesNotOutliveClose_data();
    void pendingAnswerDoesNotOutliveClose();
    void lineRateReply_data();
    void lineRateReply();
    void lineRateWithDelaysAndFaults_data();
    void lineRateWithDelaysAndFaults();
    void requestWhileReplyGoesOut();
    void lineRateReplyStopsAtClose();
    void switchingToInstantSendsWhatWaits();
    void linkReplacesOnlyLinks();
    void program();
    void programVersion();
    void programPacing_data();
    void programPacing();
    void programRefusesBadArguments_data();
    void programRefusesBadArguments();
    void programDcReadingAfterACalibration_data();
    void programDcReadingAfterACalibration();
    void programLinkErrors_data();
    void programLinkErrors();
};

// Reference values of CRC-16/MODBUS. The frame vectors are requests as the tool sends them;
// the CRC goes on the wire low byte first (0x4B37 over 123456789 is sent 37 4B).
void TestVirtualModule::crc_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("check value") << QByteArray("123456789") << 0x4B37 << QByteArray("123456789") + hex("374B");
    QTest::newRow("nothing") << QByteArray() << 0xFFFF << hex("FFFF");
    QTest::newRow("read 0..20") << hex("010300000015") << 0x0584 << hex("0103000000158405");
    QTest::newRow("read 21..40") << hex("010300150014") << 0x0154 << hex("0103001500145401");
    QTest::newRow("command 0") << hex("0009F0000000") << 0x1AEF << hex("0009F0000000EF1A");
    QTest::newRow("command 1") << hex("0009F0000001") << 0xDA2E << hex("0009F00000012EDA");
    QTest::newRow("command 2") << hex("0009F0000002") << 0xDB6E << hex("0009F00000026EDB");
    QTest::newRow("calibration block") << kCalibrationBlock.chopped(2) << 0x99CD << kCalibrationBlock;
}

void TestVirtualModule::crc()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, crc);
    QFETCH(QByteArray, frame);

    QCOMPARE(virtual_module::modbusCrc(bytes), crc);
    QCOMPARE(virtual_module::withCrc(bytes), frame);
}

void TestVirtualModule::lineSettingsAfterOpen()
{
    Line line;
    QVERIFY(line.module.open(line.dir.filePath("com")));
    QVERIFY(line.module.isOpen());
    QVERIFY(line.module.devicePath().startsWith("/dev/pts/"));
    QCOMPARE(QFileInfo(line.module.linkPath()).symLinkTarget(), line.module.devicePath());

    termios settings {};
    QCOMPARE(::tcgetattr(line.module.masterFd(), &settings), 0);
    QCOMPARE(::cfgetispeed(&settings), speed_t(B9600));
    QCOMPARE(::cfgetospeed(&settings), speed_t(B9600));
    QCOMPARE(settings.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(settings.c_cflag & CSTOPB);
    QVERIFY(!(settings.c_cflag & PARENB));
    // Raw: no echo, no line editing, no translation of what the module sends.
    QVERIFY(!(settings.c_lflag & (ECHO | ICANON | ISIG)));
    QVERIFY(!(settings.c_oflag & OPOST));
    QVERIFY(!(settings.c_iflag & (ICRNL | IXON)));
}

void TestVirtualModule::readRegisters_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("replyLength"); // 0: silent

    QTest::newRow("0..20, the poll's first read") << 0 << 21 << 47;
    QTest::newRow("21..40, the poll's second read") << 21 << 20 << 45;
    QTest::newRow("all 41") << 0 << 41 << 87;
    QTest::newRow("the last one") << 40 << 1 << 7;
    QTest::newRow("one beyond 40") << 40 << 2 << 0;
    QTest::newRow("starting beyond 40") << 41 << 1 << 0;
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("start near 65535") << 0xFFFF << 2 << 0;
}

void TestVirtualModule::readRegisters()
{
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(int, replyLength);

    Line line;
    QVERIFY(line.start());
    const QByteArray reply = line.exchange(readRequest(1, start, count), replyLength);
    if (replyLength == 0) {
        QCOMPARE(reply, QByteArray());
        return;
    }
    QCOMPARE(reply.size(), replyLength);
    QCOMPARE(reply, readReply(1, start, count));
    QCOMPARE(virtual_module::withCrc(reply.chopped(2)), reply);
}

void TestVirtualModule::requestsAreRecorded()
{
    Line line;
    QVERIFY(line.start());
    QSignalSpy spy(&line.module, &VirtualModule::requestReceived);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QByteArray first = hex("0103000000158405");
    QCOMPARE(line.exchange(first, 47).size(), 47);
    const QByteArray toOther = readRequest(9, 0, 21);
    QCOMPARE(line.exchange(toOther, 0), QByteArray());
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    QCOMPARE(line.module.requests().size(), 2);
    QCOMPARE(line.module.requests().at(0).bytes, first);
    QCOMPARE(line.module.requests().at(1).bytes, toOther);
    QVERIFY(line.module.requests().at(0).msecsSinceEpoch >= before);
    QVERIFY(line.module.requests().at(0).msecsSinceEpoch <= line.module.requests().at(1).msecsSinceEpoch);
    QVERIFY(line.module.requests().at(1).msecsSinceEpoch <= after);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).toByteArray(), first);

    line.module.clearRequests();
    QVERIFY(line.module.requests().isEmpty());
}

void TestVirtualModule::addressFilter_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("answered");

    QTest::newRow("own address") << 7 << true;
    QTest::newRow("address 0") << 0 << true;
    QTest::newRow("the default address 1") << 1 << false;
    QTest::newRow("the next address") << 8 << false;
    QTest::newRow("address 255") << 255 << false;
}

void TestVirtualModule::addressFilter()
{
    QFETCH(int, to);
    QFETCH(bool, answered);

    Line line;
    QVERIFY(line.start());
    line.module.setAddress(7);
    QCOMPARE(line.module.address(), std::uint8_t(7));

    const QByteArray reply = line.exchange(readRequest(static_cast<std::uint8_t>(to), 0, 21), 47);
    // The read reply carries the module's own address, also when it was asked at address 0.
    QCOMPARE(reply, answered ? readReply(7, 0, 21) : QByteArray());
    QCOMPARE(line.module.requests().size(), 1);
}

void TestVirtualModule::commandAndBlockWrite_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("register27");
    QTest::addColumn<bool>("ignoresBlock"); // the module keeps register 27 whatever it is sent

    const QByteArray command = hex("0009F0000001"
                                   "2EDA");
    QTest::newRow("command") << command << command << 1000 << false;
    QTest::newRow("command to own address") << virtual_module::withCrc(hex("0109F0000002"))
                                            << virtual_module::withCrc(hex("0109F0000002")) << 1000 << false;
    QTest::newRow("command to another module")
        << virtual_module::withCrc(hex("0209F0000002")) << QByteArray() << 1000 << false;
    QTest::newRow("calibration block") << kCalibrationBlock << kCalibrationBlock << 1021 << false;
    QTest::newRow("calibration block, ignored") << kCalibrationBlock << kCalibrationBlock << 1000 << true;

    QByteArray elsewhere = kCalibrationBlock.chopped(2);
    elsewhere[2] = '\x10';
    QTest::newRow("block at another address")
        << virtual_module::withCrc(elsewhere) << virtual_module::withCrc(elsewhere) << 1000 << false;

    // 13 data bytes end before the coefficient's high byte.
    QByteArray shortBlock = kCalibrationBlock.left(5 + 13);
    shortBlock[4] = '\x0D';
    QTest::newRow("block too short for the coefficient")
        << virtual_module::withCrc(shortBlock) << virtual_module::withCrc(shortBlock) << 1000 << false;

    QByteArray otherModule = kCalibrationBlock.chopped(2);
    otherModule[0] = '\x02';
    QTest::newRow("block to another module") << virtual_module::withCrc(otherModule) << QByteArray() << 1000 << false;

    QByteArray longBlock = kCalibrationBlock.chopped(2);
    longBlock[4] = '\x10';
    longBlock.append(hex("AABB"));
    QTest::newRow("longer block") << virtual_module::withCrc(longBlock) << virtual_module::withCrc(longBlock) << 1021
                                  << false;
}

void TestVirtualModule::commandAndBlockWrite()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(int, register27);
    QFETCH(bool, ignoresBlock);

    Line line;
    QVERIFY(line.start());
    line.module.setIgnoresCalibrationBlock(ignoresBlock);
    line.module.setRegister(27, 1000);
    QCOMPARE(line.exchange(request, request.size()), reply);
    QCOMPARE(line.module.registerValue(27), register27);

    // The stored coefficient is what a read of registers 21 to 40 shows, high byte first.
    const QByteArray registers = line.exchange(readRequest(1, 21, 20), 45);
    QCOMPARE(registers.size(), 45);
    QCOMPARE(static_cast<std::uint8_t>(registers.at(15)), register27 >> 8);
    QCOMPARE(static_cast<std::uint8_t>(registers.at(16)), register27 & 0xFF);
}

void TestVirtualModule::dcReadingFollowsTheCoefficient_data()
{
    QTest::addColumn<bool>("drifting");
    QTest::addColumn<int>("dc"); // register 3 as set; 0: as the module starts
    QTest::addColumn<int>("coefficient"); // register 27 as set
    QTest::addColumn<bool>("coefficientFirst"); // register 27 set before register 3
    QTest::addColumn<int>("stored"); // the coefficient of the calibration block
    QTest::addColumn<int>("expected"); // register 3 after the block

    // clang-format off
    QTest::newRow("24.00 at 1000 reads 24.50 at 1021") << false << 2400 << 1000 << false << 1021 << 2450;
    QTest::newRow("set in the other order") << false << 2400 << 1000 << true << 1021 << 2450;
    QTest::newRow("24.50 at 1021 reads 24.00 at 1000") << false << 2450 << 1021 << false << 1000 << 2400;
    QTest::newRow("10.00 at 1400 reads 6.43 at 900") << false << 1000 << 1400 << true << 900 << 643;
    QTest::newRow("a negative reading keeps its sign") << false << -1000 << 1000 << false << 1021 << -1021;
    QTest::newRow("a coefficient of 0 scales nothing") << false << 2400 << 1000 << false << 0 << 2400;
    QTest::newRow("drifting, from the values set") << true << 2400 << 1000 << false << 1021 << 2450;
    // zemtar-demo's module reads its 24.00 V supply 2 % low until it is calibrated to 24.0.
    QTest::newRow("drifting, from its own start: 23.53 at 1000") << true << 0 << 1000 << false << 1020 << 2400;
    // clang-format on
}

// The coefficient arrives as the tool sends it, in a calibration block on the line, and the
// reading is read back as the tool reads it.
void TestVirtualModule::dcReadingFollowsTheCoefficient()
{
    QFETCH(bool, drifting);
    QFETCH(int, dc);
    QFETCH(int, coefficient);
    QFETCH(bool, coefficientFirst);
    QFETCH(int, stored);
    QFETCH(int, expected);

    virtual_module::DriftingModule driftingModule;
    VirtualModule plainModule;
    VirtualModule &module = drifting ? driftingModule.module() : plainModule;
    if (coefficientFirst)
        module.setRegister(27, static_cast<std::uint16_t>(coefficient));
    if (dc != 0)
        module.setRegister(3, static_cast<std::uint16_t>(dc));
    if (!coefficientFirst)
        module.setRegister(27, static_cast<std::uint16_t>(coefficient));

    Line line;
    const QString link = line.dir.filePath("com");
    QVERIFY(drifting ? driftingModule.open(link) : module.open(link));
    QVERIFY(line.openPort(link));
    const QByteArray block = calibrationBlock(static_cast<std::int16_t>(stored));
    QCOMPARE(line.exchange(block, block.size()), block);
    QCOMPARE(line.exchange(readRequest(1, 3, 1), 7), oneRegisterReply(static_cast<std::int16_t>(expected)));
}

void TestVirtualModule::faults_data()
{
    QTest::addColumn<FaultSpec>("fault");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("lastByteNotBeforeMs");

    const QByteArray good = readReply(1, 0, 21);
    const qsizetype crcAt = good.size() - 2;

    QTest::newRow("no answer") << FaultSpec {Fault::NoAnswer} << QByteArray() << qint64(0);
    QTest::newRow("late") << FaultSpec {Fault::Late, 150ms} << good << qint64(150);
    // 47 bytes in pieces of 10: five pieces, the last four gaps after the first.
    QTest::newRow("split") << FaultSpec {Fault::Split, 60ms, 1, 10} << good << qint64(4 * 60);
    QTest::newRow("split into single bytes") << FaultSpec {Fault::Split, 2ms, 1, 1} << good << qint64(46 * 2);
    QTest::newRow("missing bytes") << FaultSpec {Fault::MissingBytes, 0ms, 3} << good.chopped(3) << qint64(0);
    QTest::newRow("missing more than the reply")
        << FaultSpec {Fault::MissingBytes, 0ms, 100} << QByteArray() << qint64(0);
    QTest::newRow("extra bytes") << FaultSpec {Fault::ExtraBytes, 0ms, 2} << good + "\x55\x55" << qint64(0);

    QByteArray badCrc = good;
    badCrc[crcAt] = static_cast<char>(badCrc.at(crcAt) ^ 0x01);
    QTest::newRow("bad crc") << FaultSpec {Fault::BadCrc} << badCrc << qint64(0);

    QByteArray swapped = good;
    std::swap(swapped[crcAt], swapped[crcAt + 1]);
    QVERIFY(swapped != good);
    QTest::newRow("swapped crc") << FaultSpec {Fault::SwappedCrc} << swapped << qint64(0);

    QByteArray otherAddress = good.chopped(2);
    otherAddress[0] = '\x02';
    QTest::newRow("wrong address") << FaultSpec {Fault::WrongAddress} << virtual_module::withCrc(otherAddress)
                                   << qint64(0);
}

void TestVirtualModule::faults()
{
    QFETCH(FaultSpec, fault);
    QFETCH(QByteArray, reply);
    QFETCH(qint64, lastByteNotBeforeMs);

    Line line;
    QVERIFY(line.start());
    line.module.queueFault(fault);

    const QElapsedTimer sent = line.send(readRequest(1, 0, 21));
    const Received received = receive(line.port, reply.size(), kAnswerWait, sent);
    QCOMPARE(received.bytes, reply);
    if (!reply.isEmpty())
        QVERIFY2(received.chunkTimesMs.last() >= lastByteNotBeforeMs - kEarlyToleranceMs,
            qPrintable(QString::number(received.chunkTimesMs.last())));
    if (fault.kind == Fault::Split) {
        // Whole pieces, none before its time: the piece holding a byte leaves one gap after the
        // one before it.
        for (qsizetype i = 0; i + 1 < received.chunkSizes.size(); ++i)
            QCOMPARE(received.chunkSizes.at(i) % fault.pieceSize, 0);
        const auto pieceSentMs = [&](qsizetype arrived) {
            return (arrived + fault.pieceSize - 1) / fault.pieceSize * fault.delay.count() - fault.delay.count();
        };
        QVERIFY2(received.neverEarly(pieceSentMs), received.describe());
    }
    QCOMPARE(receive(line.port, 1, kQuietPeriod, sent).bytes, QByteArray());

    // The fault is used up: the next request is answered as usual.
    QCOMPARE(line.exchange(readRequest(1, 0, 21), 47), readReply(1, 0, 21));
}

void TestVirtualModule::faultsAreUsedOnlyByAnsweredRequests()
{
    Line line;
    QVERIFY(line.start());
    line.module.queueFault({Fault::ExtraBytes, 0ms, 1});
    line.module.queueFault({Fault::MissingBytes, 0ms, 1});

    QCOMPARE(line.exchange(readRequest(2, 0, 21), 47), QByteArray());
    QCOMPARE(line.exchange(readRequest(1, 40, 2), 9), QByteArray());
    QCOMPARE(line.exchange(readRequest(1, 0, 1), 7), readReply(1, 0, 1) + "\x55");
    QCOMPARE(line.exchange(readRequest(1, 0, 1), 7), readReply(1, 0, 1).chopped(1));
    QCOMPARE(line.exchange(readRequest(1, 0, 1), 7), readReply(1, 0, 1));

    line.module.queueFault({Fault::NoAnswer});
    line.module.clearFaults();
    QCOMPARE(line.exchange(readRequest(1, 0, 1), 7), readReply(1, 0, 1));
}

void TestVirtualModule::answerDelay()
{
    constexpr auto kDelay = 150ms;
    Line line;
    QVERIFY(line.start());
    line.module.setAnswerDelay(kDelay);

    QElapsedTimer sent = line.send(readRequest(1, 0, 21));
    Received received = receive(line.port, 47, kAnswerWait, sent);
    QCOMPARE(received.bytes, readReply(1, 0, 21));
    QVERIFY(received.chunkTimesMs.first() >= kDelay.count() - kEarlyToleranceMs);

    // An answer with a fault of its own does not wait for the general delay.
    line.module.queueFault({Fault::BadCrc});
    sent = line.send(readRequest(1, 0, 21));
    received = receive(line.port, 47, kAnswerWait, sent);
    QCOMPARE(received.bytes.size(), 47);
    QVERIFY2(received.chunkTimesMs.first() < kDelay.count() - 50,
        qPrintable(QString::number(received.chunkTimesMs.first())));

    line.module.setAnswerDelay(0ms);
    sent = line.send(readRequest(1, 0, 21));
    received = receive(line.port, 47, kAnswerWait, sent);
    QCOMPARE(received.bytes, readReply(1, 0, 21));
    QVERIFY(received.chunkTimesMs.first() < kDelay.count() - 50);
}

void TestVirtualModule::noiseBeforeRequest_data()
{
    QTest::addColumn<QByteArray>("noise");

    QTest::newRow("unknown bytes") << hex("FF0012");
    QTest::newRow("a lone address byte") << hex("01");
    QTest::newRow("the start of a read") << hex("01030000");
    QTest::newRow("a read with a wrong crc") << hex("0103000000150000");
    QTest::newRow("a block write claiming 255 bytes") << hex("010A0000FF");
    QTest::newRow("a command split off its crc") << hex("0009F0000000EF");
    QTest::newRow("a reply of another module") << readReply(2, 0, 2);
}

void TestVirtualModule::noiseBeforeRequest()
{
    QFETCH(QByteArray, noise);

    Line line;
    QVERIFY(line.start());
    const QByteArray request = readRequest(1, 0, 21);
    QCOMPARE(line.exchange(noise + request, 47), readReply(1, 0, 21));
    QCOMPARE(line.module.requests().size(), 1);
    QCOMPARE(line.module.requests().first().bytes, request);

    // Nothing of the noise stays behind to spoil the next request.
    QCOMPARE(line.exchange(request, 47), readReply(1, 0, 21));
}

void TestVirtualModule::partialFrameAcrossSilence_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("answered");

    // Unfinished requests are dropped after 100 ms of silence.
    QTest::newRow("rest follows at once") << 10 << true;
    QTest::newRow("rest follows after a silence") << 300 << false;
}

void TestVirtualModule::partialFrameAcrossSilence()
{
    QFETCH(int, gapMs);
    QFETCH(bool, answered);

    Line line;
    QVERIFY(line.start());
    const QByteArray request = readRequest(1, 0, 21);
    const QElapsedTimer sent = line.send(request.left(4));
    QCOMPARE(receive(line.port, 1, std::chrono::milliseconds(gapMs), sent).bytes, QByteArray());
    QCOMPARE(line.exchange(request.mid(4), 47), answered ? readReply(1, 0, 21) : QByteArray());

    // After a dropped remainder the line is clean again.
    QCOMPARE(line.exchange(request, 47), readReply(1, 0, 21));
}

void TestVirtualModule::sendRaw()
{
    Line line;
    QVERIFY(line.module.open());
    // Bytes put on the line before the tool opens its port wait for it there.
    line.module.sendRaw(hex("AA55"));
    QVERIFY(line.openPort(line.module.devicePath()));
    QElapsedTimer since;
    since.start();
    QCOMPARE(receive(line.port, 2, kAnswerWait, since).bytes, hex("AA55"));

    line.module.sendRaw(hex("0D0A00FF"));
    QCOMPARE(receive(line.port, 4, kAnswerWait, since).bytes, hex("0D0A00FF"));
    QVERIFY(line.module.requests().isEmpty());
}

// The module holds the line while the tool closes and opens its port, as a real module does.
void TestVirtualModule::toolClosesAndReopensPort()
{
    Line line;
    QVERIFY(line.start());
    QCOMPARE(line.exchange(readRequest(1, 0, 1), 7), readReply(1, 0, 1));
    line.port.close();
    // Time for the module to see the line without a tool on it.
    letEventsRun(kQuietPeriod);
    QVERIFY(line.openPort(line.module.devicePath()));
    QCOMPARE(line.exchange(readRequest(1, 0, 1), 7), readReply(1, 0, 1));
}

void TestVirtualModule::closeAndReopen()
{
    Line line;
    QVERIFY(line.start("com"));
    const QString link = line.dir.filePath("com");
    QCOMPARE(line.exchange(readRequest(1, 0, 1), 7), readReply(1, 0, 1));

    QSignalSpy errors(&line.port, &QSerialPort::errorOccurred);
    line.module.close();
    QVERIFY(!line.module.isOpen());
    QVERIFY(line.module.devicePath().isEmpty());
    QVERIFY(!QFileInfo(link).isSymLink());
    if (errors.isEmpty())
        QVERIFY(errors.wait(int(kAnswerWait.count())));
    // Reading the hung-up line gives end of file (a read error); writing gives EIO.
    const auto firstError = errors.first().at(0).value<QSerialPort::SerialPortError>();
    QVERIFY2(firstError == QSerialPort::ReadError || firstError == QSerialPort::ResourceError,
        qPrintable(line.port.errorString()));
    line.port.clearError();
    line.port.write("x");
    QVERIFY(!line.port.flush());
    QCOMPARE(line.port.error(), QSerialPort::ResourceError);
    line.port.close();

    // A new pty behind the same path; the tool finds the module again by opening the link.
    QVERIFY2(line.module.open(link), qPrintable(line.module.errorString()));
    QCOMPARE(QFileInfo(link).symLinkTarget(), line.module.devicePath());
    QVERIFY(line.openPort(link));
    QCOMPARE(line.exchange(readRequest(1, 0, 1), 7), readReply(1, 0, 1));
    QCOMPARE(line.module.linkPath(), link);

    line.module.close();
    QVERIFY(!QFileInfo(link).isSymLink());
    line.module.close(); // a second close does nothing
}

void TestVirtualModule::pendingAnswerDoesNotOutliveClose_data()
{
    QTest::addColumn<FaultSpec>("fault");

    QTest::newRow("late answer") << FaultSpec {Fault::Late, 100ms};
    QTest::newRow("split answer") << FaultSpec {Fault::Split, 50ms, 1, 10};
}

void TestVirtualModule::pendingAnswerDoesNotOutliveClose()
{
    QFETCH(FaultSpec, fault);

    Line line;
    QVERIFY(line.start("com"));
    line.module.queueFault(fault);
    QSignalSpy requests(&line.module, &VirtualModule::requestReceived);
    line.send(readRequest(1, 0, 21));
    QVERIFY(requests.wait(int(kAnswerWait.count())));
    line.module.close();
    line.port.close();

    QVERIFY(line.module.open(line.dir.filePath("com")));
    QVERIFY(line.openPort(line.dir.filePath("com")));
    QElapsedTimer since;
    since.start();
    QCOMPARE(receive(line.port, 1, 300ms, since).bytes, QByteArray());
}

// Replies from the shortest the tool gets (a command's 8 bytes) to the longest the module makes
// (all 41 registers).
void TestVirtualModule::lineRateReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray command = virtual_module::withCrc(hex("0009F0000001"));
    QTest::newRow("command, 8 bytes") << command << command;
    QTest::newRow("calibration block, 21 bytes") << kCalibrationBlock << kCalibrationBlock;
    QTest::newRow("read 21..40, 45 bytes") << readRequest(1, 21, 20) << readReply(1, 21, 20);
    QTest::newRow("read 0..20, 47 bytes") << readRequest(1, 0, 21) << readReply(1, 0, 21);
    QTest::newRow("read all 41, 87 bytes") << readRequest(1, 0, 41) << readReply(1, 0, 41);
}

void TestVirtualModule::lineRateReply()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    Line line;
    QVERIFY(line.start());
    line.module.setPacing(Pacing::LineRate);
    QCOMPARE(line.module.pacing(), Pacing::LineRate);

    const QElapsedTimer sent = line.send(request);
    const Received received = receive(line.port, reply.size(), kAnswerWait, sent);
    QCOMPARE(received.bytes, reply);

    // No piece comes before the line could have carried its last byte, and the last one soon
    // after: the reply took its line time, however many reads the reader needed to take it.
    QVERIFY2(received.neverEarly(lineMs), received.describe());
    QVERIFY2(received.chunkTimesMs.last() <= lineMs(reply.size()) + kLineRateSlack.count(), received.describe());
    QCOMPARE(receive(line.port, 1, kQuietPeriod, sent).bytes, QByteArray());
}

// A delay holds the reply back before it starts going out; the bytes then take their line time.
// Every row reads registers 0 to 20 (a 47-byte reply).
void TestVirtualModule::lineRateWithDelaysAndFaults_data()
{
    QTest::addColumn<QList<FaultSpec>>("faults");
    QTest::addColumn<int>("answerDelayMs");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("firstByteNotBeforeMs");
    QTest::addColumn<qint64>("lastByteNotBeforeMs");

    const QByteArray good = readReply(1, 0, 21);
    QTest::newRow("answer delay") << QList<FaultSpec> {} << 100 << good << 100 + lineMs(1) << 100 + lineMs(47);
    QTest::newRow("late") << QList<FaultSpec> {{Fault::Late, 100ms}} << 0 << good << 100 + lineMs(1)
                          << 100 + lineMs(47);
    // Five pieces of 10 bytes or fewer, 60 ms apart: each piece needs 11.5 ms of line, so the gaps
    // stay, and the last piece (7 bytes) starts after four of them.
    QTest::newRow("split, gaps longer than a piece")
        << QList<FaultSpec> {{Fault::Split, 60ms, 1, 10}} << 0 << good << lineMs(1) << 4 * 60 + lineMs(7);
    // Gaps of 2 ms are shorter than a piece's line time: the line is the slower of the two.
    QTest::newRow("split, gaps shorter than a piece")
        << QList<FaultSpec> {{Fault::Split, 2ms, 1, 10}} << 0 << good << lineMs(1) << lineMs(47);
    QTest::newRow("missing bytes") << QList<FaultSpec> {{Fault::MissingBytes, 0ms, 3}} << 0 << good.chopped(3)
                                   << lineMs(1) << lineMs(44);
    QTest::newRow("extra bytes") << QList<FaultSpec> {{Fault::ExtraBytes, 0ms, 2}} << 0 << good + "\x55\x55"
                                 << lineMs(1) << lineMs(49);
}

void TestVirtualModule::lineRateWithDelaysAndFaults()
{
    QFETCH(QList<FaultSpec>, faults);
    QFETCH(int, answerDelayMs);
    QFETCH(QByteArray, reply);
    QFETCH(qint64, firstByteNotBeforeMs);
    QFETCH(qint64, lastByteNotBeforeMs);

    Line line;
    QVERIFY(line.start());
    line.module.setPacing(Pacing::LineRate);
    line.module.setAnswerDelay(std::chrono::milliseconds(answerDelayMs));
    for (const FaultSpec &fault : faults)
        line.module.queueFault(fault);

    const QElapsedTimer sent = line.send(readRequest(1, 0, 21));
    const Received received = receive(line.port, reply.size(), kAnswerWait, sent);
    QCOMPARE(received.bytes, reply);
    QVERIFY2(received.chunkTimesMs.first() >= firstByteNotBeforeMs - kEarlyToleranceMs, received.describe());
    QVERIFY2(received.chunkTimesMs.last() >= lastByteNotBeforeMs - kEarlyToleranceMs, received.describe());
    QVERIFY2(received.chunkTimesMs.last() <= lastByteNotBeforeMs + kLineRateSlack.count(), received.describe());
    QCOMPARE(receive(line.port, 1, kQuietPeriod, sent).bytes, QByteArray());
}

// The module listens while it talks: a request that comes while a reply is going out is answered,
// and its answer follows the first one on the line without mixing with it.
void TestVirtualModule::requestWhileReplyGoesOut()
{
    Line line;
    QVERIFY(line.start());
    line.module.setPacing(Pacing::LineRate);
    const QByteArray replies = readReply(1, 0, 21) + readReply(1, 21, 20);

    const QElapsedTimer sent = line.send(readRequest(1, 0, 21));
    const Received received = receive(line.port, 1, kAnswerWait, sent);
    QVERIFY(!received.bytes.isEmpty());
    QVERIFY(received.bytes.size() < 47);
    line.send(readRequest(1, 21, 20));
    const Received rest = receive(line.port, replies.size() - received.bytes.size(), kAnswerWait, sent);

    QCOMPARE(received.bytes + rest.bytes, replies);
    QCOMPARE(line.module.requests().size(), 2);
    QVERIFY2(rest.chunkTimesMs.last() >= lineMs(replies.size()) - kEarlyToleranceMs, rest.describe());
    QVERIFY2(rest.chunkTimesMs.last() <= lineMs(replies.size()) + kLineRateSlack.count(), rest.describe());
}

// Bytes of a reply that the line has not carried yet when the module closes never reach the next
// pty; the next reply there takes its own full line time.
void TestVirtualModule::lineRateReplyStopsAtClose()
{
    Line line;
    QVERIFY(line.start("com"));
    line.module.setPacing(Pacing::LineRate);
    const QByteArray reply = readReply(1, 0, 41);

    QElapsedTimer sent = line.send(readRequest(1, 0, 41));
    const Received firstPiece = receive(line.port, 1, kAnswerWait, sent);
    QVERIFY(!firstPiece.bytes.isEmpty());
    QVERIFY(firstPiece.bytes.size() < reply.size());
    QCOMPARE(firstPiece.bytes, reply.left(firstPiece.bytes.size()));
    line.module.close();
    line.port.close();

    QVERIFY(line.module.open(line.dir.filePath("com")));
    QCOMPARE(line.module.pacing(), Pacing::LineRate);
    QVERIFY(line.openPort(line.dir.filePath("com")));
    QElapsedTimer since;
    since.start();
    QCOMPARE(
        receive(line.port, 1,
            std::chrono::ceil<std::chrono::milliseconds>(virtual_module::lineTime(reply.size())) + kQuietPeriod, since)
            .bytes,
        QByteArray());

    sent = line.send(readRequest(1, 0, 21));
    const Received next = receive(line.port, 47, kAnswerWait, sent);
    QCOMPARE(next.bytes, readReply(1, 0, 21));
    QVERIFY2(next.chunkTimesMs.last() >= lineMs(47) - kEarlyToleranceMs, next.describe());
}

void TestVirtualModule::switchingToInstantSendsWhatWaits()
{
    Line line;
    QVERIFY(line.start());
    line.module.setPacing(Pacing::LineRate);
    const QByteArray reply = readReply(1, 0, 41);

    const QElapsedTimer sent = line.send(readRequest(1, 0, 41));
    const Received firstPiece = receive(line.port, 1, kAnswerWait, sent);
    QVERIFY(!firstPiece.bytes.isEmpty());
    QVERIFY(firstPiece.bytes.size() < reply.size());
    line.module.setPacing(Pacing::Instant);
    const Received rest = receive(line.port, reply.size() - firstPiece.bytes.size(), kAnswerWait, sent);
    QCOMPARE(firstPiece.bytes + rest.bytes, reply);
    // The rest comes in one write, long before the line would have carried it.
    QVERIFY2(rest.spreadMs() < lineMs(reply.size()) / 2, rest.describe());
}

void TestVirtualModule::linkReplacesOnlyLinks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("com");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    VirtualModule module;
    QVERIFY(!module.open(path));
    QVERIFY(!module.errorString().isEmpty());
    QVERIFY(!module.isOpen());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));

    QVERIFY(!module.open(dir.filePath("missing/com")));
    QVERIFY(!module.isOpen());

    // A link left over from an earlier run is replaced.
    const QString stale = dir.filePath("stale");
    QVERIFY(QFile::link(dir.filePath("nowhere"), stale));
    QVERIFY2(module.open(stale), qPrintable(module.errorString()));
    QCOMPARE(QFileInfo(stale).symLinkTarget(), module.devicePath());
}

// Starts the program and returns the lines it prints once it serves its pty; with a link, there
// are two (and an empty rest after the last line feed).
QList<QByteArray> startProgram(QProcess &process, const QStringList &arguments)
{
    process.start(QStringLiteral(ZEMTAR_VIRTUAL_MODULE_PROGRAM), arguments);
    if (!process.waitForStarted())
        return {};
    QByteArray output;
    while (output.count('\n') < 2 && process.waitForReadyRead(int(kProgramWait.count())))
        output += process.readAllStandardOutput();
    return output.split('\n');
}

void TestVirtualModule::program()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("com");
    QProcess process;
    const QList<QByteArray> lines =
        startProgram(process, {"--link", link, "--address", "5", "--set", "27=1234", "--set", "0x3=-1"});
    QCOMPARE(lines.size(), 3);
    const QString device = QString::fromLocal8Bit(lines.at(0));
    QCOMPARE(QString::fromLocal8Bit(lines.at(1)), link);
    QVERIFY(device.startsWith("/dev/pts/"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);

    {
        Line line;
        QVERIFY(line.openPort(link));
        const QByteArray first = line.exchange(readRequest(5, 3, 1), 7);
        QCOMPARE(first, virtual_module::withCrc(hex("050302FFFF")));
        const QByteArray second = line.exchange(readRequest(5, 27, 1), 7);
        QCOMPARE(second, virtual_module::withCrc(hex("05030204D2")));
        QCOMPARE(line.exchange(readRequest(1, 27, 1), 7), QByteArray());
    }

    process.terminate();
    QVERIFY(process.waitForFinished(int(kProgramWait.count())));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestVirtualModule::programPacing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("atLineRate");

    QTest::newRow("by default at the line rate") << QStringList {} << true;
    QTest::newRow("--instant") << QStringList {"--instant"} << false;
}

// The poll's first read: 21 registers, a 47-byte reply that needs 53.9 ms on the line.
void TestVirtualModule::programPacing()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, atLineRate);

    QTemporaryDir dir;
    const QString link = dir.filePath("com");
    QProcess process;
    QCOMPARE(startProgram(process, arguments << "--link" << link).size(), 3);

    Line line;
    QVERIFY(line.openPort(link));
    const QElapsedTimer sent = line.send(readRequest(1, 0, 21));
    const Received received = receive(line.port, 47, kAnswerWait, sent);
    QCOMPARE(received.bytes.size(), 47);
    QCOMPARE(received.bytes.left(3), hex("01032A"));
    QCOMPARE(virtual_module::withCrc(received.bytes.chopped(2)), received.bytes);

    if (atLineRate) {
        // No piece before the line could have carried it (the program writes each reply whole
        // when it is told --instant, which a reader on time sees at once), the last soon after.
        QVERIFY2(received.neverEarly(lineMs), received.describe());
        QVERIFY2(received.chunkTimesMs.last() <= lineMs(47) + kLineRateSlack.count(), received.describe());
    } else {
        // One write, whole: even a reader that is slow now and then has it all long before the
        // line could have carried it.
        QVERIFY2(received.spreadMs() < lineMs(47) / 2, received.describe());
    }

    process.terminate();
    QVERIFY(process.waitForFinished(int(kProgramWait.count())));
    QCOMPARE(process.exitCode(), 0);
}

void TestVirtualModule::programRefusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("address 0") << QStringList {"--address", "0"};
    QTest::newRow("address 255") << QStringList {"--address", "255"};
    QTest::newRow("address not a number") << QStringList {"--address", "one"};
    QTest::newRow("register 41") << QStringList {"--set", "41=1"};
    QTest::newRow("value 65536") << QStringList {"--set", "1=65536"};
    QTest::newRow("value below -32768") << QStringList {"--set", "1=-32769"};
    QTest::newRow("no value") << QStringList {"--set", "1"};
    QTest::newRow("a sign inside hexadecimal") << QStringList {"--set", "1=0x-1"};
    QTest::newRow("unknown option") << QStringList {"--bogus"};
    QTest::newRow("stray argument") << QStringList {"stray"};
    QTest::newRow("--replay with --address") << QStringList {"--replay", "a.trace", "--address", "3"};
}

void TestVirtualModule::programRefusesBadArguments()
{
    QFETCH(QStringList, arguments);

    QTemporaryDir dir;
    QProcess process;
    process.start(QStringLiteral(ZEMTAR_VIRTUAL_MODULE_PROGRAM), arguments << "--link" << dir.filePath("com"));
    QVERIFY(process.waitForFinished(int(kProgramWait.count())));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2); // a usage error, as zemtar-cli's
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    const QByteArray error = process.readAllStandardError();
    QVERIFY2(error.startsWith("zemtar-virtual-module: ") && error.count('\n') == 1, error.constData());
    QVERIFY(!QFileInfo(dir.filePath("com")).isSymLink());
}

// --version answers as the other programs' do: the program's name and version, status 0.
void TestVirtualModule::programVersion()
{
    QProcess process;
    process.start(QStringLiteral(ZEMTAR_VIRTUAL_MODULE_PROGRAM), {"--version"});
    QVERIFY(process.waitForFinished(int(kProgramWait.count())));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(
        QRegularExpression(QStringLiteral("^zemtar-virtual-module \\d+\\.\\d+\\.\\d+\n$")).match(output).hasMatch(),
        qPrintable(output));
}

void TestVirtualModule::programDcReadingAfterACalibration_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("values as set") << QStringList {};
    QTest::newRow("--drift") << QStringList {"--drift"};
}

// What zemtar-cli calibrate --measured 24.5 writes to a module that reads 24.00 at 1000: the
// coefficient 1021, after which the module reads 24.50. With --drift the values set are where the
// drift starts.
void TestVirtualModule::programDcReadingAfterACalibration()
{
    QFETCH(QStringList, arguments);
    const bool drifting = arguments.contains("--drift");

    QTemporaryDir dir;
    const QString link = dir.filePath("com");
    QProcess process;
    QCOMPARE(startProgram(process,
                 arguments << "--instant"
                           << "--link" << link << "--set"
                           << "3=2400"
                           << "--set"
                           << "27=1000"
                           << "--set"
                           << "0=100")
                 .size(),
        3);
    Line line;
    QVERIFY(line.openPort(link));
    QCOMPARE(line.exchange(readRequest(1, 3, 1), 7), oneRegisterReply(2400));
    QCOMPARE(line.exchange(kCalibrationBlock, kCalibrationBlock.size()), kCalibrationBlock);
    QCOMPARE(line.exchange(readRequest(1, 3, 1), 7), oneRegisterReply(2450));
    QCOMPARE(line.exchange(readRequest(1, 27, 1), 7), oneRegisterReply(1021));

    // Vout, set to 10.0 V: it stays there, or drifts by no more than 0.7 V around it.
    const QByteArray vout = line.exchange(readRequest(1, 0, 1), 7);
    QCOMPARE(vout.size(), 7);
    const int tenths = static_cast<std::uint8_t>(vout.at(3)) << 8 | static_cast<std::uint8_t>(vout.at(4));
    if (drifting)
        QVERIFY2(tenths >= 93 && tenths <= 107, qPrintable(QString::number(tenths)));
    else
        QCOMPARE(tenths, 100);

    process.terminate();
    QVERIFY(process.waitForFinished(int(kProgramWait.count())));
    QCOMPARE(process.exitCode(), 0);
}

void TestVirtualModule::programLinkErrors_data()
{
    QTest::addColumn<QString>("folder"); // in the test's folder; made read-only when it exists
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("error"); // %1 the link, %2 its folder

    QTest::newRow("no such folder") << "ports" << false
                                    << "zemtar-virtual-module: cannot make the link %1: there is no folder %2; make it "
                                       "first (mkdir -p %2) or choose another path\n";
    QTest::newRow("a folder the user may not write in")
        << "locked" << true
        << "zemtar-virtual-module: cannot make the link %1: no permission to write in %2; choose a path in a folder of "
           "your own, such as /tmp/COM5\n";
}

// The link's path and what to do, instead of the system call's bare complaint.
void TestVirtualModule::programLinkErrors()
{
    QFETCH(QString, folder);
    QFETCH(bool, folderExists);
    QFETCH(QString, error);

    QTemporaryDir dir;
    const QString folderPath = dir.filePath(folder);
    const QString link = folderPath + "/COM5";
    if (folderExists) {
        QVERIFY(QDir(dir.path()).mkdir(folder));
        QVERIFY(QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        if (::access(QFile::encodeName(folderPath).constData(), W_OK) == 0)
            QSKIP("this test runs with the power to override file permissions (as root)");
    }
    QProcess process;
    process.start(QStringLiteral(ZEMTAR_VIRTUAL_MODULE_PROGRAM), {"--link", link});
    QVERIFY(process.waitForFinished(int(kProgramWait.count())));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), error.arg(link, folderPath));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

QTEST_GUILESS_MAIN(TestVirtualModule)
#include "tst_virtual_module.moc"
