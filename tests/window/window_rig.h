#pragma once

#include "faulty_serial_control.h"
#include "port_fixture.h"
#include "scripted_message_boxes.h"

#include "core/serial_port_control.h"
#include "core/transactions.h"
#include "window/clock.h"
#include "window/main_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QTest>

#include <memory>

// A clock that gives the readings it was handed, one per call, and keeps giving the last one.
class FakeClock : public window::Clock
{
public:
    QDateTime now() const override
    {
        ++reads;
        if (readings.size() > 1)
            return readings.takeFirst();
        return readings.isEmpty() ? QDateTime() : readings.first();
    }

    mutable QList<QDateTime> readings {QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))};
    mutable int reads = 0;
};

// The text a control shows: a text box's text, a frame's, a button's or a label's caption, or
// the current entry of a drop-down list.
inline QString shownText(const QWidget &control)
{
    if (const auto *field = qobject_cast<const QLineEdit *>(&control))
        return field->text();
    if (const auto *frame = qobject_cast<const QGroupBox *>(&control))
        return frame->title();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(&control))
        return label->text();
    if (const auto *list = qobject_cast<const QComboBox *>(&control))
        return list->currentText();
    return {};
}

// What the window's end of the program found when it was called.
struct ProgramEnd
{
    qint64 atMs = 0; // since the rig was made
    bool exchangeWaiting = false;
    bool portOpen = false;
};

// The main window over pseudo-terminals of the test's own (PortFixture: COMn is <tempdir>/COMn),
// with message boxes answered from a script, a fake clock, and an end of the program that is
// recorded instead of ending the test. Com1 is the real serial control behind `com`, which can
// inject failures.
struct WindowRig
{
    PortFixture ports;
    core::SerialPortControl serial {ports.portMap()};
    FaultySerialControl com {serial};
    ScriptedMessageBoxes boxes;
    FakeClock clock;
    QList<ProgramEnd> ends;
    QElapsedTimer elapsed = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    std::unique_ptr<window::MainWindow> window;

    explicit WindowRig(std::initializer_list<int> modulePorts = {})
    {
        for (const int port : modulePorts)
            ports.addModule(port);
        window::MainWindowSeams seams;
        seams.portMap = ports.portMap();
        seams.serialControl = &com;
        seams.messageBoxes = &boxes;
        seams.clock = &clock;
        seams.endProgram = [this] {
            ends.append({elapsed.elapsed(), window->transactions().exchangeWaiting(), serial.portOpen()});
        };
        window = std::make_unique<window::MainWindow>(std::move(seams));
    }

    window::MainWindow &main() { return *window; }

    // The start-up, then the window on screen, as the program does it.
    window::MainWindow &startAndShow()
    {
        window->startUp();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the window was not shown");
        return *window;
    }

    template <typename Widget = QWidget> Widget *control(QStringView name)
    {
        auto *widget = qobject_cast<Widget *>(window->control(name));
        if (!widget)
            qFatal("no control %s of that kind", qPrintable(name.toString()));
        return widget;
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &shown : boxes.shown)
            texts << shown.message.text;
        return texts;
    }
};
