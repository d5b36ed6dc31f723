#include "monitor/poll_cycle.h"

#include "link/ports.h"
#include "link/protocol.h"
#include "link/transactions.h"
#include "monitor/decoding.h"
#include "toolkit/failure.h"
#include "toolkit/filled_shape.h"
#include "toolkit/indicator_button.h"
#include "toolkit/numbers.h"
#include "toolkit/value_label.h"

#include <QLineEdit>

namespace monitor {

QStringList PollControls::shownTexts() const
{
    return {dcLabel.text(), voutLabel.text(), ioutLabel.text(), pwmOutLabel.text(), multLabel.text(), timeLabel.text(),
        presetLabel.text(), limitLabel.text(), pwmSetPointLabel.text(), ModVer_Label.text()};
}

std::array<bool, 4> PollControls::shownInputs() const
{
    std::array<bool, 4> shown {};
    for (std::size_t i = 0; i < inputLeds.size(); ++i)
        shown[i] = !inputLeds[i]->showsButtonFace();
    return shown;
}

PollCycle::PollCycle(modlink::ModuleState &state, modlink::Transactions &link, modlink::Ports &ports,
    const PollControls &controls, QObject *parent)
    : QObject(parent), state_(state), link_(link), ports_(ports), controls_(controls)
{ }

std::uint8_t PollCycle::moduleAddress() const
{
    // Read at each request from the text as it stands, even while the operator is typing in it.
    return toolkit::toByte(toolkit::leadingNumber(controls_.Soft_ADDR_TextBox.text()));
}

void showFirstBlock(const PollControls &controls, const DecodedFirstBlock &block)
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
        if (block.inputs[i])
            controls.inputLeds[i]->setBackgroundColour(toolkit::kGreen);
        else
            controls.inputLeds[i]->setButtonFace();
    }
}

void PollCycle::onSampleTimerTick()
{
    // The reads of a cycle wait inside the event pump, where this timer can fall due again. The
    // exchanges share the link state and must not overlap: such a tick does nothing, and the
    // next cycle starts only after this one has ended.
    if (cycleRunning_) {
        Q_EMIT cycleEnded(CycleOutcome::Skipped);
        return;
    }
    cycleRunning_ = true;
    const CycleOutcome outcome = runCycle();
    controls_.RXD_Lamp.setFillColor(toolkit::kWhite);
    controls_.TXD_Lamp.setFillColor(toolkit::kWhite);
    cycleRunning_ = false;
    Q_EMIT cycleEnded(outcome);
}

CycleOutcome PollCycle::runCycle()
{
    // Any failure ends the cycle quietly; the next tick tries again.
    try {
        controls_.RXD_Lamp.setFillColor(toolkit::kWhite);
        controls_.TXD_Lamp.setFillColor(toolkit::kGreen);
        if (!ports_.Open_Port())
            return CycleOutcome::PortNotOpen;
        if (!link_.Read(moduleAddress(), modlink::kReadRegisters, modlink::kFirstBlockStart, modlink::kFirstBlockCount,
                modlink::kFirstBlockReplyLength))
            return CycleOutcome::FirstReadFailed;
        controls_.RXD_Lamp.setFillColor(toolkit::kGreen);
        controls_.TXD_Lamp.setFillColor(toolkit::kWhite);
        showFirstBlock(controls_, decodeFirstBlock(state_.Rx_Data));
        if (!link_.Read(moduleAddress(), modlink::kReadRegisters, modlink::kSecondBlockStart,
                modlink::kSecondBlockCount, modlink::kSecondBlockReplyLength))
            return CycleOutcome::SecondReadFailed;
    } catch (const toolkit::Failure &) {
        return CycleOutcome::Failure;
    }
    try {
        state_.Cal_Factor = calFactorFromReply(state_.Rx_Data);
    } catch (const toolkit::Failure &) {
        return CycleOutcome::CalFactorInvalid;
    }
    return CycleOutcome::Good;
}

} // namespace monitor
