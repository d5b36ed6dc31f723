#include "window_rig.h"

#include "toolkit/caption_frame.h"
#include "ui/captions.h"
#include "ui/window_layout.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

QString designTextOf(QStringView name)
{
    for (const ui::ControlSpec &spec : ui::windowLayout()) {
        if (spec.name == name)
            return spec.text.toString();
    }
    qFatal("no layout row %s", qPrintable(name.toString()));
}

bool listedForTheCaptionFont(QStringView name)
{
    const auto list = ui::captionFontControls();
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

// The captions of both languages, the font name they set, the texts that never change, and the
// message boxes that follow Language.
class TestLanguages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theWindowOpensInChinese()
    {
        WindowRig rig;
        rig.main().startUp();
        QCOMPARE(rig.main().state.Language, modlink::kChinese);
        QCOMPARE(ui::captionTable().size(), std::size_t(14));
        for (const ui::CaptionRow &row : ui::captionTable()) {
            // Option1(0) keeps its design caption: the Chinese branch does not set it.
            const QString expected = row.chinese.isNull() ? designTextOf(row.control) : row.chinese.toString();
            QCOMPARE(ui::captionOf(*rig.control(row.control)), expected);
        }
        QCOMPARE(ui::captionOf(*rig.control(u"Label66(9)")), QStringLiteral("COM 端口"));
        QCOMPARE(ui::captionOf(*rig.control(u"Option1(0)")), QStringLiteral("中文"));
    }

    // The font name "Arial" on the listed controls; size, weight and style stay as designed, and
    // a frame's font does not reach the controls inside it.
    void fontNames()
    {
        WindowRig rig;
        rig.main().startUp();
        QCOMPARE(ui::captionFontControls().size(), std::size_t(26));
        for (const ui::ControlSpec &spec : ui::windowLayout()) {
            const QFont font = rig.control(spec.name)->font();
            const ui::FontSpec design = spec.font.family.isNull() ? ui::kDefaultFont : spec.font;
            const QString family =
                listedForTheCaptionFont(spec.name) ? QStringLiteral("Arial") : design.family.toString();
            QVERIFY2(font.family() == family, qPrintable(spec.name.toString()));
            QVERIFY2(font.pointSizeF() == design.pointSize, qPrintable(spec.name.toString()));
            QVERIFY2(font.weight() == design.weight, qPrintable(spec.name.toString()));
            QVERIFY2(font.italic() == design.italic, qPrintable(spec.name.toString()));
        }
        QCOMPARE(rig.control(u"Frame2(80)")->font().family(), QStringLiteral("Arial"));
        QCOMPARE(rig.control(u"COM_Combo")->font().pointSizeF(), 7.5);
    }

    void choosingALanguage_data()
    {
        QTest::addColumn<QList<int>>("clicks"); // Option1 indexes, in order
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("option0Caption");
        // clang-format off
        QTest::newRow("English") << QList<int>{1} << false << "Chinese";
        QTest::newRow("English, then Chinese again") << QList<int>{1, 0} << true << "Chinese";
        QTest::newRow("Chinese while Chinese") << QList<int>{0} << true << "中文";
        QTest::newRow("English twice") << QList<int>{1, 1} << false << "Chinese";
        QTest::newRow("back and forth") << QList<int>{1, 0, 1} << false << "Chinese";
        // clang-format on
    }
    void choosingALanguage()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, chinese);
        QFETCH(QString, option0Caption);
        WindowRig rig;
        ui::MainWindow &main = rig.startAndShow();
        for (const int option : clicks)
            QTest::mouseClick(main.Option1.at(option), Qt::LeftButton);

        QCOMPARE(main.state.Language, chinese ? modlink::kChinese : modlink::kEnglish);
        QCOMPARE(main.Option1.at(0)->isChecked(), chinese);
        for (const ui::CaptionRow &row : ui::captionTable()) {
            if (row.control == u"Option1(0)")
                continue;
            QCOMPARE(ui::captionOf(*rig.control(row.control)), (chinese ? row.chinese : row.english).toString());
        }
        QCOMPARE(ui::captionOf(*main.Option1.at(0)), option0Caption);
        QCOMPARE(ui::captionOf(*main.Frame2.at(81)), chinese ? QStringLiteral("串口设置") : QStringLiteral("COM Set"));
    }

    // Everything outside the captions table keeps its design text in both languages.
    void fixedTexts()
    {
        WindowRig rig;
        ui::MainWindow &main = rig.startAndShow();
        QStringList changing;
        for (const ui::CaptionRow &row : ui::captionTable())
            changing << row.control.toString();
        for (const int option : {1, 0}) {
            QTest::mouseClick(main.Option1.at(option), Qt::LeftButton);
            QCOMPARE(main.windowTitle(), QStringLiteral("ZEMTAR"));
            for (const ui::ControlSpec &spec : ui::windowLayout()) {
                if (changing.contains(spec.name.toString()) || spec.kind == ui::ControlKind::ValueLabel
                    || spec.kind == ui::ControlKind::ClockLabel)
                    continue;
                QWidget *control = rig.control(spec.name);
                QCOMPARE(shownText(*control), spec.text.toString());
                QCOMPARE(control->toolTip(), spec.toolTip.toString());
            }
            QCOMPARE(main.Option1.at(1)->text(), QStringLiteral("English"));
            QCOMPARE(main.Soft_ADDR_TextBox->toolTip(), QStringLiteral("模块地址"));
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
        ui::MainWindow &main = rig.startAndShow();
        for (const int option : clicks)
            QTest::mouseClick(main.Option1.at(option), Qt::LeftButton);
        rig.ports.module(5).close();
        Q_EMIT main.COM_Combo->activated(0);
        QTRY_COMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].message,
            (toolkit::Message {text, title, toolkit::MessageIcon::Warning, toolkit::MessageButtons::Ok}));
    }
};

QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
