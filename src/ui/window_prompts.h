#pragma once

#include "link/link_operator.h"
#include "link/module_state.h"
#include "settings/settings_operator.h"

namespace toolkit {
class MessageBoxes;
} // namespace toolkit

namespace ui {

// The window's answers to what the link and the settings ask and tell: message boxes in the
// language that Language names at the moment they are shown.
class WindowPrompts : public modlink::LinkOperator, public settings::SettingsOperator
{
public:
    WindowPrompts(const modlink::ModuleState &state, toolkit::MessageBoxes &messageBoxes)
        : state_(state), boxes_(messageBoxes)
    { }

    bool retryUnansweredCommand() override;
    void portOpenFailed(std::uint8_t Com_Port) override;
    void calibrationPortFailed() override;
    bool configurationReadEnded(settings::ConfigurationOutcome outcome) override;
    // The exit question: true for OK.
    bool exitConfirmed();

private:
    const modlink::ModuleState &state_;
    toolkit::MessageBoxes &boxes_;
};

} // namespace ui
