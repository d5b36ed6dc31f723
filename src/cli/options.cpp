/*
 * Describes the command line in two tables and uses them both to print help and to parse
 * arguments. kOptions gives each option's name, value name and description. kCommands gives each
 * command its summary and the options it takes. Help output, parser registration and the check
 * that rejects options a command does not take therefore all read the same data. parseCommandLine
 * handles --help and --version first. It then takes the command from the first positional
 * argument, rejects options that command does not take, and fills the Invocation with
 * range-checked values. Every rejection goes through usage(), which throws a CommandFailure with
 * ExitStatus::Usage, so parsing stops at the first error.
 */
#include "cli/options.h"

#include "cli/exit_status.h"
#include "core/failure.h"
#include "core/numbers.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <limits>

#ifndef ZEMTAR_VERSION
#error "ZEMTAR_VERSION is set by the build"
#endif

namespace cli {
namespace {

// Wrapped help lines break before passing this column. Because a word is never split, a single
// word longer than the column can still pass it.
constexpr int kHelpWidth = 79;

struct OptionSpec
{
    const char *name;
    // The value name is also what makes the parser expect a value after the option.
    const char *valueName; // nullptr for a flag
    const char *description;
};

// The order here sets both the order of the Options list in the help and the order in which the
// options are registered with the parser.
constexpr std::array kOptions {
    OptionSpec {"port", "PORT",
        "The serial port: COM1 to COM16 (or 1 to 16), a device path such as /dev/ttyUSB0, or serial:NUMBER, "
        "the USB adapter with that serial number (as ports shows it), wherever it is plugged in. Every "
        "command but ports and records needs it; watch and calibrate take it once for each module, each on a "
        "line of its own."},
    OptionSpec {"address", "N", "The module's address, 1 to 254 (default 1)."},
    OptionSpec {"retries", "N",
        "read, calibrate: how many times a read, or a calibration step, that got no valid reply is "
        "repeated before the command gives up; 0 to 100 (default 2)."},
    OptionSpec {"json", nullptr,
        "ports, read, config, calibrate: print JSON (one value, on one line); calibrate prints its record, "
        "whatever its end, instead of \"old -> new\". watch: one JSON object a cycle, a line each (JSON "
        "Lines): the keys of read --json with the time, the cycle's status and round_trip_ms. scan: one JSON object a "
        "module found, a line each."},
    OptionSpec {"csv", nullptr,
        "watch: print CSV, a header line and one line a cycle. With several ports each row begins with "
        "port, device and adapter_serial."},
    OptionSpec {"interval", "MS",
        "watch: milliseconds from the start of one cycle to the next, 150 to 86400000 (default 500)."},
    OptionSpec {"count", "N", "watch: stop after N cycles (default: run until SIGINT, SIGTERM or SIGHUP)."},
    OptionSpec {"measured", "VOLTS", "calibrate: the module's DC supply voltage as a meter shows it, in volts."},
    OptionSpec {"yes", nullptr, "calibrate: write the new coefficient without asking."},
    OptionSpec {"low-latency", nullptr,
        "read, watch: set each port's low-latency flag first (an FTDI adapter then passes replies on after 1 "
        "ms instead of its latency timer's 16), and say whether the system allowed it. Without it the tool "
        "changes no adapter setting."},
    OptionSpec {"record", "FILE",
        "calibrate: append the calibration's record (the object of --json, with the operator, the reference "
        "and the host) to FILE as one line (JSON Lines), written at once and flushed to disk before the "
        "command reports; whatever the calibration's end. A FILE in a folder that does not exist is refused "
        "before anything is sent (7)."},
    OptionSpec {"operator", "NAME", "calibrate: who calibrates, for the record (default: the login name)."},
    OptionSpec {"reference-id", "TEXT",
        "calibrate: the reference meter's asset or serial number, for the record (absent if not given)."},
    OptionSpec {"from", "N", "scan: the first address asked, 1 to 254 (default 1)."},
    OptionSpec {"to", "N", "scan: the last address asked, 1 to 254 (default 254)."},
    OptionSpec {"timeout", "MS",
        "scan: how long each address is waited for, 10 to 10000 milliseconds (default 400, the read's "
        "time-out). A shorter wait scans faster but misses a module that answers slowly."},
    OptionSpec {"trace", "FILE",
        "read, watch, calibrate, config, scan: write the wire trace (every frame sent and taken, docs/trace.md) to "
        "FILE, or to standard error for -."},
};

struct CommandSpec
{
    Command command;
    const char *name;
    // Calibrate, which takes the most options, lists 10, so each list keeps at least one nullptr
    // to end it. Records lists none.
    std::array<const char *, 11> options; // the options of kOptions it takes, nullptr after the last
    const char *summary;
};

// The order here is the order of the usage lines and of the Commands list in the help.
constexpr std::array kCommands {
    CommandSpec {Command::Ports, "ports", {"json"},
        "List the serial ports COM1 to COM16 that exist, one a line: the port, its device node, its state "
        "(free, in use, stale lock, no access) and, where the system knows them, the adapter's description "
        "and serial number, its kernel driver and an FTDI adapter's latency timer (\"latency 16 ms\", with "
        "a hint on standard error and the command that lowers it)."},
    CommandSpec {Command::Read, "read", {"port", "address", "retries", "json", "trace", "low-latency"},
        "Read the module once (registers 0 to 20, then 21 to 40) and print its values as the window shows "
        "them, its four inputs and its calibration coefficient."},
    CommandSpec {Command::Watch, "watch",
        {"port", "address", "interval", "count", "csv", "json", "trace", "low-latency"},
        "Read the module every --interval milliseconds and print a line a cycle, with the time. A failed "
        "cycle is printed with its cause and the watch goes on; a lost adapter is opened again when it is "
        "back. A cycle whose second read fails keeps its first block and says which read failed. SIGINT (Ctrl+C), "
        "SIGTERM and SIGHUP end it after the cycle under way: with status 0, or, when --count has not been "
        "reached, with 128 + the signal's number. A trace or an output that cannot be written ends it (7). "
        "With several --port, each module is polled on its own line at the same time, in one process: a "
        "silent or unplugged module delays no other; a port that cannot be opened at the start is said and "
        "the others go on; the summary is per port, and the status is that of the worst port (5 a port that "
        "could not be opened, 4 one without a good cycle). A port given by serial:NUMBER is looked up again "
        "after its adapter went away, and waited for while none has the number."},
    CommandSpec {Command::Calibrate, "calibrate",
        {"port", "address", "measured", "yes", "retries", "json", "trace", "record", "operator", "reference-id"},
        "Calibrate the module's DC supply measurement: read the module, compute the new coefficient from "
        "the DC value and the --measured voltage, print \"old -> new\", ask for confirmation (unless --yes), "
        "write it in four steps a second apart, and read it back. The four steps go to address 0, which every "
        "module on the line takes, whatever --address says (the reads go to --address): calibrate with one "
        "module on the line. Without --yes, standard input must be a terminal, where the question is asked. "
        "With several --port (modules on one supply), each port's module is calibrated with the one "
        "--measured voltage, one port after the other; the question is asked once for all, each line of "
        "output begins with its port, a port that fails is said and the others go on, and the status is 0 "
        "when every module holds its new coefficient, else that of the first port that failed."},
    CommandSpec {Command::Scan, "scan", {"port", "from", "to", "timeout", "json", "trace"},
        "Ask each address from --from to --to for registers 0 to 20 and print those that answer, with the "
        "module's version; a reply counts for an address only when it carries that address, and a reply "
        "with a bad CRC is printed as \"answers, reply damaged\". On a terminal, progress goes to standard "
        "error. SIGINT, SIGTERM and SIGHUP end it with what was found so far and 128 + the signal's number. "
        "Status 0 when a module answered, 4 when none did."},
    CommandSpec {Command::Records, "records", {nullptr},
        "records FILE: print a calibration record file (of calibrate --record) as a table: time, operator, "
        "module, coefficient before -> after, verdict."},
    CommandSpec {Command::Config, "config", {"port", "address", "json", "trace"},
        "Read the module's configuration block (registers 21 to 40; two attempts of 500 ms each) and print "
        "the calibration coefficient and the twenty registers."},
};

// An exact, case-sensitive match on the name. The pointer points into the static table and stays
// valid; an unknown name gives nullptr.
const CommandSpec *findCommand(const QString &name)
{
    for (const CommandSpec &spec : kCommands) {
        if (name == QLatin1String(spec.name))
            return &spec;
    }
    return nullptr;
}

bool takesOption(const CommandSpec &command, const QString &option)
{
    // nullptr slots are skipped. Since no option's name is empty, an empty `option` never matches.
    for (const char *name : command.options) {
        if (name && option == QLatin1String(name))
            return true;
    }
    return false;
}

// Greedy word wrap at kHelpWidth: the head, padded to `indent`, then the words; the lines after
// the first are indented. A head too wide for its column stands on a line of its own.
QString wrapped(const QString &head, const QString &text, int indent)
{
    QStringList lines;
    // The head is padded to `indent`, so the text starts in its own column.
    QString line = head.leftJustified(indent);
    // A head needs at least two blanks before its text. With indent 22, "  --port=PORT" (13
    // characters) shares its line, while a 21-character head stands alone.
    if (!head.isEmpty() && head.size() + 2 > indent) {
        lines.append(head);
        line = QString(indent, u' ');
    }
    bool lineHasWords = false;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The width test runs only when the line already holds a word, so the first word always
        // lands on the head's line, and an overlong word sits alone.
        if (lineHasWords && line.size() + 1 + word.size() > kHelpWidth) {
            lines.append(line);
            line = QString(indent, u' ');
            lineHasWords = false;
        }
        if (lineHasWords)
            line += u' ';
        line += word;
        lineHasWords = true;
    }
    lines.append(line);
    return lines.join(u'\n');
}

QString optionHead(const OptionSpec &option)
{
    // Gives "  --retries=N" for an option that takes a value and "  --json" for a flag.
    return QStringLiteral("  --%1%2")
        .arg(QLatin1String(option.name),
            option.valueName ? QStringLiteral("=%1").arg(QLatin1String(option.valueName)) : QString());
}

[[noreturn]] void usage(const QString &text) { throw CommandFailure(ExitStatus::Usage, text); }

int wholeNumber(const QString &option, const QString &text, qint64 lowest, qint64 highest)
{
    bool ok = false;
    // Converts in base 10, so text with a leading 0 still reads as decimal.
    const qint64 value = text.toLongLong(&ok, 10);
    // For example, "--address 300" with the range 1 to 254 stops the parse with "--address wants a
    // whole number from 1 to 254, not '300'".
    if (!ok || value < lowest || value > highest)
        usage(QStringLiteral("--%1 wants a whole number from %2 to %3, not '%4'")
                  .arg(option)
                  .arg(lowest)
                  .arg(highest)
                  .arg(text));
    // The value has already been checked to lie within the caller's bounds, which is where this
    // int conversion is used.
    return static_cast<int>(value);
}

} // namespace

QString usageHint()
{
    return QStringLiteral(
        "usage: zemtar-cli COMMAND [OPTIONS], COMMAND one of ports, read, watch, calibrate, config, scan, records; "
        "'zemtar-cli --help' or 'zemtar-cli COMMAND --help' tells more");
}

// With `only` set, the result is that command's usage line, its summary, and the options it takes.
// Without it, the result is every usage line and the full text: commands, options, exit statuses,
// environment and examples.
QString helpText(std::optional<Command> only)
{
    QStringList text;
    QString usageLines;
    for (const CommandSpec &command : kCommands) {
        if (only && command.command != *only)
            continue;
        QStringList parts {QStringLiteral("zemtar-cli"), QLatin1String(command.name)};
        // The usage line lists the options in the command's own order, so kOptions is searched by
        // name for each one.
        for (const char *name : command.options) {
            if (!name)
                break;
            for (const OptionSpec &option : kOptions) {
                if (QLatin1String(option.name) != QLatin1String(name))
                    continue;
                QString part = QStringLiteral("--%1").arg(QLatin1String(option.name));
                if (option.valueName)
                    part += QStringLiteral("=%1").arg(QLatin1String(option.valueName));
                // Only --port and --measured are shown without brackets, as required.
                const bool required =
                    QLatin1String(name) == QLatin1String("port") || QLatin1String(name) == QLatin1String("measured");
                parts.append(required ? part : QStringLiteral("[%1]").arg(part));
            }
        }
        if (command.command == Command::Records)
            parts.append(QStringLiteral("FILE"));
        // The first line starts with "Usage: " and the rest with "  or:  ", so that they line up.
        usageLines +=
            (usageLines.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("\n  or:  ")) + parts.join(u' ');
    }
    text.append(usageLines);
    if (only) {
        // A command's own help: what it does and the options it takes.
        const CommandSpec &command = *std::find_if(
            kCommands.begin(), kCommands.end(), [&](const CommandSpec &spec) { return spec.command == *only; });
        text.append(wrapped(QString(), QLatin1String(command.summary), 0));
        text.append(QString());
        text.append(QStringLiteral("Options:"));
        for (const OptionSpec &option : kOptions) {
            if (takesOption(command, QLatin1String(option.name)))
                text.append(wrapped(optionHead(option), QLatin1String(option.description), 22));
        }
        // A command's own help lists -h but not -V.
        text.append(wrapped(QStringLiteral("  -h, --help"), QStringLiteral("Show this help and exit."), 22));
        text.append(QString());
        text.append(wrapped(
            QString(), QStringLiteral("The exit statuses, the environment and examples: zemtar-cli --help."), 0));
        return text.join(u'\n') + u'\n';
    }
    text.append(QStringLiteral("Read, watch and calibrate a ZEMTAR field module on a serial line."));
    text.append(QString());
    text.append(wrapped(QString(),
        QStringLiteral("For a script, a test bench or a terminal: the line is the module's (9600 baud, 8 data bits, "
                       "no parity, 2 stop bits), and the values, time-outs and calibration are those of the ZEMTAR "
                       "Service window. Results go to standard output, errors to standard error as one line each."),
        0));
    text.append(QString());
    text.append(QStringLiteral("Commands:"));
    for (const CommandSpec &command : kCommands)
        text.append(
            wrapped(QStringLiteral("  %1").arg(QLatin1String(command.name)), QLatin1String(command.summary), 14));
    text.append(QString());
    text.append(QStringLiteral("Options:"));
    for (const OptionSpec &option : kOptions)
        text.append(wrapped(optionHead(option), QLatin1String(option.description), 22));
    text.append(wrapped(QStringLiteral("  -h, --help"), QStringLiteral("Show this help and exit."), 22));
    text.append(wrapped(QStringLiteral("  -V, --version"), QStringLiteral("Show the version and exit."), 22));
    text.append(QString());
    text.append(QStringLiteral("Exit status:"));
    // The meanings are written out in prose; the statuses themselves come from ExitStatus wherever
    // the code uses them.
    const std::array<std::pair<const char *, const char *>, 9> statuses {{
        {"0", "done"},
        {"1", "calibrate: the new coefficient was not confirmed at the prompt; nothing was sent"},
        {"2",
            "usage: no command, an unknown command or option, a missing --port, a value out of range; "
            "calibrate without --yes when standard input is no terminal; --operator or --reference-id with a "
            "line break or another control character; a scan range outside 1 to 254 or reversed; records: a "
            "record file that cannot be read"},
        {"3",
            "calibration refused: the new coefficient is outside 701 to 1399, or cannot be computed; "
            "nothing was sent"},
        {"4",
            "the module did not answer, or answered wrongly (time-out, bad CRC, wrong length, a coefficient "
            "above 32767), after the retries; watch: no cycle got a valid reply (with several ports, on one of "
            "them, and every port could be opened)"},
        {"5",
            "the port cannot be opened: absent, in use by another program (under any of its names; the error "
            "names the program and its pid where it can be seen), held by "
            "a stale lock file (the error names it and the command that removes it), not a serial port, or no "
            "access (the error names the group that may open it, usually dialout); or it failed during an "
            "exchange (an adapter unplugged); no adapter has the serial number of serial:NUMBER, or two have it; "
            "watch with several ports: one of them could not be opened at the start"},
        {"6", "the calibration was written, but the module does not hold the new coefficient afterwards"},
        {"7",
            "standard output, the trace file or calibrate's record file could not be written (a full disk, a "
            "closed output, a trace or a record in a folder that does not exist; a record that cannot be "
            "written is said with whether the module was calibrated and what it holds); a reader that goes away (a "
            "broken pipe) ends the program quietly "
            "instead"},
        {"129, 130, 143",
            "SIGHUP, SIGINT (Ctrl+C) or SIGTERM ended the program (128 + the signal's number), "
            "except where they end it in order: watch ends after the cycle under way with the status above, "
            "and a calibration whose first step has gone out runs to its end"},
    }};
    // Each status and the start of its meaning on one line, two blanks or more apart: the manual
    // page's maker takes such a line for a tagged paragraph.
    for (const auto &[status, meaning] : statuses) {
        const QString head = QStringLiteral("  %1").arg(QLatin1String(status));
        // The text starts two columns after the status, and never before column 6. "  0" gets
        // indent 6, and "  129, 130, 143" (15 characters) gets 17, so even the widest head shares
        // its line.
        text.append(wrapped(head, QLatin1String(meaning), std::max(6, int(head.size()) + 2)));
    }
    text.append(QString());
    text.append(QStringLiteral("Environment:"));
    // The variable names come from kPortDirVariable and kSysfsRootVariable, so the help stays in
    // step with the names the code reads.
    text.append(wrapped(QStringLiteral("  %1").arg(QLatin1String(kPortDirVariable)),
        QStringLiteral("When set to a folder, port COMn stands for the path FOLDER/COMn instead of its device "
                       "node (COM1 to COM4 /dev/ttyS0 to /dev/ttyS3, COM5 to COM12 /dev/ttyUSB0 to "
                       "/dev/ttyUSB7, COM13 to COM16 /dev/ttyACM0 to /dev/ttyACM3); for tests and training "
                       "with zemtar-virtual-module --link FOLDER/COM5. A device found by serial:NUMBER is "
                       "then FOLDER/ttyUSB0 and the like."),
        22));
    text.append(wrapped(QStringLiteral("  %1").arg(QLatin1String(kSysfsRootVariable)),
        QStringLiteral("The folder read in place of /sys for the adapters' drivers, latency timers and serial "
                       "numbers; for tests."),
        22));
    text.append(QString());
    text.append(QStringLiteral("Examples:"));
    text.append(QStringLiteral("  $ zemtar-cli read --port COM5 --json\n"
                               "  $ zemtar-cli calibrate --port /dev/ttyUSB0 --measured 24.5 --yes\n"
                               "  $ zemtar-cli watch --port COM5 --csv --interval 1000 > module.csv\n"
                               "  $ zemtar-cli watch --port COM5 --port serial:A50285BI --json > bench.jsonl\n"
                               "  $ zemtar-cli calibrate --port COM5 --port COM6 --measured 24.5 --record cal.jsonl\n"
                               "  $ zemtar-cli records cal.jsonl\n"
                               "  $ zemtar-cli scan --port COM5 --timeout 100"));
    return text.join(u'\n') + u'\n';
}

QString versionText() { return QStringLiteral("zemtar-cli %1\n").arg(QStringLiteral(ZEMTAR_VERSION)); }

// `arguments` begins with the program's name, as the parser expects. The port map and serial
// lookup are only passed on to choosePort.
CommandLine parseCommandLine(
    const QStringList &arguments, const core::PortMap &numbers, const SerialLookup &serialLookup)
{
    QCommandLineParser parser;
    // -h and -V are the only options with short names; every option from the table is long only.
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList {QStringLiteral("V"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const OptionSpec &option : kOptions) {
        QCommandLineOption parsed(QLatin1String(option.name), QLatin1String(option.description));
        if (option.valueName)
            parsed.setValueName(QLatin1String(option.valueName));
        parser.addOption(parsed);
    }
    // For example, "Unknown option 'x'." loses its period. The first argument typed as "--x" or
    // "--x=1" then restores the dashes, and the first letter is lowered, giving "unknown option
    // '--x'".
    if (!parser.parse(arguments)) {
        // Qt's parser speaks in sentences ("Unknown option 'x'."); the program's messages do not.
        QString text = parser.errorText();
        if (text.endsWith(u'.'))
            text.chop(1);
        // Qt names an unknown option without its dashes; the user typed them.
        for (const QString &argument : arguments.mid(1)) {
            // The part before '=' is the option as typed, so "--x=1" is compared as "--x".
            const QString name = argument.section(u'=', 0, 0);
            const QString bare = QString(name).remove(QRegularExpression(QStringLiteral("^-+")));
            if (name.startsWith(u'-') && text.contains(QStringLiteral("'%1'").arg(bare))) {
                text.replace(QStringLiteral("'%1'").arg(bare), QStringLiteral("'%1'").arg(name));
                break;
            }
        }
        if (!text.isEmpty())
            text[0] = text[0].toLower();
        usage(text);
    }

    CommandLine line;
    // Help is checked before anything else, so "--help" with any command, or with none, succeeds.
    // A positional argument that names no command gives the general help instead of an error.
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        if (!parser.positionalArguments().isEmpty()) {
            if (const CommandSpec *command = findCommand(parser.positionalArguments().first()))
                line.helpCommand = command->command;
        }
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        return line;
    }

    const QStringList positional = parser.positionalArguments();
    // `zemtar-cli help` and `zemtar-cli help COMMAND`, as many tools take them.
    if (!positional.isEmpty() && positional.first() == u"help") {
        line.action = CommandLine::Action::Help;
        if (positional.size() > 1) {
            if (const CommandSpec *command = findCommand(positional.at(1)))
                line.helpCommand = command->command;
            else
                usage(QStringLiteral("unknown command '%1' (ports, read, watch, calibrate, config, scan or records)")
                          .arg(positional.at(1)));
        }
        return line;
    }
    if (positional.isEmpty())
        usage(QStringLiteral("no command given; %1").arg(usageHint()));
    const CommandSpec *command = findCommand(positional.first());
    if (!command)
        usage(QStringLiteral("unknown command '%1' (ports, read, watch, calibrate, config, scan or records)")
                  .arg(positional.first()));
    // Records takes its file as the second positional argument; every other command takes only its
    // name.
    if (command->command == Command::Records) {
        if (positional.size() < 2)
            usage(QStringLiteral("records needs the record file: zemtar-cli records FILE"));
        line.invocation.recordsFile = positional.at(1);
    }
    const int expected = command->command == Command::Records ? 2 : 1;
    // Only the first extra argument is named in the error.
    if (positional.size() > expected)
        usage(QStringLiteral("unexpected argument '%1'").arg(positional.at(expected)));
    for (const QString &name : parser.optionNames()) {
        // A one-letter name is compared as empty text, which matches no table entry, so it is
        // refused. The message prints it with a single dash.
        const QString longName = name.size() == 1 ? QString() : name;
        if (!takesOption(*command, longName))
            usage(QStringLiteral("the option %1%2 does not apply to %3")
                      .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name,
                          QLatin1String(command->name)));
    }

    Invocation &invocation = line.invocation;
    invocation.command = command->command;
    const auto isSet = [&parser](const char *name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&parser](const char *name) { return parser.value(QLatin1String(name)); };

    // Every command that takes --port requires it. Only watch and calibrate accept it more than
    // once.
    if (takesOption(*command, QStringLiteral("port"))) {
        if (!isSet("port"))
            usage(QStringLiteral("%1 needs --port").arg(QLatin1String(command->name)));
        const QStringList given = parser.values(QStringLiteral("port"));
        if (given.size() > 1 && command->command != Command::Watch && command->command != Command::Calibrate)
            usage(QStringLiteral("%1 takes one --port (watch and calibrate take several)")
                      .arg(QLatin1String(command->name)));
        for (const QString &text : given) {
            PortChoice port = choosePort(text, numbers, serialLookup);
            // One device under two names would be polled twice over one line, each poll breaking
            // into the other's replies.
            const QString identity = deviceIdentity(port);
            for (const PortChoice &before : std::as_const(invocation.ports)) {
                if (!identity.isEmpty() && deviceIdentity(before) == identity)
                    usage(QStringLiteral("--port %1 and --port %2 name one device (%3)")
                              .arg(before.name.isEmpty() ? before.device : before.name,
                                  port.name.isEmpty() ? port.device : port.name, identity));
            }
            invocation.ports.append(port);
        }
        // Commands that take one port read this first choice.
        invocation.port = invocation.ports.first();
    }
    if (isSet("address"))
        invocation.address = static_cast<std::uint8_t>(
            wholeNumber(QStringLiteral("address"), value("address"), kLowestAddress, kHighestAddress));
    if (isSet("retries"))
        invocation.retries = wholeNumber(QStringLiteral("retries"), value("retries"), 0, kMostRetries);
    if (isSet("interval"))
        invocation.interval = std::chrono::milliseconds(wholeNumber(
            QStringLiteral("interval"), value("interval"), kShortestInterval.count(), kLongestInterval.count()));
    // The count must be at least 1; without --count, the Invocation keeps its default.
    if (isSet("count"))
        invocation.count = wholeNumber(QStringLiteral("count"), value("count"), 1, std::numeric_limits<int>::max());
    if (command->command == Command::Calibrate) {
        if (!isSet("measured"))
            usage(QStringLiteral("calibrate needs --measured, the voltage the meter shows"));
        invocation.measured = value("measured");
        try {
            // The number is parsed only to check it: the text is kept as typed, and any
            // core::Failure becomes a usage error.
            core::strictNumber(invocation.measured);
        } catch (const core::Failure &) {
            usage(QStringLiteral("--measured wants a voltage such as 24.5, not '%1'").arg(invocation.measured));
        }
    }
    // The operator and the reference go into a record, one line of a file: a line break or another
    // control character would break it, or forge a second line.
    for (const char *name : {"operator", "reference-id"}) {
        if (!isSet(name))
            continue;
        const QString text = value(name);
        // An option given as empty or blank text is refused, as well as one that was never given.
        if (text.trimmed().isEmpty())
            usage(QStringLiteral("--%1 wants a text").arg(QLatin1String(name)));
        for (const QChar c : text) {
            // Tabs, newlines and other C0/C1 controls fall in the Other_Control category. The
            // Unicode line and paragraph separators do not, so they are tested by name.
            if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                usage(QStringLiteral("--%1 must not hold a line break or another control character")
                          .arg(QLatin1String(name)));
        }
    }
    // These are read even when the option is not set, in which case they come back empty. Options
    // the command does not take were already refused above, so for those commands these stay
    // empty.
    invocation.operatorName = value("operator");
    invocation.referenceId = value("reference-id");
    invocation.record = value("record");
    // "--record=" with nothing after it is refused instead of naming an empty file.
    if (isSet("record") && invocation.record.isEmpty())
        usage(QStringLiteral("--record wants a file name"));
    if (isSet("from"))
        invocation.scanFrom = wholeNumber(QStringLiteral("from"), value("from"), kLowestAddress, kHighestAddress);
    if (isSet("to"))
        invocation.scanTo = wholeNumber(QStringLiteral("to"), value("to"), kLowestAddress, kHighestAddress);
    // The comparison runs after both ends are read, so either end may still be its default.
    if (invocation.scanFrom > invocation.scanTo)
        usage(QStringLiteral("--from %1 is above --to %2").arg(invocation.scanFrom).arg(invocation.scanTo));
    if (isSet("timeout"))
        invocation.scanTimeout = std::chrono::milliseconds(
            wholeNumber(QStringLiteral("timeout"), value("timeout"), kShortestScanTimeout, kLongestScanTimeout));
    invocation.json = isSet("json");
    invocation.csv = isSet("csv");
    invocation.yes = isSet("yes");
    invocation.lowLatency = isSet("low-latency");
    // Both flags choose the output format, so only one is allowed.
    if (invocation.json && invocation.csv)
        usage(QStringLiteral("--csv and --json exclude each other"));
    // Only watch and calibrate can reach this with several ports.
    if (invocation.ports.size() > 1 && isSet("trace"))
        usage(QStringLiteral("--trace takes one port: a trace holds one line's frames"));
    invocation.trace = value("trace");
    // "--trace=" with nothing after it is refused; "-" is left as it is, to mean standard error.
    if (isSet("trace") && invocation.trace.isEmpty())
        usage(QStringLiteral("--trace wants a file name, or - for standard error"));
    return line;
}

} // namespace cli
