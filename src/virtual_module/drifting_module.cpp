#include "virtual_module/drifting_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace virtual_module {

namespace {

// Register numbers as the tool reads them.
constexpr int kVoutRegister = 0; // tenths of a volt
constexpr int kIoutRegister = 1; // tenths of an ampere
constexpr int kPwmOutRegister = 2; // tenths of a percent
constexpr int kDcRegister = 3; // hundredths of a volt
constexpr int kInputsRegister = 20; // low byte: UP 0x10, DOWN 0x08, PRESET 0x04, VIN EN 0x02
constexpr int kCoefficientRegister = 27;

// One pattern a second, four drift steps each: the inputs that switch from their start, UP and
// DOWN taking turns, PRESET now and then, VIN EN off for a moment. From the drift's own start
// (VIN EN on) the inputs read 0x02, 0x12, 0x12, 0x02, 0x0A, 0x0A, 0x06, 0x00.
constexpr std::array<std::uint16_t, 8> kInputToggles = {0x00, 0x10, 0x10, 0x00, 0x08, 0x08, 0x04, 0x02};
constexpr int kStepsPerPattern = 4;
// The inputs a drifting module starts with: VIN EN on.
constexpr std::uint16_t kStartInputs = 0x02;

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
    module_.setRegister(kDcRegister,
        asRegister(kTrueSupplyVolts * 100 * module_.registerValue(kCoefficientRegister) / kTrueCoefficient));
    module_.setRegister(kInputsRegister, kStartInputs);
    drift_.setInterval(kDriftInterval);
    connect(&drift_, &QTimer::timeout, this, &DriftingModule::step);
}

bool DriftingModule::open(const QString &linkPath)
{
    if (!module_.open(linkPath))
        return false;
    // Taken once: a module opened again goes on drifting around the same values.
    if (step_ == 0) {
        centres_ = {double(module_.registerValue(kVoutRegister)), double(module_.registerValue(kIoutRegister)),
            double(module_.registerValue(kPwmOutRegister))};
        startInputs_ = module_.registerValue(kInputsRegister);
    }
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
    module_.setRegister(kVoutRegister, asRegister(centres_[0] + wave(step_, 40, 6) + wave(step_, 7, 1)));
    module_.setRegister(kIoutRegister, asRegister(centres_[1] + wave(step_, 32, 3, 1)));
    module_.setRegister(kPwmOutRegister, asRegister(centres_[2] + wave(step_, 48, 40, 2)));
    const std::uint16_t toggles = kInputToggles[(step_ / kStepsPerPattern) % kInputToggles.size()];
    module_.setRegister(kInputsRegister, static_cast<std::uint16_t>(startInputs_ ^ toggles));
    ++step_;
}

} // namespace virtual_module
