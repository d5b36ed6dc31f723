#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// Failure numbers of the serial control. Only 8005 is examined by the system (a port that is
// already open, by this tool or by another program); the others are carried in the failure text.
inline constexpr int kPortNumberInvalid = 8002;
inline constexpr int kPortAlreadyOpen = 8005;
inline constexpr int kPortAccessDenied = 8010;
inline constexpr int kPortNotOpen = 8012;
inline constexpr int kPortSettingsInvalid = 8015;
inline constexpr int kPortOpenFailed = 8020;
inline constexpr int kPortGone = 8021;
inline constexpr int kPortNotSerial = 8022; // the path leads to something that is no serial port

// The serial-communications control Com1: a port number, an open flag, fixed line settings and a
// raw byte input and output. Every access may throw Failure. No events are raised: the
// system polls inBufferCount() while it pumps events.
class SerialControl
{
public:
    virtual ~SerialControl() = default;

    virtual void setCommPort(int port) = 0; // 1 to 16, set only while the port is closed
    virtual int commPort() const = 0;
    virtual bool portOpen() = 0;
    virtual void setPortOpen(bool open) = 0;
    virtual void setSettings(const QString &settings) = 0; // "9600,n,8,2"
    virtual void setInputLen(int length) = 0; // 0: input() takes all waiting bytes
    virtual void setRThreshold(int threshold) = 0; // 0: no receive events
    virtual int inBufferCount() = 0;
    virtual void setInBufferCount(int count) = 0; // 0 discards the waiting bytes
    virtual void setOutput(const QByteArray &bytes) = 0;
    virtual QByteArray input() = 0; // all waiting bytes, unchanged
    // All waiting bytes, left waiting (for the wire trace). A control that cannot look at its
    // input without taking it shows nothing.
    virtual QByteArray peekInput() { return {}; }
};

} // namespace core
