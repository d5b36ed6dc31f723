/*
 * Tests the configuration read that starts when a port is chosen, run against a virtual module on
 * COM5, and checks what the read leaves behind. ReadRig builds on ToolRig, sets Cal_Factor to 999
 * and takes a snapshot each time a message box is open. A snapshot holds the time, the module's
 * request count and whether the window and both timers were enabled. Each test sets registers or
 * queues faults, lists ports and chooses one. It then compares the boxes shown, the requests
 * received and their spacing, Cal_Factor, Rx_Data, the lamps and resumed().
 */
#include "check.h"
#include "frame_vectors.h"
#include "timing.h"
#include "tool_rig.h"

#include <QDateTime>
#include <QTest>

using namespace std::chrono_literals;
using virtual_module::Fault;

namespace {

// The module is attached at this port number, so tests list and choose it to reach that module.
constexpr int kModulePort = 5;
// Kept as space-separated hex so a mismatched request prints readably; both requests of a read are
// compared with this one frame.
const QByteArray kRequest = frames::kReadSecondBlock.toHex(' ');
// Every attempt waits its whole reply time-out, however soon the reply is there.
const timing::Window kAttempt = timing::around(core::kConfigurationReplyTimeout);

// Wall-clock milliseconds, the scale of each request's msecsSinceEpoch, so box times and request
// times can be subtracted.
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The expected texts keep their leading and trailing spaces and the trailing \r\n exactly as the
// tests expect them.
const widgets::Message kReadError {QStringLiteral("    读配置错误！             \r\n"), QStringLiteral("读配置错误"),
    widgets::MessageIcon::Warning, widgets::MessageButtons::RetryCancel};
// The completion box has no icon and only Ok, so it never leads to another attempt.
const widgets::Message kCompletion {QStringLiteral("     读配置完成！     \r\n"), QStringLiteral("完成"),
    widgets::MessageIcon::None, widgets::MessageButtons::Ok};
// Offers Retry and Cancel like the read error box, so a Retry answer here can start a further
// attempt.
const widgets::Message kCommunicationFailure {QStringLiteral("      通讯不能正常连接！           \r\n"),
    QStringLiteral("通讯失败"), widgets::MessageIcon::Warning, widgets::MessageButtons::RetryCancel};

// Maps the message column of the data tables to a constant; any name other than "read error" or
// "completion" gives kCommunicationFailure, so a misspelt name expects the failure box.
widgets::Message messageNamed(const QString &name)
{
    if (name == QLatin1String("read error"))
        return kReadError;
    if (name == QLatin1String("completion"))
        return kCompletion;
    return kCommunicationFailure;
}

} // namespace

// A tool whose start-up selection found no port: nothing selected, Port_Ready False, no polling.
// A module at address 1 waits on COM5.
struct ReadRig : ToolRig
{
    // Bound through the base's ports when the rig is built, so every test's module sits on COM5
    // before any port is listed.
    virtual_module::VirtualModule &module = ports.addModule(kModulePort);

    // What the tool looked like at each message box, while it was open.
    struct AtBox
    {
        // Wall-clock time while the box was open, subtracted from request times to measure the
        // last wait.
        qint64 atMs;
        // Requests received so far, which shows how many attempts came before this box.
        qsizetype requests;
        // These three must all be false at every box for resumed() to pass.
        bool windowEnabled;
        bool sampling;
        bool clockRunning;
    };
    // One entry per box, in the order shown; each Retry answer that leads to another box adds one.
    QList<AtBox> atBoxes;

    ReadRig()
    {
        // 999 marks an untouched coefficient: a test ending with Cal_Factor 999 shows nothing was
        // stored.
        state.Cal_Factor = 999;
        // Runs while each box is open, so the snapshot records the state during the box and not
        // after it closes.
        boxes.whileOpen = [this](const widgets::Message &) {
            atBoxes.append({nowMs(), module.requests().size(), main.isEnabled(), Sample_Timer.isEnabled(),
                PCTime_Timer.isEnabled()});
        };
    }

    // The reply of a correct module to the read, with its CRC.
    QByteArray expectedReply() const
    {
        QByteArray body;
        // Address 1, function 3 and a byte count of 40: 20 registers of 2 bytes each, giving 43
        // bytes before the CRC and 45 with it.
        body.append(char(1)).append(char(3)).append(char(40));
        // High byte first: 1234 is 0x04D2, giving 0x04 then 0xD2, and register 27 lands at offsets
        // 15 and 16.
        for (int r = 21; r <= 40; ++r)
            body.append(char(module.registerValue(r) >> 8)).append(char(module.registerValue(r) & 0xFF));
        // Tests compare only the first 43 bytes of this frame, which leaves the CRC out.
        return virtual_module::withCrc(body);
    }

    // Every way out: the window usable, polling at 500 ms and the clock at 1000 ms; while a
    // message was open, the window disabled and both timers stopped.
    Check resumed() const
    {
        // Starts true and is ANDed over every snapshot, so a run with no boxes passes this item.
        bool stoppedAtBoxes = true;
        for (const AtBox &box : atBoxes)
            stoppedAtBoxes = stoppedAtBoxes && !box.windowEnabled && !box.sampling && !box.clockRunning;
        // Listed so that the first condition that does not hold names the failure.
        return firstFailure({
            {main.isEnabled(), "the window is disabled"},
            {Sample_Timer.isEnabled(), "polling does not run"},
            {Sample_Timer.interval() == 500ms, "polling is not at 500 ms"},
            {PCTime_Timer.isEnabled(), "the clock does not run"},
            {PCTime_Timer.interval() == 1000ms, "the clock is not at 1000 ms"},
            {stoppedAtBoxes, "a message box was open with the window usable or a timer running"},
        });
    }
};

class TestConfigurationRead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A module that answers correctly still gets two requests, and the read then ends in a single
    // completion box.
    void aCorrectModuleCompletesAfterTwoAttempts()
    {
        ReadRig rig;
        // Register 27 is the source of the coefficient, checked below as Cal_Factor 1234.
        rig.module.setRegister(27, 1234);
        rig.listPorts({kModulePort});

        // Choosing the port starts the read; everything checked below has happened by the time
        // this returns.
        rig.choosePort(kModulePort);

        // Port_Ready is true after choosing a listed port that has a module behind it.
        QVERIFY(rig.window.portList().Port_Ready);
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].message, kCompletion);
        const Check resumed = rig.resumed();
        QVERIFY2(resumed, resumed.why());
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(1234));

        const auto &requests = rig.module.requests();
        // Two identical requests, though the first reply was already good.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].bytes.toHex(' '), kRequest);
        QCOMPARE(requests[1].bytes.toHex(' '), kRequest);
        // Each attempt waits its full 500 ms, though the reply is there within milliseconds.
        const qint64 gap = requests[1].msecsSinceEpoch - requests[0].msecsSinceEpoch;
        QVERIFY2(kAttempt.holds(gap), kAttempt.describe(gap));
        // From the second request to the completion box: the second attempt also waits its whole
        // time-out.
        const qint64 lastWait = rig.atBoxes[0].atMs - requests[1].msecsSinceEpoch;
        QVERIFY2(kAttempt.holds(lastWait), kAttempt.describe(lastWait));

        // The reply without its CRC, padded with zeros to 51 bytes.
        QCOMPARE(rig.state.Rx_Data.size(), 51);
        QCOMPARE(rig.state.Rx_Data.first(43), rig.expectedReply().first(43));
        QCOMPARE(rig.state.Rx_Data.sliced(43), QByteArray(8, '\0'));
        // After a good reply the receive lamp is green and the transmit lamp white.
        QCOMPARE(rig.RXD_Lamp.fillColor(), widgets::kGreen);
        QCOMPARE(rig.TXD_Lamp.fillColor(), widgets::kWhite);

        // It runs at most once in the life of the tool.
        rig.choosePort(kModulePort);
        // Choosing the same port again shows no new box, so no second read happened.
        QCOMPARE(rig.boxes.shown.size(), 1);
        // Polling still runs after the repeated choice.
        QVERIFY(rig.Sample_Timer.isEnabled());
    }

    // Each row sets the module's faults and expects one box, a request count, a Cal_Factor, the
    // RXD lamp state and an Rx_Data size.
    void outcomes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("register27");
        QTest::addColumn<QList<int>>("faults"); // one per request, in order
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("calFactor");
        QTest::addColumn<bool>("rxdGreen");
        QTest::addColumn<int>("rxDataSize");

        // A late answer to the first request and none to the second still store 1234 and 51 bytes,
        // yet the failure box shows and the lamp is not green.
        QTest::newRow("only the first request answered: first coefficient kept")
            << "1" << 1234 << QList<int> {int(Fault::Late), int(Fault::NoAnswer)} << "communication failure" << 2
            << 1234 << false << 51;
        // Extra bytes make a 46-byte reply: nothing is stored, Cal_Factor stays 999 and Rx_Data
        // stays empty.
        QTest::newRow("46 bytes count as no reply")
            << "1" << 1234 << QList<int> {int(Fault::ExtraBytes), int(Fault::ExtraBytes)} << "communication failure"
            << 2 << 999 << false << 0;
        // 45 bytes with a bad CRC are kept in Rx_Data and turn the lamp green, but the coefficient
        // is not taken.
        QTest::newRow("45 bytes with a bad CRC count as no reply, lamp green")
            << "1" << 1234 << QList<int> {int(Fault::BadCrc), int(Fault::BadCrc)} << "communication failure" << 2 << 999
            << true << 45;
        QTest::newRow("no reply") << "1" << 1234 << QList<int> {int(Fault::NoAnswer), int(Fault::NoAnswer)}
                                  << "communication failure" << 2 << 999 << false << 0;
        // 0x7FFF, 32767, is the largest value an int16 holds, and it is stored unchanged.
        QTest::newRow("0x7FFF is taken") << "1" << 0x7FFF << QList<int> {} << "completion" << 2 << 32767 << true << 51;
        // Address text 300 leads to no request at all and straight to the failure box.
        QTest::newRow("address 300 sends nothing")
            << "300" << 1234 << QList<int> {} << "communication failure" << 0 << 999 << false << 0;
    }
    void outcomes()
    {
        QFETCH(QString, address);
        QFETCH(int, register27);
        QFETCH(QList<int>, faults);
        QFETCH(QString, message);
        QFETCH(int, requests);
        QFETCH(int, calFactor);
        QFETCH(bool, rxdGreen);
        QFETCH(int, rxDataSize);
        ReadRig rig;
        // The address text must be set before the port is chosen, because choosing starts the
        // read.
        rig.Soft_ADDR_TextBox.setText(address);
        rig.module.setRegister(27, std::uint16_t(register27));
        // Queued in order, so the first listed fault hits the first request.
        for (int fault : faults)
            rig.module.queueFault({Fault(fault)});
        rig.listPorts({kModulePort});

        rig.choosePort(kModulePort);

        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].message, messageNamed(message));
        QCOMPARE(rig.module.requests().size(), requests);
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(calFactor));
        QCOMPARE(rig.RXD_Lamp.fillColor() == widgets::kGreen, rxdGreen);
        QCOMPARE(rig.state.Rx_Data.size(), rxDataSize);
        // Only rows that stored data are compared; the 45-byte bad-CRC row also matches in its
        // first 43 bytes.
        if (rxDataSize > 0)
            QCOMPARE(rig.state.Rx_Data.first(43), rig.expectedReply().first(43));
        const Check resumed = rig.resumed();
        QVERIFY2(resumed, resumed.why());
    }

    void retryMakesExactlyOneMoreAttempt_data()
    {
        QTest::addColumn<int>("register27");
        QTest::addColumn<bool>("answering");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<qsizetype>>("requestsAtBoxes");
        // A coefficient that does not fit 16 bits skips the automatic repeat.
        QTest::newRow("register 27 is 0x8000") << 0x8000 << true << "read error" << QList<qsizetype> {1, 2, 3};
        // The first box comes after the two automatic attempts, and each Retry adds one request:
        // 2, 3, 4.
        QTest::newRow("no reply") << 1000 << false << "communication failure" << QList<qsizetype> {2, 3, 4};
    }
    void retryMakesExactlyOneMoreAttempt()
    {
        QFETCH(int, register27);
        QFETCH(bool, answering);
        QFETCH(QString, message);
        QFETCH(QList<qsizetype>, requestsAtBoxes);
        ReadRig rig;
        rig.module.setRegister(27, std::uint16_t(register27));
        // Four missing answers cover the two automatic attempts and the two Retry attempts.
        if (!answering)
            for (int i = 0; i < 4; ++i)
                rig.module.queueFault({Fault::NoAnswer});
        // Answers are used in order: two Retry answers then Cancel, which gives three boxes in
        // all.
        rig.boxes.answers = {
            widgets::MessageAnswer::Retry, widgets::MessageAnswer::Retry, widgets::MessageAnswer::Cancel};
        rig.listPorts({kModulePort});

        rig.choosePort(kModulePort);

        QList<qsizetype> seen;
        for (const auto &box : rig.atBoxes)
            seen.append(box.requests);
        QCOMPARE(seen, requestsAtBoxes);
        for (const auto &shown : rig.boxes.shown)
            QCOMPARE(shown.message, messageNamed(message));
        // Each Retry is one attempt of 500 ms.
        for (int i = 1; i < rig.atBoxes.size(); ++i) {
            // Consecutive boxes are one full attempt apart, since each Retry waits the whole
            // time-out.
            const qint64 gap = rig.atBoxes[i].atMs - rig.atBoxes[i - 1].atMs;
            QVERIFY2(kAttempt.holds(gap), kAttempt.describe(gap));
        }
        // Neither row stores a coefficient, so the 999 marker stays.
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(999));
        const Check resumed = rig.resumed();
        QVERIFY2(resumed, resumed.why());
    }

    void choosingCom1NeverStartsIt()
    {
        ReadRig rig;
        // A module also answers on COM1, so only the port choice keeps the read from running
        // there.
        rig.ports.addModule(1);
        rig.listPorts({1, kModulePort});

        // Choosing COM1 leaves Port_Ready false, shows no box and keeps polling.
        rig.choosePort(1);
        QVERIFY(!rig.window.portList().Port_Ready);
        QVERIFY(rig.boxes.shown.isEmpty());
        QVERIFY(rig.Sample_Timer.isEnabled());

        rig.choosePort(kModulePort);
        QCOMPARE(rig.boxes.shown.size(), 1);
        // Going back to COM1 and then to COM5 again shows no second box: the read ran once.
        rig.choosePort(1);
        rig.choosePort(kModulePort);
        QCOMPARE(rig.boxes.shown.size(), 1);
        const Check resumed = rig.resumed();
        QVERIFY2(resumed, resumed.why());
    }

    void aPortThatCannotBeReopenedEndsItAtOnce()
    {
        ReadRig rig;
        // COM6 has no module behind it.
        rig.listPorts({6}); // nothing behind COM6
        rig.COM_Combo.setCurrentIndex(0);

        // Calls the read handler directly instead of choosing a port.
        rig.configurationRead.Read_Command_Click();

        // Only the port's own failure message, and no attempt.
        QCOMPARE(rig.boxes.shown.size(), 1);
        // The box shows the port's opening error instead of any read message.
        QCOMPARE(rig.boxes.shown[0].message.text, QStringLiteral("Com6打开错误！       "));
        QVERIFY(rig.module.requests().isEmpty());
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(999));
        const Check resumed = rig.resumed();
        QVERIFY2(resumed, resumed.why());
    }
};

QTEST_MAIN(TestConfigurationRead)
#include "tst_configuration_read.moc"
