#pragma once

#include "faulty_serial_control.h"
#include "port_fixture.h"
#include "scripted_message_boxes.h"

#include "core/calibration.h"
#include "core/poll_cycle.h"
#include "core/ports.h"
#include "core/serial_port_control.h"
#include "core/timer.h"
#include "core/transactions.h"
#include "widgets/filled_shape.h"
#include "widgets/indicator_button.h"
#include "widgets/value_label.h"
#include "window/calibration_view.h"
#include "window/configuration_view.h"
#include "window/main_window.h"
#include "window/poll_view.h"
#include "window/polling.h"
#include "window/port_list.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

// The tool as its main window wires it, without the start-up and without showing the window: Com1
// over pseudo-terminals of the test's own (PortFixture), message boxes answered from a script.
// Com1 is the real serial control behind `com`, which can inject failures. The members below
// name the window's own controls, timers and behaviours.
struct ToolRig
{
    PortFixture ports;
    core::SerialPortControl serial {ports.portMap()};
    FaultySerialControl com {serial};
    ScriptedMessageBoxes boxes;
    window::MainWindow window {window::MainWindowSeams {
        .portMap = ports.portMap(), .serialControl = &com, .messageBoxes = &boxes, .endProgram = [] {}}};

    core::ModuleState &state = window.state;
    QWidget &main = window;
    QComboBox &COM_Combo = *window.COM_Combo;
    core::Timer &Sample_Timer = window.Sample_Timer;
    core::Timer &PCTime_Timer = window.PCTime_Timer;
    core::Timer &Rxd_Timer = window.transactions().Rxd_Timer;
    core::Timer &Timer1 = window.calibration().Timer1();

    window::PollControls shown = window.pollControls();
    QLineEdit &Soft_ADDR_TextBox = shown.Soft_ADDR_TextBox;
    QLineEdit &Txt_Update0 = *window.Txt_Update.at(0);
    QLabel &dc = shown.dcLabel;
    QLabel &vout = shown.voutLabel;
    QLabel &iout = shown.ioutLabel;
    QLabel &pwmOut = shown.pwmOutLabel;
    QLabel &time = shown.timeLabel;
    QLabel &mult = shown.multLabel;
    QLabel &preset = shown.presetLabel;
    QLabel &limit = shown.limitLabel;
    QLabel &pwmSetPoint = shown.pwmSetPointLabel;
    QLabel &version = shown.ModVer_Label;
    widgets::FilledShape &TXD_Lamp = shown.TXD_Lamp;
    widgets::FilledShape &RXD_Lamp = shown.RXD_Lamp;

    core::Transactions &link = window.transactions();
    core::Ports &linkPorts = window.ports();
    window::PortList &portList = window.portList();
    core::PollCycle &poll = window.pollCycle();
    window::WindowCalibration &calibration = window.calibration();
    window::WindowConfigurationRead &configurationRead = window.configurationRead();

    ToolRig()
    {
        // What the start-up does besides the port scan.
        window.Language = window::kChinese;
        core::prepareCalibrationBlock(state);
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

    // How many configuration reads have ended: each ends with one of its three messages.
    int configurationReadsEnded() const
    {
        int n = 0;
        for (const auto &box : boxes.shown)
            n += box.message.text.endsWith(QStringLiteral("\r\n")) ? 1 : 0;
        return n;
    }
};
