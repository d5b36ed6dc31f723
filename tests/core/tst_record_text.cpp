/*
 * Table-driven tests for the text helpers in core/record_text: decimal text for doubles, both
 * returned and appended to a line, ISO 8601 time stamps, and CSV field quoting. Each _data slot
 * fills rows that its matching slot reads by column name, so the addColumn names and types must
 * match the QFETCH lines.
 */
#include "core/record_text.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

// The texts the records write each cycle: the time stamp and the decimals of the numbers.
class TstRecordText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decimalText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tenths") << 24.5 << "24.5";
        QTest::newRow("whole") << 1000000.0 << "1000000";
        QTest::newRow("zero") << 0.0 << "0";
        // Negative zero, and values that round to zero such as the 1e-20 rows, lose their sign: no
        // "-0" is written.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("product noise") << 2.7500000000000004 << "2.75";
        QTest::newRow("negative noise") << -1.7000000000000002 << "-1.7";
        // In double arithmetic 0.1 + 0.2 is 0.30000000000000004; rounding away the last digits
        // leaves 0.3.
        QTest::newRow("sum noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("three decimals below one") << 0.001 << "0.001";
        QTest::newRow("negative hundredths") << -0.25 << "-0.25";
        QTest::newRow("four decimals") << 0.0001 << "0.0001";
        // Once the product's noise is rounded away only zeros remain, and these are dropped along
        // with the point.
        QTest::newRow("trailing zeros of a product") << 0.1 * 30 << "3";
        QTest::newRow("nine digits and a tenth") << 12345678.9 << "12345678.9";
        QTest::newRow("many decimals") << 1234.5678 << "1234.5678";
        QTest::newRow("fifteen digits") << 123456789.123456 << "123456789.123456";
        // 1/32768 has 15 decimals and ends in 5: taken to 14, the half rounds up.
        QTest::newRow("half at the last decimal") << 1.0 / 32768 << "0.00003051757813";
        QTest::newRow("below the last decimal") << 1e-20 << "0";
        QTest::newRow("negative below the last decimal") << -1e-20 << "0";
        QTest::newRow("just below 10^15") << 999999999999999.0 << "999999999999999";
        QTest::newRow("10^15") << 1e15 << "1000000000000000";
        // The double nearest 1234567890123456789 is 1234567890123456768, and its whole value is
        // written without an exponent.
        QTest::newRow("above 10^15") << 1234567890123456789.0 << "1234567890123456768";
        // Non-finite values are written as the word null, not as a number.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "null";
        QTest::newRow("not a number") << std::nan("") << "null";
    }

    void decimalText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        // Both forms must give the same text, and appending must keep what the line already holds.
        QCOMPARE(core::decimalText(value), text);
        QString line = QStringLiteral("x,");
        core::appendDecimalText(line, value);
        QCOMPARE(line, QStringLiteral("x,") + text);
    }

    void isoTimestamp_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        const QDate day(2025, 3, 1);
        // 5 * 3600 + 1800 seconds is written as +05:30, and 42 ms is padded to three digits
        // (.042).
        QTest::newRow("east, half hour") << QDateTime(day, QTime(14, 5, 9, 42), QTimeZone(5 * 3600 + 1800))
                                         << "2025-03-01T14:05:09.042+05:30";
        // -(3 * 3600 + 2700) seconds, that is -13500 s, is written as -03:45.
        QTest::newRow("west, quarter hours")
            << QDateTime(day, QTime(0, 0, 0, 0), QTimeZone(-(3 * 3600 + 2700))) << "2025-03-01T00:00:00.000-03:45";
        // UTC takes the offset +00:00, not a Z.
        QTest::newRow("UTC") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)
                             << "2026-12-31T23:59:59.999+00:00";
        // The year 999 is padded to four digits.
        QTest::newRow("three-digit year")
            << QDateTime(QDate(999, 1, 2), QTime(3, 4, 5, 6), Qt::UTC) << "0999-01-02T03:04:05.006+00:00";
    }

    void isoTimestamp()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(core::isoTimestamp(time), text);
    }

    void csvLine()
    {
        QString line = QStringLiteral("a");
        core::appendCsvField(line, QStringLiteral("plain"));
        core::appendCsvField(line, QStringLiteral("x,\"y\""));
        // appendCsvField puts no separator before the field. A plain field goes in unchanged; one
        // holding a comma or a quote is wrapped in quotes, with each inner quote doubled.
        QCOMPARE(line, QStringLiteral("aplain\"x,\"\"y\"\"\""));
        // csvLine joins its fields with commas. A null QString gives an empty field, and a field
        // holding a newline is quoted.
        QCOMPARE(
            core::csvLine({QStringLiteral("1"), QString(), QStringLiteral("a\nb")}), QStringLiteral("1,,\"a\nb\""));
    }
};

// The tests need only a QCoreApplication, not a GUI.
QTEST_GUILESS_MAIN(TstRecordText)
#include "tst_record_text.moc"
