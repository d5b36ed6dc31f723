#pragma once

#include "virtual_module/virtual_module.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>

namespace vmod {

inline constexpr std::chrono::milliseconds kDriftInterval {250};

// A virtual module whose values move the way a live module's do: the output voltage, current and
// PWM drift slowly, the inputs switch in a repeating pattern, and the DC supply voltage that the
// module measures follows its calibration coefficient (register 27). The true supply is 24.00 V;
// with the coefficient of 1000 it starts with, the module reads it about 2 % low (23.53), and a
// calibration to 24.0 brings the reading to 24.00.
class DriftingModule : public QObject
{
    Q_OBJECT
public:
    static constexpr double kTrueSupplyVolts = 24.0;
    // The coefficient at which this module reads its supply right.
    static constexpr int kTrueCoefficient = 1020;

    explicit DriftingModule(QObject *parent = nullptr);

    // Opens the module's pty with a link at linkPath and starts the drift.
    bool open(const QString &linkPath);
    void close();
    QString errorString() const { return module_.errorString(); }
    vmod::VirtualModule &module() { return module_; }

    // One step of the drift; the timer takes one every kDriftInterval.
    void step();
    int steps() const { return step_; }

private:
    vmod::VirtualModule module_;
    QTimer drift_;
    int step_ = 0;
};

} // namespace vmod
