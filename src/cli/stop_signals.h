#pragma once

#include <QObject>

class QSocketNotifier;

namespace cli {

// SIGINT (Ctrl+C) and SIGTERM as a Qt signal, so that a watch ends cleanly between two cycles:
// the handler only writes the signal's number into a pipe, and the event loop reads it.
// One instance at a time; the default handling comes back when it is destroyed.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // False when the pipe or the handlers cannot be set up.
    bool install();

Q_SIGNALS:
    void stopRequested();

private:
    QSocketNotifier *notifier_ = nullptr;
    bool installed_ = false;
};

} // namespace cli
