#pragma once

#include "faulty_serial_control.h"
#include "port_fixture.h"
#include "scripted_message_boxes.h"

#include "link/port_selection.h"
#include "link/serial_port_control.h"
#include "link/transactions.h"
#include "monitor/poll_cycle.h"
#include "settings/calibration.h"
#include "settings/configuration_read.h"
#include "ui/toolkit/filled_shape.h"
#include "ui/toolkit/indicator_button.h"
#include "ui/toolkit/timer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <chrono>

// The tool wired as its main window wires it: the module-level state, Com1 over pseudo-terminals
// of the test's own (PortFixture), the port list, the four timers as the window creates them, the
// lamps and labels, the link, the port selection, the poll cycle, the calibration and the
// configuration read. `main` stands for the window that the operations disable. Com1 is the real
// serial control behind `com`, which can inject failures.
struct ToolRig
{
    PortFixture ports;
    modlink::ModuleState state;
    modlink::SerialPortControl serial {ports.portMap()};
    FaultySerialControl com {serial};

    QWidget main;
    QComboBox COM_Combo;
    toolkit::Timer Sample_Timer {std::chrono::milliseconds(300)};
    toolkit::Timer PCTime_Timer {std::chrono::milliseconds(1000)};
    toolkit::Timer Rxd_Timer {std::chrono::milliseconds(400), true};
    toolkit::Timer Timer1 {settings::kCalibrationStepInterval};
    toolkit::FilledShape TXD_Lamp, RXD_Lamp;

    QLineEdit Soft_ADDR_TextBox {QStringLiteral("1")};
    QLineEdit Txt_Update0 {QStringLiteral("5.0")};
    QLabel dc {QStringLiteral("0")}, vout {QStringLiteral("0")}, iout {QStringLiteral("0")},
        pwmOut {QStringLiteral("0")};
    QLabel time {QStringLiteral("0")}, mult {QStringLiteral("0")}, preset {QStringLiteral("0")},
        limit {QStringLiteral("0")};
    QLabel pwmSetPoint {QStringLiteral("0")}, version {QStringLiteral("---")};
    toolkit::IndicatorButton up, down, presetLed, vinEn;

    ScriptedMessageBoxes boxes;
    modlink::Transactions link {state, com, Rxd_Timer, RXD_Lamp, boxes};
    modlink::PortSelection selection {state, com, COM_Combo, Sample_Timer, PCTime_Timer, boxes, ports.portMap()};
    monitor::PollCycle poll {state, link, selection,
        monitor::PollControls {Soft_ADDR_TextBox, dc, vout, iout, pwmOut, time, mult, preset, limit, pwmSetPoint,
            version, {&up, &down, &presetLed, &vinEn}, TXD_Lamp, RXD_Lamp}};
    settings::Calibration calibration {
        state, link, selection, boxes, Sample_Timer, Timer1, settings::CalibrationControls {main, dc, Txt_Update0}};
    settings::ConfigurationRead configurationRead {state, com, link, selection, boxes, Sample_Timer, PCTime_Timer,
        settings::ConfigurationReadControls {main, Soft_ADDR_TextBox, TXD_Lamp, RXD_Lamp}};

    ToolRig()
    {
        state.Language = modlink::kChinese;
        selection.setLink(link);
        QObject::connect(&Sample_Timer, &toolkit::Timer::tick, &poll, &monitor::PollCycle::onSampleTimerTick);
        QObject::connect(&Timer1, &toolkit::Timer::tick, &calibration, &settings::Calibration::onTimer1Tick);
        selection.setConfigurationRead([this] { configurationRead.Read_Command_Click(); });
        // The last step of the window's load procedure.
        state.Tx_Data[0] = 1;
        state.Tx_Data[1] = 0;
    }

    // Lists the ports as the start-up scan would, without probing: one entry per number.
    void listPorts(std::initializer_list<int> numbers)
    {
        for (int n : numbers)
            COM_Combo.addItem(QStringLiteral("COM%1").arg(n));
    }

    // The operator chooses an entry of the port list.
    void choosePort(int number)
    {
        const int index = COM_Combo.findText(QStringLiteral("COM%1").arg(number));
        COM_Combo.setCurrentIndex(index);
        Q_EMIT COM_Combo.activated(index);
    }
};
