#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

} // namespace modlink
