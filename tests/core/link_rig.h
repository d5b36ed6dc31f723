#pragma once

#include "faulty_serial_control.h"
#include "port_fixture.h"
#include "scripted_link_operator.h"

#include "core/protocol.h"
#include "core/serial_port_control.h"
#include "core/timer.h"
#include "core/transactions.h"

using namespace std::chrono_literals;

// The tool's link on one side of a pty and the virtual module (COM5, address 1) on the other,
// in one event loop. The serial control is real; `com` can inject failures into it. The link
// speaks to no widget: `repliesTaken` counts the replies it reports for the receive lamp.
struct LinkRig
{
    static constexpr int kPort = 5;

    PortFixture ports;
    virtual_module::VirtualModule &module = ports.addModule(kPort);
    core::ModuleState state;
    core::SerialPortControl serial {ports.portMap()};
    FaultySerialControl com {serial};
    ScriptedLinkOperator linkOperator;
    core::Transactions link {state, com};
    core::Timer &rxdTimer = link.Rxd_Timer;
    // WriteConfig_Value's question, answered by the script.
    std::function<bool()> retry = [this] { return linkOperator.retryUnansweredCommand(); };
    int repliesTaken = 0;

    LinkRig()
    {
        QObject::connect(&link, &core::Transactions::replyTaken, &link, [this] { ++repliesTaken; });
        serial.setCommPort(kPort);
        serial.setPortOpen(true);
        serial.setSettings(core::kLineSettings);
        serial.setInBufferCount(0);
    }

    // The reply the module gives to a read of `count` registers from `start`.
    QByteArray expectedReadReply(int start, int count) const
    {
        QByteArray body;
        body.append(char(module.address())).append(char(3)).append(char(2 * count));
        for (int r = start; r < start + count; ++r) {
            const auto value = module.registerValue(r);
            body.append(char(value >> 8)).append(char(value & 0xFF));
        }
        return virtual_module::withCrc(body);
    }
};
