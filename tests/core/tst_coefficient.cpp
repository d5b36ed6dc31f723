/*
 * Drives core::newCoefficient through a table of label, Cal_Factor and entry. For each row it
 * checks either the rounded coefficient together with core::coefficientAccepted, or the number of
 * the core::Failure thrown when the arithmetic cannot be done. The rows pin down the rounding of
 * exact halves, both edges of the range, how entry and label text is read, and division by zero,
 * type mismatch and 16-bit overflow.
 */
#include "core/calibration.h"
#include "core/failure.h"

#include <QTest>

// The coefficient arithmetic of the calibration: T x 100000 / (|V| x 100000 / Cal_Factor) in
// doubles, halves to the even neighbour, and the range test 701 to 1399.
class TestCoefficient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row carries either the coefficient and whether it is accepted, or a failure number with
    // `fails` set.
    void newCoefficient_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("calFactor");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("expected"); // the failure number when `fails`
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("accepted");

        // The divisor is 10 x 100000 / 1000 = 1000, and 10.125 x 100000 / 1000 = 1012.5, which
        // goes to the even 1012; 10.375 gives 1037.5, which goes to 1038.
        QTest::newRow("10.125: the half goes down to even") << "10.00" << 1000 << "10.125" << 1012 << false << true;
        QTest::newRow("10.375: the half goes up to even") << "10.00" << 1000 << "10.375" << 1038 << false << true;
        QTest::newRow("7 gives 700, rejected") << "10.00" << 1000 << "7" << 700 << false << false;
        QTest::newRow("7.01 gives 701, accepted") << "10.00" << 1000 << "7.01" << 701 << false << true;
        QTest::newRow("14 gives 1400, rejected") << "10.00" << 1000 << "14" << 1400 << false << false;
        QTest::newRow("13.99 gives 1399, accepted") << "10.00" << 1000 << "13.99" << 1399 << false << true;
        // The divisor is 24 x 100000 / 1000 = 2400, and 2450000 / 2400 = 1020.83, which rounds to
        // 1021.
        QTest::newRow("24.5 against 24.00") << "24.00" << 1000 << "24.5" << 1021 << false << true;
        QTest::newRow("a negative voltage counts by its size") << "-24.00" << 1000 << "24.5" << 1021 << false << true;
        QTest::newRow("entry by its leading number") << "24.00" << 1000 << " 24.5V" << 1021 << false << true;
        QTest::newRow("empty entry gives 0") << "24.00" << 1000 << "" << 0 << false << false;
        QTest::newRow("entry without a number gives 0") << "24.00" << 1000 << "abc" << 0 << false << false;
        QTest::newRow("label still at its initial 0")
            << "0" << 1000 << "24.5" << core::kDivisionByZero << true << false;
        QTest::newRow("Cal_Factor 0, nothing read yet")
            << "24.00" << 0 << "24.5" << core::kDivisionByZero << true << false;
        QTest::newRow("label is no number") << "24.00V" << 1000 << "24.5" << core::kTypeMismatch << true << false;
        QTest::newRow("empty label") << "" << 1000 << "24.5" << core::kTypeMismatch << true << false;
        // A label of 0.01 makes the divisor 1, so 400 x 100000 = 40000000, which cannot be held in
        // an int16.
        QTest::newRow("beyond 16 bits") << "0.01" << 1000 << "400" << core::kOverflow << true << false;
        // The divisor is 100000 / 32767, about 3.0518, which gives 32767 back: it fits, but lies
        // above 1399.
        QTest::newRow("32767 still fits") << "1.00" << 32767 << "1" << 32767 << false << false;
        // The divisor is 10 x 100000 / -1000 = -1000, so 1000000 / -1000 = -1000.
        QTest::newRow("a negative Cal_Factor gives a negative, rejected coefficient")
            << "10.00" << -1000 << "10" << -1000 << false << false;
    }
    void newCoefficient()
    {
        QFETCH(QString, label);
        QFETCH(int, calFactor);
        QFETCH(QString, entry);
        QFETCH(int, expected);
        QFETCH(bool, fails);
        QFETCH(bool, accepted);

        // A row that should fail but returns reports the coefficient it gave. A row that throws
        // must expect failure and match its number.
        try {
            const std::int16_t coefficient = core::newCoefficient(label, std::int16_t(calFactor), entry);
            QVERIFY2(!fails, qPrintable(QStringLiteral("gave %1").arg(coefficient)));
            QCOMPARE(int(coefficient), expected);
            QCOMPARE(core::coefficientAccepted(coefficient), accepted);
        } catch (const core::Failure &failure) {
            QVERIFY2(fails, qPrintable(failure.text()));
            QCOMPARE(failure.number(), expected);
        }
    }
};

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestCoefficient)
#include "tst_coefficient.moc"
