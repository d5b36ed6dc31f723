#pragma once

#include <cstdint>

namespace modlink {

// What the link asks of whoever drives it. The window answers with message boxes in the
// operator's language; the command line answers from its options. The link itself shows nothing.
class LinkOperator
{
public:
    virtual ~LinkOperator() = default;

    // A command got no reply of 8 bytes: true to send it again, false to give up.
    virtual bool retryUnansweredCommand() = 0;
    // The port chosen in the port list (Com_Port) could not be opened.
    virtual void portOpenFailed(std::uint8_t Com_Port) = 0;
};

} // namespace modlink
