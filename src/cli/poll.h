#pragma once

#include "cli/exit_status.h"
#include "monitor/decoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace cli {

class ModuleLink;

// What one poll read: the replies of both blocks, the first decoded into the texts the window
// shows, and the calibration coefficient of the second.
struct Reading
{
    QByteArray firstReply; // registers 0 to 20
    QByteArray secondReply; // registers 21 to 40
    monitor::DecodedFirstBlock values;
    std::int16_t coefficient = 0;

    // Registers 0 to 40, 0 to 65535 each.
    QList<int> registers() const;
};

struct PollResult
{
    std::optional<Reading> reading;
    ExitStatus status = ExitStatus::Done;
    QString cause = QStringLiteral("ok"); // for the status column of a watch
    QString message; // for standard error
};

// One poll as the window runs it: registers 0 to 20, then 21 to 40, of the module at `address`,
// each read repeated up to `retries` times when it fails. A coefficient (register 27) above 32767
// is an answer the tool cannot use.
PollResult poll(ModuleLink &link, std::uint8_t address, int retries);

} // namespace cli
