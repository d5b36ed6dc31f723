#pragma once

#include "core/poll_cycle.h"

#include <QStringList>

#include <array>
#include <chrono>

class QLineEdit;

namespace widgets {
class FilledShape;
class IndicatorButton;
class ValueLabel;
} // namespace widgets

namespace window {

// Sample_Timer is made with its design interval and always enabled at the poll's interval.
inline constexpr std::chrono::milliseconds kSampleTimerDesignInterval {300};
inline constexpr std::chrono::milliseconds kSampleInterval {500};

// The controls a poll cycle reads and fills; the main window owns and places them, and hands them
// over by name (designated initializers) from one place, MainWindow::pollControls().
struct PollControls
{
    QLineEdit &Soft_ADDR_TextBox;
    widgets::ValueLabel &dcLabel; // Mains_ULN_label(0)
    widgets::ValueLabel &voutLabel; // Mains_ULN_label(16)
    widgets::ValueLabel &ioutLabel; // Mains_ULN_label(17)
    widgets::ValueLabel &pwmOutLabel; // Mains_ULN_label(9)
    widgets::ValueLabel &timeLabel; // Mains_ULL_label(0)
    widgets::ValueLabel &multLabel; // Mains_ULL_label(1)
    widgets::ValueLabel &presetLabel; // Mains_ULL_label(2)
    widgets::ValueLabel &limitLabel; // Mains_ULL_label(3)
    widgets::ValueLabel &pwmSetPointLabel; // Mains_ULL_label(4)
    widgets::ValueLabel &ModVer_Label;
    std::array<widgets::IndicatorButton *, 4> inputLeds; // OUT1_LED (UP) to OUT4_LED (VIN EN)
    widgets::FilledShape &TXD_Lamp;
    widgets::FilledShape &RXD_Lamp;

    // The ten value texts on show, in the order of DecodedFirstBlock::texts().
    QStringList shownTexts() const;
    // The four inputs as shown: true where the indicator is green.
    std::array<bool, 4> shownInputs() const;
};

// Shows a decoded first block: the ten texts and the four inputs, an active input green and the
// others with the face of a button.
void showFirstBlock(const PollControls &controls, const core::DecodedFirstBlock &block);

// The window's view of the poll cycle at each tick of Sample_Timer: the module's address from the
// address field, the transmit lamp lit while a request is out and the receive lamp while its
// reply is taken, the first block's values shown, both lamps white at the end. A failed cycle
// shows no message and leaves the display as it was.
class WindowPoll : public core::PollView
{
public:
    explicit WindowPoll(const PollControls &controls) : controls_(controls) { }

    std::uint8_t moduleAddress() override;
    void cycleStarted() override;
    void replyTaken() override;
    void firstBlockDecoded(const core::DecodedFirstBlock &block) override;
    void cycleEnded(const core::PollResult &result) override;

private:
    PollControls controls_;
};

} // namespace window
