#pragma once

#include <QString>

#include <functional>

namespace modlink {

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

// What the serial library finds in the system's device database for this node (a symbolic link
// is followed); nothing for a node it does not list, and nothing, without asking, for a
// pseudo-terminal or a path outside /dev.
AdapterDetails systemAdapterDetails(const QString &devicePath);

} // namespace modlink
