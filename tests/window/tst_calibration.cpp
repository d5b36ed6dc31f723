/*
 * Runs the tool's calibration sequence against a virtual module on COM5 and checks what reaches
 * the module, when it arrives, and how the window behaves meanwhile. CalibrationRig adds the
 * module and two checks to ToolRig: startPolling selects the port and waits for the first poll,
 * and idle verifies the resting state. Each test hooks requestReceived to a lambda that sorts
 * requests with kindOf, then queues faults or records state at that moment. It then calls
 * calibration.onCmdSetClick(0) and waits until the window is enabled again. Scripted message boxes
 * record prompts, give queued answers, and run whileOpen while a prompt is open.
 */
#include "check.h"
#include "frame_vectors.h"
#include "timing.h"
#include "tool_rig.h"

#include <QDateTime>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using virtual_module::Fault;

namespace {

constexpr int kModulePort = 5;

// Timer1 keeps its beat; 100 ms of jitter still tells a second's steps from half a second's.
const timing::Window kStepBeat = timing::beat(core::kCalibrationStepInterval, 100ms);

// The four requests of a calibration to 1021 (0x03FD), bytes as sent.
const QByteArray kStep0 = frames::kCommand0.toHex(' ');
const QByteArray kStep1 = frames::kCommand1.toHex(' ');
const QByteArray kStep2 = frames::kBlockWrite1021.toHex(' ');
const QByteArray kStep3 = frames::kCommand2.toHex(' ');

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// "read" for a poll's read, "cmd<value>" for a command, "block" for the block write.
QString kindOf(const QByteArray &request)
{
    // Byte 1 selects the kind: 9 is a command whose value is in byte 5, 10 is the block write, and
    // anything else counts as a poll read. For example, bytes with 9 at index 1 and 2 at index 5
    // give "cmd2".
    switch (std::uint8_t(request[1])) {
    case 9: return QStringLiteral("cmd%1").arg(std::uint8_t(request[5]));
    case 10: return QStringLiteral("block");
    default: return QStringLiteral("read");
    }
}

// The requests of the calibration, in the order they reached the module.
QList<virtual_module::ReceivedRequest> calibrationRequests(const virtual_module::VirtualModule &module)
{
    // Keeps every non-read request in arrival order, so retries show up as repeats.
    QList<virtual_module::ReceivedRequest> found;
    for (const auto &request : module.requests())
        if (kindOf(request.bytes) != QLatin1String("read"))
            found.append(request);
    return found;
}

QStringList calibrationKinds(const virtual_module::VirtualModule &module)
{
    QStringList kinds;
    for (const auto &request : calibrationRequests(module))
        kinds.append(kindOf(request.bytes));
    return kinds;
}

int pollReads(const virtual_module::VirtualModule &module)
{
    int reads = 0;
    // A bool adds as 0 or 1, so this counts the poll reads.
    for (const auto &request : module.requests())
        reads += kindOf(request.bytes) == QLatin1String("read");
    return reads;
}

// The trailing blanks are part of the expected text.
const widgets::Message kPortWarning {QStringLiteral("COM口打开错误！       "), QStringLiteral("错误"),
    widgets::MessageIcon::Warning, widgets::MessageButtons::Ok};

} // namespace

// A tool started on COM5 with a module at address 1 showing 24.00 V with coefficient 1000.
struct CalibrationRig : ToolRig
{
    virtual_module::VirtualModule &module = ports.addModule(kModulePort);

    // The start-up selection, then the first poll that fills the DC label and Cal_Factor.
    Check startPolling()
    {
        // Polling has to start as soon as the last port is selected; if Sample_Timer is not
        // running, the check fails at once instead of waiting.
        listPorts({kModulePort});
        portList.Select_Last_Port();
        if (!Sample_Timer.isEnabled())
            return {"the selection did not start polling"};
        // Waits up to 2 s until one poll has both read coefficient 1000 and shown 24.00 in the DC
        // label.
        const bool polled =
            QTest::qWaitFor([this] { return state.Cal_Factor == 1000 && dc.text() == QLatin1String("24.00"); }, 2000);
        return firstFailure({{polled, "no poll showed 24.00 V and read the coefficient 1000"}});
    }

    // Idle again: the window usable, Timer1 off, polling at 500 ms.
    Check idle() const
    {
        // firstFailure reports the reason of the first false entry, so a failure names what is not
        // idle.
        return firstFailure({
            {state.Set_Step == 0, "Set_Step is not 0"},
            {!Timer1.isEnabled(), "Timer1 still runs"},
            {main.isEnabled(), "the window is disabled"},
            {Sample_Timer.isEnabled(), "polling does not run"},
            {Sample_Timer.interval() == 500ms, "polling is not at 500 ms"},
            {!calibration.stepInProgress(), "a step is still in progress"},
        });
    }
};

class TestCalibration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCalibrationWritesTheCoefficientInFourSteps()
    {
        CalibrationRig rig;
        const Check polling = rig.startPolling();
        QVERIFY2(polling, polling.why());
        rig.Txt_Update0.setText(QStringLiteral("24.5"));

        // At each calibration request: is the window enabled, is the poll timer running? The
        // block write is answered late, so that the last step shows Timer1 restarting after the
        // write rather than keeping its beat.
        constexpr auto kLateBlockReply = 300ms;
        QList<std::pair<bool, bool>> atRequests;
        QObject::connect(
            &rig.module, &virtual_module::VirtualModule::requestReceived, &rig.module, [&](const QByteArray &request) {
                if (kindOf(request) == QLatin1String("read"))
                    return;
                // Records, at each calibration request, whether the window is enabled and whether
                // polling runs.
                atRequests.append({rig.main.isEnabled(), rig.Sample_Timer.isEnabled()});
                if (kindOf(request) == QLatin1String("block"))
                    rig.module.queueFault({Fault::Late, kLateBlockReply});
            });
        // Clears the reads from startPolling, so requests[0] is the first calibration request.
        rig.module.clearRequests();

        const qint64 clickedAt = nowMs();
        rig.calibration.onCmdSetClick(0);
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(1021));
        // The coefficient goes into Tx_Data low byte first: 1021 is 0x03FD, so byte 12 is 0xFD and
        // byte 13 is 0x03.
        QCOMPARE(rig.state.Tx_Data[12], std::uint8_t(0xFD));
        QCOMPARE(rig.state.Tx_Data[13], std::uint8_t(0x03));
        QVERIFY(!rig.main.isEnabled());
        QVERIFY(!rig.Sample_Timer.isEnabled());
        // Right after the click the window is disabled, polling is stopped, and Timer1 drives the
        // steps while the PC clock timer keeps running.
        QVERIFY(rig.Timer1.isEnabled());
        QVERIFY(rig.PCTime_Timer.isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(rig.main.isEnabled(), 7000);
        const Check idle = rig.idle();
        QVERIFY2(idle, idle.why());
        QVERIFY(rig.PCTime_Timer.isEnabled());
        QVERIFY(rig.boxes.shown.isEmpty());

        // Nothing but the four requests until the sequence ended: polling was suspended.
        const auto &requests = rig.module.requests();
        // At least four, because polls may already have resumed after the sequence.
        QVERIFY(requests.size() >= 4);
        QCOMPARE(requests[0].bytes.toHex(' '), kStep0);
        QCOMPARE(requests[1].bytes.toHex(' '), kStep1);
        QCOMPARE(requests[2].bytes.toHex(' '), kStep2);
        QCOMPARE(requests[3].bytes.toHex(' '), kStep3);
        // All four requests arrived with the window disabled and Sample_Timer off.
        QCOMPARE(atRequests, (QList<std::pair<bool, bool>>(4, {false, false})));

        // The first step one interval after the click, the next two on Timer1's beat.
        const qint64 first = requests[0].msecsSinceEpoch - clickedAt;
        const timing::Window firstStep = timing::around(core::kCalibrationStepInterval);
        QVERIFY2(firstStep.holds(first), firstStep.describe(first));
        for (int i = 1; i < 3; ++i) {
            const qint64 gap = requests[i].msecsSinceEpoch - requests[i - 1].msecsSinceEpoch;
            QVERIFY2(kStepBeat.holds(gap), kStepBeat.describe(gap));
        }
        // The last step a whole interval after the late reply to the block write.
        const qint64 last = requests[3].msecsSinceEpoch - requests[2].msecsSinceEpoch;
        const timing::Window lastStep = timing::around(kLateBlockReply + core::kCalibrationStepInterval);
        QVERIFY2(lastStep.holds(last), lastStep.describe(last));

        // The module keeps the new coefficient, and the next poll reads it back.
        QCOMPARE(rig.module.registerValue(27), std::uint16_t(1021));
        // Zeroing Cal_Factor lets the next poll visibly restore 1021 from register 27.
        rig.state.Cal_Factor = 0;
        QTRY_COMPARE_WITH_TIMEOUT(rig.state.Cal_Factor, std::int16_t(1021), 1500);
        QVERIFY(pollReads(rig.module) >= 2);
    }

    void aRejectedClickSendsNothing_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("calFactor");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("calFactorAfter");
        // A rejected coefficient does not replace the module's in Cal_Factor.
        QTest::newRow("1400 rejected") << "10.00" << 1000 << "14" << 1000;
        QTest::newRow("700 rejected") << "10.00" << 1000 << "7" << 1000;
        // An empty entry counts as 0, and a coefficient of 0 is rejected.
        QTest::newRow("empty entry gives 0, rejected") << "24.00" << 1000 << "" << 1000;
        // A label of 0 cannot give a ratio, so Cal_Factor keeps the module's 1000.
        QTest::newRow("label still at 0: Cal_Factor unchanged") << "0" << 1000 << "24.5" << 1000;
        QTest::newRow("Cal_Factor 0, nothing read yet") << "24.00" << 0 << "24.5" << 0;
        // 1000 × 400 / 0.01 is 40,000,000, far beyond 16 bits, so it is rejected.
        QTest::newRow("beyond 16 bits: Cal_Factor unchanged") << "0.01" << 1000 << "400" << 1000;
    }
    void aRejectedClickSendsNothing()
    {
        QFETCH(QString, label);
        QFETCH(int, calFactor);
        QFETCH(QString, entry);
        QFETCH(int, calFactorAfter);
        CalibrationRig rig;
        rig.listPorts({kModulePort});
        // Only selects the port, without startPolling, so these rows do not depend on a poll.
        rig.COM_Combo.setCurrentIndex(0);
        rig.dc.setText(label);
        rig.state.Cal_Factor = std::int16_t(calFactor);
        rig.Txt_Update0.setText(entry);

        rig.calibration.onCmdSetClick(0);
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(calFactorAfter));
        const Check idle = rig.idle();
        QVERIFY2(idle, idle.why());
        QCOMPARE(rig.state.Tx_Data[12], std::uint8_t(0));
        // Tx_Data bytes 12 and 13 are left at 0 because no coefficient was stored.
        QCOMPARE(rig.state.Tx_Data[13], std::uint8_t(0));

        // Polling resumes; two cycles take longer than the first step would have.
        QTRY_VERIFY_WITH_TIMEOUT(pollReads(rig.module) >= 4, 2500);
        QVERIFY(calibrationRequests(rig.module).isEmpty());
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void aClickRightAfterARejectionComputesFromTheModulesCoefficient()
    {
        CalibrationRig rig;
        rig.listPorts({kModulePort});
        rig.COM_Combo.setCurrentIndex(0);
        rig.dc.setText(QStringLiteral("10.00"));
        rig.state.Cal_Factor = 1000;
        rig.Txt_Update0.setText(QStringLiteral("14"));
        rig.calibration.onCmdSetClick(0); // 1400: rejected
        rig.Txt_Update0.setText(QStringLiteral("9"));
        rig.calibration.onCmdSetClick(0); // before any poll has read register 27 again
        // The rejected 1400 did not replace 1000, so 9 against 10.00 gives 900, which is 0x0384:
        // byte 12 is 0x84 and byte 13 is 0x03.
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(900));
        QCOMPARE(rig.state.Tx_Data[12], std::uint8_t(0x84));
        QCOMPARE(rig.state.Tx_Data[13], std::uint8_t(0x03));
    }

    void aPortThatCannotBeReopenedLeavesPollingAlone()
    {
        CalibrationRig rig;
        // COM6 has no module, so the reopen at the click fails and shows the Com6 warning.
        rig.listPorts({6}); // nothing behind COM6
        rig.COM_Combo.setCurrentIndex(0);
        rig.Sample_Timer.setInterval(500ms);
        rig.Sample_Timer.setEnabled(true);
        rig.dc.setText(QStringLiteral("24.00"));
        rig.state.Cal_Factor = 1000;
        rig.Txt_Update0.setText(QStringLiteral("24.5"));

        rig.calibration.onCmdSetClick(0);
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].message.text, QStringLiteral("Com6打开错误！       "));
        QCOMPARE(rig.state.Cal_Factor, std::int16_t(1000));
        // After that failure polling stays as it was and Timer1 never starts.
        QVERIFY(rig.Sample_Timer.isEnabled());
        QVERIFY(!rig.Timer1.isEnabled());
        QVERIFY(rig.main.isEnabled());
    }

    void anUnansweredCommandPrompts_data()
    {
        QTest::addColumn<QString>("language");
        // Counted over calibration requests only, with poll reads skipped.
        QTest::addColumn<int>("unanswered"); // index among the calibration requests
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("register27");

        using A = widgets::MessageAnswer;
        // Cancel at step 0 stops after cmd0 alone, so register 27 keeps 1000.
        QTest::newRow("step 0, Cancel") << "Chinese" << 0 << QList<int> {int(A::Cancel)} << QStringList {"cmd0"}
                                        << 1000;
        QTest::newRow("step 1, Cancel, English")
            << "English" << 1 << QList<int> {int(A::Cancel)} << QStringList {"cmd0", "cmd1"} << 1000;
        // Retry resends cmd1 and the sequence then completes, writing 1021.
        QTest::newRow("step 1, Retry goes on") << "Chinese" << 1 << QList<int> {int(A::Retry)}
                                               << QStringList {"cmd0", "cmd1", "cmd1", "block", "cmd2"} << 1021;
        // The block write was already answered before cmd2 went unanswered, so Cancel still leaves
        // 1021 in the module.
        QTest::newRow("step 3, Cancel: written all the same")
            << "Chinese" << 3 << QList<int> {int(A::Cancel)} << QStringList {"cmd0", "cmd1", "block", "cmd2"} << 1021;
    }
    void anUnansweredCommandPrompts()
    {
        QFETCH(QString, language);
        QFETCH(int, unanswered);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, sent);
        QFETCH(int, register27);
        CalibrationRig rig;
        const Check polling = rig.startPolling();
        QVERIFY2(polling, polling.why());
        rig.window.Language = language;
        rig.Txt_Update0.setText(QStringLiteral("24.5"));
        for (int answer : answers)
            rig.boxes.answers.append(widgets::MessageAnswer(answer));
        QList<bool> windowEnabledWhileOpen;
        // Records whether the window stays disabled while the prompt is open.
        rig.boxes.whileOpen = [&](const widgets::Message &) { windowEnabledWhileOpen.append(rig.main.isEnabled()); };
        int seen = 0;
        QObject::connect(
            &rig.module, &virtual_module::VirtualModule::requestReceived, &rig.module, [&](const QByteArray &request) {
                // seen is only incremented for calibration requests, so the request at index
                // unanswered gets no reply.
                if (kindOf(request) != QLatin1String("read") && seen++ == unanswered)
                    rig.module.queueFault({Fault::NoAnswer});
            });
        rig.module.clearRequests();

        rig.calibration.onCmdSetClick(0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.main.isEnabled(), 8000);
        const Check idle = rig.idle();
        QVERIFY2(idle, idle.why());

        const bool chinese = language == QLatin1String("Chinese");
        const widgets::Message prompt {chinese ? QStringLiteral("通讯失败！") : QStringLiteral("The COM error!"),
            chinese ? QStringLiteral("写入错误") : QStringLiteral("Error"), widgets::MessageIcon::Warning,
            widgets::MessageButtons::RetryCancel};
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].message, prompt);
        // A single entry shows the hook ran for exactly one prompt, with the window disabled.
        QCOMPARE(windowEnabledWhileOpen, QList<bool> {false});
        QCOMPARE(calibrationKinds(rig.module), sent);
        QCOMPARE(int(rig.module.registerValue(27)), register27);
    }

    void aFailedBlockWriteEndsWithoutTheLastStep_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("count");
        // The fault kind and count are passed as queued on the block reply; the row names give the
        // resulting reply length.
        QTest::newRow("answered with 8 bytes") << int(Fault::MissingBytes) << 13;
        QTest::newRow("answered with 22 bytes") << int(Fault::ExtraBytes) << 1;
        QTest::newRow("not answered") << int(Fault::NoAnswer) << 0;
    }
    void aFailedBlockWriteEndsWithoutTheLastStep()
    {
        QFETCH(int, fault);
        QFETCH(int, count);
        CalibrationRig rig;
        const Check polling = rig.startPolling();
        QVERIFY2(polling, polling.why());
        rig.Txt_Update0.setText(QStringLiteral("24.5"));
        QObject::connect(
            &rig.module, &virtual_module::VirtualModule::requestReceived, &rig.module, [&](const QByteArray &request) {
                if (kindOf(request) == QLatin1String("block"))
                    rig.module.queueFault({Fault(fault), 0ms, count});
            });
        rig.module.clearRequests();

        rig.calibration.onCmdSetClick(0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.main.isEnabled(), 6000);
        const qint64 finishedAt = nowMs();
        const Check idle = rig.idle();
        QVERIFY2(idle, idle.why());
        const auto requests = calibrationRequests(rig.module);
        QCOMPARE(calibrationKinds(rig.module), (QStringList {"cmd0", "cmd1", "block"}));
        // Only the time-out ends the wait for a reply of the wrong length.
        const qint64 waited = finishedAt - requests[2].msecsSinceEpoch;
        const timing::Window timeOut = timing::around(core::kBlockWriteReplyTimeout);
        QVERIFY2(timeOut.holds(waited), timeOut.describe(waited));
        QVERIFY(rig.boxes.shown.isEmpty());

        // Polling resumes, and the last step never comes.
        QTRY_VERIFY_WITH_TIMEOUT(pollReads(rig.module) >= 4, 2500);
        // Even after polling resumes, cmd2 is never sent.
        QCOMPARE(calibrationKinds(rig.module), (QStringList {"cmd0", "cmd1", "block"}));
    }

    void aLostPortIsWarnedAboutAtEveryTick()
    {
        CalibrationRig rig;
        const Check polling = rig.startPolling();
        QVERIFY2(polling, polling.why());
        rig.Txt_Update0.setText(QStringLiteral("24.5"));

        // The module goes away between the first and the second step.
        QObject::connect(
            &rig.module, &virtual_module::VirtualModule::requestReceived, &rig.module, [&](const QByteArray &request) {
                // Closes the module 300 ms after cmd0, before the second step is due.
                if (kindOf(request) == QLatin1String("cmd0"))
                    QTimer::singleShot(300ms, &rig.module, [&] { rig.module.close(); });
            });
        // It is back while the second warning is open. Inside the first one, a tick that a
        // toolkit might deliver while the box is open does nothing.
        QList<qint64> warnedAt;
        QList<bool> windowEnabledWhileOpen;
        // Starts at -1 so the check at 962 fails if the first prompt never ran its tick.
        int nestedBoxes = -1;
        rig.boxes.whileOpen = [&](const widgets::Message &) {
            warnedAt.append(nowMs());
            windowEnabledWhileOpen.append(rig.main.isEnabled());
            if (warnedAt.size() == 1) {
                QVERIFY(rig.calibration.stepInProgress());
                const qsizetype before = rig.boxes.shown.size();
                // Calls the tick directly while the first warning is open; the step is in
                // progress, so it must open no further box.
                rig.calibration.onTimer1Tick();
                nestedBoxes = int(rig.boxes.shown.size() - before);
            }
            if (warnedAt.size() == 2)
                QVERIFY(rig.module.open(rig.ports.pathOf(kModulePort)));
        };
        rig.module.clearRequests();

        rig.calibration.onCmdSetClick(0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.main.isEnabled(), 9000);
        const Check idle = rig.idle();
        QVERIFY2(idle, idle.why());

        QCOMPARE(rig.boxes.shown.size(), 2);
        for (const auto &shown : rig.boxes.shown)
            QCOMPARE(shown.message, kPortWarning);
        QCOMPARE(nestedBoxes, 0);
        QCOMPARE(windowEnabledWhileOpen, (QList<bool> {false, false}));
        // The two warnings came one Timer1 beat apart: each tick warns while the port is lost.
        const qint64 between = warnedAt[1] - warnedAt[0];
        QVERIFY2(kStepBeat.holds(between), kStepBeat.describe(between));
        // The step that was due runs once the port is back, then the rest of the sequence.
        QCOMPARE(calibrationKinds(rig.module), (QStringList {"cmd0", "cmd1", "block", "cmd2"}));
        const auto requests = calibrationRequests(rig.module);
        // The due step, cmd1, follows the second warning by one beat.
        const qint64 resumed = requests[1].msecsSinceEpoch - warnedAt[1];
        QVERIFY2(kStepBeat.holds(resumed), kStepBeat.describe(resumed));
        QCOMPARE(requests[3].bytes.toHex(' '), kStep3);
        QCOMPARE(rig.module.registerValue(27), std::uint16_t(1021));
    }

    void aTickDuringAnOpenPromptDoesNothing()
    {
        CalibrationRig rig;
        const Check polling = rig.startPolling();
        QVERIFY2(polling, polling.why());
        rig.Txt_Update0.setText(QStringLiteral("24.5"));
        bool first = true;
        QObject::connect(
            &rig.module, &virtual_module::VirtualModule::requestReceived, &rig.module, [&](const QByteArray &request) {
                if (first && kindOf(request) == QLatin1String("cmd0")) {
                    first = false;
                    // Only the first cmd0 goes unanswered, so the Retry resend of cmd0 gets a
                    // reply.
                    rig.module.queueFault({Fault::NoAnswer});
                }
            });
        // The prompt stays open for longer than an interval of Timer1 and pumps events meanwhile,
        // as a modal box does; a tick delivered into it must not send the step again.
        bool inProgress = false;
        qsizetype requestsWhileOpen = -1;
        rig.boxes.answers = {widgets::MessageAnswer::Retry};
        rig.boxes.whileOpen = [&](const widgets::Message &) {
            inProgress = rig.calibration.stepInProgress();
            rig.calibration.onTimer1Tick();
            // Waits for more than one Timer1 interval while events are processed, so real ticks
            // can also fire inside the prompt.
            QTest::qWait(int((core::kCalibrationStepInterval + 300ms).count()));
            // Exactly one request shows that neither the direct nor the real ticks resent cmd0
            // while the prompt was open.
            requestsWhileOpen = calibrationRequests(rig.module).size();
        };
        rig.module.clearRequests();

        rig.calibration.onCmdSetClick(0);
        // Just after the click no step is in progress, because the first one waits for Timer1.
        QVERIFY(!rig.calibration.stepInProgress());
        QTRY_VERIFY_WITH_TIMEOUT(rig.main.isEnabled(), 9000);
        const Check idle = rig.idle();
        QVERIFY2(idle, idle.why());

        QVERIFY(inProgress);
        QCOMPARE(requestsWhileOpen, qsizetype(1));
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(calibrationKinds(rig.module), (QStringList {"cmd0", "cmd0", "cmd1", "block", "cmd2"}));
        QCOMPARE(rig.module.registerValue(27), std::uint16_t(1021));
    }

    void aSecondFailureInACommandEndsTheSequence()
    {
        CalibrationRig rig;
        const Check polling = rig.startPolling();
        QVERIFY2(polling, polling.why());
        rig.Txt_Update0.setText(QStringLiteral("24.5"));
        rig.module.clearRequests();

        rig.calibration.onCmdSetClick(0);
        // Step 0 fails to send, and the discard that handles it fails too: the failure leaves
        // the command exchange and ends the sequence without a prompt.
        rig.com.failNext(FaultySerialControl::Access::Output);
        rig.com.failAfter(FaultySerialControl::Access::Discard, FaultySerialControl::Access::Output);
        const qint64 clickedAt = nowMs();

        QTRY_VERIFY_WITH_TIMEOUT(rig.main.isEnabled(), 3000);
        // It ended at the first tick.
        const qint64 endedAfter = nowMs() - clickedAt;
        const timing::Window firstTick = timing::around(core::kCalibrationStepInterval);
        // The sequence ended at the first tick, without waiting for a reply time-out.
        QVERIFY2(firstTick.holds(endedAfter), firstTick.describe(endedAfter));
        const Check idle = rig.idle();
        QVERIFY2(idle, idle.why());
        QVERIFY(rig.boxes.shown.isEmpty());
        // The failed send reached no module, so no calibration request arrived at all.
        QVERIFY(calibrationRequests(rig.module).isEmpty());
    }
};

QTEST_MAIN(TestCalibration)
#include "tst_calibration.moc"
