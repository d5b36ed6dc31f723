#include "settings/calibration.h"

#include "link/port_selection.h"
#include "link/transactions.h"
#include "ui/toolkit/failure.h"
#include "ui/toolkit/message_boxes.h"
#include "ui/toolkit/numbers.h"
#include "ui/toolkit/timer.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <cmath>

namespace settings {
namespace {

// The whole sequence goes to module address 0, whatever the address field holds, at start
// address 0xF000. Commands carry the start address as a 16-bit value, the block write as a
// 32-bit one; both travel as F0 00.
constexpr std::uint8_t kBroadcastAddress = 0;
constexpr std::uint8_t kCommandFunction = 9;
constexpr std::uint8_t kBlockWriteFunction = 10;
constexpr std::int16_t kCalibrationStart = -4096;
constexpr std::int32_t kCalibrationStart32 = -4096;

// The values of the commands of steps 0, 1 and 3. What they mean is the module's matter; the
// tool sends them as they stand.
constexpr std::int16_t kStep0Command = 0;
constexpr std::int16_t kStep1Command = 1;
constexpr std::int16_t kStep3Command = 2;

// The calibration block is Tx_Data(0) to Tx_Data(13); the module echoes all 21 bytes of the
// request. The coefficient stands in it low byte first, at 12 and 13.
constexpr std::uint8_t kBlockLength = 14;
constexpr std::int16_t kBlockFirstIndex = 0;
constexpr std::uint8_t kBlockWriteReplyLength = kBlockLength + 7;
constexpr std::size_t kCoefficientLow = 12;
constexpr std::size_t kCoefficientHigh = 13;

constexpr double kScale = 100000.0;
constexpr std::int16_t kLowestRejected = 700;
constexpr std::int16_t kHighestRejected = 1400;

} // namespace

std::int16_t newCoefficient(const QString &dcLabelText, std::int16_t Cal_Factor, const QString &entryText)
{
    // d is the voltage that one unit of the present coefficient stands for (scaled); the new
    // coefficient makes the typed voltage read as it should. A negative voltage on show counts
    // by its size.
    const double V = toolkit::strictNumber(dcLabelText);
    const double d = toolkit::checkedDivide(std::fabs(V) * kScale, Cal_Factor);
    const double T = toolkit::leadingNumber(entryText);
    return toolkit::toInt16(toolkit::checkedDivide(T * kScale, d));
}

bool coefficientAccepted(std::int16_t coefficient)
{
    return coefficient > kLowestRejected && coefficient < kHighestRejected;
}

Calibration::Calibration(modlink::ModuleState &state, modlink::Transactions &link, modlink::PortSelection &ports,
    toolkit::MessageBoxes &messageBoxes, toolkit::Timer &Sample_Timer, toolkit::Timer &Timer1,
    const CalibrationControls &controls, QObject *parent)
    : QObject(parent), state_(state), link_(link), ports_(ports), messageBoxes_(messageBoxes),
      sampleTimer_(Sample_Timer), timer1_(Timer1), controls_(controls)
{ }

bool Calibration::stepInProgress() const { return stepInProgress_; }

void Calibration::onCmdSetClick(int index)
{
    // Only Cmd_Set(0) is on the window.
    if (index != 0)
        return;
    // Both report their own failure (or none); polling goes on untouched.
    if (!ports_.Open_Selected_Port())
        return;
    if (!ports_.Open_Port())
        return;
    sampleTimer_.setEnabled(false);

    const std::int16_t moduleCoefficient = state_.Cal_Factor;
    try {
        state_.Cal_Factor = newCoefficient(controls_.dcLabel.text(), state_.Cal_Factor, controls_.Txt_Update0.text());
        if (coefficientAccepted(state_.Cal_Factor)) {
            // The coefficient is positive here, so mod and division are the byte split (1021
            // gives FD 03).
            state_.Tx_Data[kCoefficientLow] = static_cast<std::uint8_t>(state_.Cal_Factor % 256);
            state_.Tx_Data[kCoefficientHigh] = static_cast<std::uint8_t>(state_.Cal_Factor / 256);
            state_.Set_Step = 0;
            controls_.main.setEnabled(false);
            timer1_.setEnabled(true);
            return;
        }
        // A rejected coefficient is not the module's: a second click before the next poll would
        // compute from it and could write a wrong coefficient that passes the range test (14 V
        // typed against 10.00 leaves 1400; 9 V typed next would give 1260 instead of 900).
        state_.Cal_Factor = moduleCoefficient;
    } catch (const toolkit::Failure &) {
        // No number on show, a zero divisor or a coefficient beyond 16 bits: Cal_Factor keeps
        // its value. Neither this nor a rejection is reported.
    }
    finish();
}

void Calibration::onTimer1Tick()
{
    if (stepInProgress_)
        return;
    struct StepScope
    {
        bool &flag;
        explicit StepScope(bool &f) : flag(f) { flag = true; }
        ~StepScope() { flag = false; }
    } scope(stepInProgress_);

    try {
        if (!ports_.Open_Port()) {
            // The same step is tried at the next tick; the window stays disabled meanwhile.
            showPortWarning();
            return;
        }
        performStep();
    } catch (const toolkit::Failure &) {
        // A second failure inside a command exchange, or a failure of the final discard after
        // a block write.
        finish();
    }
}

void Calibration::performStep()
{
    switch (state_.Set_Step) {
    case 0:
        if (link_.WriteConfig_Value(kBroadcastAddress, kCommandFunction, kCalibrationStart, kStep0Command))
            state_.Set_Step = 1;
        else
            finish();
        return;
    case 1:
        if (link_.WriteConfig_Value(kBroadcastAddress, kCommandFunction, kCalibrationStart, kStep1Command))
            state_.Set_Step = 2;
        else
            finish();
        return;
    case 2:
        // The block write waits up to a whole interval of Timer1: the timer rests meanwhile, and
        // the last step comes a full interval after the write has ended.
        timer1_.setEnabled(false);
        if (link_.Write_Str_Proess(kBroadcastAddress, kBlockWriteFunction, kCalibrationStart32, kBlockLength,
                kBlockFirstIndex, kBlockWriteReplyLength)) {
            timer1_.setEnabled(true);
            state_.Set_Step = 3;
        } else {
            finish();
        }
        return;
    case 3:
        // The last command ends the sequence whether or not it was answered.
        link_.WriteConfig_Value(kBroadcastAddress, kCommandFunction, kCalibrationStart, kStep3Command);
        finish();
        return;
    default: finish(); return;
    }
}

void Calibration::finish()
{
    state_.Set_Step = 0;
    timer1_.setEnabled(false);
    controls_.main.setEnabled(true);
    sampleTimer_.setInterval(modlink::kSampleInterval);
    sampleTimer_.setEnabled(true);
}

void Calibration::showPortWarning()
{
    // The Chinese text ends in a full-width exclamation mark and seven blanks.
    const bool chinese = modlink::isChinese(state_);
    messageBoxes_.show({chinese ? QStringLiteral("COM口打开错误！       ") : QStringLiteral("The COM can't open!"),
        chinese ? QStringLiteral("错误") : QStringLiteral("Error"), toolkit::MessageIcon::Warning,
        toolkit::MessageButtons::Ok});
}

} // namespace settings
