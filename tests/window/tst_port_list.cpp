/*
 * Checks how the window's port list is filled, which port it opens at startup and on a later
 * choice, and what the operator sees when an open fails. Each test builds a PortsRig with virtual
 * modules behind chosen COM numbers. Some tests also hold ports open from a second QSerialPort so
 * the tool's open fails. The tests then call Scan_Ports, choose, Open_Port or Open_Selected_Port
 * and check the combo box, the serial link, the shared state, the shown message boxes, the timers
 * and polling.
 */
#include "tool_rig.h"

#include <QSerialPort>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

// The port list of the window over ports of the test's own: each listed number has a virtual
// module behind it; `holdByAnotherProgram` opens a port the way another program would, with its
// lock, so that the tool's open fails with "already open".
struct PortsRig : ToolRig
{
    // Refers to the rig's own combo box, so the helpers below and the tests read and drive the
    // same widget the window uses.
    QComboBox &combo = COM_Combo;
    // Each element keeps one port open with its lock; clearing the vector closes them, which is
    // how releaseAll makes the ports openable again.
    std::vector<std::unique_ptr<QSerialPort>> otherPrograms;

    // Adds one virtual module per listed number; an empty list leaves the rig with no usable port
    // at all.
    explicit PortsRig(std::initializer_list<int> usable)
    {
        for (int port : usable)
            ports.addModule(port);
    }

    void holdByAnotherProgram(int port)
    {
        auto other = std::make_unique<QSerialPort>(ports.pathOf(port));
        // A failed open here marks the test failed, since a port that is not really held would
        // make the later "already open" checks meaningless.
        QVERIFY(other->open(QIODevice::ReadWrite));
        otherPrograms.push_back(std::move(other));
    }
    void releaseAll() { otherPrograms.clear(); }

    // The operator picks an entry of the list.
    void choose(const QString &entry)
    {
        const int index = combo.findText(entry);
        // findText gives -1 for an entry that is not listed, so a misspelt entry stops here
        // instead of choosing nothing.
        QVERIFY(index >= 0);
        combo.setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only on user interaction;
        // emitting it by hand runs the same handler an operator's pick would.
        Q_EMIT combo.activated(index);
    }

    QStringList entries() const
    {
        QStringList list;
        // Collects the texts in list order, so comparing with a QStringList also checks the order
        // of the entries.
        for (int i = 0; i < combo.count(); ++i)
            list << combo.itemText(i);
        return list;
    }

    bool polling() { return window.polling().running(); }
};

class TestPortList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With nothing to list, the scan leaves no selection, the port not ready, no message and both
    // timers stopped, and Com_Port ends as 16.
    void noUsablePort()
    {
        PortsRig rig({});
        rig.portList.Scan_Ports();
        QCOMPARE(rig.combo.count(), 0);
        QCOMPARE(rig.combo.currentIndex(), -1);
        QVERIFY(!rig.window.portList().Port_Ready);
        QCOMPARE(rig.state.Com_Port, std::uint8_t(16));
        QVERIFY(rig.boxes.shown.isEmpty());
        QVERIFY(!rig.Sample_Timer.isEnabled() && !rig.PCTime_Timer.isEnabled());
    }

    void lastListedPortIsOpenedAndPolled()
    {
        // The scan lists both modules and opens the last one, COM5, keeping its device path as the
        // entry's tooltip; this startup open neither ends a configuration read nor shows a
        // message.
        PortsRig rig({3, 5});
        rig.portList.Scan_Ports();
        QCOMPARE(rig.entries(), (QStringList {"COM3", "COM5"}));
        QCOMPARE(rig.combo.itemData(1, Qt::ToolTipRole).toString(), rig.ports.pathOf(5));
        QCOMPARE(rig.combo.currentText(), QStringLiteral("COM5"));
        QCOMPARE(rig.serial.commPort(), 5);
        QVERIFY(rig.serial.portOpen());
        QVERIFY(rig.window.portList().Port_Ready);
        QVERIFY(rig.polling());
        QCOMPARE(rig.configurationReadsEnded(), 0);
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void entriesUpToCom16()
    {
        // Two-digit numbers are listed as given, COM16 included, and a later choice of COM10 moves
        // both the serial link and the state's Com_Port to 10.
        PortsRig rig({10, 16});
        rig.portList.Scan_Ports();
        QCOMPARE(rig.entries(), (QStringList {"COM10", "COM16"}));
        QCOMPARE(rig.serial.commPort(), 16);
        rig.choose(QStringLiteral("COM10"));
        QCOMPARE(rig.serial.commPort(), 10);
        QCOMPARE(rig.state.Com_Port, std::uint8_t(10));
    }

    void startupFallsBackToTheEntryBefore()
    {
        // With COM5 held elsewhere, the startup open of the last entry fails and the entry before
        // it, COM3, is opened instead, without any message.
        PortsRig rig({3, 5});
        rig.holdByAnotherProgram(5);
        rig.portList.Scan_Ports();
        QCOMPARE(rig.entries(), (QStringList {"COM3", "COM5"})); // a port in use is listed
        QCOMPARE(rig.combo.currentText(), QStringLiteral("COM3"));
        QCOMPARE(rig.serial.commPort(), 3);
        QVERIFY(rig.window.portList().Port_Ready);
        QVERIFY(rig.polling());
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void startupGivesUp_data()
    {
        // Rows: a single entry whose open fails, and two entries where both the last one and the
        // fallback before it fail.
        QTest::addColumn<QList<int>>("usable");
        QTest::newRow("the only entry fails") << QList<int> {3};
        QTest::newRow("the retry fails too") << QList<int> {3, 5};
    }
    void startupGivesUp()
    {
        QFETCH(QList<int>, usable);
        // Modules are added here one by one so that each can be held right after it exists.
        PortsRig rig({});
        for (int port : usable) {
            rig.ports.addModule(port);
            rig.holdByAnotherProgram(port);
        }
        rig.portList.Scan_Ports();
        // Ports whose open failed stay listed; only the selection is cleared.
        QCOMPARE(rig.combo.count(), usable.size());
        QCOMPARE(rig.combo.currentIndex(), -1);
        QVERIFY(!rig.window.portList().Port_Ready);
        QVERIFY(rig.boxes.shown.isEmpty());
        QVERIFY(!rig.Sample_Timer.isEnabled() && !rig.PCTime_Timer.isEnabled());

        // Choosing a port afterwards that opens runs the configuration read once and polls.
        rig.releaseAll();
        rig.choose(QStringLiteral("COM3"));
        QCOMPARE(rig.configurationReadsEnded(), 1);
        QVERIFY(rig.window.portList().Port_Ready);
        QVERIFY(rig.polling());
        // A second choice of the same port must not start the configuration read again, so the
        // count stays at 1.
        rig.choose(QStringLiteral("COM3"));
        QCOMPARE(rig.configurationReadsEnded(), 1);
    }

    void choosingCom1NeverStartsTheConfigurationRead()
    {
        // COM1 behaves apart: after a failed startup, choosing it opens the port and polls, yet no
        // configuration read ends and Port_Ready stays false.
        PortsRig rig({1});
        rig.holdByAnotherProgram(1);
        rig.portList.Scan_Ports();
        QVERIFY(!rig.window.portList().Port_Ready);
        rig.releaseAll();
        rig.choose(QStringLiteral("COM1"));
        QCOMPARE(rig.configurationReadsEnded(), 0);
        QVERIFY(!rig.window.portList().Port_Ready);
        QVERIFY(rig.polling());
    }

    void choosingAPortInUseShowsTheMessageAndStopsPolling_data()
    {
        // The message follows the window's Language: the Chinese text names the port and carries
        // trailing spaces, the English one does neither.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("Chinese") << "Chinese" << QStringLiteral("Com5打开错误！       ") << QStringLiteral("错误");
        QTest::newRow("English") << "English" << QStringLiteral("The COM can't open!") << QStringLiteral("Error");
    }
    void choosingAPortInUseShowsTheMessageAndStopsPolling()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, title);
        PortsRig rig({3, 5});
        rig.holdByAnotherProgram(5);
        rig.portList.Scan_Ports();
        // Startup fell back to COM3, so polling runs before the failing choice; the checks below
        // show that the failure stops both timers.
        QVERIFY(rig.polling());
        rig.window.Language = language;
        rig.choose(QStringLiteral("COM5"));
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].message,
            (widgets::Message {text, title, widgets::MessageIcon::Warning, widgets::MessageButtons::Ok}));
        QVERIFY(!rig.Sample_Timer.isEnabled());
        QVERIFY(!rig.PCTime_Timer.isEnabled());
    }

    void openPortKeepsWhateverPortIsOpen()
    {
        // Open_Port returns true when a port is already open and leaves it as it is, even though
        // Com_Port now names another port.
        PortsRig rig({3, 5});
        rig.portList.Scan_Ports();
        QCOMPARE(rig.serial.commPort(), 5);
        rig.state.Com_Port = 3;
        QVERIFY(rig.linkPorts.Open_Port());
        QCOMPARE(rig.serial.commPort(), 5);
        QVERIFY(rig.serial.portOpen());
    }

    void openPortOpensAClosedPortAndFailsQuietly()
    {
        // No scan runs here, so the first Open_Port opens the closed link on Com_Port; once it is
        // marked closed, opening a number without a module returns false and, unlike
        // Open_Selected_Port, shows no message.
        PortsRig rig({3});
        rig.state.Com_Port = 3;
        QVERIFY(rig.linkPorts.Open_Port());
        QCOMPARE(rig.serial.commPort(), 3);
        rig.serial.setPortOpen(false);
        rig.state.Com_Port = 4; // nothing behind it
        QVERIFY(!rig.linkPorts.Open_Port());
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void openSelectedPortWithNothingSelected()
    {
        // With an empty list the selected text is empty, its port number is 0, and the open fails
        // with the Chinese message for Com0, Chinese being the language before any change.
        PortsRig rig({});
        QVERIFY(!rig.portList.Open_Selected_Port());
        QCOMPARE(rig.state.Com_Port, std::uint8_t(0));
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].message,
            (widgets::Message {QStringLiteral("Com0打开错误！       "), QStringLiteral("错误"),
                widgets::MessageIcon::Warning, widgets::MessageButtons::Ok}));
    }

    void openSelectedPortReopens()
    {
        PortsRig rig({3, 5});
        rig.portList.Scan_Ports();
        // Three bytes sent by the module wait in the input buffer; reopening the selected port,
        // still COM5, must leave that buffer empty.
        rig.ports.module(5).sendRaw(QByteArrayLiteral("old"));
        // QTRY_COMPARE retries until the three bytes have arrived, so the reopen surely has
        // something to discard.
        QTRY_COMPARE(rig.serial.inBufferCount(), 3);
        QVERIFY(rig.portList.Open_Selected_Port());
        QCOMPARE(rig.serial.commPort(), 5);
        QCOMPARE(rig.serial.inBufferCount(), 0);
    }

    void portNumberOfAListText_data()
    {
        // The number after the three-letter prefix: COM12 gives 12, the mixed-case Com7 gives 7,
        // and an empty text gives 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("COM3") << "COM3" << 3;
        QTest::newRow("COM12") << "COM12" << 12;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("Com7") << "Com7" << 7;
    }
    void portNumberOfAListText()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        QCOMPARE(int(core::Ports::portNumberOf(text)), port);
    }
};

QTEST_MAIN(TestPortList)
#include "tst_port_list.moc"
