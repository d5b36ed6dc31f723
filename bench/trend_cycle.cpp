// The trend's share of a poll cycle, counted under callgrind: a history of the given length filled
// fast with synthetic cycles (2 a second), the trend open on everything kept, then a few cycles
// each adding one sample, taking it into the trend and painting the plot, as the window does
// twice a second. Collection is on for those cycles alone (run with --collect-atstart=no):
//
//   valgrind --tool=callgrind --collect-atstart=no zemtar-bench-trend SECONDS [CYCLES]
#include "core/decoding.h"
#include "core/history.h"
#include "core/poll_cycle.h"
#include "window/trend_plot.h"
#include "window/trend_window.h"

#include <QApplication>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A good cycle whose Vout, Iout, PWM and DC registers and inputs move with i.
core::PollResult cycle(std::int64_t i)
{
    QByteArray first(5 + 42, '\0');
    first[0] = 1;
    first[1] = 3;
    first[2] = 42;
    for (int r = 0; r < 8; ++r) {
        const int value = 200 + int((i * (r + 3)) % 97) + (i % 1009 == 0 ? 500 : 0);
        first[3 + 2 * r] = char(value >> 8);
        first[4 + 2 * r] = char(value & 0xFF);
    }
    first[4 + 40] = char((i / 7) & 0x0F);
    QByteArray second(5 + 40, '\0');
    second[0] = 1;
    second[1] = 3;
    second[2] = 40;
    core::PollResult result {.outcome = core::CycleOutcome::Good};
    result.firstReply = first;
    result.secondReply = second;
    result.values = core::decodeFirstBlock(first);
    result.numbers = core::decodeNumbers(first);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zemtar-bench-trend SECONDS [CYCLES]\n");
        return 2;
    }
    const std::int64_t samples = std::int64_t(std::atoll(argv[1])) * 2;
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 10;
    QApplication app(argc, argv);

    constexpr std::int64_t kStartMs = 1767225600000;
    core::History history;
    std::int64_t i = 0;
    for (; i < samples; ++i)
        history.add(cycle(i), kStartMs + 500 * i, 500000 * i);
    window::TrendWindow trend(history, false);
    trend.resize(1000, 700);
    trend.show();
    trend.plot().setSpan(window::TrendPlot::Span::Everything);
    trend.takeNewSamples();
    app.processEvents();

    const auto oneCycle = [&] {
        history.add(cycle(i), kStartMs + 500 * i, 500000 * i);
        ++i;
        trend.takeNewSamples();
        trend.plot().repaint();
    };
    for (int warm = 0; warm < 3; ++warm)
        oneCycle();
    CALLGRIND_TOGGLE_COLLECT;
    for (int c = 0; c < cycles; ++c)
        oneCycle();
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("%lld samples kept, %d cycles counted\n", static_cast<long long>(trend.data().rows.size()), cycles);
    return 0;
}
