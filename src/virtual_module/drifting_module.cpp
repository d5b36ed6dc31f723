#include "virtual_module/drifting_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vmod {

namespace {

// Register numbers as the tool reads them.
constexpr int kVoutRegister = 0; // tenths of a volt
constexpr int kIoutRegister = 1; // tenths of an ampere
constexpr int kPwmOutRegister = 2; // tenths of a percent
constexpr int kDcRegister = 3; // hundredths of a volt
constexpr int kInputsRegister = 20; // low byte: UP 0x10, DOWN 0x08, PRESET 0x04, VIN EN 0x02
constexpr int kCoefficientRegister = 27;

// One pattern a second, four drift steps each: VIN EN mostly on, UP and DOWN taking turns, PRESET
// now and then.
constexpr std::array<std::uint16_t, 8> kInputPatterns = {0x02, 0x12, 0x12, 0x02, 0x0A, 0x0A, 0x06, 0x00};
constexpr int kStepsPerPattern = 4;

// A slow wave of the given period around a centre: a live module's output wanders like this
// under a changing load.
double wave(int step, double periodSteps, double amplitude, double phase = 0)
{
    return amplitude * std::sin(2 * std::numbers::pi * step / periodSteps + phase);
}

std::uint16_t asRegister(double value)
{
    return static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

} // namespace

DriftingModule::DriftingModule(QObject *parent) : QObject(parent)
{
    drift_.setInterval(kDriftInterval);
    connect(&drift_, &QTimer::timeout, this, &DriftingModule::step);
}

bool DriftingModule::open(const QString &linkPath)
{
    if (!module_.open(linkPath))
        return false;
    step();
    drift_.start();
    return true;
}

void DriftingModule::close()
{
    drift_.stop();
    module_.close();
}

void DriftingModule::step()
{
    module_.setRegister(kVoutRegister, asRegister(245 + wave(step_, 40, 6) + wave(step_, 7, 1)));
    module_.setRegister(kIoutRegister, asRegister(12 + wave(step_, 32, 3, 1)));
    module_.setRegister(kPwmOutRegister, asRegister(505 + wave(step_, 48, 40, 2)));
    const double coefficient = module_.registerValue(kCoefficientRegister);
    module_.setRegister(kDcRegister, asRegister(kTrueSupplyVolts * 100 * coefficient / kTrueCoefficient));
    module_.setRegister(kInputsRegister, kInputPatterns[(step_ / kStepsPerPattern) % kInputPatterns.size()]);
    ++step_;
}

} // namespace vmod
