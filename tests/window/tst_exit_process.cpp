#include "core/protocol.h"
#include "virtual_module/virtual_module.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The module answers only after the poll's read has given up waiting.
constexpr auto kLateAnswer = 1000ms;
static_assert(kLateAnswer > core::kReadReplyTimeout);

} // namespace

// The real end of the program, in a process of its own (exit_helper): the operator closes the
// window while a poll waits for a reply that comes too late, and answers OK.
class TestExitProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void okEndsTheProcessInsideTheWaitAndReleasesThePort()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString port = dir.filePath(QStringLiteral("COM5"));
        virtual_module::VirtualModule module;
        QVERIFY2(module.open(port), qPrintable(module.errorString()));
        module.setAnswerDelay(kLateAnswer);

        QElapsedTimer clock;
        clock.start();
        qint64 firstRequestAt = -1;
        connect(&module, &virtual_module::VirtualModule::requestReceived, this, [&] {
            if (firstRequestAt < 0)
                firstRequestAt = clock.elapsed();
        });
        QProcess helper;
        qint64 endedAt = -1;
        connect(&helper, &QProcess::finished, this, [&] { endedAt = clock.elapsed(); });
        helper.start(QStringLiteral(ZEMTAR_EXIT_HELPER), {port});
        QVERIFY(helper.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(endedAt >= 0, 15000);

        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QCOMPARE(helper.readAllStandardOutput(), QByteArray("closing\n"));
        // It ended inside the first read's wait (before its time-out), and nothing after the first
        // request went out.
        QVERIFY(firstRequestAt >= 0);
        QVERIFY2(endedAt - firstRequestAt < core::kReadReplyTimeout.count(),
            qPrintable(QString::number(endedAt - firstRequestAt)));
        QCOMPARE(module.requests().size(), 1);

        // The port was released: its lock file is gone, and another program can open it.
        const QDir locks(QStringLiteral("/run/lock"));
        const bool isolated = qEnvironmentVariable("ZEMTAR_TEST_ISOLATED") == QLatin1String("1");
        if (isolated)
            QCOMPARE(locks.entryList({QStringLiteral("LCK..*")}, QDir::Files), QStringList());
        QSerialPort other(port);
        QVERIFY(other.open(QIODevice::ReadWrite));
        if (isolated)
            QCOMPARE(locks.entryList({QStringLiteral("LCK..*")}, QDir::Files).size(), 1);
    }
};

QTEST_MAIN(TestExitProcess)
#include "tst_exit_process.moc"
