#pragma once

#include "cli/exit_status.h"
#include "cli/options.h"

namespace cli {

// The commands of zemtar-cli. Each prints its results on standard output and returns
// ExitStatus::Done, or throws CommandFailure with the status and the line for standard error.
ExitStatus runPorts(const Invocation &invocation, const core::PortMap &numbers);
ExitStatus runRead(const Invocation &invocation);
ExitStatus runWatch(const Invocation &invocation);
ExitStatus runCalibrate(const Invocation &invocation);
ExitStatus runConfig(const Invocation &invocation);
ExitStatus runScan(const Invocation &invocation);
ExitStatus runRecords(const Invocation &invocation);

} // namespace cli
