#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace core {

// What the system knows of the adapter behind a device node (a USB serial adapter tells its
// product, its maker and often a serial number; an on-board port tells little or nothing), so
// that a technician with two adapters can tell them apart. Empty texts where nothing is known.
struct AdapterDetails
{
    QString description;
    QString manufacturer;
    QString serialNumber;

    bool isEmpty() const { return description.isEmpty() && manufacturer.isEmpty() && serialNumber.isEmpty(); }
    friend bool operator==(const AdapterDetails &, const AdapterDetails &) = default;
};

// Looks up the adapter behind a device node. Injectable: tests give adapters of their own.
using AdapterLookup = std::function<AdapterDetails(const QString &devicePath)>;

// One serial port of the system's device database: its device node and what it tells of its
// adapter.
struct ListedAdapter
{
    QString systemLocation;
    AdapterDetails details;
};

// What the serial library finds in the system's device database now.
QList<ListedAdapter> listSystemAdapters();

// The adapters behind the nodes of one round (the port list at start-up, one `ports` listing).
// Reading the device database walks every serial device the system has, so a round reads it once,
// at the first node that can have an adapter, and answers the other nodes from what it read. A
// round made later reads the database again and sees adapters plugged in or out since.
// - A symbolic link is followed; a node the database does not list has no details.
// - A pseudo-terminal or a path outside /dev has no adapter: the database is not read for it.
class AdapterRound
{
public:
    using Lister = std::function<QList<ListedAdapter>()>;
    explicit AdapterRound(Lister list = listSystemAdapters) : list_(std::move(list)) { }

    AdapterDetails operator()(const QString &devicePath);

private:
    Lister list_;
    std::optional<QList<ListedAdapter>> listed_;
};

// What the kernel tells of a serial device node in sysfs (Linux): the tty's name, its driver
// (ftdi_sio, ch341, cp210x, pl2303, cdc_acm, ...), an FTDI adapter's latency timer and the USB
// serial number. Empty texts and no latency where the kernel tells nothing.
struct KernelTty
{
    QString name = {}; // ttyUSB0
    QString driver = {};
    std::optional<int> latencyTimerMs = {};
    QString serialNumber = {};

    friend bool operator==(const KernelTty &, const KernelTty &) = default;
};

// An FTDI adapter holds each reply up to its latency timer (16 ms unless lowered) before passing
// it on.
inline constexpr int kFtdiDefaultLatencyMs = 16;

// The serial devices that sysfs lists under <root>/class/tty, read afresh at every call. The root
// ("/sys") and the folder of the device nodes ("/dev") are parameters, so that tests give a tree
// of their own. On a system without sysfs nothing is found.
class KernelTtys
{
public:
    explicit KernelTtys(QString root = QStringLiteral("/sys"), QString deviceFolder = QStringLiteral("/dev"))
        : root_(std::move(root)), deviceFolder_(std::move(deviceFolder))
    { }

    // The tty behind a device node: the node's own name, or, for a symbolic link
    // (/dev/serial/by-id/...), the name of the first link on the way that sysfs lists.
    std::optional<KernelTty> of(const QString &devicePath) const;
    // Every tty that has a device behind it (no virtual consoles), by name.
    QList<KernelTty> all() const;
    // The device nodes of the adapters whose USB serial number is `serialNumber`, by name.
    QStringList devicesWithSerialNumber(const QString &serialNumber) const;
    QString deviceOf(const QString &ttyName) const { return deviceFolder_ + u'/' + ttyName; }
    bool available() const;

private:
    std::optional<KernelTty> named(const QString &name) const;

    QString root_;
    QString deviceFolder_;
};

} // namespace core
