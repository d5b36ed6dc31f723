#pragma once

#include "core/line_settings.h"
#include "core/port_map.h"
#include "core/serial_control.h"

#include <QByteArray>
#include <QString>

namespace core {

// What every system's serial control promises, written once: the port number 1 to 16, set only
// while the port is closed; "already open" and "not open"; the line settings kept while the port
// is closed and applied when it opens; and the gone latch. A device that goes away is marked
// gone by the system's control; the next property access then closes the port if it is still
// open and fails once with kPortGone, and after that the control reads as closed, so that a
// later open succeeds when the device is back.
//
// A system's control supplies the rest: opening and closing its device, applying the line, and
// counting, discarding, writing and taking bytes on an open port.
class SerialContract : public SerialControl
{
public:
    explicit SerialContract(PortMap portMap);

    void setCommPort(int port) final;
    int commPort() const final { return commPort_; }
    bool portOpen() final;
    void setPortOpen(bool open) final;
    void setSettings(const QString &settings) final;
    void setInputLen(int length) final;
    void setRThreshold(int threshold) final;
    int inBufferCount() final;
    void setInBufferCount(int count) final;
    void setOutput(const QByteArray &bytes) final;
    QByteArray input() final;
    QByteArray peekInput() final;

    // The device node or name of a port number; empty for none.
    QString devicePath(int port) const { return portMap_ ? portMap_(port) : QString(); }

protected:
    [[noreturn]] static void fail(int number, const QString &text);

    // The system's side. Each may throw Failure. The byte operations are called only on
    // an open port that has not gone.
    virtual bool deviceOpen() const = 0;
    // Opens the device at `path` and applies line(); the port stays closed when it fails.
    virtual void openDevice(const QString &path) = 0;
    virtual void closeDevice() = 0;
    // Applies line() to the open port.
    virtual void applyLine() = 0;
    virtual int waitingCount() = 0;
    virtual void discardWaiting() = 0;
    virtual void write(const QByteArray &bytes) = 0;
    virtual QByteArray takeWaiting() = 0;
    virtual QByteArray peekWaiting() = 0;

    // The device has gone away: the next access fails once with kPortGone.
    void markGone() { gone_ = true; }
    bool gone() const { return gone_; }
    // Fails with kPortGone once the device has gone (and closes it).
    void throwIfGone();
    const LineSettings &line() const { return line_; }
    // The line settings as the system gave them, for the failure texts.
    const QString &settingsText() const { return settings_; }

private:
    void requireOpen();

    PortMap portMap_;
    int commPort_ = 1;
    bool gone_ = false;
    QString settings_;
    LineSettings line_;
};

} // namespace core
