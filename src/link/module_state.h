#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace modlink {

// The module-level state of the main window, shared by the link, the poll, the settings and the
// window. One plain struct with the system's own names; each behaviour takes it by reference.
struct ModuleState
{
    // The CRC register and the header bytes of the frame being built.
    std::uint8_t CRC_H = 0xFF;
    std::uint8_t CRC_L = 0xFF;
    std::uint8_t Addr_H = 0;
    std::uint8_t Addr_L = 0;
    std::uint8_t Count_H = 0;
    std::uint8_t Count_L = 0;

    QByteArray Com_Buffer; // the frame handed to the port, and the bytes taken from it
    QByteArray Rx_Data; // the last reply taken from the port
    bool Rx_Timeout = false;
    bool Err_Flag = false;
    std::array<std::uint8_t, 101> Tx_Data {}; // data bytes of the calibration block write

    std::uint8_t Com_Port = 0;
    bool Port_Ready = false;
    std::int16_t Cal_Factor = 0;
    std::uint8_t Set_Step = 0;
    std::uint8_t Module_Addr = 0;
    std::uint8_t Func_Code = 0;
    QString Language;
};

inline const QString kChinese = QStringLiteral("Chinese");
inline const QString kEnglish = QStringLiteral("English");

// Texts are shown in Chinese when Language is exactly "Chinese", in English otherwise.
inline bool isChinese(const ModuleState &state) { return state.Language == kChinese; }

} // namespace modlink
