#include "window_rig.h"

#include "widgets/filled_shape.h"
#include "widgets/repaint_hold.h"
#include "window/poll_view.h"

#include <QTest>

#include <optional>

using namespace std::chrono_literals;

// How the window paints a poll cycle. On a fast link the whole cycle (the transmit lamp, the
// values, the receive lamp, both lamps white again) takes a millisecond or two and is painted
// once, when it ends. On a slow line each lamp stays lit for tens of milliseconds and is painted
// lit, as the technician expects to see it.

namespace {

constexpr int kModulePort = 5;

// The colours each lamp is painted in, one entry per paint.
class LampPaints : public QObject
{
public:
    LampPaints(widgets::FilledShape &txd, widgets::FilledShape &rxd) : txdLamp_(txd), rxdLamp_(rxd)
    {
        txd.installEventFilter(this);
        rxd.installEventFilter(this);
    }

    QList<QColor> txd;
    QList<QColor> rxd;

    void clear()
    {
        txd.clear();
        rxd.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == &txdLamp_)
                txd << txdLamp_.fillColor();
            else if (watched == &rxdLamp_)
                rxd << rxdLamp_.fillColor();
        }
        return false;
    }

private:
    widgets::FilledShape &txdLamp_;
    widgets::FilledShape &rxdLamp_;
};

// The window polling the module on its own timer, with the first values on show.
void startPolling(WindowRig &rig)
{
    window::MainWindow &main = rig.startAndShow();
    QTRY_COMPARE_WITH_TIMEOUT(main.Mains_ULN_label.at(16)->text(), QStringLiteral("24.5V"), 5000);
}

// Counts the requests for a new layout that reach any object while it is installed.
class LayoutRequests : public QObject
{
public:
    LayoutRequests() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

const QColor kWhite(widgets::kWhite);
const QColor kGreen(widgets::kGreen);

} // namespace

class TestPollPainting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aFastCycleIsPaintedOnceWhenItEnds()
    {
        WindowRig rig {kModulePort};
        startPolling(rig);
        window::MainWindow &main = rig.main();
        // What a cycle that ends within the hold's limit looks like, on a machine of any speed:
        // the limit is made far longer than a cycle can take, so that no lateness of the machine
        // turns a fast cycle into a slow one. The limit itself is tested by the slow line below.
        main.repaintHold().setLimit(1h);
        LampPaints paints(*main.TXD_Lamp, *main.RXD_Lamp);

        // A cycle's first request reaches the module just after the transmit lamp has lit, and
        // its repaint is held from then on. The window is between cycles here: the cycle that
        // showed the values has ended.
        int requests = 0;
        bool ended = false;
        connect(&rig.ports.module(kModulePort), &virtual_module::VirtualModule::requestReceived, this, [&] {
            if (requests++ % 2 == 0 && !ended)
                paints.clear();
        });
        connect(&main.pollCycle(), &core::PollCycle::cycleEnded, this, [&](core::CycleOutcome outcome) {
            if (requests > 0 && outcome == core::CycleOutcome::Good)
                ended = true;
        });
        // The held repaint is made as the cycle's tick returns, before the wait looks again.
        QTRY_VERIFY_WITH_TIMEOUT(ended, 15000);
        QCOMPARE(paints.txd, QList {kWhite});
        QCOMPARE(paints.rxd, QList {kWhite});
    }

    void newValuesRepaintAndAskForNoLayout()
    {
        // New values change no control's place: showing them costs their repaint alone, with no
        // request for a new layout posted to the frames (an event and a wake-up each).
        WindowRig rig {kModulePort};
        startPolling(rig);
        window::MainWindow &main = rig.main();
        main.Sample_Timer.setEnabled(false);
        core::DecodedFirstBlock block;
        block.dc = QStringLiteral("312.7V");
        block.vout = QStringLiteral("12.25V");
        block.iout = QStringLiteral("1.375A");
        block.pwmOut = QStringLiteral("55.5%");
        block.mult = QStringLiteral("x10");
        block.time = QStringLiteral("120.0S");
        block.preset = QStringLiteral("7.50V");
        block.limit = QStringLiteral("±2.5V");
        block.pwmSetPoint = QStringLiteral("50.0%");
        block.version = QStringLiteral("V2.1");
        block.inputs = {true, false, true, false};
        LayoutRequests requests;
        window::showFirstBlock(main.pollControls(), block);
        QCoreApplication::processEvents();
        QCOMPARE(main.pollControls().shownTexts(), block.texts());
        QCOMPARE(requests.count, 0);
    }

    void aSlowLineShowsEachLampLit()
    {
        WindowRig rig {kModulePort};
        startPolling(rig);
        window::MainWindow &main = rig.main();
        // Far longer than a frame: the module answers as on a slow line.
        rig.ports.module(kModulePort).setAnswerDelay(120ms);
        LampPaints paints(*main.TXD_Lamp, *main.RXD_Lamp);
        // One whole cycle's paints, from its first request to the next cycle's first: its last
        // paint comes just after it has ended.
        int requests = 0;
        std::optional<std::pair<QList<QColor>, QList<QColor>>> cycle;
        connect(&rig.ports.module(kModulePort), &virtual_module::VirtualModule::requestReceived, this, [&] {
            ++requests;
            if (requests == 1)
                paints.clear();
            else if (requests == 3)
                cycle = {paints.txd, paints.rxd};
        });
        QTRY_VERIFY_WITH_TIMEOUT(cycle.has_value(), 5000);

        // Transmit lit while the first request waits, receive lit while the second does, then
        // both white until the next cycle.
        QCOMPARE(cycle->first, (QList {kGreen, kWhite}));
        QCOMPARE(cycle->second, (QList {kGreen, kWhite}));
    }
};

QTEST_MAIN(TestPollPainting)
#include "tst_poll_painting.moc"
