/*
 * Connects the core configuration read to the window. The click handler disables the window, stops
 * the poll, opens the chosen port, runs the read to its end, reports to `ended`, and then enables
 * the window and resumes the poll. The ConfigurationView overrides drive the transmit and receive
 * lamps during each attempt, read the module address from its text box, and pass the outcome to
 * the prompts, whose answer is returned to the read.
 */
#include "window/configuration_view.h"

#include "widgets/filled_shape.h"
#include "window/entry_fields.h"
#include "window/polling.h"
#include "window/port_list.h"
#include "window/window_prompts.h"

#include <QLineEdit>
#include <QWidget>

namespace window {

WindowConfigurationRead::WindowConfigurationRead(core::Session &session, WindowPrompts &prompts, Polling &polling,
    const ConfigurationReadControls &controls, std::function<bool()> openSelectedPort)
    : session_(session), prompts_(prompts), polling_(polling), controls_(controls),
      openSelectedPort_(std::move(openSelectedPort))
{ }

void WindowConfigurationRead::Read_Command_Click()
{
    // The window stays disabled and the poll stopped even when the port fails to open; both are
    // restored at the end in either case.
    controls_.main.setEnabled(false);
    polling_.stop();
    // Open_Selected_Port has told the operator itself.
    if (openSelectedPort_()) {
        // Taken before run, so that `ended` receives the value the read started from.
        const std::int16_t coefficientBefore = session_.state.Cal_Factor;
        core::ConfigurationRead read(session_, *this);
        const core::ConfigurationResult result = read.run();
        if (ended)
            ended(coefficientBefore, result);
    }
    controls_.main.setEnabled(true);
    polling_.resume();
}

std::uint8_t WindowConfigurationRead::moduleAddress() { return moduleAddressOf(controls_.Soft_ADDR_TextBox.text()); }

void WindowConfigurationRead::attemptStarted()
{
    // Each attempt starts with both lamps white; requestSent lights the transmit lamp, replyTaken
    // lights the receive lamp, and waitEnded turns the transmit lamp white again.
    controls_.RXD_Lamp.setFillColor(widgets::kWhite);
    controls_.TXD_Lamp.setFillColor(widgets::kWhite);
}

void WindowConfigurationRead::requestSent()
{
    controls_.TXD_Lamp.setFillColor(widgets::kGreen);
    controls_.RXD_Lamp.setFillColor(widgets::kWhite);
}

// A reply of the right length turns the receive lamp green, even one whose CRC is wrong.
void WindowConfigurationRead::replyTaken() { controls_.RXD_Lamp.setFillColor(widgets::kGreen); }

void WindowConfigurationRead::waitEnded() { controls_.TXD_Lamp.setFillColor(widgets::kWhite); }

bool WindowConfigurationRead::readEnded(const core::ConfigurationResult &result)
{
    return prompts_.configurationReadEnded(result.outcome);
}

} // namespace window
