/*
 * Implements the rules shared by every serial control on top of the pure virtuals that a system's
 * control supplies. Each public property first runs throwIfGone, then checks the port state and
 * the arguments, and only then calls the system's hook. Failures leave as thrown Failure objects
 * through fail.
 */
#include "core/serial_contract.h"

#include "core/failure.h"
#include "core/protocol.h"

namespace core {

SerialContract::SerialContract(PortMap portMap) : portMap_(std::move(portMap))
{
    // Until the system sets them, the line has the module's settings.
    settings_ = kLineSettings;
    // The optional is dereferenced unchecked, so kLineSettings must always parse.
    line_ = *parseLineSettings(settings_);
}

void SerialContract::fail(int number, const QString &text) { throw Failure(number, text); }

void SerialContract::throwIfGone()
{
    if (!gone_)
        return;
    // The latch is spent before closing and throwing, so only this one access fails with kPortGone
    // and later ones see a closed port.
    gone_ = false;
    closeDevice();
    fail(kPortGone, QStringLiteral("The serial device has gone away"));
}

void SerialContract::requireOpen()
{
    throwIfGone();
    if (!deviceOpen())
        fail(kPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
}

void SerialContract::setCommPort(int port)
{
    throwIfGone();
    if (deviceOpen())
        fail(kPortAlreadyOpen, QStringLiteral("Port already open"));
    // A number outside the range, such as 17, fails and leaves commPort_ as it was.
    if (port < kFirstPort || port > kLastPort)
        fail(kPortNumberInvalid, QStringLiteral("Invalid port number %1").arg(port));
    commPort_ = port;
}

bool SerialContract::portOpen()
{
    throwIfGone();
    return deviceOpen();
}

void SerialContract::setPortOpen(bool open)
{
    throwIfGone();
    // Closing needs no open check: a close request always reaches closeDevice.
    if (!open) {
        closeDevice();
        return;
    }
    if (deviceOpen())
        fail(kPortAlreadyOpen, QStringLiteral("Port already open"));
    const QString path = devicePath(commPort_);
    // A number within range can still have no device through the port map; it is refused here,
    // before any open is attempted.
    if (path.isEmpty())
        fail(kPortNumberInvalid, QStringLiteral("Invalid port number %1").arg(commPort_));
    openDevice(path);
}

void SerialContract::setSettings(const QString &settings)
{
    throwIfGone();
    const std::optional<LineSettings> line = parseLineSettings(settings);
    if (!line)
        fail(kPortSettingsInvalid, QStringLiteral("Invalid line settings \"%1\"").arg(settings));
    // Stored only after a successful parse, so a bad string leaves the previous settings in force.
    // A closed port takes them later when openDevice applies line().
    settings_ = settings;
    line_ = *line;
    if (deviceOpen())
        applyLine();
}

// The value is ignored; only the gone check runs.
void SerialContract::setInputLen(int) { throwIfGone(); }

void SerialContract::setRThreshold(int) { throwIfGone(); }

int SerialContract::inBufferCount()
{
    requireOpen();
    return waitingCount();
}

// Any count discards all waiting input, not just zero.
void SerialContract::setInBufferCount(int)
{
    requireOpen();
    discardWaiting();
}

void SerialContract::setOutput(const QByteArray &bytes)
{
    requireOpen();
    write(bytes);
}

QByteArray SerialContract::input()
{
    requireOpen();
    return takeWaiting();
}

QByteArray SerialContract::peekInput()
{
    requireOpen();
    return peekWaiting();
}

} // namespace core
