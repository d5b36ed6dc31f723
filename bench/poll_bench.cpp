// zemtar-bench-poll: what one poll cycle costs. Polls a module on a serial device (in practice a
// virtual module's pty, served by another process so that the module's own work is not counted)
// every 500 ms for a fixed number of cycles and reports the CPU time of this process per cycle
// and the wall time of one cycle.
//
//   --mode tool      the tool's own poll path: port discovery and selection, Sample_Timer at
//                    500 ms, the poll cycle and its two reads, the display shown on the offscreen
//                    platform.
//   --mode libmodbus the same two reads (registers 0 to 20, then 21 to 40, slave 1) with libmodbus
//                    RTU at 9600 8N2, every 500 ms, as a reference.
//
// The results go to stdout as key=value lines, one per line.

#include "link/module_state.h"
#include "link/port_map.h"
#include "link/port_selection.h"
#include "link/serial_port_control.h"
#include "link/transactions.h"
#include "monitor/decoding.h"
#include "monitor/poll_cycle.h"
#include "ui/toolkit/filled_shape.h"
#include "ui/toolkit/indicator_button.h"
#include "ui/toolkit/message_boxes.h"
#include "ui/toolkit/timer.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr auto kDefaultDuration = 30s;
constexpr auto kPollInterval = modlink::kSampleInterval;
constexpr auto kReplyTimeout = modlink::kReadReplyTimeout;

// The tool finds the device as COM5; every other port number has no device behind it.
constexpr int kBenchPort = 5;
constexpr int kModuleAddress = 1;

// One cycle on the wire: two 8-byte read requests and their replies of 47 and 45 bytes. At 9600
// baud 8N2 a byte takes 11 bit times (start, 8 data, 2 stop), so the cycle's 108 bytes hold the
// line for 108 x 11 / 9600 s = 123.75 ms. A pty passes bytes on at once, so on a pty this time
// is not spent; on a real line it comes on top of what is measured here.
constexpr int kRequestBytes = 8;
constexpr int kCycleBytes =
    kRequestBytes + monitor::kFirstBlockReplyLength + kRequestBytes + monitor::kSecondBlockReplyLength;
constexpr int kBitsPerByte = 11;
constexpr int kBaud = 9600;
constexpr double kLineMsPerCycle = 1000.0 * kCycleBytes * kBitsPerByte / kBaud;

// Cal_Factor is 0 to 32767 after a good second read; this value before a cycle tells whether it
// changed.
constexpr std::int16_t kNoCalFactor = -1;

enum class Mode { Tool, Libmodbus };

struct Options
{
    Mode mode = Mode::Tool;
    std::chrono::milliseconds duration = kDefaultDuration;
    std::string device;
};

struct Results
{
    int cycles = 0;
    int goodCycles = 0;
    Millis period{0};
    Millis cpu{0};
    Millis cpuInCycles{0};
    std::vector<double> wallMs;
    int messages = 0; // message boxes the tool would have shown
};

Millis processCpuTime()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto toMillis = [](const timeval &t) { return Millis(t.tv_sec * 1000.0 + t.tv_usec / 1000.0); };
    return toMillis(usage.ru_utime) + toMillis(usage.ru_stime);
}

int cyclesFor(std::chrono::milliseconds duration)
{
    return std::max<int>(1, static_cast<int>(std::ceil(Millis(duration) / Millis(kPollInterval))));
}

void usage(std::FILE *to)
{
    std::fprintf(to,
                 "usage: zemtar-bench-poll [--mode tool|libmodbus] [--seconds N] DEVICE\n"
                 "Polls the module at address %d on DEVICE every %lld ms for N seconds (default %lld)\n"
                 "and prints the CPU time per cycle and the wall time of one cycle.\n",
                 kModuleAddress, static_cast<long long>(kPollInterval.count()),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kDefaultDuration).count()));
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
            if (value == "tool")
                options.mode = Mode::Tool;
            else if (value == "libmodbus")
                options.mode = Mode::Libmodbus;
            else
                return std::nullopt;
        } else if (arg == "--seconds" && hasValue) {
            char *end = nullptr;
            const long seconds = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || seconds < 1 || seconds > 86400)
                return std::nullopt;
            options.duration = std::chrono::seconds(seconds);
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

// Answers every message box at once and counts it: a poll cycle shows none, so any count means
// the port could not be opened.
class CountingMessageBoxes : public toolkit::MessageBoxes
{
public:
    toolkit::MessageAnswer show(const toolkit::Message &message) override
    {
        ++shown;
        std::fprintf(stderr, "zemtar-bench-poll: message box: %s\n", qPrintable(message.text));
        return message.buttons == toolkit::MessageButtons::Ok ? toolkit::MessageAnswer::Ok
                                                              : toolkit::MessageAnswer::Cancel;
    }
    int shown = 0;
};

// The poll path wired as the main window wires it, with the window's controls that a cycle reads
// and fills laid out in one shown widget, so that the repaints of a cycle are part of its cost.
struct ToolRig
{
    explicit ToolRig(const QString &device)
        : portMap([device](int port) { return port == kBenchPort ? device : QString(); }), serial(portMap)
    {
        auto *grid = new QGridLayout(&window);
        grid->addWidget(&combo, 0, 0);
        grid->addWidget(&address, 0, 1);
        int cell = 2;
        for (QWidget *w : std::initializer_list<QWidget *>{&dc, &vout, &iout, &pwmOut, &time, &mult, &preset, &limit,
                                                            &pwmSetPoint, &version, &up, &down, &presetLed, &vinEn,
                                                            &txdLamp, &rxdLamp, &clock}) {
            grid->addWidget(w, cell / 4, cell % 4);
            ++cell;
        }
        txdLamp.setFixedSize(12, 12);
        rxdLamp.setFixedSize(12, 12);
        state.Language = modlink::kChinese;
        window.show();
    }

    modlink::PortMap portMap;
    modlink::ModuleState state;
    modlink::SerialPortControl serial;
    QWidget window;
    QComboBox combo;
    toolkit::Timer rxdTimer{modlink::kReadReplyTimeout, true};
    toolkit::Timer sampleTimer{300ms}; // the interval at creation; selecting a port sets 500 ms
    toolkit::Timer clockTimer{modlink::kClockInterval};
    toolkit::FilledShape txdLamp, rxdLamp;
    QLineEdit address{QString::number(kModuleAddress)};
    QLabel dc{"0"}, vout{"0"}, iout{"0"}, pwmOut{"0"}, time{"0"}, mult{"0"}, preset{"0"}, limit{"0"}, pwmSetPoint{"0"};
    QLabel version{"---"};
    QLabel clock;
    toolkit::IndicatorButton up, down, presetLed, vinEn;
    CountingMessageBoxes boxes;
    modlink::Transactions link{state, serial, rxdTimer, rxdLamp, boxes};
    modlink::PortSelection selection{state, serial, combo, sampleTimer, clockTimer, boxes, portMap};
    monitor::PollCycle poll{state,
                            link,
                            selection,
                            monitor::PollControls{address, dc, vout, iout, pwmOut, time, mult, preset, limit,
                                                  pwmSetPoint, version, {&up, &down, &presetLed, &vinEn}, txdLamp,
                                                  rxdLamp}};
};

std::optional<Results> runTool(const Options &options, int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ToolRig rig(QString::fromStdString(options.device));

    Results results;
    const int targetCycles = cyclesFor(options.duration);
    Clock::time_point start;
    Millis cpuAtStart{0};

    QObject::connect(&rig.sampleTimer, &toolkit::Timer::tick, &rig.poll, [&] {
        if (results.cycles >= targetCycles || rig.poll.cycleRunning())
            return;
        rig.state.Cal_Factor = kNoCalFactor;
        const Millis cpuBefore = processCpuTime();
        const auto before = Clock::now();
        rig.poll.onSampleTimerTick();
        const auto after = Clock::now();
        results.cpuInCycles += processCpuTime() - cpuBefore;
        results.wallMs.push_back(Millis(after - before).count());
        ++results.cycles;
        if (rig.state.Cal_Factor != kNoCalFactor)
            ++results.goodCycles;
        if (results.cycles == targetCycles) {
            rig.sampleTimer.setEnabled(false);
            results.period = Clock::now() - start;
            results.cpu = processCpuTime() - cpuAtStart;
            QCoreApplication::quit();
        }
    });
    QObject::connect(&rig.clockTimer, &toolkit::Timer::tick, &rig.clock, [&rig] {
        rig.clock.setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    });

    // The start-up's port handling: list the usable ports, open and select the last one, which
    // starts Sample_Timer at 500 ms and the clock.
    rig.selection.Scan_Ports();
    if (!rig.sampleTimer.isEnabled()) {
        std::fprintf(stderr, "zemtar-bench-poll: cannot open %s as COM%d\n", options.device.c_str(), kBenchPort);
        return std::nullopt;
    }
    start = Clock::now();
    cpuAtStart = processCpuTime();
    QApplication::exec();
    results.messages = rig.boxes.shown;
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
    modbus_set_response_timeout(ctx, static_cast<std::uint32_t>(seconds.count()),
                                static_cast<std::uint32_t>(micros.count()));
    if (modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "zemtar-bench-poll: cannot open %s: %s\n", options.device.c_str(),
                     modbus_strerror(errno));
        modbus_free(ctx);
        return std::nullopt;
    }

    Results results;
    const int targetCycles = cyclesFor(options.duration);
    std::uint16_t registers[monitor::kFirstBlockCount + monitor::kSecondBlockCount];
    const auto start = Clock::now();
    const Millis cpuAtStart = processCpuTime();
    auto next = start + kPollInterval;

    while (results.cycles < targetCycles) {
        const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch());
        timespec due{};
        due.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1'000'000'000);
        due.tv_nsec = static_cast<long>(sinceEpoch.count() % 1'000'000'000);
        // steady_clock is CLOCK_MONOTONIC on Linux.
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }

        const Millis cpuBefore = processCpuTime();
        const auto before = Clock::now();
        bool good = modbus_read_registers(ctx, monitor::kFirstBlockStart, monitor::kFirstBlockCount, registers)
                    == monitor::kFirstBlockCount;
        good = good
               && modbus_read_registers(ctx, monitor::kSecondBlockStart, monitor::kSecondBlockCount,
                                        registers + monitor::kFirstBlockCount)
                      == monitor::kSecondBlockCount;
        if (!good)
            modbus_flush(ctx); // the tool discards the port's input before each request likewise
        const auto after = Clock::now();
        results.cpuInCycles += processCpuTime() - cpuBefore;
        results.wallMs.push_back(Millis(after - before).count());
        ++results.cycles;
        results.goodCycles += good ? 1 : 0;

        // A cycle that overran its interval lets the ticks it missed go, as a periodic timer does.
        next += kPollInterval;
        while (next <= Clock::now())
            next += kPollInterval;
    }
    results.period = Clock::now() - start;
    results.cpu = processCpuTime() - cpuAtStart;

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

void report(const Options &options, const Results &r)
{
    double wallSum = 0.0;
    for (double w : r.wallMs)
        wallSum += w;
    const double cycles = std::max(1, r.cycles);
    const double wallMean = wallSum / cycles;

    std::printf("mode=%s\n", options.mode == Mode::Tool ? "tool" : "libmodbus");
    std::printf("device=%s\n", options.device.c_str());
    std::printf("period_s=%.3f\n", r.period.count() / 1000.0);
    std::printf("cycles=%d\n", r.cycles);
    std::printf("good_cycles=%d\n", r.goodCycles);
    std::printf("failed_cycles=%d\n", r.cycles - r.goodCycles);
    std::printf("cpu_ms_total=%.3f\n", r.cpu.count());
    std::printf("cpu_ms_per_cycle=%.3f\n", r.cpu.count() / cycles);
    std::printf("cpu_ms_in_cycle=%.3f\n", r.cpuInCycles.count() / cycles);
    std::printf("cpu_percent=%.3f\n", r.period.count() > 0 ? 100.0 * r.cpu.count() / r.period.count() : 0.0);
    std::printf("wall_ms_mean=%.3f\n", wallMean);
    std::printf("wall_ms_median=%.3f\n", percentile(r.wallMs, 0.5));
    std::printf("wall_ms_min=%.3f\n", percentile(r.wallMs, 0.0));
    std::printf("wall_ms_p95=%.3f\n", percentile(r.wallMs, 0.95));
    std::printf("wall_ms_max=%.3f\n", percentile(r.wallMs, 1.0));
    std::printf("line_bytes_per_cycle=%d\n", kCycleBytes);
    std::printf("line_ms_per_cycle=%.3f\n", kLineMsPerCycle);
    std::printf("wall_ms_on_9600_line=%.3f\n", wallMean + kLineMsPerCycle);
    if (options.mode == Mode::Tool)
        std::printf("message_boxes=%d\n", r.messages);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        usage(stderr);
        return 2;
    }
    const std::optional<Results> results =
        options->mode == Mode::Tool ? runTool(*options, argc, argv) : runLibmodbus(*options);
    if (!results)
        return 1;
    report(*options, *results);
    return 0;
}
