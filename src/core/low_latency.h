#pragma once

#include <QString>

namespace core {

// Asks the driver of a serial device to pass replies on at once (Linux: the port's low-latency
// flag, which an FTDI adapter turns into a latency timer of 1 ms). Done only when the user asks:
// an adapter's settings are the user's. The device is opened for the moment it takes, before the
// session opens it. Empty when it was set; otherwise why not, in a few words.
QString setLowLatency(const QString &devicePath);

} // namespace core
