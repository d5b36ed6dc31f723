#pragma once

namespace ui {

// What the programs with the window ask of the display before they create their QApplication.
// On an X server Qt sends each repaint through a shared-memory image and then waits for the
// server to be done with it before the next one: with the lamps blinking, that is four or five
// more wake-ups of the program a poll cycle. The repaints here are a few small rectangles, which
// go as well in the request itself, without the wait; so the shared image is left off unless
// the user has said otherwise (QT_XCB_NO_MITSHM set, to any value, before the start).
// It also chooses the event loop (toolkit::chooseEventLoop).
void prepareDisplay();

} // namespace ui
