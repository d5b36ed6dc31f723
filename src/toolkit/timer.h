#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace toolkit {

// A periodic timer with an interval and an enabled flag. Enabling a disabled timer starts a
// fresh countdown; enabling one that already runs changes nothing. A tick is an event on the
// event thread. Qt does not deliver a tick to a timer whose previous tick handler is still
// running inside the event pump; the handlers that wait guard against overlap themselves as well.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(std::chrono::milliseconds interval, bool enabled = false, QObject *parent = nullptr);

    std::chrono::milliseconds interval() const;
    void setInterval(std::chrono::milliseconds interval);
    bool isEnabled() const;
    void setEnabled(bool enabled);

Q_SIGNALS:
    void tick();

private:
    QTimer timer_;
};

} // namespace toolkit
