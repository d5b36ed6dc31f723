#pragma once

#include "cli/port_choice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

namespace cli {

enum class Command { Ports, Read, Watch, Calibrate, Config, Scan, Records };

inline constexpr int kLowestAddress = 1;
inline constexpr int kHighestAddress = 254;
inline constexpr int kDefaultAddress = 1;
inline constexpr int kDefaultRetries = 2;
inline constexpr int kMostRetries = 100;
// The watch polls at the window's pace unless told otherwise. Two reads take about 125 ms on a
// 9600-baud line, so a cycle needs at least 150 ms.
inline constexpr std::chrono::milliseconds kDefaultInterval {500};
inline constexpr std::chrono::milliseconds kShortestInterval {150};
inline constexpr std::chrono::milliseconds kLongestInterval {24 * 60 * 60 * 1000};
// The scan's wait for each address, in milliseconds.
inline constexpr int kShortestScanTimeout = 10;
inline constexpr int kLongestScanTimeout = 10000;

// A command and its options, checked.
struct Invocation
{
    Command command = Command::Ports;
    PortChoice port; // every command but ports: the first --port
    QList<PortChoice> ports; // watch: every --port, in the order given
    std::uint8_t address = kDefaultAddress;
    int retries = kDefaultRetries;
    std::chrono::milliseconds interval = kDefaultInterval;
    std::optional<int> count; // watch: cycles to run; none: until interrupted
    QString measured; // calibrate: the voltage the meter shows, a number
    bool json = false;
    bool csv = false;
    bool yes = false;
    bool lowLatency = false; // read, watch: set each port's low-latency flag first
    QString trace; // --trace: the wire trace's file, "-" for standard error; empty: none
    QString record; // calibrate: the record file (JSON Lines) a calibration is appended to; empty: none
    QString operatorName; // calibrate: who calibrates; empty: the login name
    QString referenceId; // calibrate: the reference meter's asset or serial number; empty: none given
    int scanFrom = kLowestAddress; // scan: the first and last address asked
    int scanTo = kHighestAddress;
    std::optional<std::chrono::milliseconds> scanTimeout; // scan: each address's wait; none: the read's
    QString recordsFile; // records: the record file to show
};

struct CommandLine
{
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    Invocation invocation;
    std::optional<Command> helpCommand; // with Help: the command whose help is asked for
};

// Reads the arguments (the program's name first). A command that is missing or unknown, an
// option that is unknown or does not apply to the command, a missing --port and a value that is
// no number or out of range are usage failures (CommandFailure with ExitStatus::Usage), and so are
// two --port that name one device. Port numbers stand for the device nodes of `numbers`; a port
// given as serial:NUMBER is looked up with `serialLookup`.
CommandLine parseCommandLine(
    const QStringList &arguments, const core::PortMap &numbers, const SerialLookup &serialLookup = {});

// The text of --help (for the terminal and for the manual page made from it), or of a command's
// --help (its own options), and of --version.
QString helpText(std::optional<Command> command = std::nullopt);
// The usage line, and where to learn more: what a call without a command prints.
QString usageHint();
QString versionText();

} // namespace cli
