#include "window_figures.h"
#include "window_rig.h"

#include "widgets/caption_frame.h"
#include "widgets/up_down_spinner.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

// What a language choice must show: the captions of the chosen language, and Option1(0) reads
// "中文" until English is first chosen and "Chinese" from then on.
struct Expected
{
    bool chinese = true;
    bool englishChosenBefore = false;
};

// Empty when every caption of the window is as `expected` says; otherwise the first difference.
QString captionsDiffer(WindowRig &rig, const Expected &expected)
{
    for (const figures::Caption &row : figures::kCaptions) {
        QString caption = (expected.chinese ? row.chinese : row.english).toString();
        if (row.chinese.isNull() && expected.chinese)
            caption =
                expected.englishChosenBefore ? row.english.toString() : figures::control(row.control).text.toString();
        const QString shown = shownText(*rig.control(row.control));
        if (shown != caption)
            return QStringLiteral("%1 shows \"%2\", expected \"%3\"").arg(row.control, shown, caption);
    }
    return {};
}

// Empty when every control has its design font with the name "Arial" on the listed controls.
QString fontsDiffer(WindowRig &rig)
{
    const QFont windowDefault = rig.main().font();
    for (const figures::Control &c : figures::kControls) {
        const QFont font = rig.control(c.name)->font();
        const QString designFamily = c.font.family.isNull() ? windowDefault.family() : c.font.family.toString();
        const qreal points = c.font.family.isNull() ? windowDefault.pointSizeF() : c.font.points;
        const int weight = c.font.family.isNull() ? int(windowDefault.weight()) : c.font.weight;
        const bool italic = c.font.family.isNull() ? windowDefault.italic() : c.font.italic;
        const QString family =
            figures::contains(figures::kArialControls, c.name) ? QStringLiteral("Arial") : designFamily;
        if (font.family() != family || font.pointSizeF() != points || int(font.weight()) != weight
            || font.italic() != italic)
            return QStringLiteral("%1: %2 %3 weight %4%5")
                .arg(c.name, font.family())
                .arg(font.pointSizeF())
                .arg(int(font.weight()))
                .arg(font.italic() ? QStringLiteral(" italic") : QString());
    }
    return {};
}

} // namespace

// The captions of both languages, the font name they set, the texts that never change, and the
// message boxes that follow Language; all held against the figures of window_figures.h.
class TestLanguages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theWindowOpensInChinese()
    {
        WindowRig rig;
        rig.main().startUp();
        QCOMPARE(rig.main().Language, QStringLiteral("Chinese"));
        const QString differ = captionsDiffer(rig, {});
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        // The port labels lose their design " :"; the Chinese choice leaves Option1(0) alone.
        QCOMPARE(shownText(*rig.control(u"Label66(9)")), QStringLiteral("COM 端口"));
        QCOMPARE(shownText(*rig.control(u"Option1(0)")), QStringLiteral("中文"));
    }

    // The font name "Arial" on the listed controls, in both languages; size, weight and style
    // stay as designed, and a frame's font does not reach the controls inside it.
    void fontNames_data()
    {
        QTest::addColumn<QList<int>>("clicks"); // Option1 indexes, in order
        // clang-format off
        QTest::newRow("at start-up") << QList<int>{};
        QTest::newRow("English") << QList<int>{1};
        QTest::newRow("English, then Chinese") << QList<int>{1, 0};
        // clang-format on
    }
    void fontNames()
    {
        QFETCH(QList<int>, clicks);
        WindowRig rig;
        window::MainWindow &main = rig.startAndShow();
        for (const int option : clicks)
            QTest::mouseClick(main.Option1.at(option), Qt::LeftButton);
        const QString differ = fontsDiffer(rig);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        QCOMPARE(rig.control(u"Frame2(80)")->font().family(), QStringLiteral("Arial"));
        QCOMPARE(rig.control(u"COM_Combo")->font().pointSizeF(), 7.5);
    }

    // Each choice in a row of choices shows its language at once.
    void choosingALanguage_data()
    {
        QTest::addColumn<QList<int>>("clicks"); // Option1 indexes, in order
        // clang-format off
        QTest::newRow("English") << QList<int>{1};
        QTest::newRow("English, then Chinese again") << QList<int>{1, 0};
        QTest::newRow("Chinese while Chinese") << QList<int>{0};
        QTest::newRow("English twice") << QList<int>{1, 1};
        QTest::newRow("back and forth") << QList<int>{1, 0, 1, 0};
        // clang-format on
    }
    void choosingALanguage()
    {
        QFETCH(QList<int>, clicks);
        WindowRig rig;
        window::MainWindow &main = rig.startAndShow();
        Expected expected;
        for (const int option : clicks) {
            QTest::mouseClick(main.Option1.at(option), Qt::LeftButton);
            expected.chinese = option == 0;
            expected.englishChosenBefore = expected.englishChosenBefore || option == 1;
            QCOMPARE(main.Language, expected.chinese ? QStringLiteral("Chinese") : QStringLiteral("English"));
            QCOMPARE(main.Option1.at(0)->isChecked(), expected.chinese);
            QCOMPARE(main.Option1.at(1)->isChecked(), !expected.chinese);
            const QString differ = captionsDiffer(rig, expected);
            QVERIFY2(differ.isEmpty(), qPrintable(differ));
        }
        QCOMPARE(
            shownText(*main.Frame2.at(81)), expected.chinese ? QStringLiteral("串口设置") : QStringLiteral("COM Set"));
    }

    // Everything outside the captions that follow the language keeps its design text and tooltip
    // in both languages.
    void fixedTexts()
    {
        WindowRig rig;
        window::MainWindow &main = rig.startAndShow();
        for (const int option : {1, 0}) {
            QTest::mouseClick(main.Option1.at(option), Qt::LeftButton);
            QCOMPARE(main.windowTitle(), QStringLiteral("ZEMTAR"));
            for (const figures::Control &c : figures::kControls) {
                bool changing = c.kind == figures::Kind::ValueLabel || c.kind == figures::Kind::ClockLabel;
                for (const figures::Caption &row : figures::kCaptions)
                    changing = changing || row.control == c.name;
                if (changing)
                    continue;
                QWidget *control = rig.control(c.name);
                QCOMPARE(shownText(*control), c.text.toString());
                QCOMPARE(control->toolTip(), c.toolTip.toString());
            }
            QCOMPARE(main.Option1.at(1)->text(), QStringLiteral("English"));
            QCOMPARE(main.Soft_ADDR_TextBox->toolTip(), QStringLiteral("模块地址"));
            QCOMPARE(main.Soft_ADDR_UpDown->toolTip(), QStringLiteral("Module Addr"));
            QCOMPARE(main.Label55.at(0)->toolTip(), QStringLiteral("Module type"));
        }
    }

    // A message box shown after a switch speaks the new language: here the port-list handling's
    // failure, when the operator chooses a port that has gone away.
    void messagesFollowTheLanguage_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("Chinese") << QList<int>{} << "Com5打开错误！       " << "错误";
        QTest::newRow("English") << QList<int>{1} << "The COM can't open!" << "Error";
        QTest::newRow("Chinese again") << QList<int>{1, 0} << "Com5打开错误！       " << "错误";
        // clang-format on
    }
    void messagesFollowTheLanguage()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, text);
        QFETCH(QString, title);
        WindowRig rig {5};
        window::MainWindow &main = rig.startAndShow();
        for (const int option : clicks)
            QTest::mouseClick(main.Option1.at(option), Qt::LeftButton);
        rig.ports.module(5).close();
        Q_EMIT main.COM_Combo->activated(0);
        QTRY_COMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].message,
            (widgets::Message {text, title, widgets::MessageIcon::Warning, widgets::MessageButtons::Ok}));
    }
};

QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
