#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace core {

// The data bytes of the calibration block write, Tx_Data(0) to Tx_Data(100).
using TxData = std::array<std::uint8_t, 101>;

// The state the session keeps of its module between exchanges and sequences: what the system
// reads back later. One plain struct with the system's own names; a value used only inside one
// exchange or one sequence stays there.
struct ModuleState
{
    QByteArray Rx_Data; // the last reply taken from the port
    TxData Tx_Data {}; // the calibration block, sent by the block write of the calibration

    std::uint8_t Com_Port = 0; // the port that is opened again when it is found closed
    std::int16_t Cal_Factor = 0; // the module's coefficient, from register 27
    std::uint8_t Set_Step = 0; // the calibration's next step
};

} // namespace core
