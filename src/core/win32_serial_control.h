#pragma once

#include "core/port_map.h"
#include "core/serial_contract.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QWinEventNotifier;

namespace core {

// On Windows COM1 to COM16 are the ports' own names: port n is the device COMn, which the serial
// control opens as \\.\COMn. No table, no lock files.
QString windowsDeviceForPort(int port);

// Com1 over the Win32 communications API, for Windows.
//
// The port is opened with no sharing, so two programs never share it: Windows refuses a second
// open of a port with "access denied" or a sharing violation, and both fail with 8005, "already
// open", like a port this control already has open. Wine does not refuse it (it keeps no sharing
// for devices), so the control also holds a named mutex for the port while it is open; an open
// that finds the mutex fails with 8005 too. The system drops the mutex with the last handle, when
// the program ends however it ends: there is no lock file to go stale. Windows keeps no per-user
// rights on serial ports, so "no access" (8010) does not arise here.
//
// Bytes arriving are an event of the event loop, as the exchanges need: while the port is open,
// an overlapped read of one byte is always under way, and a QWinEventNotifier on its event wakes
// the loop when it completes; the control then takes what else the driver holds (ClearCommError's
// count) and starts the next read. So the wait for a reply ends with its last byte, and a quiet
// line costs no wake-up at all. A read of one byte completes the same way on Windows and under
// Wine, whatever the time-outs; a read that should "return what is there" does not (Windows
// returns at once with nothing, Wine waits until the buffer is full or its time-out runs out), and
// WaitCommEvent, on a pseudo-terminal under Wine, which has no modem lines, ends every 10 to 30 ms
// with ERROR_OPERATION_ABORTED.
//
// A device that goes away (a USB adapter pulled) fails the read under way. The control closes the
// port at once and marks it gone.
class Win32SerialControl : public QObject, public SerialContract
{
    Q_OBJECT
public:
    explicit Win32SerialControl(PortMap portMap = windowsDeviceForPort, QObject *parent = nullptr);
    ~Win32SerialControl() override;

    // A write that has not gone out by then has failed: 47 bytes at 9600 baud take 54 ms.
    static constexpr std::chrono::milliseconds kWriteLimit {2000};

protected:
    bool deviceOpen() const override;
    void openDevice(const QString &path) override;
    void closeDevice() override;
    void applyLine() override;
    int waitingCount() override;
    void discardWaiting() override;
    void write(const QByteArray &bytes) override;
    QByteArray takeWaiting() override;
    QByteArray peekWaiting() override;

private:
    struct Native;

    void startRead();
    bool takeRead();
    // Takes what has come into received_; fails with kPortGone when the device went away.
    void takeAllReads();
    void onReadDone();
    void closeAsGone();

    std::unique_ptr<Native> native_;
    QWinEventNotifier *readDone_ = nullptr;
    QByteArray received_;
};

} // namespace core
