/*
 * Sets the low-latency flag of a serial device on Linux by reading the port's serial settings and
 * writing them back with the flag added. It returns an empty string on success, or the reason as
 * text. On other systems it always returns a reason.
 */
#include "core/low_latency.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace core {

QString setLowLatency(const QString &devicePath)
{
#ifdef Q_OS_LINUX
    const QByteArray native = QFile::encodeName(devicePath);
    // O_NONBLOCK keeps the open from waiting on the line, and O_NOCTTY keeps the device from
    // becoming this process's controlling terminal.
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    serial_struct serial {};
    QString why;
    // When the flag is already set, nothing is written and the result is empty.
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        // A pseudo-terminal or a driver without serial settings.
        why = errno == ENOTTY || errno == EINVAL ? QStringLiteral("its driver has no low-latency flag")
                                                 : QString::fromLocal8Bit(std::strerror(errno));
    } else if (!(serial.flags & ASYNC_LOW_LATENCY)) {
        serial.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(fd, TIOCSSERIAL, &serial) != 0)
            why = errno == EPERM ? QStringLiteral("the system does not allow this user to set it")
                                 : QString::fromLocal8Bit(std::strerror(errno));
    }
    ::close(fd);
    // The descriptor is closed on every Linux path after a successful open, before the reason is
    // returned.
    return why;
#else
    // No device is opened here; the text tells the user where to set the latency instead.
    Q_UNUSED(devicePath);
    return QStringLiteral("this system has no low-latency flag for serial ports (set the adapter's latency in its "
                          "driver's properties)");
#endif
}

} // namespace core
