#include "settings/configuration_read.h"

#include "link/frames.h"
#include "link/port_selection.h"
#include "link/serial_control.h"
#include "link/transactions.h"
#include "monitor/decoding.h"
#include "ui/toolkit/failure.h"
#include "ui/toolkit/filled_shape.h"
#include "ui/toolkit/message_boxes.h"
#include "ui/toolkit/numbers.h"
#include "ui/toolkit/timer.h"

#include <QLineEdit>
#include <QWidget>

namespace settings {
namespace {

constexpr std::uint8_t kReadFunction = 3;
constexpr std::uint8_t kFirstRegister = 21; // registers 21 to 40 hold the configuration
constexpr std::uint8_t kRegisterCount = 20;
// Address, function, byte count, two bytes per register, CRC low, CRC high.
constexpr int kReplyLength = 2 * kRegisterCount + 5;
// Rx_Data keeps the reply without its CRC, zero-padded to 51 bytes.
constexpr int kConfigBlockLength = 51;
constexpr int kKeptBytes = kReplyLength - 2;

// The messages exist in Chinese only, whatever the language of the window, and each text is
// followed by a carriage return and a line feed.
const QString kLineEnd = QStringLiteral("\r\n");

toolkit::Message readErrorMessage()
{
    return {QStringLiteral("    读配置错误！             ") + kLineEnd, QStringLiteral("读配置错误"),
        toolkit::MessageIcon::Warning, toolkit::MessageButtons::RetryCancel};
}

toolkit::Message completionMessage()
{
    return {QStringLiteral("     读配置完成！     ") + kLineEnd, QStringLiteral("完成"), toolkit::MessageIcon::None,
        toolkit::MessageButtons::Ok};
}

toolkit::Message communicationFailureMessage()
{
    return {QStringLiteral("      通讯不能正常连接！           ") + kLineEnd, QStringLiteral("通讯失败"),
        toolkit::MessageIcon::Warning, toolkit::MessageButtons::RetryCancel};
}

} // namespace

ConfigurationRead::ConfigurationRead(modlink::ModuleState &state, modlink::SerialControl &Com1,
    modlink::Transactions &link, modlink::PortSelection &ports, toolkit::MessageBoxes &messageBoxes,
    toolkit::Timer &Sample_Timer, toolkit::Timer &PCTime_Timer, const ConfigurationReadControls &controls,
    QObject *parent)
    : QObject(parent), state_(state), com_(Com1), link_(link), ports_(ports), messageBoxes_(messageBoxes),
      sampleTimer_(Sample_Timer), clockTimer_(PCTime_Timer), controls_(controls)
{ }

void ConfigurationRead::Read_Command_Click()
{
    controls_.main.setEnabled(false);
    sampleTimer_.setEnabled(false);
    clockTimer_.setEnabled(false);

    // One automatic repeat follows the first attempt, even a successful one, unless that
    // attempt found register 27 unreadable. It is never given back.
    std::uint8_t Retry_Count = 1;
    QByteArray configBlock(kConfigBlockLength, '\0');

    // Open_Selected_Port has shown its own message.
    if (ports_.Open_Selected_Port()) {
        for (;;) {
            bool Read_Fail = true;
            runAttempt(Read_Fail, configBlock);
            if (state_.Err_Flag)
                Retry_Count = 0;
            if (Retry_Count > 0) {
                --Retry_Count;
                continue;
            }
            if (!askForRetry(Read_Fail))
                break;
        }
    }
    resume();
}

void ConfigurationRead::runAttempt(bool &Read_Fail, QByteArray &configBlock)
{
    state_.Err_Flag = false;
    Read_Fail = true;
    try {
        if (!ports_.Open_Port())
            return;

        state_.Module_Addr = toolkit::toByte(toolkit::leadingNumber(controls_.Soft_ADDR_TextBox.text()));
        state_.Func_Code = kReadFunction;
        const QByteArray request =
            modlink::buildReadRequest(state_, state_.Module_Addr, state_.Func_Code, kFirstRegister, kRegisterCount);

        controls_.RXD_Lamp.setFillColor(toolkit::kWhite);
        controls_.TXD_Lamp.setFillColor(toolkit::kWhite);
        link_.send(request);

        controls_.TXD_Lamp.setFillColor(toolkit::kGreen);
        controls_.RXD_Lamp.setFillColor(toolkit::kWhite);
        link_.startTimeout(kConfigurationReplyTimeout);
        // The wait does not end when the reply is complete: only the time-out ends it.
        link_.waitForReply(-1);
        controls_.TXD_Lamp.setFillColor(toolkit::kWhite);

        if (com_.inBufferCount() != kReplyLength) {
            com_.setInBufferCount(0);
            return;
        }
        state_.Com_Buffer = com_.input();
        state_.Rx_Data = state_.Com_Buffer;
        // Green for a reply of the right length, even one whose CRC is wrong.
        controls_.RXD_Lamp.setFillColor(toolkit::kGreen);

        if (modlink::replyCrcMatches(state_, state_.Rx_Data, kReplyLength)) {
            configBlock.replace(0, kKeptBytes, state_.Rx_Data.first(kKeptBytes));
            state_.Rx_Data = configBlock;
            EditConfig_Value();
            Read_Fail = false;
        }
        com_.setInBufferCount(0);
    } catch (const toolkit::Failure &) {
        // The attempt counts as failed, or, after a valid reply, as it stands.
    }
}

void ConfigurationRead::EditConfig_Value()
{
    // Err_Flag stays true when register 27 is 0x8000 or more: 256 x a high byte of 128 or more
    // overflows 16 bits, and Cal_Factor keeps its value.
    state_.Err_Flag = true;
    try {
        state_.Cal_Factor = monitor::calFactorFromReply(state_.Rx_Data);
        state_.Err_Flag = false;
    } catch (const toolkit::Failure &) { }
}

bool ConfigurationRead::askForRetry(bool Read_Fail)
{
    // Only the last attempt is judged: a good first attempt followed by a failed repeat shows the
    // communication failure, though Cal_Factor holds the first attempt's coefficient.
    if (Read_Fail)
        return messageBoxes_.show(communicationFailureMessage()) == toolkit::MessageAnswer::Retry;
    if (state_.Err_Flag)
        return messageBoxes_.show(readErrorMessage()) == toolkit::MessageAnswer::Retry;
    messageBoxes_.show(completionMessage());
    return false;
}

void ConfigurationRead::resume()
{
    controls_.main.setEnabled(true);
    sampleTimer_.setInterval(modlink::kSampleInterval);
    clockTimer_.setInterval(modlink::kClockInterval);
    sampleTimer_.setEnabled(true);
    clockTimer_.setEnabled(true);
}

} // namespace settings
