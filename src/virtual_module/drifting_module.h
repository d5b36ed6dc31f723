#pragma once

#include "virtual_module/virtual_module.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>

namespace virtual_module {

inline constexpr std::chrono::milliseconds kDriftInterval {250};

// A virtual module whose values move the way a live module's do: the output voltage, current and
// PWM drift slowly around the values the module holds when it opens, and the inputs switch in a
// repeating pattern from the state they were in. The DC supply reading follows the calibration
// coefficient as every virtual module's does. The true supply is 24.00 V; with the coefficient of
// 1000 it starts with, the module reads it about 2 % low (23.53), and a calibration to 24.0 brings
// the reading to 24.00.
class DriftingModule : public QObject
{
    Q_OBJECT
public:
    static constexpr double kTrueSupplyVolts = 24.0;
    // The coefficient at which this module reads its supply right.
    static constexpr int kTrueCoefficient = 1020;

    explicit DriftingModule(QObject *parent = nullptr);

    // Opens the module's pty with a link at linkPath and starts the drift from the values the
    // module holds now (those set since construction included).
    bool open(const QString &linkPath);
    void close();
    QString errorString() const { return module_.errorString(); }
    virtual_module::VirtualModule &module() { return module_; }

    // One step of the drift; the timer takes one every kDriftInterval.
    void step();
    int steps() const { return step_; }

private:
    virtual_module::VirtualModule module_;
    QTimer drift_;
    int step_ = 0;
    // Where the drift started: output voltage, current and PWM, and the inputs.
    std::array<double, 3> centres_ {};
    std::uint16_t startInputs_ = 0;
};

} // namespace virtual_module
