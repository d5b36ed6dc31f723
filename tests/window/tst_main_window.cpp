#include "frame_vectors.h"
#include "window_rig.h"

#include "core/ports.h"
#include "widgets/caption_frame.h"
#include "window/polling.h"
#include "window/port_list.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace std::chrono_literals;
using widgets::MessageAnswer;

Q_DECLARE_METATYPE(widgets::MessageAnswer)

namespace {

const QString kDesignDate = QStringLiteral("2002-09-11");
const QString kDesignTime = QStringLiteral("09:15:25");

QStringList entriesOf(const QComboBox &combo)
{
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i)
        entries << combo.itemText(i);
    return entries;
}

void chooseLanguage(WindowRig &rig, int option) { QTest::mouseClick(rig.main().Option1.at(option), Qt::LeftButton); }

} // namespace

// The start-up in its order, the PC clock and the exit question.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpWithoutAPort()
    {
        WindowRig rig;
        window::MainWindow &main = rig.main();
        main.startUp();
        main.show();

        QCOMPARE(main.Language, window::kChinese);
        QCOMPARE(main.COM_Combo->count(), 0);
        QCOMPARE(main.COM_Combo->currentIndex(), -1);
        QVERIFY(!main.portList().Port_Ready);
        QVERIFY(!rig.serial.portOpen());
        QVERIFY(rig.boxes.shown.isEmpty());
        QCOMPARE(main.state.Tx_Data[0], 1);
        QCOMPARE(main.state.Tx_Data[1], 0);
        QVERIFY(!main.Sample_Timer.isEnabled());
        QVERIFY(!main.PCTime_Timer.isEnabled());
        // Neither polling nor the clock starts: a whole clock interval later the labels still
        // show their design texts.
        QTest::qWait(int((window::kClockInterval + 200ms).count()));
        QCOMPARE(main.PCDate_Label->text(), kDesignDate);
        QCOMPARE(main.PCTime_Label->text(), kDesignTime);
        QCOMPARE(rig.clock.reads, 0);
    }

    void startUpWithPortsListedButNoneOpened()
    {
        WindowRig rig {3};
        // Another program holds COM3: the scan lists it, the selection cannot open it.
        auto holder = std::make_unique<QSerialPort>(rig.ports.pathOf(3));
        QVERIFY(holder->open(QIODevice::ReadWrite));
        window::MainWindow &main = rig.main();
        main.startUp();
        main.show();

        QCOMPARE(entriesOf(*main.COM_Combo), QStringList {"COM3"});
        QCOMPARE(main.COM_Combo->currentIndex(), -1);
        QVERIFY(!main.portList().Port_Ready);
        QVERIFY(!rig.serial.portOpen());
        QVERIFY(rig.boxes.shown.isEmpty());
        QCOMPARE(main.state.Tx_Data[0], 1);
        QVERIFY(!main.PCTime_Timer.isEnabled());
        QTest::qWait(int((window::kClockInterval + 200ms).count()));
        QCOMPARE(main.PCDate_Label->text(), kDesignDate);
        QCOMPARE(main.PCTime_Label->text(), kDesignTime);

        // The operator chooses the port once it is free: its handling starts the clock.
        holder.reset();
        main.COM_Combo->setCurrentIndex(0);
        Q_EMIT main.COM_Combo->activated(0);
        QTRY_VERIFY_WITH_TIMEOUT(main.PCTime_Timer.isEnabled(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(main.PCDate_Label->text(), QStringLiteral("2026-03-04"), 3000);
        QCOMPARE(main.PCTime_Label->text(), QStringLiteral("05:06:07"));
        QVERIFY(main.portList().Port_Ready);
    }

    void startUpWithAPortThatOpens()
    {
        WindowRig rig {5};
        window::MainWindow &main = rig.main();
        main.startUp();
        main.show();

        QCOMPARE(entriesOf(*main.COM_Combo), QStringList {"COM5"});
        QCOMPARE(main.COM_Combo->currentText(), QStringLiteral("COM5"));
        QVERIFY(main.portList().Port_Ready);
        QVERIFY(rig.serial.portOpen());
        QCOMPARE(rig.serial.commPort(), 5);
        QVERIFY(rig.boxes.shown.isEmpty());
        QVERIFY(main.Sample_Timer.isEnabled());
        QCOMPARE(main.Sample_Timer.interval(), 500ms);
        QVERIFY(main.PCTime_Timer.isEnabled());
        QCOMPARE(main.PCTime_Timer.interval(), 1000ms);
        QCOMPARE(main.state.Tx_Data[0], 1);
        QCOMPARE(main.state.Tx_Data[1], 0);

        // Polling and the clock run: the module's values and the PC's date and time show.
        QTRY_COMPARE_WITH_TIMEOUT(main.Mains_ULN_label.at(16)->text(), QStringLiteral("24.5V"), 3000);
        QCOMPARE(main.ModVer_Label->text(), QStringLiteral("V1.2"));
        QTRY_COMPARE_WITH_TIMEOUT(main.PCDate_Label->text(), QStringLiteral("2026-03-04"), 3000);
        QCOMPARE(main.PCTime_Label->text(), QStringLiteral("05:06:07"));
    }

    // The five steps in their order, seen from a message box that the third step raises: the
    // selection's handling fails to reopen COM5 and reports it.
    void startUpOrder()
    {
        WindowRig rig {5};
        window::MainWindow &main = rig.main();
        QObject::connect(main.COM_Combo, &QComboBox::currentIndexChanged, &main, [&rig](int index) {
            // The handling of the selected entry reopens the port: it closes it, then opens it;
            // the open fails.
            if (index >= 0)
                rig.com.failNext(FaultySerialControl::Access::Open);
        });
        struct Seen
        {
            bool windowVisible;
            QString language;
            QString portFrameCaption;
            QString portLabelCaption;
            int txData0;
        };
        QList<Seen> seen;
        rig.boxes.whileOpen = [&](const widgets::Message &) {
            seen.append({main.isVisible(), main.Language, shownText(*main.Frame2.at(81)),
                shownText(*main.Label66.at(9)), main.state.Tx_Data[0]});
        };

        main.startUp();

        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].message,
            (widgets::Message {QStringLiteral("Com5打开错误！       "), QStringLiteral("错误"),
                widgets::MessageIcon::Warning, widgets::MessageButtons::Ok}));
        // Steps 1 and 2 came before: the language and the captions are Chinese. The window is
        // not shown yet, and step 5 has not run.
        QCOMPARE(seen.size(), 1);
        QVERIFY(!seen[0].windowVisible);
        QCOMPARE(seen[0].language, window::kChinese);
        QCOMPARE(seen[0].portFrameCaption, QStringLiteral("串口设置"));
        QCOMPARE(seen[0].portLabelCaption, QStringLiteral("COM 端口"));
        QCOMPARE(seen[0].txData0, 0);
        // Step 4 opened the port after the failed handling, which left polling and the clock off.
        QVERIFY(rig.serial.portOpen());
        QCOMPARE(rig.serial.commPort(), 5);
        QVERIFY(!main.Sample_Timer.isEnabled());
        QVERIFY(!main.PCTime_Timer.isEnabled());
        QCOMPARE(main.state.Tx_Data[0], 1);
    }

    // Date and time come from one reading of the clock, so a tick at midnight cannot pair the
    // old date with the new day's time.
    void clockTick_data()
    {
        QTest::addColumn<QList<QDateTime>>("readings");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // clang-format off
        QTest::newRow("a tick at midnight")
            << QList<QDateTime>{QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)),
                                QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0))}
            << "2026-12-31" << "23:59:59";
        QTest::newRow("two-digit fields") << QList<QDateTime>{QDateTime(QDate(2026, 1, 5), QTime(7, 8, 9))}
                                          << "2026-01-05" << "07:08:09";
        QTest::newRow("24-hour clock") << QList<QDateTime>{QDateTime(QDate(2026, 6, 30), QTime(21, 45, 0))}
                                       << "2026-06-30" << "21:45:00";
        // clang-format on
    }
    void clockTick()
    {
        QFETCH(QList<QDateTime>, readings);
        QFETCH(QString, date);
        QFETCH(QString, time);
        WindowRig rig;
        rig.clock.readings = readings;
        rig.main().onPCTimeTimerTick();
        QCOMPARE(rig.main().PCDate_Label->text(), date);
        QCOMPARE(rig.main().PCTime_Label->text(), time);
        QCOMPARE(rig.clock.reads, 1);
    }

    void exitQuestion_data()
    {
        QTest::addColumn<QList<int>>("languageClicks"); // Option1 indexes clicked before the close
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const QString chinese = QStringLiteral("你确信退出ZEMTAR吗？");
        const QString chineseTitle = QStringLiteral("警  告");
        const QString english = QStringLiteral("Are you sure to exit ZEMTAR?");
        // clang-format off
        QTest::newRow("Chinese, OK") << QList<int>{} << MessageAnswer::Ok << chinese << chineseTitle;
        QTest::newRow("Chinese, Cancel") << QList<int>{} << MessageAnswer::Cancel << chinese << chineseTitle;
        QTest::newRow("English, OK") << QList<int>{1} << MessageAnswer::Ok << english << "Warn";
        QTest::newRow("English, Cancel") << QList<int>{1} << MessageAnswer::Cancel << english << "Warn";
        QTest::newRow("Chinese chosen last") << QList<int>{1, 0} << MessageAnswer::Cancel << chinese << chineseTitle;
        // clang-format on
    }
    void exitQuestion()
    {
        QFETCH(QList<int>, languageClicks);
        QFETCH(MessageAnswer, answer);
        QFETCH(QString, text);
        QFETCH(QString, title);
        WindowRig rig {5};
        window::MainWindow &main = rig.startAndShow();
        for (const int option : languageClicks)
            chooseLanguage(rig, option);
        rig.boxes.answers = {answer};

        main.close();

        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].message,
            (widgets::Message {text, title, widgets::MessageIcon::Information, widgets::MessageButtons::OkCancel}));
        QVERIFY(main.isVisible());
        if (answer == MessageAnswer::Ok) {
            QCOMPARE(rig.ends.size(), 1);
            QVERIFY2(!rig.ends[0].portOpen, "the port is released before the program ends");
        } else {
            QVERIFY(rig.ends.isEmpty());
            QVERIFY(rig.serial.portOpen());
            QVERIFY(main.Sample_Timer.isEnabled());
            QVERIFY(main.PCTime_Timer.isEnabled());
        }
    }

    // The window's close button, the system's request to a window, and the session closing every
    // window all come to the same question.
    void everyCloseRequestAsks_data()
    {
        QTest::addColumn<int>("way");
        // clang-format off
        QTest::newRow("close button") << 0;
        QTest::newRow("the system asks the window") << 1;
        QTest::newRow("the session closes all windows") << 2;
        // clang-format on
    }
    void everyCloseRequestAsks()
    {
        QFETCH(int, way);
        WindowRig rig;
        window::MainWindow &main = rig.startAndShow();
        rig.boxes.answers = {MessageAnswer::Cancel, MessageAnswer::Ok};
        const auto requestClose = [&] {
            switch (way) {
            case 0: main.close(); break;
            case 1: main.windowHandle()->close(); break;
            case 2: QApplication::closeAllWindows(); break;
            }
        };
        requestClose();
        QCOMPARE(rig.boxes.shown.size(), 1);
        QVERIFY(rig.ends.isEmpty());
        QVERIFY(main.isVisible());
        requestClose();
        QCOMPARE(rig.boxes.shown.size(), 2);
        QCOMPARE(rig.ends.size(), 1);
    }

    // The real message box: Escape answers Cancel and the window stays.
    void escapeInTheExitQuestionCancels()
    {
        PortFixture ports;
        int ends = 0;
        window::MainWindowSeams seams;
        seams.portMap = ports.portMap();
        seams.endProgram = [&ends] { ++ends; };
        window::MainWindow main(std::move(seams));
        main.startUp();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QString shownText;
        QString shownTitle;
        QTimer::singleShot(0, &main, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownText = box->text();
            shownTitle = box->windowTitle();
            QCOMPARE(box->icon(), QMessageBox::Information);
            QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), box->button(QMessageBox::Ok));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        main.close();
        QCOMPARE(shownText, QStringLiteral("你确信退出ZEMTAR吗？"));
        QCOMPARE(shownTitle, QStringLiteral("警  告"));
        QCOMPARE(ends, 0);
        QVERIFY(main.isVisible());
    }

    void aDisabledWindowCannotBeClosed()
    {
        WindowRig rig;
        window::MainWindow &main = rig.main();
        main.startUp();
        main.show();
        main.setEnabled(false);
        rig.boxes.fallback = MessageAnswer::Ok;
        main.close();
        QVERIFY(rig.boxes.shown.isEmpty());
        QVERIFY(rig.ends.isEmpty());
        QVERIFY(main.isVisible());
        main.setEnabled(true);
        main.close();
        QCOMPARE(rig.ends.size(), 1);
    }

    // The close request arrives while a poll waits for a late reply: the question comes at once.
    // OK ends the program there, inside the wait, with the port released; Cancel lets the poll
    // finish.
    void closingWhileAPollWaits_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        // clang-format off
        QTest::newRow("OK") << MessageAnswer::Ok;
        QTest::newRow("Cancel") << MessageAnswer::Cancel;
        // clang-format on
    }
    void closingWhileAPollWaits()
    {
        QFETCH(MessageAnswer, answer);
        constexpr auto kLateAnswer = 300ms;
        WindowRig rig {5};
        window::MainWindow &main = rig.main();
        virtual_module::VirtualModule &module = rig.ports.module(5);
        module.setAnswerDelay(kLateAnswer);
        qint64 requestAt = -1;
        QObject::connect(&module, &virtual_module::VirtualModule::requestReceived, &main, [&] {
            if (requestAt >= 0)
                return;
            requestAt = rig.elapsed.elapsed();
            QMetaObject::invokeMethod(&main, &QWidget::close, Qt::QueuedConnection);
        });
        bool waitingWhenAsked = false;
        qint64 askedAt = -1;
        rig.boxes.whileOpen = [&](const widgets::Message &) {
            waitingWhenAsked = main.transactions().exchangeWaiting();
            askedAt = rig.elapsed.elapsed();
        };
        rig.boxes.answers = {answer};
        main.startUp();
        main.show();

        QTRY_COMPARE_WITH_TIMEOUT(rig.boxes.shown.size(), 1, 3000);
        // At once: before the late answer could have come.
        QVERIFY(waitingWhenAsked);
        QVERIFY2(askedAt - requestAt < kLateAnswer.count(), qPrintable(QString::number(askedAt - requestAt)));
        if (answer == MessageAnswer::Ok) {
            QCOMPARE(rig.ends.size(), 1);
            QVERIFY(rig.ends[0].exchangeWaiting);
            QVERIFY(!rig.ends[0].portOpen);
            QCOMPARE(module.requests().size(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(main.Mains_ULN_label.at(16)->text(), QStringLiteral("24.5V"), 2000);
            QTRY_VERIFY_WITH_TIMEOUT(module.requests().size() >= 2, 2000);
            QCOMPARE(module.requests()[1].bytes.toHex(' '), frames::kReadSecondBlock.toHex(' '));
            QVERIFY(rig.ends.isEmpty());
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
