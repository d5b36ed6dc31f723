#pragma once

#include "tool_rig.h"

using namespace std::chrono_literals;

// The tool's wiring with a virtual module on COM5 at address 1, and what a poll test looks at.
struct PollRig : ToolRig
{
    virtual_module::VirtualModule &module = ports.addModule(5);
    // Lamp colours as (TXD green, RXD green) each time a request reaches the module.
    QList<std::pair<bool, bool>> lampsAtRequests;

    PollRig()
    {
        QObject::connect(&module, &virtual_module::VirtualModule::requestReceived, &poll, [this] {
            lampsAtRequests.append({TXD_Lamp.fillColor() == widgets::kGreen, RXD_Lamp.fillColor() == widgets::kGreen});
        });
    }

    QStringList shownTexts() const { return shown.shownTexts(); }
    QList<bool> leds() const
    {
        const auto inputs = shown.shownInputs();
        return QList<bool>(inputs.begin(), inputs.end());
    }
};
