// zemtar-bench-module: the module that the poll benchmark reads, in a process of its own so that
// its work is not counted with the poller's. Prints the device path of its pty and then the link,
// like zemtar-virtual-module, and answers until SIGINT or SIGTERM.
//
//   --values fixed        the registers never change: the labels keep their texts
//   --values drift        the values move as a live module's do (the virtual module's drift: output
//                         voltage, current, PWM and DC every 250 ms, the inputs every second)
//   --values every-cycle  every value the window shows changes at each read of registers 0 to
//                         20, whatever the time between reads: the worst case for the window,
//                         which then repaints all its value labels and all four input indicators
//                         every cycle
//   --line-rate           replies take their time on a 9600-baud line and arrive in pieces, as a
//                         real module's do; without it they go out at once, whole
//   --link PATH           the symbolic link to the pty

#include "core/protocol.h"
#include "core/termination_signals.h"
#include "virtual_module/drifting_module.h"
#include "virtual_module/virtual_module.h"

#include <QCoreApplication>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum class Values { Fixed, Drift, EveryCycle };

// The registers of a module at rest: 24.5 V, 1.2 A, 50.5 % out of a 24.12 V supply, time 2.5 s,
// mult 1.5, preset 75 %, limit 20 %, PWM 35 %, version 1.2, UP and PRESET on, coefficient 1000.
constexpr std::array<std::pair<int, std::uint16_t>, 12> kRestingRegisters {{{0, 245}, {1, 12}, {2, 505}, {3, 2412},
    {5, 25}, {7, 15}, {9, 75}, {11, 20}, {13, 35}, {19, 12}, {20, 0x14}, {27, 1000}}};

// Step n of the every-cycle values. Each register steps by an amount that its range does not
// divide, so it differs from the step before, and the texts change length now and then as a live
// module's do (9.9 V to 10.0 V). The inputs take turns: UP and VIN EN, then DOWN and PRESET, so
// that all four indicators change colour every step.
void setEveryCycleValues(virtual_module::VirtualModule &module, int n)
{
    const auto stepped = [n](int base, int stride, int range) {
        return static_cast<std::uint16_t>(base + (n * stride) % range);
    };
    module.setRegister(0, stepped(60, 7, 200)); // Vout 6.0 to 25.9 V
    module.setRegister(1, stepped(5, 3, 100)); // Iout 0.5 to 10.4 A
    module.setRegister(2, stepped(400, 11, 200)); // PWM 40.0 to 59.9 %
    module.setRegister(3, stepped(2300, 13, 200)); // DC 23.00 to 24.99 V
    module.setRegister(5, stepped(5, 3, 100)); // Time 0.5 to 10.4 s
    module.setRegister(7, stepped(10, 7, 40)); // Mult 1.0 to 4.9
    module.setRegister(9, stepped(0, 1, 101)); // Preset 0 to 100 %
    module.setRegister(11, stepped(5, 7, 50)); // Limit 5 to 54 %
    module.setRegister(13, stepped(0, 9, 101)); // PWM set-point 0 to 100 %
    module.setRegister(19, stepped(10, 1, 90)); // version 1.0 to 9.9
    module.setRegister(20, n % 2 == 0 ? 0x12 : 0x0C);
}

bool isFirstBlockRead(const QByteArray &request)
{
    if (request.size() != 8 || static_cast<std::uint8_t>(request[1]) != core::kReadRegisters)
        return false;
    const int start = (static_cast<std::uint8_t>(request[2]) << 8) | static_cast<std::uint8_t>(request[3]);
    return start == core::kFirstBlockStart;
}

void usage(std::FILE *to)
{
    std::fprintf(to, "usage: zemtar-bench-module [--values fixed|drift|every-cycle] [--line-rate] --link PATH\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Values values = Values::Fixed;
    bool lineRate = false;
    QString link;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--values" && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value == "fixed") {
                values = Values::Fixed;
            } else if (value == "drift") {
                values = Values::Drift;
            } else if (value == "every-cycle") {
                values = Values::EveryCycle;
            } else {
                usage(stderr);
                return 2;
            }
        } else if (arg == "--line-rate") {
            lineRate = true;
        } else if (arg == "--link" && i + 1 < argc) {
            link = QString::fromLocal8Bit(argv[++i]);
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (link.isEmpty()) {
        usage(stderr);
        return 2;
    }

    virtual_module::DriftingModule drifting;
    virtual_module::VirtualModule &module = drifting.module();
    module.setPacing(lineRate ? virtual_module::Pacing::LineRate : virtual_module::Pacing::Instant);
    for (const auto &[index, value] : kRestingRegisters)
        module.setRegister(index, value);
    int step = 0;
    if (values == Values::EveryCycle) {
        // Set before the module answers the read: each reply of the first block carries new values.
        QObject::connect(
            &module, &virtual_module::VirtualModule::requestReceived, &app, [&](const QByteArray &request) {
                if (isFirstBlockRead(request))
                    setEveryCycleValues(module, step++);
            });
    }

    // SIGINT, SIGTERM and SIGHUP end the event loop, so that the module closes the pty and removes
    // its link on the way out.
    core::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &core::TerminationSignals::received, &app, [] { QCoreApplication::quit(); });
    if (!terminationSignals.isWatching()) {
        std::fprintf(stderr, "zemtar-bench-module: cannot catch SIGINT, SIGTERM and SIGHUP\n");
        return 1;
    }
    if (!(values == Values::Drift ? drifting.open(link) : module.open(link))) {
        std::fprintf(stderr, "zemtar-bench-module: %s\n", qPrintable(module.errorString()));
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(module.devicePath()), qPrintable(module.linkPath()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
