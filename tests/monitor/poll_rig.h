#pragma once

#include "tool_rig.h"

using namespace std::chrono_literals;

// The tool's wiring with a virtual module on COM5 at address 1, and what a poll test looks at.
struct PollRig : ToolRig
{
    vmod::VirtualModule &module = ports.addModule(5);
    // Lamp colours as (TXD green, RXD green) each time a request reaches the module.
    QList<std::pair<bool, bool>> lampsAtRequests;

    PollRig()
    {
        QObject::connect(&module, &vmod::VirtualModule::requestReceived, &poll, [this] {
            lampsAtRequests.append({TXD_Lamp.fillColor() == toolkit::kGreen, RXD_Lamp.fillColor() == toolkit::kGreen});
        });
    }

    QStringList shownTexts() const
    {
        return {dc.text(), vout.text(), iout.text(), pwmOut.text(), mult.text(), time.text(), preset.text(),
            limit.text(), pwmSetPoint.text(), version.text()};
    }
    QList<bool> leds() const
    {
        return {!up.showsButtonFace(), !down.showsButtonFace(), !presetLed.showsButtonFace(), !vinEn.showsButtonFace()};
    }
};
