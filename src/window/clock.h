#pragma once

#include <QDateTime>

namespace window {

// The PC's date and time, behind a seam so that tests can set it.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

} // namespace window
