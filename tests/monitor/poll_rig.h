#pragma once

#include "faulty_serial_control.h"
#include "port_fixture.h"
#include "scripted_message_boxes.h"

#include "link/port_selection.h"
#include "link/serial_port_control.h"
#include "link/transactions.h"
#include "monitor/poll_cycle.h"
#include "ui/toolkit/filled_shape.h"
#include "ui/toolkit/indicator_button.h"
#include "ui/toolkit/timer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace std::chrono_literals;

// The poll cycle wired as the tool wires it, over a virtual module on COM5 at address 1.
struct PollRig
{
    PortFixture ports;
    vmod::VirtualModule &module = ports.addModule(5);
    modlink::ModuleState state;
    modlink::SerialPortControl serial{ports.portMap()};
    FaultySerialControl com{serial};
    QComboBox combo;
    toolkit::Timer rxdTimer{400ms, true};
    toolkit::Timer sampleTimer{300ms};
    toolkit::Timer clockTimer{1000ms};
    toolkit::FilledShape txdLamp, rxdLamp;
    QLineEdit address{QStringLiteral("1")};
    QLabel dc{"0"}, vout{"0"}, iout{"0"}, pwmOut{"0"}, time{"0"}, mult{"0"}, preset{"0"}, limit{"0"}, pwmSetPoint{"0"};
    QLabel version{"---"};
    toolkit::IndicatorButton up, down, presetLed, vinEn;
    ScriptedMessageBoxes boxes;
    modlink::Transactions link{state, com, rxdTimer, rxdLamp, boxes};
    modlink::PortSelection selection{state, com, combo, sampleTimer, clockTimer, boxes, ports.portMap()};
    monitor::PollCycle poll{state,
                            link,
                            selection,
                            monitor::PollControls{address, dc, vout, iout, pwmOut, time, mult, preset, limit,
                                                  pwmSetPoint, version, {&up, &down, &presetLed, &vinEn}, txdLamp,
                                                  rxdLamp}};
    // Lamp colours as (TXD, RXD) each time a request reaches the module, and at each change.
    QList<std::pair<bool, bool>> lampsAtRequests;

    PollRig()
    {
        state.Language = modlink::kChinese;
        selection.setLink(link);
        QObject::connect(&sampleTimer, &toolkit::Timer::tick, &poll, &monitor::PollCycle::onSampleTimerTick);
        QObject::connect(&module, &vmod::VirtualModule::requestReceived, &poll, [this] {
            lampsAtRequests.append({txdLamp.fillColor() == toolkit::kGreen, rxdLamp.fillColor() == toolkit::kGreen});
        });
    }

    QStringList shownTexts() const
    {
        return {dc.text(),   vout.text(),   iout.text(),  pwmOut.text(),      mult.text(),
                time.text(), preset.text(), limit.text(), pwmSetPoint.text(), version.text()};
    }
    QList<bool> leds() const
    {
        return {!up.showsButtonFace(), !down.showsButtonFace(), !presetLed.showsButtonFace(), !vinEn.showsButtonFace()};
    }
};

