#pragma once

#include <QString>

#include <optional>

namespace core {

// The line's settings as the system hands them to the serial control: "baud,parity,data
// bits,stop bits", for example "9600,n,8,2" (parity n, e, o, m or s; 5 to 8 data bits; 1, 1.5 or
// 2 stop bits). Each serial control turns them into its own system's terms.
struct LineSettings
{
    enum class Parity { None, Even, Odd, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };

    int baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::Two;
};

// The settings that `text` names, or nothing where it names none.
std::optional<LineSettings> parseLineSettings(const QString &text);

} // namespace core
