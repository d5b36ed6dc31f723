#pragma once

#include "core/configuration_read.h"

#include <functional>

class QLineEdit;
class QWidget;

namespace widgets {
class FilledShape;
} // namespace widgets

namespace window {

class Polling;
class WindowPrompts;

struct ConfigurationReadControls
{
    QWidget &main; // disabled while the read runs
    QLineEdit &Soft_ADDR_TextBox; // the module address
    widgets::FilledShape &TXD_Lamp;
    widgets::FilledShape &RXD_Lamp;
};

// The window's configuration read, which a port choice starts after a failed start-up
// selection: the window disabled and the poll and the clock stopped while it runs, the lamps of
// each attempt, and its outcome in a message box that offers another attempt.
class WindowConfigurationRead : public core::ConfigurationView
{
public:
    // `openSelectedPort` is the port list's Open_Selected_Port.
    WindowConfigurationRead(core::Session &session, WindowPrompts &prompts, Polling &polling,
        const ConfigurationReadControls &controls, std::function<bool()> openSelectedPort);

    // The click procedure of the never-shown button Read_Command; the port-list handler calls it.
    void Read_Command_Click();

    std::uint8_t moduleAddress() override;
    void attemptStarted() override;
    void requestSent() override;
    void replyTaken() override;
    void waitEnded() override;
    bool readEnded(const core::ConfigurationResult &result) override;

    // Told when a read has ended, with Cal_Factor as it was before it (the window's history).
    std::function<void(std::int16_t coefficientBefore, const core::ConfigurationResult &result)> ended;

private:
    core::Session &session_;
    WindowPrompts &prompts_;
    Polling &polling_;
    ConfigurationReadControls controls_;
    std::function<bool()> openSelectedPort_;
};

} // namespace window
