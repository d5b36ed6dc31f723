#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace modlink {

// The data bytes of the calibration block write, Tx_Data(0) to Tx_Data(100).
using TxData = std::array<std::uint8_t, 101>;

// The state the session keeps of its module between exchanges and sequences: what the system
// reads back later. One plain struct with the system's own names; a value used only inside one
// exchange stays a local there.
struct ModuleState
{
    QByteArray Rx_Data; // the last reply taken from the port
    bool Rx_Timeout = false;
    bool Err_Flag = false;
    TxData Tx_Data {};

    std::uint8_t Com_Port = 0;
    bool Port_Ready = false;
    std::int16_t Cal_Factor = 0;
    std::uint8_t Set_Step = 0;
    std::uint8_t Module_Addr = 0;
    std::uint8_t Func_Code = 0;
};

} // namespace modlink
