#include "timing.h"

#include "widgets/repaint_hold.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

// A window's repaints held while a burst of changes runs across several rounds of the event loop:
// the window paints once, with the burst's outcome, when the hold ends, or at the hold's limit.

namespace {

// A patch of colour in a window that notes each colour it paints.
class Swatch : public QWidget
{
public:
    explicit Swatch(QWidget *parent) : QWidget(parent) { setGeometry(10, 10, 20, 20); }

    void setColour(Qt::GlobalColor colour)
    {
        colour_ = colour;
        update();
    }

    QList<Qt::GlobalColor> painted;
    std::optional<qint64> firstPaintAtMs; // by `clock`, once started
    QElapsedTimer clock;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), colour_);
        painted << colour_;
        if (clock.isValid() && !firstPaintAtMs)
            firstPaintAtMs = clock.elapsed();
    }

private:
    Qt::GlobalColor colour_ = Qt::white;
};

// A window on screen with a swatch in it, its first paint done.
struct ShownWindow
{
    QWidget window;
    Swatch swatch {&window};

    ShownWindow()
    {
        window.resize(40, 40);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window was not shown");
        QTRY_VERIFY_WITH_TIMEOUT(!swatch.painted.isEmpty(), 5000);
        swatch.painted.clear();
    }
};

// One round of the event loop, as a wait for a reply runs when a byte comes in.
void oneRound() { QCoreApplication::processEvents(); }

} // namespace

class TestRepaintHold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aBurstIsPaintedOnceWithItsOutcome_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QList<Qt::GlobalColor>>("paintedInTheBurst");
        QTest::addColumn<QList<Qt::GlobalColor>>("paintedAtItsEnd");
        QTest::newRow("without a hold, each round paints")
            << false << QList {Qt::green, Qt::red, Qt::white} << QList<Qt::GlobalColor> {};
        QTest::newRow("held, one paint at the end") << true << QList<Qt::GlobalColor> {} << QList {Qt::white};
    }
    void aBurstIsPaintedOnceWithItsOutcome()
    {
        QFETCH(bool, held);
        QFETCH(QList<Qt::GlobalColor>, paintedInTheBurst);
        QFETCH(QList<Qt::GlobalColor>, paintedAtItsEnd);
        ShownWindow shown;
        // A limit no round of this test comes near.
        widgets::RepaintHold hold(shown.window, 60s);
        {
            std::optional<widgets::RepaintHold::Scope> scope;
            if (held)
                scope.emplace(hold);
            for (const Qt::GlobalColor colour : {Qt::green, Qt::red, Qt::white}) {
                shown.swatch.setColour(colour);
                oneRound();
            }
            QCOMPARE(shown.swatch.painted, paintedInTheBurst);
            shown.swatch.painted.clear();
        }
        QCOMPARE(shown.swatch.painted, paintedAtItsEnd);
        QCOMPARE(shown.window.grab().toImage().pixelColor(20, 20), QColor(Qt::white));

        // After the hold the window repaints as before.
        shown.swatch.painted.clear();
        shown.swatch.setColour(Qt::blue);
        oneRound();
        QCOMPARE(shown.swatch.painted, QList {Qt::blue});
    }

    void nestedHoldsEndWithTheOutermost()
    {
        ShownWindow shown;
        widgets::RepaintHold hold(shown.window, 60s);
        {
            const widgets::RepaintHold::Scope outer(hold);
            {
                const widgets::RepaintHold::Scope inner(hold);
                shown.swatch.setColour(Qt::green);
                oneRound();
            }
            oneRound();
            QVERIFY(shown.swatch.painted.isEmpty());
            QVERIFY(hold.holding());
        }
        QCOMPARE(shown.swatch.painted, QList {Qt::green});
        QVERIFY(!hold.holding());
    }

    void aLongBurstIsPaintedAtTheLimit()
    {
        constexpr auto kLimit = 200ms;
        ShownWindow shown;
        widgets::RepaintHold hold(shown.window, kLimit);
        const widgets::RepaintHold::Scope held(hold);
        shown.swatch.clock.start();
        shown.swatch.setColour(Qt::green);
        QTRY_VERIFY_WITH_TIMEOUT(shown.swatch.firstPaintAtMs.has_value(), 5000);
        const auto window = timing::around(kLimit);
        QVERIFY2(window.holds(*shown.swatch.firstPaintAtMs), window.describe(*shown.swatch.firstPaintAtMs));
        QCOMPARE(shown.swatch.painted, QList {Qt::green});

        // A change after that is held again, for a limit of its own.
        shown.swatch.setColour(Qt::red);
        oneRound();
        QCOMPARE(shown.swatch.painted, QList {Qt::green});
        QTRY_COMPARE_WITH_TIMEOUT(shown.swatch.painted, (QList {Qt::green, Qt::red}), 5000);
    }
};

QTEST_MAIN(TestRepaintHold)
#include "tst_repaint_hold.moc"
