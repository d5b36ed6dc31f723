/*
 * Puts each poll cycle on the window's controls. The cycle calls WindowPoll in order: start, reply
 * taken, first block decoded, end. These calls switch the two lamps, and the decoded block goes to
 * showFirstBlock. PollControls reads back what is on show, in the same order it was written, so
 * the window's values can be compared with the block.
 */
#include "window/poll_view.h"

#include "widgets/filled_shape.h"
#include "widgets/indicator_button.h"
#include "widgets/value_label.h"
#include "window/entry_fields.h"

#include <QLineEdit>

namespace window {

QStringList PollControls::shownTexts() const
{
    return {dcLabel.text(), voutLabel.text(), ioutLabel.text(), pwmOutLabel.text(), multLabel.text(), timeLabel.text(),
        presetLabel.text(), limitLabel.text(), pwmSetPointLabel.text(), ModVer_Label.text()};
}

std::array<bool, 4> PollControls::shownInputs() const
{
    std::array<bool, 4> shown {};
    // An indicator counts as active once it no longer shows the button face, which showFirstBlock
    // gives only to inactive inputs.
    for (std::size_t i = 0; i < inputLeds.size(); ++i)
        shown[i] = !inputLeds[i]->showsButtonFace();
    return shown;
}

void showFirstBlock(const PollControls &controls, const core::DecodedFirstBlock &block)
{
    // Mult is shown before Time: the Time text is made from the Mult text on show.
    controls.dcLabel.setText(block.dc);
    controls.voutLabel.setText(block.vout);
    controls.ioutLabel.setText(block.iout);
    controls.pwmOutLabel.setText(block.pwmOut);
    controls.multLabel.setText(block.mult);
    controls.timeLabel.setText(block.time);
    controls.presetLabel.setText(block.preset);
    controls.limitLabel.setText(block.limit);
    controls.pwmSetPointLabel.setText(block.pwmSetPoint);
    controls.ModVer_Label.setText(block.version);
    for (std::size_t i = 0; i < controls.inputLeds.size(); ++i) {
        // Green for an active input and the button face otherwise, the state that shownInputs
        // reads back.
        if (block.inputs[i])
            controls.inputLeds[i]->setBackgroundColour(widgets::kGreen);
        else
            controls.inputLeds[i]->setButtonFace();
    }
}

// Read from the field's text at each call, so an edited address takes effect on the next cycle.
std::uint8_t WindowPoll::moduleAddress() { return moduleAddressOf(controls_.Soft_ADDR_TextBox.text()); }

void WindowPoll::cycleStarted()
{
    controls_.RXD_Lamp.setFillColor(widgets::kWhite);
    controls_.TXD_Lamp.setFillColor(widgets::kGreen);
}

void WindowPoll::replyTaken() { controls_.RXD_Lamp.setFillColor(widgets::kGreen); }

void WindowPoll::firstBlockDecoded(const core::DecodedFirstBlock &block)
{
    // Receive green and transmit white mark the reply as in hand before the values change.
    controls_.RXD_Lamp.setFillColor(widgets::kGreen);
    controls_.TXD_Lamp.setFillColor(widgets::kWhite);
    showFirstBlock(controls_, block);
}

void WindowPoll::cycleEnded(const core::PollResult &)
{
    // Both lamps go white whatever the result; the values are written only in firstBlockDecoded,
    // so a failed cycle leaves them as they were.
    controls_.RXD_Lamp.setFillColor(widgets::kWhite);
    controls_.TXD_Lamp.setFillColor(widgets::kWhite);
}

} // namespace window
