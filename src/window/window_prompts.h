#pragma once

#include "core/configuration_read.h"
#include "window/captions.h"

#include <QString>

#include <cstdint>

namespace widgets {
class MessageBoxes;
} // namespace widgets

namespace window {

// What the window asks and tells the operator about the module: message boxes in the language
// that Language names at the moment they are shown.
class WindowPrompts
{
public:
    WindowPrompts(const QString &Language, widgets::MessageBoxes &messageBoxes)
        : language_(Language), boxes_(messageBoxes)
    { }

    // A command got no reply of 8 bytes: true for Retry.
    bool retryUnansweredCommand();
    // The port chosen in the port list (Com_Port) could not be opened.
    void portOpenFailed(std::uint8_t Com_Port);
    // A calibration step found that the port cannot be opened.
    void calibrationPortFailed();
    // The outcome of a configuration read: true when the operator asks for another attempt.
    bool configurationReadEnded(core::ConfigurationOutcome outcome);
    // The exit question: true for OK.
    bool exitConfirmed();

private:
    const QString &language_;
    widgets::MessageBoxes &boxes_;
};

} // namespace window
