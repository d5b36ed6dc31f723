#pragma once

namespace core {

// The event pump. pumpPending() runs every pending window, input and timer event and returns.
// waitForNextEvent() blocks until at least one event (a received byte, a timer tick, the
// operator's input) has arrived and runs it: the exchanges wait with it, so a wait never spins
// a CPU core over an empty pump.
void pumpPending();
void waitForNextEvent();

} // namespace core
