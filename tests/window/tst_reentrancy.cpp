#include "check.h"
#include "timing.h"
#include "tool_rig.h"

#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Within the poll's reply time-out, so that the poll gets its late answers.
constexpr auto kLateAnswer = 350ms;
static_assert(kLateAnswer < core::kReadReplyTimeout);
// When the operator acts: well inside the wait for a late answer.
constexpr auto kActAfter = 100ms;

// With a module that answers every request late, a request that goes out less than that after
// the one before was put on the line while the one before still waited for its answer.
Check oneRequestAtATime(const QList<virtual_module::ReceivedRequest> &requests)
{
    for (int i = 1; i < requests.size(); ++i) {
        const qint64 gap = requests[i].msecsSinceEpoch - requests[i - 1].msecsSinceEpoch;
        if (gap < (kLateAnswer - timing::kEarly).count())
            return {QStringLiteral("request %1 (%2) went out %3 ms after the one before")
                        .arg(i)
                        .arg(QString::fromLatin1(requests[i].bytes.toHex(' ')))
                        .arg(gap)
                        .toUtf8()};
    }
    return {};
}

int calibrationRequests(const QList<virtual_module::ReceivedRequest> &requests)
{
    int n = 0;
    for (const auto &request : requests)
        n += request.bytes.startsWith(QByteArray::fromHex("00")) ? 1 : 0;
    return n;
}

// A module on COM5, polled until its values are on show, that from then on answers every request
// late; its requests are counted from there. None when the values did not come.
virtual_module::VirtualModule *lateModuleOnShow(ToolRig &rig)
{
    auto &module = rig.ports.addModule(5);
    rig.listPorts({5});
    rig.portList.Select_Last_Port();
    if (!QTest::qWaitFor([&rig] { return rig.dc.text() == QStringLiteral("24.00"); }, 2000))
        return nullptr;
    module.setAnswerDelay(kLateAnswer);
    module.clearRequests();
    return &module;
}

} // namespace

// What the operator does while a poll waits for a late module never puts a second request on
// the line while the first still waits for its answer.
class TestReentrancy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSetClickWhileAPollWaits()
    {
        ToolRig rig;
        virtual_module::VirtualModule *late = lateModuleOnShow(rig);
        QVERIFY(late);
        auto &module = *late;
        rig.Txt_Update0.setText(QStringLiteral("24.5"));
        bool clicked = false;
        connect(&module, &virtual_module::VirtualModule::requestReceived, this, [&] {
            if (!std::exchange(clicked, true))
                QTimer::singleShot(kActAfter, &rig.main, [&] { rig.calibration.onCmdSetClick(0); });
        });

        QTRY_VERIFY_WITH_TIMEOUT(calibrationRequests(module.requests()) == 4 && rig.main.isEnabled(), 10000);
        const Check oneAtATime = oneRequestAtATime(module.requests());
        QVERIFY2(oneAtATime, oneAtATime.why());
        QCOMPARE(module.registerValue(27), std::uint16_t(1021));
    }

    void aPortChoiceWhileAPollWaits()
    {
        ToolRig rig;
        auto &module = rig.ports.addModule(5);
        rig.listPorts({5});
        rig.portList.Select_Last_Port();
        rig.window.portList().Port_Ready = false; // the choice starts the configuration read
        rig.boxes.fallback = widgets::MessageAnswer::Ok;
        module.setAnswerDelay(kLateAnswer);
        bool chosen = false;
        connect(&module, &virtual_module::VirtualModule::requestReceived, this, [&] {
            if (!std::exchange(chosen, true))
                QTimer::singleShot(kActAfter, &rig.main, [&] { rig.choosePort(5); });
        });

        QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes.shown.isEmpty() && rig.Sample_Timer.isEnabled(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(module.requests().size() >= 6, 5000);
        const Check oneAtATime = oneRequestAtATime(module.requests());
        QVERIFY2(oneAtATime, oneAtATime.why());
        QCOMPARE(rig.boxes.shown.first().message.title, QStringLiteral("完成"));
    }

    // A port chosen inside a wait waits for the exchange; a Set click right after it, still inside
    // that wait, starts the calibration at once. The choice must not then resume the poll, or
    // start the configuration read, while the calibration runs with the window disabled.
    void aPortChoiceThenASetClickWhileAPollWaits()
    {
        ToolRig rig;
        virtual_module::VirtualModule *late = lateModuleOnShow(rig);
        QVERIFY(late);
        auto &module = *late;
        rig.window.portList().Port_Ready = false; // the choice starts the configuration read
        rig.boxes.fallback = widgets::MessageAnswer::Ok;
        rig.Txt_Update0.setText(QStringLiteral("24.5"));
        bool acted = false;
        connect(&module, &virtual_module::VirtualModule::requestReceived, this, [&] {
            if (std::exchange(acted, true))
                return;
            QTimer::singleShot(kActAfter, &rig.main, [&] {
                rig.choosePort(5);
                rig.calibration.onCmdSetClick(0);
            });
        });

        QTRY_VERIFY_WITH_TIMEOUT(
            calibrationRequests(module.requests()) == 4 && rig.main.isEnabled() && rig.configurationReadsEnded() == 1,
            15000);
        const auto requests = module.requests();
        const auto isCalibration = [](const virtual_module::ReceivedRequest &r) { return r.bytes.startsWith('\0'); };
        const auto first = std::find_if(requests.begin(), requests.end(), isCalibration);
        const auto last = std::find_if(requests.rbegin(), requests.rend(), isCalibration).base();
        for (auto it = first; it != last; ++it)
            QVERIFY2(isCalibration(*it),
                qPrintable(QStringLiteral("%1 went out while the calibration ran")
                               .arg(QString::fromLatin1(it->bytes.toHex(' ')))));
        const Check oneAtATime = oneRequestAtATime(requests);
        QVERIFY2(oneAtATime, oneAtATime.why());
        QCOMPARE(module.registerValue(27), std::uint16_t(1021));
        QTRY_VERIFY(rig.Sample_Timer.isEnabled());
    }
};

QTEST_MAIN(TestReentrancy)
#include "tst_reentrancy.moc"
