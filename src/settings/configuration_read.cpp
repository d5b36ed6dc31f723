#include "settings/configuration_read.h"

#include "link/ports.h"
#include "link/protocol.h"
#include "link/transactions.h"
#include "monitor/decoding.h"
#include "settings/settings_operator.h"
#include "toolkit/failure.h"
#include "toolkit/filled_shape.h"
#include "toolkit/numbers.h"

#include <QLineEdit>
#include <QWidget>

namespace settings {
namespace {

// Rx_Data keeps the reply without its CRC.
constexpr int kKeptBytes = modlink::kSecondBlockReplyLength - 2;

} // namespace

ConfigurationRead::ConfigurationRead(modlink::ModuleState &state, modlink::Transactions &link, modlink::Ports &ports,
    SettingsOperator &settingsOperator, PollingSwitch &polling, const ConfigurationReadControls &controls,
    QObject *parent)
    : QObject(parent), state_(state), link_(link), ports_(ports), operator_(settingsOperator), polling_(polling),
      controls_(controls)
{ }

void ConfigurationRead::Read_Command_Click()
{
    controls_.main.setEnabled(false);
    polling_.stop();

    // One automatic repeat follows the first attempt, even a successful one, unless that
    // attempt found register 27 unreadable. It is never given back.
    std::uint8_t Retry_Count = 1;
    QByteArray configBlock(modlink::kConfigurationBlockLength, '\0');

    // Open_Selected_Port has told the operator itself.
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
        state_.Func_Code = modlink::kReadRegisters;
        controls_.RXD_Lamp.setFillColor(toolkit::kWhite);
        controls_.TXD_Lamp.setFillColor(toolkit::kWhite);
        // The wait does not end when the reply is complete: only the time-out ends it. A reply
        // of the right length turns the receive lamp green, even one whose CRC is wrong.
        const modlink::ReadOutcome outcome = link_.exchangeRead({.Ats_Addr = state_.Module_Addr,
            .Ats_Func = state_.Func_Code,
            .Ats_Start_Addr = modlink::kSecondBlockStart,
            .Byte_Count = modlink::kSecondBlockCount,
            .ComCount = modlink::kSecondBlockReplyLength,
            .timeout = modlink::kConfigurationReplyTimeout,
            .wait = modlink::ReplyWait::WholeTimeout,
            .afterSend = [this] {
                controls_.TXD_Lamp.setFillColor(toolkit::kGreen);
                controls_.RXD_Lamp.setFillColor(toolkit::kWhite);
            }});
        controls_.TXD_Lamp.setFillColor(toolkit::kWhite);

        if (outcome == modlink::ReadOutcome::Good) {
            configBlock.replace(0, kKeptBytes, state_.Rx_Data.first(kKeptBytes));
            state_.Rx_Data = configBlock;
            EditConfig_Value();
            Read_Fail = false;
        }
        link_.discardInput();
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
        return operator_.configurationReadEnded(ConfigurationOutcome::CommunicationFailure);
    if (state_.Err_Flag)
        return operator_.configurationReadEnded(ConfigurationOutcome::ReadError);
    operator_.configurationReadEnded(ConfigurationOutcome::Complete);
    return false;
}

void ConfigurationRead::resume()
{
    controls_.main.setEnabled(true);
    polling_.resume();
}

} // namespace settings
