#include "window/window_prompts.h"

#include "window/captions.h"

namespace ui {

bool WindowPrompts::retryUnansweredCommand()
{
    return boxes_.show(messageText(MessageId::CommandUnanswered, isChinese(language_)))
        == toolkit::MessageAnswer::Retry;
}

void WindowPrompts::portOpenFailed(std::uint8_t Com_Port)
{
    // The answer is not used.
    boxes_.show(messageText(MessageId::PortOpenFailed, isChinese(language_), Com_Port));
}

void WindowPrompts::calibrationPortFailed()
{
    boxes_.show(messageText(MessageId::CalibrationPortFailed, isChinese(language_)));
}

bool WindowPrompts::configurationReadEnded(settings::ConfigurationOutcome outcome)
{
    const bool chinese = isChinese(language_);
    switch (outcome) {
    case settings::ConfigurationOutcome::ReadError:
        return boxes_.show(messageText(MessageId::ConfigurationReadError, chinese)) == toolkit::MessageAnswer::Retry;
    case settings::ConfigurationOutcome::CommunicationFailure:
        return boxes_.show(messageText(MessageId::ConfigurationNoConnection, chinese)) == toolkit::MessageAnswer::Retry;
    case settings::ConfigurationOutcome::Complete:
        boxes_.show(messageText(MessageId::ConfigurationReadComplete, chinese));
        return false;
    }
    return false;
}

bool WindowPrompts::exitConfirmed()
{
    return boxes_.show(messageText(MessageId::ExitQuestion, isChinese(language_))) == toolkit::MessageAnswer::Ok;
}

} // namespace ui
