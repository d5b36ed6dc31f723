/*
 * Opens the serial port named by Com_Port with the fixed line settings, and probes ports for the
 * port list. It tells the LinkOperator when the selected port cannot be opened. Every open goes
 * through openSequence: name the port, open it, then set the input length, discard the input, and
 * set the receive threshold and the line settings.
 */
#include "link/ports.h"

#include "link/link_operator.h"
#include "link/protocol.h"
#include "toolkit/failure.h"
#include "toolkit/numbers.h"

namespace modlink {

Ports::Ports(
    ModuleState &state, SerialControl &Com1, LinkOperator &linkOperator, std::function<QString()> selectedPortText)
    : state_(state), com_(Com1), operator_(linkOperator), selectedPortText_(std::move(selectedPortText))
{ }

std::uint8_t Ports::portNumberOf(const QString &listText)
{
    // The first three characters are skipped: "COM12" gives 12.
    return toolkit::toByte(toolkit::leadingNumber(QStringView(listText).mid(qMin(3, listText.size()))));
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

void Ports::reopen()
{
    if (com_.portOpen())
        com_.setPortOpen(false);
    openSequence();
}

PortProbe Ports::Probe_Port(std::uint8_t n)
{
    // Com_Port keeps the probed number even when the probe fails.
    state_.Com_Port = n;
    try {
        if (com_.portOpen())
            com_.setPortOpen(false);
        com_.setCommPort(n);
    } catch (const toolkit::Failure &) {
        // A port that cannot even be named is not listed.
        return PortProbe::Absent;
    }
    try {
        // Opening and closing at once only tests whether the port can be opened.
        com_.setPortOpen(true);
        com_.setPortOpen(false);
        return PortProbe::Free;
    } catch (const toolkit::Failure &failure) {
        // A port in use elsewhere is listed all the same; any other failure keeps it off the list.
        if (failure.number() == kPortAlreadyOpen)
            return PortProbe::InUse;
        if (failure.number() == kPortAccessDenied)
            return PortProbe::NoAccess;
        return PortProbe::Absent;
    }
}

bool Ports::Open_Selected_Port()
{
    try {
        state_.Com_Port = portNumberOf(selectedPortText_ ? selectedPortText_() : QString());
        reopen();
        return true;
    } catch (const toolkit::Failure &) {
        // Com_Port still holds the previous port when the text could not be parsed.
        operator_.portOpenFailed(state_.Com_Port);
        return false;
    }
}

bool Ports::Open_Port()
{
    try {
        if (!com_.portOpen())
            openSequence();
        return true;
    } catch (const toolkit::Failure &) {
        return false;
    }
}

} // namespace modlink
