#pragma once

#include "link/module_state.h"
#include "link/serial_control.h"

#include <QObject>

#include <chrono>
#include <cstdint>

namespace toolkit {
class Timer;
class FilledShape;
class MessageBoxes;
} // namespace toolkit

namespace modlink {

using namespace std::chrono_literals;

inline constexpr auto kReadReplyTimeout = 400ms;
inline constexpr auto kCommandReplyTimeout = 400ms;
inline constexpr auto kBlockWriteReplyTimeout = 1000ms;
inline constexpr int kCommandReplyLength = 8;

// The three request-reply exchanges with the module. Each sends one frame, then waits for the
// reply by running the event pump until exactly the expected number of bytes is waiting or
// Rxd_Timer has ticked. Handlers of other events (timers, clicks, the close request) can run
// inside that wait; the exchanges themselves are not re-entrant, and exchangeWaiting() tells the
// callers whether one is waiting now.
//
// A failure that an exchange does not handle itself passes to its caller as toolkit::Failure:
// then the exchange returns no result.
class Transactions : public QObject
{
    Q_OBJECT
public:
    Transactions(ModuleState &state, SerialControl &Com1, toolkit::Timer &Rxd_Timer, toolkit::FilledShape &RXD_Lamp,
        toolkit::MessageBoxes &messageBoxes, QObject *parent = nullptr);

    // Reads Byte_Count registers from Ats_Start_Addr; true when exactly ComCount bytes came and
    // their CRC matched. The reply lands in Rx_Data (a reply of the right length whose CRC is
    // wrong lands there too).
    bool Read(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count,
        std::uint8_t ComCount);
    // Sends a command; when no 8-byte reply comes, asks the operator whether to try again.
    // False only after Cancel.
    bool WriteConfig_Value(
        std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count);
    // Sends Byte_Count bytes of Tx_Data from Byte_Data_Num on; true when exactly ComCount bytes
    // came. The reply is left in the port's input; the next exchange discards it.
    bool Write_Str_Proess(std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int32_t Ats_Start_Addr,
        std::uint8_t Byte_Count, std::int16_t Byte_Data_Num, std::uint8_t ComCount);

    // The steps every exchange takes to send, shared with the configuration read, which runs an
    // exchange of its own on the same timer: stop the time-out, discard the input, pump once,
    // send the frame (it stays in Com_Buffer).
    void send(const QByteArray &frame);
    // Starts the reply time-out for the frame just sent.
    void startTimeout(std::chrono::milliseconds interval);
    // Pumps events until Rx_Timeout, or (when expectedBytes >= 0) until exactly that many bytes
    // wait. Never spins: each turn waits for the next event.
    void waitForReply(int expectedBytes);

    bool exchangeWaiting() const { return waitDepth_ > 0; }

Q_SIGNALS:
    // The last waiting exchange has stopped waiting.
    void waitEnded();

private:
    void onRxdTimerTick();
    void runCommandAttempt(
        std::uint8_t Ats_Addr, std::uint8_t Ats_Func, std::int16_t Ats_Start_Addr, std::int16_t Byte_Count);

    ModuleState &state_;
    SerialControl &com_;
    toolkit::Timer &rxdTimer_;
    toolkit::FilledShape &rxdLamp_;
    toolkit::MessageBoxes &messageBoxes_;
    int waitDepth_ = 0;
};

} // namespace modlink
