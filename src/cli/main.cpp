// zemtar-cli: a ZEMTAR field module from a script, a test bench or a terminal. It reads, watches
// and calibrates the module with the window's own link, decoding and calibration, and needs no
// display.

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/output.h"
#include "core/event_pump.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    toolkit::chooseEventLoop();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zemtar-cli"));

    try {
        const modlink::PortMap numbers = cli::portMapFromEnvironment();
        const cli::CommandLine line = cli::parseCommandLine(QCoreApplication::arguments(), numbers);
        switch (line.action) {
        case cli::CommandLine::Action::Help: std::fputs(qPrintable(cli::helpText()), stdout); return 0;
        case cli::CommandLine::Action::Version: std::fputs(qPrintable(cli::versionText()), stdout); return 0;
        case cli::CommandLine::Action::Run: break;
        }
        const cli::Invocation &invocation = line.invocation;
        cli::ExitStatus status = cli::ExitStatus::Done;
        switch (invocation.command) {
        case cli::Command::Ports: status = cli::runPorts(invocation, numbers); break;
        case cli::Command::Read: status = cli::runRead(invocation); break;
        case cli::Command::Watch: status = cli::runWatch(invocation); break;
        case cli::Command::Calibrate: status = cli::runCalibrate(invocation); break;
        case cli::Command::Config: status = cli::runConfig(invocation); break;
        }
        std::fflush(stdout);
        return static_cast<int>(status);
    } catch (const cli::CommandFailure &failure) {
        std::fflush(stdout);
        cli::printError(failure.text());
        return static_cast<int>(failure.status());
    }
}
