#include "core/win32_serial_control.h"

#include "core/failure.h"
#include "core/line_settings.h"
#include "core/protocol.h"

#include <QStringList>
#include <QWinEventNotifier>

#include <utility>

#include <windows.h>

namespace core {

namespace {

BYTE toWin32(LineSettings::Parity parity)
{
    switch (parity) {
    case LineSettings::Parity::None: return NOPARITY;
    case LineSettings::Parity::Even: return EVENPARITY;
    case LineSettings::Parity::Odd: return ODDPARITY;
    case LineSettings::Parity::Mark: return MARKPARITY;
    case LineSettings::Parity::Space: return SPACEPARITY;
    }
    return NOPARITY;
}

BYTE toWin32(LineSettings::StopBits stopBits)
{
    switch (stopBits) {
    case LineSettings::StopBits::One: return ONESTOPBIT;
    case LineSettings::StopBits::OneAndHalf: return ONE5STOPBITS;
    case LineSettings::StopBits::Two: return TWOSTOPBITS;
    }
    return ONESTOPBIT;
}

QString systemText(DWORD error) { return qt_error_string(int(error)); }

// The name of the mutex that stands for an open port: "COM5" gives
// "Local\ZEMTAR-Service-port-COM5". A name holds no backslash but the one after "Local".
QString portMutexName(const QString &device)
{
    QString name = device.toUpper();
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("Local\\ZEMTAR-Service-port-") + name;
}

// What CreateFileW opens: a port's own name in the device namespace (\\.\COM5), which is the
// only way to name COM10 and above; a path as it stands.
QString openPath(const QString &device)
{
    if (device.contains(QLatin1Char('\\')) || device.contains(QLatin1Char('/')))
        return device;
    return QStringLiteral("\\\\.\\") + device;
}

} // namespace

QString windowsDeviceForPort(int port)
{
    if (port < kFirstPort || port > kLastPort)
        return {};
    return QStringLiteral("COM%1").arg(port);
}

struct Win32SerialControl::Native
{
    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE portMutex = nullptr;
    // The one-byte read under way: its OVERLAPPED, whose event the notifier watches, and its
    // byte. Both belong to the system until the read has completed or been cancelled.
    OVERLAPPED read {};
    bool readUnderWay = false;
    char firstByte = 0;
    // The read of what the driver holds once the first byte is in, and the write.
    OVERLAPPED rest {};
    OVERLAPPED write {};
};

Win32SerialControl::Win32SerialControl(PortMap portMap, QObject *parent)
    : QObject(parent), SerialContract(std::move(portMap)), native_(std::make_unique<Native>())
{
    // Manual-reset events, as overlapped I/O wants them: each ReadFile and WriteFile clears its
    // own when it starts.
    native_->read.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    native_->rest.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    native_->write.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    readDone_ = new QWinEventNotifier(native_->read.hEvent, this);
    readDone_->setEnabled(false);
    connect(readDone_, &QWinEventNotifier::activated, this, &Win32SerialControl::onReadDone);
}

Win32SerialControl::~Win32SerialControl()
{
    closeDevice();
    delete readDone_;
    ::CloseHandle(native_->read.hEvent);
    ::CloseHandle(native_->rest.hEvent);
    ::CloseHandle(native_->write.hEvent);
}

bool Win32SerialControl::deviceOpen() const { return native_->port != INVALID_HANDLE_VALUE; }

void Win32SerialControl::openDevice(const QString &path)
{
    // The mutex first: a port that another program of ours holds is not touched at all.
    const HANDLE portMutex =
        ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(portMutexName(path).utf16()));
    const bool heldElsewhere = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (portMutex && heldElsewhere)
        ::CloseHandle(portMutex);
    if (heldElsewhere)
        fail(kPortAlreadyOpen, QStringLiteral("Port already open (%1 is in use by another program)").arg(path));

    // No sharing: the port is this program's alone while it is open.
    const HANDLE port = ::CreateFileW(reinterpret_cast<const wchar_t *>(openPath(path).utf16()),
        GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (portMutex)
            ::CloseHandle(portMutex);
        switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            fail(kPortAlreadyOpen, QStringLiteral("Port already open (%1 is in use by another program)").arg(path));
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: fail(kPortOpenFailed, QStringLiteral("The device %1 is not present").arg(path));
        default: fail(kPortOpenFailed, QStringLiteral("Cannot open %1: %2").arg(path, systemText(error)));
        }
    }
    native_->port = port;
    native_->portMutex = portMutex;
    received_.clear();

    // No read time-outs: a read ends when it has its bytes (one, or as many as the driver said it
    // holds). A write that cannot go out ends after kWriteLimit.
    COMMTIMEOUTS timeouts {};
    timeouts.WriteTotalTimeoutConstant = DWORD(kWriteLimit.count());
    if (!::SetCommTimeouts(port, &timeouts)) {
        // A file or any other device takes no serial time-outs.
        const DWORD error = ::GetLastError();
        closeDevice();
        fail(kPortNotSerial, QStringLiteral("Not a serial port (%1: %2)").arg(path, systemText(error)));
    }
    try {
        applyLine();
    } catch (const Failure &) {
        closeDevice();
        throw;
    }
    ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    readDone_->setEnabled(true);
    startRead();
}

void Win32SerialControl::closeDevice()
{
    if (native_->port == INVALID_HANDLE_VALUE)
        return;
    readDone_->setEnabled(false);
    if (native_->readUnderWay) {
        // The system owns the buffer and the OVERLAPPED until the cancelled read has ended.
        ::CancelIo(native_->port);
        DWORD count = 0;
        ::GetOverlappedResult(native_->port, &native_->read, &count, TRUE);
        native_->readUnderWay = false;
    }
    ::CloseHandle(native_->port);
    native_->port = INVALID_HANDLE_VALUE;
    if (native_->portMutex) {
        ::CloseHandle(native_->portMutex);
        native_->portMutex = nullptr;
    }
    received_.clear();
}

void Win32SerialControl::closeAsGone()
{
    // The port is closed at once: no notifier of the system's is freed under its feet here, as
    // the read's notifier stays and is only disabled.
    closeDevice();
    markGone();
}

void Win32SerialControl::applyLine()
{
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    bool ok = ::GetCommState(native_->port, &dcb);
    if (ok) {
        const LineSettings &line = this->line();
        dcb.BaudRate = DWORD(line.baud);
        dcb.ByteSize = BYTE(line.dataBits);
        dcb.Parity = toWin32(line.parity);
        dcb.StopBits = toWin32(line.stopBits);
        dcb.fBinary = TRUE;
        dcb.fParity = line.parity != LineSettings::Parity::None;
        // No flow control, as the module has none; DTR and RTS held on, as an open port's are.
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fNull = FALSE;
        // A line error (a framing error from noise) must not stop every later read and write
        // until someone clears it.
        dcb.fAbortOnError = FALSE;
        ok = ::SetCommState(native_->port, &dcb);
    }
    if (!ok)
        fail(kPortSettingsInvalid,
            QStringLiteral("Cannot apply the line settings \"%1\": %2")
                .arg(settingsText(), systemText(::GetLastError())));
}

void Win32SerialControl::startRead()
{
    Native &n = *native_;
    if (n.port == INVALID_HANDLE_VALUE || n.readUnderWay)
        return;
    n.read.Offset = n.read.OffsetHigh = 0;
    // Completed at once or later, the read signals its event either way; the notifier or the
    // next look (takeRead) collects it.
    if (!::ReadFile(n.port, &n.firstByte, 1, nullptr, &n.read) && ::GetLastError() != ERROR_IO_PENDING) {
        closeAsGone();
        return;
    }
    n.readUnderWay = true;
}

bool Win32SerialControl::takeRead()
{
    Native &n = *native_;
    if (n.port == INVALID_HANDLE_VALUE || !n.readUnderWay)
        return false;
    DWORD count = 0;
    if (!::GetOverlappedResult(n.port, &n.read, &count, FALSE)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return false;
        n.readUnderWay = false;
        // A read cancelled by the system is not the device going away; one that cannot even ask
        // the device for its state is.
        COMSTAT status {};
        DWORD errors = 0;
        if (error != ERROR_OPERATION_ABORTED || !::ClearCommError(n.port, &errors, &status)) {
            closeAsGone();
            return false;
        }
        startRead();
        return false;
    }
    n.readUnderWay = false;
    if (count == 1)
        received_.append(n.firstByte);

    // The rest of what has come: the driver holds it already, so this read ends at once.
    COMSTAT status {};
    DWORD errors = 0;
    if (!::ClearCommError(n.port, &errors, &status)) {
        closeAsGone();
        return false;
    }
    if (status.cbInQue > 0) {
        QByteArray rest(qsizetype(status.cbInQue), Qt::Uninitialized);
        DWORD taken = 0;
        n.rest.Offset = n.rest.OffsetHigh = 0;
        bool ok = ::ReadFile(n.port, rest.data(), status.cbInQue, nullptr, &n.rest);
        if (ok || ::GetLastError() == ERROR_IO_PENDING)
            ok = ::GetOverlappedResult(n.port, &n.rest, &taken, TRUE);
        if (!ok) {
            closeAsGone();
            return false;
        }
        received_.append(rest.constData(), qsizetype(taken));
    }
    startRead();
    return count > 0;
}

void Win32SerialControl::takeAllReads()
{
    // A read that took bytes starts the next one, which may complete at once with more.
    while (takeRead()) { }
    throwIfGone();
}

void Win32SerialControl::onReadDone()
{
    // What has come waits for the next access; a device that went away fails that access.
    while (takeRead()) { }
}

int Win32SerialControl::waitingCount()
{
    takeAllReads();
    return int(received_.size());
}

void Win32SerialControl::discardWaiting()
{
    // What the read under way has already taken is dropped with what still waits in the driver.
    takeAllReads();
    received_.clear();
    ::PurgeComm(native_->port, PURGE_RXCLEAR);
}

void Win32SerialControl::write(const QByteArray &bytes)
{
    Native &n = *native_;
    n.write.Offset = n.write.OffsetHigh = 0;
    DWORD written = 0;
    bool ok = ::WriteFile(n.port, bytes.constData(), DWORD(bytes.size()), nullptr, &n.write);
    if (!ok && ::GetLastError() == ERROR_IO_PENDING)
        ok = true;
    // The write is waited for: it ends when the driver has taken the bytes, or after kWriteLimit.
    if (ok)
        ok = ::GetOverlappedResult(n.port, &n.write, &written, TRUE);
    if (!ok || written != DWORD(bytes.size())) {
        const QString text =
            ok ? QStringLiteral("%1 of %2 bytes written").arg(written).arg(bytes.size()) : systemText(::GetLastError());
        fail(kPortGone, QStringLiteral("Cannot write to the port: %1").arg(text));
    }
}

QByteArray Win32SerialControl::takeWaiting()
{
    takeAllReads();
    return std::exchange(received_, {});
}

QByteArray Win32SerialControl::peekWaiting()
{
    // What the driver holds is taken into the control's own buffer first: there the bytes can be
    // shown and still wait for input().
    takeAllReads();
    return received_;
}

} // namespace core
