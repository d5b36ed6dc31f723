#include "core/ports.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/protocol.h"

namespace core {

Ports::Ports(ModuleState &state, SerialControl &Com1) : state_(state), com_(Com1) { }

std::uint8_t Ports::portNumberOf(const QString &listText)
{
    return toByte(leadingNumber(QStringView(listText).mid(qMin(3, listText.size()))));
}

void Ports::openSequence()
{
    com_.setCommPort(state_.Com_Port);
    com_.setPortOpen(true);
    com_.setInputLen(0);
    com_.setInBufferCount(0);
    com_.setRThreshold(0);
    com_.setSettings(kLineSettings);
}

void Ports::reopen(std::uint8_t port)
{
    // Kept for the opening that follows a port found closed.
    state_.Com_Port = port;
    if (com_.portOpen())
        com_.setPortOpen(false);
    openSequence();
}

PortProbe Ports::Probe_Port(std::uint8_t n)
{
    state_.Com_Port = n;
    try {
        if (com_.portOpen())
            com_.setPortOpen(false);
        com_.setCommPort(n);
    } catch (const Failure &) {
        // A port that cannot even be named is not listed.
        return PortProbe::Absent;
    }
    try {
        com_.setPortOpen(true);
        com_.setPortOpen(false);
        return PortProbe::Free;
    } catch (const Failure &failure) {
        // A port in use elsewhere is listed all the same; any other failure keeps it off the list.
        if (failure.number() == kPortAlreadyOpen)
            return PortProbe::InUse;
        if (failure.number() == kPortAccessDenied)
            return PortProbe::NoAccess;
        return PortProbe::Absent;
    }
}

void Ports::ensureOpen()
{
    if (!com_.portOpen())
        openSequence();
}

bool Ports::Open_Port()
{
    try {
        ensureOpen();
        return true;
    } catch (const Failure &) {
        return false;
    }
}

} // namespace core
