/*
 * Each prompt shows one message box through the shared MessageBoxes, in Chinese or not as the
 * language string held by reference says when the box opens. The methods that return bool turn the
 * operator's answer into yes or no: Retry for the two retry questions, OK for the exit question.
 */
#include "window/window_prompts.h"

#include "window/captions.h"

namespace window {

bool WindowPrompts::retryUnansweredCommand()
{
    return boxes_.show(messageText(MessageId::CommandUnanswered, isChinese(language_)))
        == widgets::MessageAnswer::Retry;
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

bool WindowPrompts::configurationReadEnded(core::ConfigurationOutcome outcome)
{
    const bool chinese = isChinese(language_);
    switch (outcome) {
    case core::ConfigurationOutcome::ReadError:
        return boxes_.show(messageText(MessageId::ConfigurationReadError, chinese)) == widgets::MessageAnswer::Retry;
    case core::ConfigurationOutcome::CommunicationFailure:
        return boxes_.show(messageText(MessageId::ConfigurationNoConnection, chinese)) == widgets::MessageAnswer::Retry;
    // A complete read only informs, so it never asks for another attempt.
    case core::ConfigurationOutcome::Complete:
        boxes_.show(messageText(MessageId::ConfigurationReadComplete, chinese));
        return false;
    }
    // Reached only for a value outside the three listed outcomes, which then counts as no retry.
    return false;
}

bool WindowPrompts::exitConfirmed()
{
    return boxes_.show(messageText(MessageId::ExitQuestion, isChinese(language_))) == widgets::MessageAnswer::Ok;
}

} // namespace window
