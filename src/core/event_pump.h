#pragma once

namespace toolkit {

// The event pump. pumpPending() runs every pending window, input and timer event and returns.
// waitForNextEvent() blocks until at least one event (a received byte, a timer tick, the
// operator's input) has arrived and runs it: the exchanges wait with it, so a wait never spins
// a CPU core over an empty pump.
void pumpPending();
void waitForNextEvent();

// Chooses Qt's own event loop over GLib's for the application about to be created; called
// before it is. GLib's loop writes its wake-up counter again for each event posted and each time
// a descriptor is watched or no longer watched (the serial port's write side, at each request):
// ten system calls more a poll cycle, for nothing, since no GLib-based library runs in these
// programs. Qt's loop wakes itself once for all the events posted while it runs. Left as it is
// when the user has set QT_NO_GLIB (set it empty for GLib's loop).
void chooseEventLoop();

} // namespace toolkit
