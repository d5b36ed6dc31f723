#pragma once

#include "core/session.h"

#include <QByteArray>

#include <cstdint>

namespace core {

// How a configuration read ended, judged by its last attempt.
enum class ConfigurationOutcome {
    ReadError, // a valid reply whose coefficient could not be taken (register 27 above 32767)
    Complete,
    CommunicationFailure, // no valid reply
};

struct ConfigurationResult
{
    ConfigurationOutcome outcome = ConfigurationOutcome::CommunicationFailure;
    BlockRead last {}; // the last attempt's read
    int attempts = 0;
    // The last valid reply without its CRC, zero-padded to 51 bytes, as Rx_Data keeps it.
    QByteArray configBlock {};
};

// What a configuration read tells its view, and asks it.
class ConfigurationView
{
public:
    virtual ~ConfigurationView() = default;
    // The module's address, asked at each attempt once the port is open.
    virtual std::uint8_t moduleAddress() = 0;
    // An attempt begins: its request is about to be sent.
    virtual void attemptStarted() { }
    virtual void requestSent() { }
    // A reply of the expected length is being taken, before its CRC is checked.
    virtual void replyTaken() { }
    // The attempt's whole wait is over.
    virtual void waitEnded() { }
    // The read has ended; true runs it again (the window asks the operator; the command line
    // leaves that to the script that runs it).
    virtual bool readEnded(const ConfigurationResult &result) = 0;
};

// The read of the module's configuration block (registers 21 to 40): attempts of a full 500 ms
// each, one automatic repeat after the first attempt (even a good one) unless that attempt found
// register 27 unreadable, the outcome judged by the last attempt, and the coefficient of register
// 27 into Cal_Factor.
class ConfigurationRead
{
public:
    ConfigurationRead(Session &session, ConfigurationView &view);

    // Runs the read until its view asks for no further one; the last result.
    ConfigurationResult run();
    // Takes the coefficient (register 27) out of Rx_Data into Cal_Factor; false when it cannot
    // (the module's register 27 unreadable).
    bool EditConfig_Value();

private:
    // One request and its full wait; Read_Fail ends false once a valid reply has been taken.
    // True when that reply's coefficient could not be taken.
    bool runAttempt(bool &Read_Fail, ConfigurationResult &result);

    Session &session_;
    ConfigurationView &view_;
};

} // namespace core
