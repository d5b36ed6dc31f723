#pragma once

#include "core/decoding.h"
#include "core/poll_cycle.h"
#include "core/session.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

// One poll cycle as a CSV row, the same for `zemtar-cli watch --csv` and the window's record:
// the time, the ten texts as the window shows them, the four inputs (1 active, 0 not), the
// calibration coefficient, the cycle's status, the first block's values as numbers, and the
// cycle's round trip in milliseconds.
namespace core {

// The ten texts of the first block, named and ordered as the records print them: the output
// values, the DC supply, the input potentiometer, the version. `name` heads the CSV column and
// the text line; `key` names the value in JSON, where jq reaches it without quoting.
struct ValueColumn
{
    const char *name;
    const char *key;
    QString DecodedFirstBlock::*text;
};
inline constexpr std::array<ValueColumn, 10> kValueColumns {{
    {"Vout", "vout", &DecodedFirstBlock::vout},
    {"Iout", "iout", &DecodedFirstBlock::iout},
    {"PWM", "pwm", &DecodedFirstBlock::pwmOut},
    {"DC", "dc", &DecodedFirstBlock::dc},
    {"Time", "time", &DecodedFirstBlock::time},
    {"Mult", "mult", &DecodedFirstBlock::mult},
    {"Preset", "preset", &DecodedFirstBlock::preset},
    {"Limit", "limit", &DecodedFirstBlock::limit},
    {"PWM set-point", "pwm_set_point", &DecodedFirstBlock::pwmSetPoint},
    {"Version", "version", &DecodedFirstBlock::version},
}};

// The inputs in the order of InputStates, as the window and CSV name them, and as JSON
// keys.
inline constexpr std::array<const char *, 4> kInputNames {"UP", "DOWN", "PRESET", "VIN EN"};
inline constexpr std::array<const char *, 4> kInputKeys {"up", "down", "preset", "vin_en"};

// The first block's numbers, named as `read --json`'s "values" and the CSV columns after the
// status: vout_v, iout_a, ..., version; each as the exact decimal its registers make.
QStringList numberNames();
QStringList numberTexts(const DecodedNumbers &numbers);

// A read's cause in a few words: "ok", "port not open", "port failure", "time-out",
// "wrong length", "bad CRC".
QString readCause(const BlockRead &read);

// Whether a cycle that failed still read and decoded registers 0 to 20: its second read failed,
// or register 27 held no coefficient. Its texts and numbers are kept; its coefficient is not.
bool firstBlockKept(const PollResult &result);

// A cycle's status: "ok"; for one that failed, its cause, and where the first block was kept,
// which read failed: "time-out" (nothing read), "time-out (registers 21 to 40)",
// "bad coefficient" (register 27 above 32767), "port not open", "bad reply".
QString cycleStatus(const PollResult &result);

// The header and one row. A cycle that read nothing leaves every column empty but the time and
// the status; one that kept its first block leaves the coefficient empty (and the round trip,
// which is that of a whole cycle). Each ends without a line break.
QString sampleCsvHeader();
QString sampleCsvRow(const QDateTime &time, const PollResult &result);

} // namespace core
