/*
 * Checks the demo's drifting module and the demo program run as a child process. The first test
 * opens a DriftingModule on a path in a temporary folder and steps it 64 times. It checks that
 * registers 0, 1 and 20 vary within bounds while register 19 stays fixed. The other tests start
 * the ZEMTAR_DEMO executable with arguments and check its exit, its output and what it leaves on
 * disk.
 */
#include "virtual_module/drifting_module.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The four bits register 20 may carry; any other bit fails the check in the loop.
constexpr int kInputBits = 0x10 | 0x08 | 0x04 | 0x02;

} // namespace

// The virtual module behind zemtar-demo, and the program's screenshot run as scripts/demo uses it
// without a display.
class TestDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesMoveLikeALiveModule()
    {
        QTemporaryDir dir;
        virtual_module::DriftingModule demo;
        // The port path is named COM5 inside the temporary folder; on failure the module's error
        // text is printed.
        QVERIFY2(demo.open(dir.filePath(QStringLiteral("COM5"))), qPrintable(demo.errorString()));
        virtual_module::VirtualModule &module = demo.module();
        QList<int> vout, iout;
        QSet<int> inputs;
        for (int i = 0; i < 64; ++i) {
            demo.step();
            vout << module.registerValue(0);
            iout << module.registerValue(1);
            inputs.insert(module.registerValue(20));
            QVERIFY((module.registerValue(20) & ~kInputBits) == 0);
        }
        const auto [voutLow, voutHigh] = std::minmax_element(vout.cbegin(), vout.cend());
        // Lower strictly below higher shows the value moved within its bounds during the 64 steps.
        QVERIFY(*voutLow >= 235 && *voutHigh <= 255 && *voutLow < *voutHigh);
        const auto [ioutLow, ioutHigh] = std::minmax_element(iout.cbegin(), iout.cend());
        QVERIFY(*ioutLow >= 8 && *ioutHigh <= 16 && *ioutLow < *ioutHigh);
        // At least four distinct values of register 20 show the inputs change.
        QVERIFY(inputs.size() >= 4);
        QCOMPARE(module.registerValue(19), 12); // version V1.2
    }

    void screenshotRun_data()
    {
        QTest::addColumn<QString>("language");
        // clang-format off
        QTest::newRow("chinese") << "chinese";
        QTest::newRow("english") << "english";
        // clang-format on
    }
    void screenshotRun()
    {
        QFETCH(QString, language);
        QTemporaryDir dir;
        const QString shot = dir.filePath(QStringLiteral("shot.png"));
        QProcess demo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program draw its window and screenshot without a
        // display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), dir.path()); // its pty link goes here
        demo.setProcessEnvironment(environment);
        // ZEMTAR_DEMO is a macro defined at compile time naming the executable to run.
        demo.start(QStringLiteral(ZEMTAR_DEMO),
            {QStringLiteral("--screenshot"), shot, QStringLiteral("--seconds"), QStringLiteral("2"),
                QStringLiteral("--language"), language});
        QVERIFY(demo.waitForFinished(30000));
        QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(demo.exitCode(), 0);
        // Standard output must be exactly the screenshot path followed by one newline.
        QCOMPARE(demo.readAllStandardOutput(), (shot + QLatin1Char('\n')).toLocal8Bit());
        const QImage picture(shot);
        // The screenshot must have the window's fixed size of 619 by 231 pixels.
        QCOMPARE(picture.size(), QSize(619, 231));
        // Its private folder (a QTemporaryDir named after the program), with the pty's link, is
        // gone with it.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("zemtar-demo*")}, QDir::AllEntries), QStringList());
    }

    void badArguments()
    {
        QProcess demo;
        demo.start(QStringLiteral(ZEMTAR_DEMO), {QStringLiteral("--language"), QStringLiteral("klingon")});
        QVERIFY(demo.waitForFinished(10000));
        // An unknown language is rejected with exit code 2.
        QCOMPARE(demo.exitCode(), 2);
    }
};

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
