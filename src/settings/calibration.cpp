#include "settings/calibration.h"

// Placeholder bodies: the calibration is being written.
namespace settings {

std::int16_t newCoefficient(const QString &, std::int16_t, const QString &) { return 0; }
bool coefficientAccepted(std::int16_t c) { return c > 700 && c < 1400; }

Calibration::Calibration(modlink::ModuleState &, modlink::Transactions &, modlink::PortSelection &,
                         toolkit::MessageBoxes &, toolkit::Timer &, toolkit::Timer &, const CalibrationControls &,
                         QObject *parent)
    : QObject(parent)
{
}
void Calibration::onCmdSetClick(int) {}
void Calibration::onTimer1Tick() {}
bool Calibration::stepInProgress() const { return false; }

} // namespace settings
