#pragma once

#include "core/port_map.h"
#include "core/serial_contract.h"

#include <QObject>
#include <QSerialPort>

namespace core {

// Com1 over QSerialPort. The port is opened with the serial library's lock file and exclusive
// access, so two programs never share it; a port held by another program fails with 8005 like
// one this control already has open. A device the user may not read and write fails with its own
// number and says so.
//
// A device that goes away (an adapter unplugged, a pty whose other side closed) makes QSerialPort
// report read errors without end while it still calls the port open. The control closes the port
// on the first such error and marks it gone.
class SerialPortControl : public QObject, public SerialContract
{
    Q_OBJECT
public:
    explicit SerialPortControl(PortMap portMap = linuxDeviceForPort, QObject *parent = nullptr);
    ~SerialPortControl() override;

    // The open QSerialPort, for the line-settings checks of the tests.
    const QSerialPort &serialPort() const { return port_; }

protected:
    bool deviceOpen() const override { return port_.isOpen(); }
    void openDevice(const QString &path) override;
    void closeDevice() override { port_.close(); }
    void applyLine() override;
    int waitingCount() override { return int(port_.bytesAvailable()); }
    void discardWaiting() override;
    void write(const QByteArray &bytes) override;
    QByteArray takeWaiting() override { return port_.readAll(); }
    QByteArray peekWaiting() override { return port_.peek(port_.bytesAvailable()); }

private:
    void onErrorOccurred(QSerialPort::SerialPortError error);

    QSerialPort port_;
    int openGeneration_ = 0;
};

} // namespace core
