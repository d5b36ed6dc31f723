// zemtar-bench-poll: what polling costs. Polls a module on a serial device (in practice a virtual
// module's pty, served by another process so that the module's own work is not counted) every
// 500 ms and reports the CPU time of this process per cycle, the wall time of one cycle and of
// one exchange, the resident memory, and in tool mode the time the tool takes to start.
//
//   --mode tool      the tool's main window, as the tool builds it, on the offscreen platform. Its
//                    port map makes the device COM5 and every other port number a path with
//                    nothing behind it, so the start-up probes all 16 ports without touching the
//                    PC's own serial devices. Sample_Timer drives the cycles; the clock ticks too.
//   --mode libmodbus the same two reads (registers 0 to 20, then 21 to 40, slave 1) with libmodbus
//                    RTU at 9600 8N2, every 500 ms, as a reference.
//   --mode display   the floor under the tool's cycle: the tool's window, built and started as in
//                    tool mode, whose timers are then stopped and its port closed; a plain
//                    QSerialPort loop sends the same two requests every 500 ms and shows each
//                    first reply as the tool shows it (the lamps, the texts made by the tool's
//                    decoding, the indicators), and the lamps go white after the second reply.
//                    What the window's painting costs, without the tool's link, its wait inside
//                    the event pump, its checks and its clock.
//   --mode qt-serial the same loop with the window shown and never changed: what Qt's event loop
//                    and serial port cost for the two exchanges.
//   --x-server-pid   the X server the tool draws on (under Xvfb): its CPU time over the polling
//                    period is reported beside the tool's.
//
// In the window's modes it also counts the paint events each kind of widget receives, and in tool
// mode the events the window handles between cycles, by type. Under callgrind (valgrind
// --tool=callgrind) the counts are zeroed when the polling period starts and dumped when it ends,
// so the profile holds the counted cycles alone.
//
// In every mode one warm-up cycle runs first and is reported on its own; the polling period runs
// from the end of that cycle to the end of the last counted one, so it holds whole intervals of
// 500 ms, idle time included.
//
// The results go to stdout as key=value lines, one per line.

#include "core/decoding.h"
#include "core/frames.h"
#include "core/protocol.h"
#include "core/serial_control.h"
#include "core/serial_port_control.h"
#include "core/transactions.h"
#include "widgets/filled_shape.h"
#include "widgets/message_boxes.h"
#include "widgets/repaint_hold.h"
#include "window/main_window.h"
#include "window/poll_view.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QMetaEnum>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>

#include <modbus.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr auto kDefaultDuration = 60s;
constexpr auto kPollInterval = window::kSampleInterval;
constexpr auto kReplyTimeout = core::kReadReplyTimeout;

// The tool finds the device as COM5; every other port number has no device behind it.
constexpr int kBenchPort = 5;
constexpr int kModuleAddress = 1;

// On the wire a read is an 8-byte request and a reply of 2k + 5 bytes for k registers: 47 bytes
// for registers 0 to 20, 45 for 21 to 40. At 9600 baud 8N2 a byte takes 11 bit times (start,
// 8 data, 2 stop), so the first exchange holds the line for 55 x 11 / 9600 s = 63.02 ms, the
// second for 53 x 11 / 9600 s = 60.73 ms, a cycle for 108 x 11 / 9600 s = 123.75 ms. A pty passes
// bytes on at once, so on a pty this time is not spent; on a real line it comes on top of what
// is measured here.
constexpr int kRequestBytes = 8;
constexpr std::array kExchangeBytes {
    kRequestBytes + core::kFirstBlockReplyLength, kRequestBytes + core::kSecondBlockReplyLength};
constexpr int kCycleBytes = kExchangeBytes[0] + kExchangeBytes[1];
constexpr int kBitsPerByte = 11;
constexpr int kBaud = 9600;

constexpr double lineMs(int bytes) { return 1000.0 * bytes * kBitsPerByte / kBaud; }

enum class Mode { Tool, Display, QtSerial, Libmodbus };

constexpr Mode kModes[] {Mode::Tool, Mode::Display, Mode::QtSerial, Mode::Libmodbus};

const char *modeName(Mode mode)
{
    switch (mode) {
    case Mode::Tool: return "tool";
    case Mode::Display: return "display";
    case Mode::QtSerial: return "qt-serial";
    case Mode::Libmodbus: return "libmodbus";
    }
    return "?";
}

struct Options
{
    Mode mode = Mode::Tool;
    std::chrono::milliseconds duration = kDefaultDuration;
    std::string device;
    // Unix time at which the caller launched this process ($EPOCHREALTIME in bash); without it
    // the start is the process start time the kernel keeps, in clock ticks.
    std::optional<double> launchedAt;
    std::optional<long> xServerPid;
    // The poll's interval. Shorter than the tool's own, it is a diagnostic: the program's code
    // and data stay in the processor's caches from one cycle to the next, and the difference to
    // the tool's interval is what waking from cold costs.
    std::chrono::milliseconds interval = kPollInterval;
    // The window records the poll to this file meanwhile (--record), as zemtar --record does.
    std::string record;
};

// The start-up of the tool, each a time since main() was entered.
struct StartUpTimes
{
    Millis beforeMain {0}; // from the launch to main()
    const char *launchClock = "proc";
    Millis applicationBuilt {0};
    Millis windowBuilt {0};
    Millis startedUp {0};
    Millis shown {0};
    Millis firstPaint {0};
    int portsProbed = 0;
    int portsListed = 0;
};

// The CPU time of this process and how often it gave up the CPU. The total is exact; the split
// between user and system time is the kernel's estimate from its timer ticks, too coarse for the
// few milliseconds a run spends, so only the total is reported.
// A voluntary context switch is the process going to sleep until its next event: a wake-up. An
// involuntary one is the scheduler handing the core to another process, which says more about the
// machine's load than about the program.
struct CpuUsage
{
    Millis user {0};
    Millis system {0};
    long wakeUps = 0;
    long preemptions = 0;

    CpuUsage operator-(const CpuUsage &earlier) const
    {
        return {
            user - earlier.user, system - earlier.system, wakeUps - earlier.wakeUps, preemptions - earlier.preemptions};
    }
};

// The read- and write-family system calls this process has made (reads, writes, and for an
// event loop its wake-up counter and its polls' neighbours: /proc/self/io, syscr and syscw), or
// nothing where the kernel does not count them.
struct IoCalls
{
    long reads = 0;
    long writes = 0;
};

std::optional<IoCalls> ioCalls()
{
    std::FILE *io = std::fopen("/proc/self/io", "r");
    if (!io)
        return std::nullopt;
    IoCalls calls;
    int found = 0;
    char name[32];
    long value = 0;
    while (std::fscanf(io, "%31[^:]: %ld\n", name, &value) == 2) {
        if (std::strcmp(name, "syscr") == 0) {
            calls.reads = value;
            ++found;
        } else if (std::strcmp(name, "syscw") == 0) {
            calls.writes = value;
            ++found;
        }
    }
    std::fclose(io);
    return found == 2 ? std::optional<IoCalls>(calls) : std::nullopt;
}

std::optional<IoCalls> operator-(const std::optional<IoCalls> &later, const std::optional<IoCalls> &earlier)
{
    if (!later || !earlier)
        return std::nullopt;
    return IoCalls {later->reads - earlier->reads, later->writes - earlier->writes};
}

// Events counted by a name: paint events by widget class, events by type.
using Tally = QHash<QByteArray, long>;

struct Results
{
    int cycles = 0; // counted cycles, the warm-up cycle not included
    int goodCycles = 0;
    int skippedTicks = 0;
    Millis period {0};
    Millis cpu {0};
    CpuUsage cpuUsed;
    std::optional<IoCalls> ioCallsUsed;
    Millis cpuInCycles {0};
    long wakeUpsInCycles = 0;
    Millis warmUpCpu {0};
    Millis warmUpWall {0};
    std::vector<double> wallMs;
    std::array<std::vector<double>, 2> exchangeMs;
    std::array<int, 2> exchangesFailed {0, 0};
    long rssAtStartKiB = -1;
    long rssAtEndKiB = -1;
    long rssPeakKiB = -1;
    std::optional<StartUpTimes> startUp;
    int messages = 0; // message boxes the tool would have shown
    std::optional<Millis> xServerCpu; // over the polling period
    Tally paintsByClass; // over the polling period
    Tally eventsBetweenCycles; // by type, from the end of a cycle to the start of the next
    QString platform; // the Qt platform the tool ran on
};

CpuUsage cpuUsage()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto toMillis = [](const timeval &t) { return Millis(t.tv_sec * 1000.0 + t.tv_usec / 1000.0); };
    return {toMillis(usage.ru_utime), toMillis(usage.ru_stime), usage.ru_nvcsw, usage.ru_nivcsw};
}

// The CPU time another process has had: the first field of /proc/PID/schedstat, in nanoseconds,
// or else user + system time from /proc/PID/stat in clock ticks.
std::optional<Millis> otherProcessCpuTime(long pid)
{
    QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (schedstat.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const double nanoseconds = schedstat.readAll().split(' ').value(0).toDouble(&ok);
        if (ok)
            return Millis(nanoseconds / 1e6);
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr int kUserTimeAfterName = 14 - 3;
    if (fields.size() <= kUserTimeAfterName + 1)
        return std::nullopt;
    const double ticks = fields[kUserTimeAfterName].toDouble() + fields[kUserTimeAfterName + 1].toDouble();
    return Millis(ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

double clockSeconds(clockid_t clock)
{
    timespec now {};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The time from the launch of this process to now: from the caller's launch time when given,
// else from the start time in /proc/self/stat (field 22, clock ticks since boot).
std::optional<Millis> sinceLaunch(const Options &options)
{
    if (options.launchedAt)
        return Millis((clockSeconds(CLOCK_REALTIME) - *options.launchedAt) * 1000.0);
    const double now = clockSeconds(CLOCK_BOOTTIME);
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The command name in field 2 may hold blanks; the fields after it follow its closing ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartTimeAfterName = 22 - 3;
    if (fields.size() <= kStartTimeAfterName)
        return std::nullopt;
    const double started = fields[kStartTimeAfterName].toDouble() / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return Millis((now - started) * 1000.0);
}

long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

int cyclesFor(const Options &options)
{
    return std::max<int>(1, static_cast<int>(std::ceil(Millis(options.duration) / Millis(options.interval))));
}

// Which of the cycle's two reads a request is, from its start register; -1 for any other frame.
int exchangeIndex(const QByteArray &request)
{
    if (request.size() != kRequestBytes || request[1] != 3)
        return -1;
    const int start = (static_cast<std::uint8_t>(request[2]) << 8) | static_cast<std::uint8_t>(request[3]);
    if (start == core::kFirstBlockStart)
        return 0;
    if (start == core::kSecondBlockStart)
        return 1;
    return -1;
}

void usage(std::FILE *to)
{
    std::fprintf(to,
        "usage: zemtar-bench-poll [--mode tool|display|qt-serial|libmodbus] [--seconds N]\n"
        "                         [--launched-at UNIXTIME]\n"
        "                         [--x-server-pid PID] [--interval-ms MS] DEVICE\n"
        "Polls the module at address %d on DEVICE every %lld ms for N seconds (default %lld)\n"
        "after one warm-up cycle, and prints the CPU time per cycle, the wall time of one cycle\n"
        "and of one exchange, the resident memory and, with the window, the start-up times.\n"
        "--launched-at: when the caller launched this process ($EPOCHREALTIME in bash); the\n"
        "start-up times count from it instead of the process start time of the kernel.\n"
        "--record FILE: the window records the poll to FILE meanwhile.\n"
        "--x-server-pid: the X server the tool draws on; its CPU time is reported too.\n"
        "--interval-ms: poll every MS ms instead (10 to 10000), to see the cost of a cycle with\n"
        "the caches kept warm; the tool's Sample_Timer is set to it after the start-up.\n"
        "--mode display and qt-serial poll with a plain QSerialPort loop beside the tool's window,\n"
        "showing each reply in it as the tool does, or not at all: the floor under the tool.\n",
        kModuleAddress, static_cast<long long>(kPollInterval.count()),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kDefaultDuration).count()));
}

// A whole decimal number from min to max, the whole text of an option's value.
std::optional<long> wholeNumber(const char *text, long min, long max)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<Options> parseOptions(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (arg == "--mode" && hasValue) {
            const std::string value = argv[++i];
            const auto known = std::find_if(
                std::begin(kModes), std::end(kModes), [&value](Mode mode) { return value == modeName(mode); });
            if (known == std::end(kModes))
                return std::nullopt;
            options.mode = *known;
        } else if (arg == "--seconds" && hasValue) {
            const auto seconds = wholeNumber(argv[++i], 1, 86400);
            if (!seconds)
                return std::nullopt;
            options.duration = std::chrono::seconds(*seconds);
        } else if (arg == "--launched-at" && hasValue) {
            // bash writes the decimal point of the locale.
            std::string value = argv[++i];
            std::replace(value.begin(), value.end(), ',', '.');
            char *end = nullptr;
            const double launchedAt = std::strtod(value.c_str(), &end);
            if (*end != '\0' || launchedAt <= 0.0)
                return std::nullopt;
            options.launchedAt = launchedAt;
        } else if (arg == "--interval-ms" && hasValue) {
            const auto ms = wholeNumber(argv[++i], 10, 10000);
            if (!ms)
                return std::nullopt;
            options.interval = std::chrono::milliseconds(*ms);
        } else if (arg == "--record" && hasValue) {
            options.record = argv[++i];
        } else if (arg == "--x-server-pid" && hasValue) {
            const auto pid = wholeNumber(argv[++i], 1, std::numeric_limits<long>::max());
            if (!pid)
                return std::nullopt;
            options.xServerPid = *pid;
        } else if (!arg.starts_with("-") && options.device.empty()) {
            options.device = arg;
        } else {
            return std::nullopt;
        }
    }
    if (options.device.empty())
        return std::nullopt;
    return options;
}

// Answers every message box at once and counts it: neither the start-up nor a poll cycle shows
// one when the device is there, so any count means that something failed.
class CountingMessageBoxes : public widgets::MessageBoxes
{
public:
    widgets::MessageAnswer show(const widgets::Message &message) override
    {
        ++shown;
        std::fprintf(stderr, "zemtar-bench-poll: message box: %s\n", qPrintable(message.text));
        return message.buttons == widgets::MessageButtons::Ok ? widgets::MessageAnswer::Ok
                                                              : widgets::MessageAnswer::Cancel;
    }
    int shown = 0;
};

// The window's own serial control, the QSerialPort one over the window's port map, with a stop
// watch on it: it notes the ports the start-up tries to open, the moment a cycle first touches
// the port, and for each read the time from handing over the request to the moment the whole
// reply is waiting, which is when the tool's wait for it ends.
class TimedSerialControl : public core::SerialControl
{
public:
    explicit TimedSerialControl(core::PortMap portMap) : inner_(std::move(portMap)) { }

    // Called on every access; the bench uses it to see a cycle start.
    std::function<void()> onAccess;
    std::set<int> portsOpened;
    std::array<std::vector<double>, 2> exchangeMs;
    std::array<int, 2> exchangesFailed {0, 0};
    bool timingExchanges = false;

    void setCommPort(int port) override
    {
        touch();
        inner_.setCommPort(port);
    }
    int commPort() const override { return inner_.commPort(); }
    bool portOpen() override
    {
        touch();
        return inner_.portOpen();
    }
    void setPortOpen(bool open) override
    {
        touch();
        if (open)
            portsOpened.insert(inner_.commPort());
        inner_.setPortOpen(open);
    }
    void setSettings(const QString &settings) override
    {
        touch();
        inner_.setSettings(settings);
    }
    void setInputLen(int length) override
    {
        touch();
        inner_.setInputLen(length);
    }
    void setRThreshold(int threshold) override
    {
        touch();
        inner_.setRThreshold(threshold);
    }
    int inBufferCount() override
    {
        touch();
        const int count = inner_.inBufferCount();
        if (pending_ >= 0 && count == expectedReply_) {
            exchangeMs[static_cast<std::size_t>(pending_)].push_back(Millis(Clock::now() - sent_).count());
            pending_ = -1;
        }
        return count;
    }
    void setInBufferCount(int count) override
    {
        touch();
        inner_.setInBufferCount(count);
    }
    void setOutput(const QByteArray &bytes) override
    {
        touch();
        endPendingExchange();
        const int index = timingExchanges ? exchangeIndex(bytes) : -1;
        if (index >= 0) {
            expectedReply_ = index == 0 ? core::kFirstBlockReplyLength : core::kSecondBlockReplyLength;
            sent_ = Clock::now();
        }
        inner_.setOutput(bytes);
        pending_ = index;
    }
    QByteArray input() override
    {
        touch();
        return inner_.input();
    }

    // A read whose reply never came whole counts as failed when the next request goes out or the
    // cycle ends.
    void endPendingExchange()
    {
        if (pending_ >= 0)
            ++exchangesFailed[static_cast<std::size_t>(pending_)];
        pending_ = -1;
    }

private:
    void touch()
    {
        if (onAccess)
            onAccess();
    }

    core::SerialPortControl inner_;
    int pending_ = -1;
    int expectedReply_ = 0;
    Clock::time_point sent_;
};

// Counts, while on, the paint events by the class of the widget painted, and, outside a cycle,
// every event by its type. It sees every event the program handles, so it only counts, by keys
// that cost nothing to make; the names are looked up once at the end.
class EventTally : public QObject
{
public:
    bool counting = false;
    bool inCycle = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!counting)
            return false;
        if (event->type() == QEvent::Paint)
            ++paints_[watched->metaObject()];
        if (!inCycle)
            ++betweenCycles_[event->type()];
        return false;
    }

    Tally paintsByClass() const
    {
        Tally named;
        for (auto it = paints_.cbegin(); it != paints_.cend(); ++it)
            named[QByteArray(it.key()->className())] += it.value();
        return named;
    }
    Tally eventsBetweenCycles() const
    {
        Tally named;
        const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
        for (auto it = betweenCycles_.cbegin(); it != betweenCycles_.cend(); ++it) {
            const char *name = types.valueToKey(it.key());
            named[name ? QByteArray(name) : QByteArray::number(it.key())] += it.value();
        }
        return named;
    }

private:
    QHash<const QMetaObject *, long> paints_;
    QHash<int, long> betweenCycles_;
};

// Notes when the window first receives a paint event.
class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(Clock::time_point &at) : at_(at) { }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            at_ = Clock::now();
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    Clock::time_point &at_;
    bool seen_ = false;
};

// The counted polling of a mode: one warm-up cycle, then cycles until the options' time is up,
// each with its CPU, wake-ups and wall time; over the counted period the CPU, the system calls and
// the X server's CPU, and in the window's modes the paint events (the tally counts while the
// period runs).
class PollingPeriod
{
public:
    enum class CycleEnd { WarmUp, Counted, Last };

    PollingPeriod(const Options &options, Results &results, EventTally *tally)
        : options_(options), results_(results), tally_(tally), targetCycles_(cyclesFor(options))
    { }

    void startCycle()
    {
        cpuAtCycleStart_ = cpuUsage();
        cycleStart_ = Clock::now();
    }

    // Ends the cycle under way: the warm-up cycle starts the period, the last one ends it.
    CycleEnd endCycle(bool good)
    {
        const auto end = Clock::now();
        const CpuUsage inCycle = cpuUsage() - cpuAtCycleStart_;
        if (!warmedUp_) {
            warmedUp_ = true;
            results_.warmUpCpu = inCycle.user + inCycle.system;
            results_.warmUpWall = end - cycleStart_;
            results_.rssAtStartKiB = statusKiB("VmRSS");
            CALLGRIND_ZERO_STATS;
            if (tally_)
                tally_->counting = true;
            if (options_.xServerPid)
                xServerAtStart_ = otherProcessCpuTime(*options_.xServerPid);
            start_ = Clock::now();
            cpuAtStart_ = cpuUsage();
            ioAtStart_ = ioCalls();
            return CycleEnd::WarmUp;
        }
        results_.cpuInCycles += inCycle.user + inCycle.system;
        results_.wakeUpsInCycles += inCycle.wakeUps;
        results_.wallMs.push_back(Millis(end - cycleStart_).count());
        ++results_.cycles;
        results_.goodCycles += good ? 1 : 0;
        if (results_.cycles < targetCycles_)
            return CycleEnd::Counted;
        results_.cpuUsed = cpuUsage() - cpuAtStart_;
        results_.ioCallsUsed = ioCalls() - ioAtStart_;
        results_.cpu = results_.cpuUsed.user + results_.cpuUsed.system;
        results_.period = Clock::now() - start_;
        if (tally_)
            tally_->counting = false;
        CALLGRIND_DUMP_STATS_AT("polling period");
        if (xServerAtStart_) {
            if (const std::optional<Millis> xServerNow = otherProcessCpuTime(*options_.xServerPid))
                results_.xServerCpu = *xServerNow - *xServerAtStart_;
        }
        return CycleEnd::Last;
    }

    bool warmedUp() const { return warmedUp_; }

private:
    const Options &options_;
    Results &results_;
    EventTally *tally_;
    const int targetCycles_;
    bool warmedUp_ = false;
    CpuUsage cpuAtCycleStart_;
    Clock::time_point cycleStart_;
    Clock::time_point start_;
    CpuUsage cpuAtStart_;
    std::optional<IoCalls> ioAtStart_;
    std::optional<Millis> xServerAtStart_;
};

// The floor under the tool's cycle (--mode display and qt-serial): the tool's window stays as the
// start-up left it, its timers stopped and its port closed, and a plain QSerialPort loop polls the
// module with the same two requests every interval. A reply is taken once all its bytes have come;
// nothing is checked. In display mode the loop shows each first reply as a poll cycle does (the
// lamps, the decoded texts and inputs) and sets the lamps white after the second, with the
// window's repaints held from the tick to the cycle's end as the tool holds them; in qt-serial
// mode it shows nothing.
std::optional<Results> pollDirectly(window::MainWindow &window, TimedSerialControl &serial, const QString &device,
    const Options &options, EventTally &tally)
{
    window.Sample_Timer.setEnabled(false);
    window.PCTime_Timer.setEnabled(false);
    serial.setPortOpen(false);
    QSerialPort port(device);
    if (!port.open(QIODevice::ReadWrite) || !port.setBaudRate(kBaud) || !port.setDataBits(QSerialPort::Data8)
        || !port.setParity(QSerialPort::NoParity) || !port.setStopBits(QSerialPort::TwoStop)) {
        std::fprintf(
            stderr, "zemtar-bench-poll: cannot open %s: %s\n", qPrintable(device), qPrintable(port.errorString()));
        return std::nullopt;
    }
    const std::array requests {
        core::buildReadRequest(kModuleAddress, core::kReadRegisters, core::kFirstBlockStart, core::kFirstBlockCount),
        core::buildReadRequest(kModuleAddress, core::kReadRegisters, core::kSecondBlockStart, core::kSecondBlockCount)};
    constexpr std::array kReplyLengths {core::kFirstBlockReplyLength, core::kSecondBlockReplyLength};
    const bool showing = options.mode == Mode::Display;
    const window::PollControls controls = window.pollControls();

    Results results;
    PollingPeriod period(options, results, &tally);
    widgets::RepaintHold repaints(window);
    std::optional<widgets::RepaintHold::Scope> held;
    int exchange = -1; // the read waiting for its reply, -1 between cycles
    QByteArray reply;
    Clock::time_point sent;
    tally.inCycle = true; // its between-cycles counts are the tool's

    const auto send = [&](int index) {
        exchange = index;
        reply.clear();
        sent = Clock::now();
        port.write(requests[static_cast<std::size_t>(index)]);
    };
    // Ends the cycle under way; true when it was the last one.
    const auto endCycle = [&](bool good) {
        if (!good)
            ++results.exchangesFailed[static_cast<std::size_t>(exchange)];
        exchange = -1;
        const PollingPeriod::CycleEnd end = period.endCycle(good);
        held.reset(); // after the cycle's figures, as in the tool
        switch (end) {
        case PollingPeriod::CycleEnd::WarmUp: results.exchangesFailed = {0, 0}; return false;
        case PollingPeriod::CycleEnd::Counted: return false;
        case PollingPeriod::CycleEnd::Last: QCoreApplication::exit(0); return true;
        }
        return false;
    };

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(options.interval);
    QObject::connect(&tick, &QTimer::timeout, &port, [&] {
        // A reply that has not come whole by the next tick has failed, and its cycle with it.
        if (exchange >= 0 && endCycle(false))
            return;
        period.startCycle();
        if (showing) {
            held.emplace(repaints);
            controls.RXD_Lamp.setFillColor(widgets::kWhite);
            controls.TXD_Lamp.setFillColor(widgets::kGreen);
        }
        send(0);
    });
    QObject::connect(&port, &QSerialPort::readyRead, &port, [&] {
        reply += port.readAll();
        if (exchange < 0 || reply.size() < kReplyLengths[static_cast<std::size_t>(exchange)])
            return;
        if (period.warmedUp())
            results.exchangeMs[static_cast<std::size_t>(exchange)].push_back(Millis(Clock::now() - sent).count());
        if (exchange == 0) {
            if (showing) {
                controls.RXD_Lamp.setFillColor(widgets::kGreen);
                controls.TXD_Lamp.setFillColor(widgets::kWhite);
                window::showFirstBlock(controls, core::decodeFirstBlock(reply));
            }
            send(1);
            return;
        }
        if (showing) {
            controls.RXD_Lamp.setFillColor(widgets::kWhite);
            controls.TXD_Lamp.setFillColor(widgets::kWhite);
        }
        endCycle(true);
    });
    tick.start();
    QApplication::exec();
    return results;
}

std::optional<Results> runTool(
    const Options &options, Clock::time_point mainEntered, std::optional<Millis> beforeMain, int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto applicationBuilt = Clock::now();

    QTemporaryDir absent;
    if (!absent.isValid()) {
        std::fprintf(stderr, "zemtar-bench-poll: cannot make a temporary folder\n");
        return std::nullopt;
    }
    const QString device = QString::fromStdString(options.device);
    const core::PortMap portMap = [device, &absent](int port) {
        return port == kBenchPort ? device : absent.filePath(QStringLiteral("absent-COM%1").arg(port));
    };
    TimedSerialControl serial(portMap);
    CountingMessageBoxes boxes;
    window::MainWindowSeams seams;
    seams.portMap = portMap;
    seams.serialControl = &serial;
    seams.messageBoxes = &boxes;
    seams.endProgram = [] {};
    window::MainWindow window(seams);
    const auto windowBuilt = Clock::now();

    Clock::time_point firstPaint;
    FirstPaintWatch paintWatch(firstPaint);
    window.installEventFilter(&paintWatch);
    if (!options.record.empty()) {
        QString error;
        if (!window.record().start(QString::fromStdString(options.record), core::Recording::Existing::Refuse, &error)) {
            std::fprintf(stderr, "zemtar-bench-poll: %s\n", qPrintable(error));
            return std::nullopt;
        }
    }
    window.startUp();
    const auto startedUp = Clock::now();
    window.showCentred();
    const auto shown = Clock::now();

    StartUpTimes startUp;
    if (beforeMain)
        startUp.beforeMain = *beforeMain;
    startUp.launchClock = options.launchedAt ? "launch" : "proc";
    startUp.applicationBuilt = applicationBuilt - mainEntered;
    startUp.windowBuilt = windowBuilt - mainEntered;
    startUp.startedUp = startedUp - mainEntered;
    startUp.shown = shown - mainEntered;
    startUp.portsProbed = static_cast<int>(serial.portsOpened.size());
    startUp.portsListed = window.COM_Combo->count();
    if (!window.Sample_Timer.isEnabled()) {
        std::fprintf(
            stderr, "zemtar-bench-poll: the start-up did not open %s as COM%d\n", options.device.c_str(), kBenchPort);
        return std::nullopt;
    }

    EventTally tally;
    app.installEventFilter(&tally);
    // What every mode reports alike once the polling has ended.
    const auto finish = [&](Results &results) {
        results.platform = QGuiApplication::platformName();
        results.paintsByClass = tally.paintsByClass();
        results.eventsBetweenCycles = tally.eventsBetweenCycles();
        startUp.firstPaint = firstPaint == Clock::time_point {} ? Millis(-1) : Millis(firstPaint - mainEntered);
        results.rssAtEndKiB = statusKiB("VmRSS");
        results.rssPeakKiB = statusKiB("VmHWM");
        results.messages = boxes.shown;
        results.startUp = startUp;
    };
    if (options.mode != Mode::Tool) {
        std::optional<Results> results = pollDirectly(window, serial, device, options, tally);
        if (results)
            finish(*results);
        return results;
    }

    if (options.interval != kPollInterval)
        window.Sample_Timer.setInterval(options.interval);
    Results results;
    PollingPeriod period(options, results, &tally);
    bool inCycle = false;

    core::PollCycle &poll = window.pollCycle();
    serial.onAccess = [&] {
        if (inCycle || !poll.cycleRunning())
            return;
        inCycle = true;
        tally.inCycle = true;
        period.startCycle();
    };
    serial.timingExchanges = false; // the warm-up cycle's reads are not counted
    QObject::connect(&poll, &core::PollCycle::cycleEnded, &app, [&](core::CycleOutcome outcome) {
        if (outcome == core::CycleOutcome::Skipped) {
            ++results.skippedTicks;
            return;
        }
        const PollingPeriod::CycleEnd end = period.endCycle(outcome == core::CycleOutcome::Good);
        serial.endPendingExchange();
        inCycle = false;
        tally.inCycle = false;
        if (end == PollingPeriod::CycleEnd::WarmUp) {
            serial.exchangesFailed = {0, 0};
            serial.timingExchanges = true;
        } else if (end == PollingPeriod::CycleEnd::Last) {
            window.Sample_Timer.setEnabled(false);
            // Not quit(): that first asks the windows to close, and this one asks its exit question.
            QCoreApplication::exit(0);
        }
    });

    QApplication::exec();
    finish(results);
    results.exchangeMs = serial.exchangeMs;
    results.exchangesFailed = serial.exchangesFailed;
    return results;
}

std::optional<Results> runLibmodbus(const Options &options)
{
    modbus_t *ctx = modbus_new_rtu(options.device.c_str(), kBaud, 'N', 8, 2);
    if (ctx == nullptr) {
        std::fprintf(stderr, "zemtar-bench-poll: modbus_new_rtu: %s\n", modbus_strerror(errno));
        return std::nullopt;
    }
    const auto seconds = std::chrono::floor<std::chrono::seconds>(kReplyTimeout);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(kReplyTimeout - seconds);
    modbus_set_slave(ctx, kModuleAddress);
    modbus_set_response_timeout(
        ctx, static_cast<std::uint32_t>(seconds.count()), static_cast<std::uint32_t>(micros.count()));
    if (modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "zemtar-bench-poll: cannot open %s: %s\n", options.device.c_str(), modbus_strerror(errno));
        modbus_free(ctx);
        return std::nullopt;
    }

    Results results;
    PollingPeriod period(options, results, nullptr);
    std::uint16_t registers[core::kFirstBlockCount + core::kSecondBlockCount];
    struct Block
    {
        int start;
        int count;
        std::uint16_t *into;
    };
    const std::array<Block, 2> blocks {Block {core::kFirstBlockStart, core::kFirstBlockCount, registers},
        Block {core::kSecondBlockStart, core::kSecondBlockCount, registers + core::kFirstBlockCount}};
    auto next = Clock::now() + options.interval;

    for (bool last = false; !last;) {
        const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch());
        timespec due {};
        due.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1'000'000'000);
        due.tv_nsec = static_cast<long>(sinceEpoch.count() % 1'000'000'000);
        // steady_clock is CLOCK_MONOTONIC on Linux.
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) { }

        period.startCycle();
        bool good = true;
        std::array<double, 2> exchangeMs {-1.0, -1.0};
        for (std::size_t i = 0; i < blocks.size() && good; ++i) {
            const auto sent = Clock::now();
            good = modbus_read_registers(ctx, blocks[i].start, blocks[i].count, blocks[i].into) == blocks[i].count;
            if (good)
                exchangeMs[i] = Millis(Clock::now() - sent).count();
        }
        if (!good)
            modbus_flush(ctx); // the tool discards the port's input before each request likewise
        const PollingPeriod::CycleEnd end = period.endCycle(good);
        if (end != PollingPeriod::CycleEnd::WarmUp) {
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                if (exchangeMs[i] >= 0.0)
                    results.exchangeMs[i].push_back(exchangeMs[i]);
                else if (i == 0 || exchangeMs[0] >= 0.0)
                    ++results.exchangesFailed[i]; // the second read is not tried after a failed first
            }
        }
        last = end == PollingPeriod::CycleEnd::Last;

        // A cycle that overran its interval lets the ticks it missed go, as a periodic timer does.
        next += options.interval;
        while (next <= Clock::now())
            next += options.interval;
    }
    results.rssAtEndKiB = statusKiB("VmRSS");
    results.rssPeakKiB = statusKiB("VmHWM");

    modbus_close(ctx);
    modbus_free(ctx);
    return results;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::lround(fraction * static_cast<double>(values.size() - 1)));
    return values[index];
}

double mean(const std::vector<double> &values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

void reportSpread(const char *prefix, const std::vector<double> &values)
{
    std::printf("%s_mean=%.3f\n", prefix, mean(values));
    std::printf("%s_median=%.3f\n", prefix, percentile(values, 0.5));
    std::printf("%s_min=%.3f\n", prefix, percentile(values, 0.0));
    std::printf("%s_p95=%.3f\n", prefix, percentile(values, 0.95));
    std::printf("%s_max=%.3f\n", prefix, percentile(values, 1.0));
}

// "name 1.50, other 0.50", the most frequent first, per cycle.
std::string perCycle(const Tally &tally, double cycles)
{
    std::vector<std::pair<QByteArray, long>> entries(tally.keyValueBegin(), tally.keyValueEnd());
    std::sort(entries.begin(), entries.end(),
        [](const auto &a, const auto &b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    std::string text;
    for (const auto &[name, count] : entries) {
        if (!text.empty())
            text += ", ";
        char value[32];
        std::snprintf(value, sizeof value, " %.2f", static_cast<double>(count) / cycles);
        text += name.toStdString() + value;
    }
    return text.empty() ? "none" : text;
}

void report(const Options &options, const Results &r)
{
    const double cycles = std::max(1, r.cycles);

    std::printf("mode=%s\n", modeName(options.mode));
    std::printf("device=%s\n", options.device.c_str());
    std::printf("interval_ms=%lld\n", static_cast<long long>(options.interval.count()));
    std::printf("period_s=%.3f\n", r.period.count() / 1000.0);
    std::printf("cycles=%d\n", r.cycles);
    std::printf("good_cycles=%d\n", r.goodCycles);
    std::printf("failed_cycles=%d\n", r.cycles - r.goodCycles);
    std::printf("cpu_ms_total=%.3f\n", r.cpu.count());
    std::printf("cpu_ms_per_cycle=%.3f\n", r.cpu.count() / cycles);
    std::printf("wake_ups_per_cycle=%.2f\n", static_cast<double>(r.cpuUsed.wakeUps) / cycles);
    std::printf("wake_ups_in_cycle=%.2f\n", static_cast<double>(r.wakeUpsInCycles) / cycles);
    std::printf("wake_ups_between_cycles=%.2f\n", static_cast<double>(r.cpuUsed.wakeUps - r.wakeUpsInCycles) / cycles);
    std::printf("preemptions_per_cycle=%.2f\n", static_cast<double>(r.cpuUsed.preemptions) / cycles);
    if (r.ioCallsUsed) {
        std::printf("read_calls_per_cycle=%.2f\n", static_cast<double>(r.ioCallsUsed->reads) / cycles);
        std::printf("write_calls_per_cycle=%.2f\n", static_cast<double>(r.ioCallsUsed->writes) / cycles);
    }
    std::printf("cpu_ms_in_cycle=%.3f\n", r.cpuInCycles.count() / cycles);
    std::printf("cpu_ms_between_cycles=%.3f\n", (r.cpu - r.cpuInCycles).count() / cycles);
    std::printf("cpu_percent=%.3f\n", r.period.count() > 0 ? 100.0 * r.cpu.count() / r.period.count() : 0.0);
    std::printf("warm_up_cycle_cpu_ms=%.3f\n", r.warmUpCpu.count());
    std::printf("warm_up_cycle_wall_ms=%.3f\n", r.warmUpWall.count());
    reportSpread("wall_ms", r.wallMs);
    std::printf("line_bytes_per_cycle=%d\n", kCycleBytes);
    std::printf("line_ms_per_cycle=%.3f\n", lineMs(kCycleBytes));
    std::printf("wall_ms_on_9600_line=%.3f\n", mean(r.wallMs) + lineMs(kCycleBytes));
    for (std::size_t i = 0; i < r.exchangeMs.size(); ++i) {
        const std::string prefix = "read" + std::to_string(i + 1);
        std::printf("%s_exchanges=%zu\n", prefix.c_str(), r.exchangeMs[i].size());
        std::printf("%s_failed=%d\n", prefix.c_str(), r.exchangesFailed[i]);
        reportSpread((prefix + "_ms").c_str(), r.exchangeMs[i]);
        std::printf("%s_line_bytes=%d\n", prefix.c_str(), kExchangeBytes[i]);
        std::printf("%s_line_ms=%.3f\n", prefix.c_str(), lineMs(kExchangeBytes[i]));
        std::printf("%s_ms_on_9600_line=%.3f\n", prefix.c_str(), mean(r.exchangeMs[i]) + lineMs(kExchangeBytes[i]));
    }
    std::printf("rss_kib_start=%ld\n", r.rssAtStartKiB);
    std::printf("rss_kib_end=%ld\n", r.rssAtEndKiB);
    std::printf("rss_kib_peak=%ld\n", r.rssPeakKiB);
    if (r.startUp) {
        const StartUpTimes &s = *r.startUp;
        std::printf("startup_clock=%s\n", s.launchClock);
        std::printf("startup_before_main_ms=%.3f\n", s.beforeMain.count());
        std::printf("startup_application_ms=%.3f\n", s.applicationBuilt.count());
        std::printf("startup_window_build_ms=%.3f\n", (s.windowBuilt - s.applicationBuilt).count());
        std::printf("startup_start_up_ms=%.3f\n", (s.startedUp - s.windowBuilt).count());
        std::printf("startup_show_ms=%.3f\n", (s.shown - s.startedUp).count());
        std::printf("startup_main_to_shown_ms=%.3f\n", s.shown.count());
        std::printf("startup_to_shown_ms=%.3f\n", (s.beforeMain + s.shown).count());
        std::printf("startup_to_first_paint_ms=%.3f\n",
            s.firstPaint.count() < 0 ? -1.0 : (s.beforeMain + s.firstPaint).count());
        std::printf("startup_ports_probed=%d\n", s.portsProbed);
        std::printf("startup_ports_listed=%d\n", s.portsListed);
        std::printf("skipped_ticks=%d\n", r.skippedTicks);
        std::printf("message_boxes=%d\n", r.messages);
        std::printf("platform=%s\n", qPrintable(r.platform));
        long paints = 0;
        for (const long n : r.paintsByClass)
            paints += n;
        std::printf("paint_events_per_cycle=%.2f\n", static_cast<double>(paints) / cycles);
        std::printf("paint_events_by_class=%s\n", perCycle(r.paintsByClass, cycles).c_str());
        std::printf("events_between_cycles=%s\n", perCycle(r.eventsBetweenCycles, cycles).c_str());
    }
    if (r.xServerCpu)
        std::printf("x_server_cpu_ms_per_cycle=%.3f\n", r.xServerCpu->count() / cycles);
}

} // namespace

int main(int argc, char *argv[])
{
    const auto mainEntered = Clock::now();
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        usage(stderr);
        return 2;
    }
    std::optional<Millis> beforeMain = sinceLaunch(*options);
    if (beforeMain)
        *beforeMain -= Millis(Clock::now() - mainEntered);
    const std::optional<Results> results = options->mode == Mode::Libmodbus
        ? runLibmodbus(*options)
        : runTool(*options, mainEntered, beforeMain, argc, argv);
    if (!results)
        return 1;
    report(*options, *results);
    return 0;
}
