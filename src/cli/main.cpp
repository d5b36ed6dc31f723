// zemtar-cli: a ZEMTAR field module from a script, a test bench or a terminal. It reads, watches
// and calibrates the module with the window's own link, decoding and calibration, and needs no
// display.

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/output.h"

#include <QCoreApplication>

#include <csignal>

namespace {

int ended(int status)
{
#ifdef SIGPIPE
    if (cli::readerWentAway()) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
#endif
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGPIPE
    // A reader that goes away (`zemtar-cli watch --csv | head`) ends the program quietly by
    // SIGPIPE, even when whoever started it left SIGPIPE ignored; but only once the command has
    // ended in order and released its port lock: while it runs, the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zemtar-cli"));

    try {
        const core::PortMap numbers = cli::portMapFromEnvironment();
        const cli::CommandLine line =
            cli::parseCommandLine(QCoreApplication::arguments(), numbers, cli::serialLookupFromEnvironment());
        switch (line.action) {
        case cli::CommandLine::Action::Help: cli::printLine(cli::helpText(line.helpCommand).chopped(1)); break;
        case cli::CommandLine::Action::Version: cli::printLine(cli::versionText().chopped(1)); break;
        case cli::CommandLine::Action::Run: break;
        }
        if (line.action != cli::CommandLine::Action::Run) {
            if (!cli::flushOutput())
                throw cli::outputFailure();
            return ended(0);
        }
        const cli::Invocation &invocation = line.invocation;
        cli::ExitStatus status = cli::ExitStatus::Done;
        switch (invocation.command) {
        case cli::Command::Ports: status = cli::runPorts(invocation, numbers); break;
        case cli::Command::Read: status = cli::runRead(invocation); break;
        case cli::Command::Watch: status = cli::runWatch(invocation); break;
        case cli::Command::Calibrate: status = cli::runCalibrate(invocation); break;
        case cli::Command::Config: status = cli::runConfig(invocation); break;
        case cli::Command::Scan: status = cli::runScan(invocation); break;
        case cli::Command::Records: status = cli::runRecords(invocation); break;
        }
        // What the command printed is only written once it leaves the buffer: a full disk shows
        // here.
        if (!cli::flushOutput())
            throw cli::outputFailure();
        return ended(static_cast<int>(status));
    } catch (const cli::CommandFailure &failure) {
        cli::flushOutput();
        if (cli::readerWentAway())
            return ended(static_cast<int>(failure.status()));
        cli::printError(failure.text());
        return static_cast<int>(failure.status());
    }
}
