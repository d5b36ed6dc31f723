/*
 * Holds the tool's two-language tables and the functions that apply them: caption rows keyed by
 * control name, the list of controls that get the caption font, and the message rows keyed by
 * MessageId. applyCaptions walks the caption rows in table order and writes each non-null caption
 * through setCaption, then sets the font family on every listed control; the caller supplies the
 * lookup from name to widget. captionOf and setCaption pick the text to read or write by widget
 * type: group box title first, then button text, then label text. messageText turns a MessageId
 * and a language into a toolkit::Message.
 */
#include "ui/captions.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>
#include <array>

namespace ui {

namespace {

// The Chinese captions of the Label66 labels have no " :", unlike their design texts. Option1(0)
// keeps "中文" until English is first chosen; after that it reads "Chinese" for good.
// clang-format off
const std::array kCaptions = {
    CaptionRow{u"Frame2(80)", u"输入电位器", u"Input Potentiometer"},
    CaptionRow{u"Frame2(55)", u"输入口状态", u"Input Status"},
    CaptionRow{u"Frame2(81)", u"串口设置", u"COM Set"},
    CaptionRow{u"Label66(9)", u"COM 端口", u"COM port"},
    CaptionRow{u"Label66(0)", u"波特率", u"Baud rate"},
    CaptionRow{u"Label66(1)", u"数据位", u"Data Bit"},
    CaptionRow{u"Label66(2)", u"奇偶校验位", u"Parity Bit"},
    CaptionRow{u"Label66(3)", u"停止位", u"Stop Bit"},
    CaptionRow{u"Frame2(79)", u"输入电压校准", u"Calibration"},
    CaptionRow{u"Cmd_Set(0)", u"设置", u"Set"},
    CaptionRow{u"Frame2(0)", u"输出值", u"Output"},
    CaptionRow{u"Frame2(1)", u"语言选择", u"Language"},
    CaptionRow{u"Label54(2)", u"模块版本", u"Module Version"},
    CaptionRow{u"Option1(0)", QStringView(), u"Chinese"},
};
// clang-format on

// clang-format off
const std::array<QStringView, 26> kFontControls = {
    u"Frame2(80)",         u"Frame2(55)",         u"Frame2(81)",         u"Label66(9)",         u"Label66(0)",
    u"Label66(1)",         u"Label66(2)",         u"Label66(3)",         u"Frame2(79)",         u"Cmd_Set(0)",
    u"Frame2(0)",          u"Frame2(1)",          u"Label54(2)",         u"Option1(0)",         u"Option1(1)",
    u"Mains_ULL_label(0)", u"Mains_ULL_label(1)", u"Mains_ULL_label(2)", u"Mains_ULL_label(3)", u"Mains_ULL_label(4)",
    u"Mains_ULN_label(0)", u"Mains_ULN_label(8)", u"Mains_ULN_label(3)", u"Mains_ULN_label(16)",
    u"Mains_ULN_label(17)", u"Mains_ULN_label(9)",
};
// clang-format on

struct MessageRow
{
    // Found by a linear search in messageText; each MessageId has exactly one row in kMessages.
    MessageId id;
    QStringView chinese;
    // Used whenever the text is Chinese, including the Chinese-only rows shown when English is
    // chosen.
    QStringView chineseTitle;
    QStringView english; // null: the Chinese text in both languages
    // Not used when english is null, because the Chinese title is taken then.
    QStringView englishTitle;
    toolkit::MessageIcon icon;
    toolkit::MessageButtons buttons;
    bool lineEnd = false; // a carriage return and a line feed follow the text
};

// Several Chinese texts end in blanks, and the exclamation and question marks are full-width.
// The port failure's "%1" is the port number.
using Icon = toolkit::MessageIcon;
using Buttons = toolkit::MessageButtons;
// clang-format off
const std::array kMessages = {
    MessageRow{MessageId::CommandUnanswered, u"通讯失败！", u"写入错误", u"The COM error!", u"Error",
               Icon::Warning, Buttons::RetryCancel},
    MessageRow{MessageId::PortOpenFailed, u"Com%1打开错误！       ", u"错误", u"The COM can't open!", u"Error",
               Icon::Warning, Buttons::Ok},
    MessageRow{MessageId::CalibrationPortFailed, u"COM口打开错误！       ", u"错误", u"The COM can't open!", u"Error",
               Icon::Warning, Buttons::Ok},
    MessageRow{MessageId::ConfigurationReadError, u"    读配置错误！             ", u"读配置错误", {}, {},
               Icon::Warning, Buttons::RetryCancel, true},
    MessageRow{MessageId::ConfigurationReadComplete, u"     读配置完成！     ", u"完成", {}, {},
               Icon::None, Buttons::Ok, true},
    MessageRow{MessageId::ConfigurationNoConnection, u"      通讯不能正常连接！           ", u"通讯失败", {}, {},
               Icon::Warning, Buttons::RetryCancel, true},
    MessageRow{MessageId::ExitQuestion, u"你确信退出ZEMTAR吗？", u"警  告", u"Are you sure to exit ZEMTAR?", u"Warn",
               Icon::Information, Buttons::OkCancel},
};
// clang-format on

} // namespace

toolkit::Message messageText(MessageId id, bool chinese, int port)
{
    const auto row = std::find_if(kMessages.begin(), kMessages.end(), [id](const MessageRow &r) { return r.id == id; });
    // All seven MessageId values have a row, so the search finds one for any id.
    Q_ASSERT(row != kMessages.end());
    // A null English text, as in the three configuration rows, sends both the Chinese text and the
    // Chinese title even when English is chosen.
    const bool inChinese = chinese || row->english.isNull();
    QString text = (inChinese ? row->chinese : row->english).toString();
    // Only the Chinese port failure holds "%1": with port 3 it becomes "Com3…"; the English text
    // names no port.
    if (inChinese && id == MessageId::PortOpenFailed)
        text = text.arg(port);
    // Only the configuration rows set lineEnd, so only their texts end in "\r\n".
    if (row->lineEnd)
        text += QStringLiteral("\r\n");
    return {text, (inChinese ? row->chineseTitle : row->englishTitle).toString(), row->icon, row->buttons};
}

// Views over static arrays, so the spans stay valid for the whole run.
std::span<const CaptionRow> captionTable() { return kCaptions; }

std::span<const QStringView> captionFontControls() { return kFontControls; }

// Any other widget type gives an empty string.
QString captionOf(const QWidget &control)
{
    if (const auto *frame = qobject_cast<const QGroupBox *>(&control))
        return frame->title();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(&control))
        return label->text();
    return {};
}

// A widget of any other type is left unchanged.
void setCaption(QWidget &control, const QString &caption)
{
    if (auto *frame = qobject_cast<QGroupBox *>(&control))
        frame->setTitle(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(&control))
        button->setText(caption);
    else if (auto *label = qobject_cast<QLabel *>(&control))
        label->setText(caption);
}

void applyCaptions(bool chinese, const std::function<QWidget &(QStringView name)> &control)
{
    for (const CaptionRow &row : kCaptions) {
        // A null caption (the Chinese one of Option1(0)) skips the row, so that control keeps
        // whatever text it has.
        const QStringView caption = chinese ? row.chinese : row.english;
        if (!caption.isNull())
            setCaption(control(row.control), caption.toString());
    }
    for (const QStringView name : captionFontControls()) {
        // The lookup returns a reference, so it must yield a widget for every listed name.
        QWidget &widget = control(name);
        // Changing only the family of a copy keeps the control's size, weight and style.
        QFont font = widget.font();
        font.setFamily(kCaptionFontName.toString());
        widget.setFont(font);
    }
}

} // namespace ui
