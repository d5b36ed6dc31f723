#pragma once

#include "core/module_state.h"
#include "core/serial_control.h"

#include <QString>

#include <cstdint>

namespace core {

// What a probe found at a port number.
enum class PortProbe {
    Free, // it opened and closed again
    InUse, // already open, by this tool or another program (failure 8005)
    NoAccess, // the user may not read and write its device node
    Absent, // no device, or any other failure
};

// Probing and opening the serial port Com1 with the fixed line settings, on the port number in
// Com_Port. The port list itself (its entries and the operator's choice) is the window's.
class Ports
{
public:
    Ports(ModuleState &state, SerialControl &Com1);

    // Probes port n: Com_Port = n, the port closed if it is open, CommPort = n, then opened and
    // closed again. A port in use elsewhere counts as listed; nothing is reported.
    PortProbe Probe_Port(std::uint8_t n);
    // A port that the port list shows: one that opens, or one in use elsewhere.
    static bool listed(PortProbe probe) { return probe == PortProbe::Free || probe == PortProbe::InUse; }

    // Com_Port = port, then closes the port if it is open and runs the open sequence on it.
    // Throws Failure.
    void reopen(std::uint8_t port);
    // Makes sure a port is open on Com_Port; keeps whatever port is open. No message.
    bool Open_Port();
    // The same, with the reason when it cannot: throws Failure.
    void ensureOpen();

    // The port number of a list text: the leading number from its fourth character on, as a
    // byte ("COM3" gives 3, "" gives 0). Throws Failure when it does not fit a byte.
    static std::uint8_t portNumberOf(const QString &listText);

private:
    void openSequence();

    ModuleState &state_;
    SerialControl &com_;
};

} // namespace core
