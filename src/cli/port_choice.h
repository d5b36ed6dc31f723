#pragma once

#include "core/adapters.h"
#include "core/port_map.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace cli {

// When this environment variable names a folder, port number n stands for the path <folder>/COMn
// instead of its device node: for tests and training, with zemtar-virtual-module --link
// <folder>/COM5. Unset, the window's fixed table holds (COM5 is /dev/ttyUSB0). A device found by
// its adapter's serial number is then <folder>/<its name> (ttyUSB0) too.
inline constexpr char kPortDirVariable[] = "ZEMTAR_PORT_DIR";
// When set, the folder read in place of /sys for the adapters' drivers, latency timers and serial
// numbers: for tests, with a tree of their own.
inline constexpr char kSysfsRootVariable[] = "ZEMTAR_SYSFS_ROOT";

// The device node of each port number, as this process sees it.
core::PortMap portMapFromEnvironment();

// The kernel's serial devices: sysfs, or the folder ZEMTAR_SYSFS_ROOT names; their nodes in /dev,
// or in the folder ZEMTAR_PORT_DIR names.
core::KernelTtys kernelTtysFromEnvironment();

// The device nodes of the adapters that have a serial number now (none, one, or more when two
// adapters share one).
using SerialLookup = std::function<QStringList(const QString &serialNumber)>;
// On Linux from sysfs (or ZEMTAR_SYSFS_ROOT), the nodes in /dev (or ZEMTAR_PORT_DIR); elsewhere
// from the system's device database, where it reports a serial number.
SerialLookup serialLookupFromEnvironment();

// The port a command talks through: the number the serial control opens (Com_Port), the device
// node behind it and the table that maps one to the other.
struct PortChoice
{
    std::uint8_t Com_Port = 0;
    QString device;
    core::PortMap portMap;
    QString name = {}; // "COM5", or "serial:A50285BI"; empty for a port given by its path
    // serial:NUMBER: the adapter's serial number; the port map looks it up at every open, so that a
    // re-plug under another node is followed and another adapter on the old node never read.
    QString serialNumber = {};
    // serial:NUMBER that matched no adapter or two at the start: why, said when the port is opened.
    QString unavailable = {};
    // serial:NUMBER: the node of the last lookup, empty while no adapter (or two) has the number.
    std::shared_ptr<QString> followed = {};

    // The device for messages: the node, or for a serial number that has none now, "serial:NUMBER".
    QString shownDevice() const;
};

// "COM5", "com5" or "5" take the device node of that number in `numbers`; a text with a slash is
// a device path ("/dev/ttyUSB0"), opened as it stands; "serial:NUMBER" the adapter with that
// serial number. Anything else, or a number outside 1 to 16, is a usage failure (CommandFailure).
PortChoice choosePort(const QString &text, const core::PortMap &numbers, const SerialLookup &serialLookup = {});

// The device node a port leads to (links followed), to tell two names of one device apart.
QString deviceIdentity(const PortChoice &port);

} // namespace cli
