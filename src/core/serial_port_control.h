#pragma once

#include "core/line_settings.h"
#include "core/port_map.h"
#include "core/serial_control.h"

#include <QObject>
#include <QSerialPort>

namespace modlink {

// Com1 over QSerialPort. The port is opened with the serial library's lock file and exclusive
// access, so two programs never share it; a port held by another program fails with 8005 like
// one this control already has open. A device the user may not read and write fails with its own
// number and says so.
//
// A device that goes away (an adapter unplugged, a pty whose other side closed) makes QSerialPort
// report read errors without end while it still calls the port open. The control closes the port
// on the first such error; the next property access then fails once with kPortGone, and after
// that the control reads as closed, so that a later open succeeds when the device is back.
class SerialPortControl : public QObject, public SerialControl
{
    Q_OBJECT
public:
    explicit SerialPortControl(PortMap portMap = linuxDeviceForPort, QObject *parent = nullptr);
    ~SerialPortControl() override;

    void setCommPort(int port) override;
    int commPort() const override;
    bool portOpen() override;
    void setPortOpen(bool open) override;
    void setSettings(const QString &settings) override;
    void setInputLen(int length) override;
    void setRThreshold(int threshold) override;
    int inBufferCount() override;
    void setInBufferCount(int count) override;
    void setOutput(const QByteArray &bytes) override;
    QByteArray input() override;
    QByteArray peekInput() override;

    QString devicePath(int port) const;
    // The open QSerialPort, for the line-settings checks of the tests.
    const QSerialPort &serialPort() const { return port_; }

private:
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void throwIfGone();
    void requireOpen();
    void open();
    void applySettings();

    PortMap portMap_;
    QSerialPort port_;
    int commPort_ = 1;
    bool gone_ = false;
    int openGeneration_ = 0;
    QString settings_; // as the system gave them, for the failure texts
    LineSettings line_;
};

} // namespace modlink
