#include "core/serial_port_control.h"

#include "core/failure.h"
#include "core/node_access.h"
#include "core/port_locks.h"
#include "core/protocol.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace core {
namespace {

// Whether a path that the serial library could not open is a terminal at all: a regular file,
// /dev/null and the like are not. Asked only after the open failed.
bool isTerminal(const QByteArray &native)
{
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true; // it cannot be told; the open's own reason stands
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

QSerialPort::Parity toQt(LineSettings::Parity parity)
{
    switch (parity) {
    case LineSettings::Parity::None: return QSerialPort::NoParity;
    case LineSettings::Parity::Even: return QSerialPort::EvenParity;
    case LineSettings::Parity::Odd: return QSerialPort::OddParity;
    case LineSettings::Parity::Mark: return QSerialPort::MarkParity;
    case LineSettings::Parity::Space: return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(LineSettings::StopBits stopBits)
{
    switch (stopBits) {
    case LineSettings::StopBits::One: return QSerialPort::OneStop;
    case LineSettings::StopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
    case LineSettings::StopBits::Two: return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

} // namespace

SerialPortControl::SerialPortControl(PortMap portMap, QObject *parent)
    : QObject(parent), SerialContract(std::move(portMap))
{
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialPortControl::onErrorOccurred);
}

SerialPortControl::~SerialPortControl() = default;

void SerialPortControl::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (!port_.isOpen())
        return;
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // The device has gone away. Closing here, inside QSerialPort's own notifier, would free
        // that notifier under its feet: close on the very next turn of the event loop instead.
        if (!gone()) {
            markGone();
            QMetaObject::invokeMethod(
                this,
                [this, generation = openGeneration_] {
                    if (gone() && generation == openGeneration_)
                        port_.close();
                },
                Qt::QueuedConnection);
        }
        break;
    default: break;
    }
}

void SerialPortControl::openDevice(const QString &path)
{
    // QSerialPort reports a held lock file, a busy device and a device the user may not open all
    // as a permission error. Ask the system about access first, so that a user who lacks access
    // is told so, and a permission error from the open itself means "in use".
    const QByteArray native = QFile::encodeName(path);
    if (::access(native.constData(), R_OK | W_OK) != 0) {
        if (errno == EACCES || errno == EPERM)
            fail(kPortAccessDenied, QStringLiteral("No permission to read and write %1").arg(path));
        fail(kPortOpenFailed, QStringLiteral("The device %1 is not present").arg(path));
    }

    // The device a path leads to, not the path: the serial library names its lock file after the
    // device node, so that a port is held under any of its names (a link in a folder of ports,
    // /dev/serial/by-id/..., the node itself).
    // A program that opened the port under the name given here holds a lock of that name.
    const QString device = QFileInfo(path).canonicalFilePath();
    if (!device.isEmpty() && device != path && PortLocks().heldUnderName(path))
        fail(kPortAlreadyOpen, QStringLiteral("Port already open (%1 is in use by another program)").arg(path));
    const QString node = device.isEmpty() ? path : device;
    port_.setPortName(node);
    port_.setReadBufferSize(0);
    if (!port_.open(QIODevice::ReadWrite)) {
        const auto error = port_.error();
        const QString text = port_.errorString();
        port_.clearError();
        if (error == QSerialPort::PermissionError) {
            const std::optional<NodeHolder> holder = otherHolderOf(node);
            fail(kPortAlreadyOpen,
                QStringLiteral("Port already open (%1 is in use by %2)")
                    .arg(path,
                        holder ? QStringLiteral("%1 (pid %2)").arg(holder->name).arg(holder->pid)
                               : QStringLiteral("another program")));
        }
        if (!isTerminal(native))
            fail(kPortNotSerial, QStringLiteral("Not a serial port (%1)").arg(text));
        fail(kPortOpenFailed, QStringLiteral("Cannot open %1: %2").arg(path, text));
    }
    // The lock file keeps out only the programs that look for it: take the lock that serial
    // terminals take as well, and refuse a device that another process holds open.
    if (const QString holder = claimOpenDevice(int(port_.handle()), node); !holder.isEmpty()) {
        port_.close();
        fail(kPortAlreadyOpen, QStringLiteral("Port already open (%1 is in use by %2)").arg(path, holder));
    }
    ++openGeneration_;
    applyLine();
}

void SerialPortControl::applyLine()
{
    const LineSettings &line = this->line();
    const bool ok = port_.setBaudRate(line.baud) && port_.setParity(toQt(line.parity))
        && port_.setDataBits(static_cast<QSerialPort::DataBits>(line.dataBits))
        && port_.setStopBits(toQt(line.stopBits)) && port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        const QString text = port_.errorString();
        port_.clearError();
        fail(kPortSettingsInvalid,
            QStringLiteral("Cannot apply the line settings \"%1\": %2").arg(settingsText(), text));
    }
}

void SerialPortControl::discardWaiting()
{
    // Drops what QSerialPort has already read, and what still waits in the driver: Qt does not
    // flush the driver's input when it opens a port. Nothing is left to read after it (QSerialPort
    // reads from the device only when its notifier fires, never inside a read call).
    port_.clear(QSerialPort::Input);
}

void SerialPortControl::write(const QByteArray &bytes)
{
    if (port_.write(bytes) != bytes.size())
        fail(kPortGone, QStringLiteral("Cannot write to the port: %1").arg(port_.errorString()));
    port_.flush();
}

} // namespace core
