#pragma once

#include "link/module_state.h"

#include <QObject>

#include <QStringList>

#include <array>
#include <chrono>

class QLineEdit;

namespace toolkit {
class FilledShape;
class IndicatorButton;
class ValueLabel;
} // namespace toolkit

namespace modlink {
class Ports;
class Transactions;
} // namespace modlink

namespace monitor {

// Sample_Timer is made with its design interval and always enabled at the poll's interval.
inline constexpr std::chrono::milliseconds kSampleTimerDesignInterval {300};
inline constexpr std::chrono::milliseconds kSampleInterval {500};

// The controls a poll cycle reads and fills; the main window owns and places them, and hands them
// over by name (designated initializers) from one place, MainWindow::pollControls().
struct PollControls
{
    QLineEdit &Soft_ADDR_TextBox;
    toolkit::ValueLabel &dcLabel; // Mains_ULN_label(0)
    toolkit::ValueLabel &voutLabel; // Mains_ULN_label(16)
    toolkit::ValueLabel &ioutLabel; // Mains_ULN_label(17)
    toolkit::ValueLabel &pwmOutLabel; // Mains_ULN_label(9)
    toolkit::ValueLabel &timeLabel; // Mains_ULL_label(0)
    toolkit::ValueLabel &multLabel; // Mains_ULL_label(1)
    toolkit::ValueLabel &presetLabel; // Mains_ULL_label(2)
    toolkit::ValueLabel &limitLabel; // Mains_ULL_label(3)
    toolkit::ValueLabel &pwmSetPointLabel; // Mains_ULL_label(4)
    toolkit::ValueLabel &ModVer_Label;
    std::array<toolkit::IndicatorButton *, 4> inputLeds; // OUT1_LED (UP) to OUT4_LED (VIN EN)
    toolkit::FilledShape &TXD_Lamp;
    toolkit::FilledShape &RXD_Lamp;

    // The ten value texts on show, in the order of DecodedFirstBlock::texts().
    QStringList shownTexts() const;
    // The four inputs as shown: true where the indicator is green.
    std::array<bool, 4> shownInputs() const;
};

struct DecodedFirstBlock;

// Shows a decoded first block: the ten texts and the four inputs, an active input green and the
// others with the face of a button.
void showFirstBlock(const PollControls &controls, const DecodedFirstBlock &block);

// How a poll cycle ended.
enum class CycleOutcome {
    Good, // both blocks read; display and Cal_Factor updated
    PortNotOpen, // the port could not be opened; nothing sent
    Failure, // a conversion or the port failed (an address out of range, say)
    FirstReadFailed, // no valid first reply; the display is as it was
    SecondReadFailed, // the display updated; Cal_Factor unchanged
    CalFactorInvalid, // register 27 does not fit 16 bits; Cal_Factor unchanged
    Skipped, // a tick that fell due while a cycle was still running
};

// One poll cycle per tick of Sample_Timer: make sure the port is open, read registers 0 to 20
// of the module at the address in the address field and show them, then read registers 21 to 40
// and keep the calibration coefficient (register 27) in Cal_Factor. A failed cycle shows no
// message and leaves the display as it was.
class PollCycle : public QObject
{
    Q_OBJECT
public:
    PollCycle(modlink::ModuleState &state, modlink::Transactions &link, modlink::Ports &ports,
        const PollControls &controls, QObject *parent = nullptr);

    void onSampleTimerTick();

    // True while a cycle is running, that is waiting inside one of its reads.
    bool cycleRunning() const { return cycleRunning_; }

Q_SIGNALS:
    // For the soak run and the benchmark: how each tick ended. The operator sees none of this.
    void cycleEnded(monitor::CycleOutcome outcome);

private:
    std::uint8_t moduleAddress() const;
    CycleOutcome runCycle();

    modlink::ModuleState &state_;
    modlink::Transactions &link_;
    modlink::Ports &ports_;
    PollControls controls_;
    bool cycleRunning_ = false;
};

} // namespace monitor
