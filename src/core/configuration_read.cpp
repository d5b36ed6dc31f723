#include "core/configuration_read.h"

#include "core/decoding.h"
#include "core/failure.h"
#include "core/protocol.h"

namespace core {
namespace {

// Rx_Data keeps the reply without its CRC.
constexpr int kKeptBytes = kSecondBlockReplyLength - 2;

} // namespace

ConfigurationRead::ConfigurationRead(Session &session, ConfigurationView &view) : session_(session), view_(view) { }

ConfigurationResult ConfigurationRead::run()
{
    // One automatic repeat follows the first attempt, even a successful one, unless that
    // attempt found register 27 unreadable. It is never given back.
    std::uint8_t Retry_Count = 1;
    ConfigurationResult result;
    result.configBlock = QByteArray(kConfigurationBlockLength, '\0');
    for (;;) {
        bool Read_Fail = true;
        const bool coefficientUnreadable = runAttempt(Read_Fail, result);
        if (coefficientUnreadable)
            Retry_Count = 0;
        if (Retry_Count > 0) {
            --Retry_Count;
            continue;
        }
        // Only the last attempt is judged: a good first attempt followed by a failed repeat is a
        // communication failure, though Cal_Factor holds the first attempt's coefficient.
        if (Read_Fail)
            result.outcome = ConfigurationOutcome::CommunicationFailure;
        else if (coefficientUnreadable)
            result.outcome = ConfigurationOutcome::ReadError;
        else
            result.outcome = ConfigurationOutcome::Complete;
        if (!view_.readEnded(result) || result.outcome == ConfigurationOutcome::Complete)
            return result;
    }
}

bool ConfigurationRead::runAttempt(bool &Read_Fail, ConfigurationResult &result)
{
    ModuleState &state = session_.state;
    bool coefficientUnreadable = false;
    Read_Fail = true;
    ++result.attempts;
    result.last = {};
    try {
        // The wait does not end when the reply is complete: only the time-out ends it.
        result.last = session_.readBlock(kSecondBlock,
            [this] {
                const std::uint8_t Module_Addr = view_.moduleAddress();
                view_.attemptStarted();
                return Module_Addr;
            },
            {.timeout = kConfigurationReplyTimeout,
                .wait = ReplyWait::WholeTimeout,
                .afterSend = [this] { view_.requestSent(); },
                .replyTaken = [this] { view_.replyTaken(); }});
        // A port that could not be opened sent nothing; one that failed in the exchange leaves
        // the lamps as they stand.
        if (result.last.fault != ReadFault::PortNotOpen && result.last.fault != ReadFault::PortFailure)
            view_.waitEnded();
        if (result.last.good()) {
            result.configBlock.replace(0, kKeptBytes, result.last.reply.first(kKeptBytes));
            state.Rx_Data = result.configBlock;
            coefficientUnreadable = !EditConfig_Value();
            Read_Fail = false;
        }
    } catch (const Failure &failure) {
        // An address that does not fit a byte: the attempt counts as failed.
        result.last.fault = ReadFault::PortFailure;
        result.last.failureNumber = failure.number();
        result.last.failureText = failure.text();
    }
    return coefficientUnreadable;
}

bool ConfigurationRead::EditConfig_Value()
{
    // Register 27 of 0x8000 or more cannot be taken: 256 x a high byte of 128 or more overflows
    // 16 bits, and Cal_Factor keeps its value.
    ModuleState &state = session_.state;
    try {
        state.Cal_Factor = calFactorFromReply(state.Rx_Data);
        return true;
    } catch (const Failure &) {
        return false;
    }
}

} // namespace core
