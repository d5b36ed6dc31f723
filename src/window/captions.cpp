/*
 * Holds the window's texts in both languages as static tables: captions, the controls that take
 * the caption font, message texts, accessible names and descriptions, and tooltip and input-state
 * labels. The public functions pick one language's entry from a table and set it on controls,
 * which the caller finds by name through a lookup function that must return a widget for every
 * name the tables list. messageText and portAccessWarning find message rows by id through
 * messageRow and return widgets::Message values for the message boxes. portAccessWarning is the
 * one place where both languages go into a single text.
 */
#include "window/captions.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>
#include <array>
#include <iterator>

namespace window {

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
    // messageRow searches the rows in order for this id, so only the first row with a given id is
    // ever used.
    MessageId id;
    QStringView chinese;
    // Goes with the Chinese text; messageText never pairs a Chinese text with an English title or
    // the other way round.
    QStringView chineseTitle;
    QStringView english; // null: the Chinese text in both languages
    QStringView englishTitle;
    // The icon and the buttons come from the row as they stand, whichever language is shown.
    widgets::MessageIcon icon;
    widgets::MessageButtons buttons;
    bool lineEnd = false; // a carriage return and a line feed follow the text
};

// Several Chinese texts end in blanks, and the exclamation and question marks are full-width.
// The port failure's "%1" is the port number.
using Icon = widgets::MessageIcon;
using Buttons = widgets::MessageButtons;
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
    // Shown together, both languages in one box (portAccessWarning). %1 lists the ports; %2 is the
    // group that may read and write them, or the commands that remove their lock files; %3 is the
    // command that adds the user to the group, worded for this machine (sudo or su).
    MessageRow{MessageId::PortsWithoutAccess,
               u"当前用户没有读写下列串口设备的权限：\n%1\n请把用户加入 %2 组，然后注销并重新登录：\n"
               u"    %3",
               u"串口权限",
               u"You may not read and write these serial port devices:\n%1\n"
               u"Add yourself to the group %2, then log out and log in again:\n"
               u"    %3",
               u"Serial port access", Icon::Warning, Buttons::Ok},
    MessageRow{MessageId::PortsForRootOnly,
               u"下列串口设备只有 root 可以读写，加入任何组都没有用：\n%1\n"
               u"请以 root 身份使用，或请管理员添加一条 udev 规则，把设备交给一个组（例如 dialout）。",
               u"串口权限",
               u"Only root may read and write these serial port devices; no group gives access to them:\n%1\n"
               u"Use them as root, or have an administrator add a udev rule that gives them a group (such as "
               u"dialout).",
               u"Serial port access", Icon::Warning, Buttons::Ok},
    MessageRow{MessageId::PortsWithStaleLock,
               u"下列串口被已结束的程序留下的锁文件占用：\n%1\n请删除这些锁文件（需要管理员权限）：\n%2",
               u"串口权限",
               u"These serial ports are held by the lock files of programs that have ended:\n%1\n"
               u"Remove those lock files (this needs administrator rights):\n%2",
               u"Serial port access", Icon::Warning, Buttons::Ok},
};
// clang-format on

// What a screen reader says of the controls whose own text does not say it. A null name leaves
// the control's own text as its name (a value label's name is its value); the input indicators
// keep their input's name in both languages, as their captions do.
struct AccessibleTextRow
{
    // The object name that the caller's lookup resolves; every row is looked up, so each name must
    // exist on the window.
    QStringView control;
    QStringView chineseName;
    QStringView englishName;
    // In every row the two names are both null or both set, and so are the two descriptions, so
    // switching languages never leaves one language's text behind.
    QStringView chineseDescription;
    QStringView englishDescription;
};

// clang-format off
const std::array kAccessibleTexts = {
    AccessibleTextRow{u"COM_Combo", u"串口", u"Serial port", {}, {}},
    AccessibleTextRow{u"Txt_Update(0)", u"实测直流电源电压", u"Measured DC supply voltage", {}, {}},
    AccessibleTextRow{u"Soft_ADDR_TextBox", u"模块地址", u"Module address", {}, {}},
    AccessibleTextRow{u"Soft_ADDR_UpDown", u"模块地址增减", u"Module address up-down", {}, {}},
    AccessibleTextRow{u"RXD_Lamp", u"接收指示灯", u"Receive lamp", {}, {}},
    AccessibleTextRow{u"TXD_Lamp", u"发送指示灯", u"Transmit lamp", {}, {}},
    AccessibleTextRow{u"OUT1_LED", u"UP", u"UP", {}, {}},
    AccessibleTextRow{u"OUT2_LED", u"DOWN", u"DOWN", {}, {}},
    AccessibleTextRow{u"OUT3_LED", u"PRESET", u"PRESET", {}, {}},
    AccessibleTextRow{u"OUT4_LED", u"VIN EN", u"VIN EN", {}, {}},
    AccessibleTextRow{u"Mains_ULL_label(0)", {}, {}, u"输入电位器时间", u"Input potentiometer time"},
    AccessibleTextRow{u"Mains_ULL_label(1)", {}, {}, u"输入电位器倍率", u"Input potentiometer multiplier"},
    AccessibleTextRow{u"Mains_ULL_label(2)", {}, {}, u"输入电位器预置值", u"Input potentiometer preset"},
    AccessibleTextRow{u"Mains_ULL_label(3)", {}, {}, u"输入电位器限值", u"Input potentiometer limit"},
    AccessibleTextRow{u"Mains_ULL_label(4)", {}, {}, u"输入电位器PWM", u"Input potentiometer PWM"},
    AccessibleTextRow{u"Mains_ULN_label(0)", {}, {}, u"直流电源电压", u"DC supply voltage"},
    AccessibleTextRow{u"Mains_ULN_label(16)", {}, {}, u"输出电压", u"Output voltage"},
    AccessibleTextRow{u"Mains_ULN_label(17)", {}, {}, u"输出电流", u"Output current"},
    AccessibleTextRow{u"Mains_ULN_label(9)", {}, {}, u"PWM输出", u"PWM output"},
    AccessibleTextRow{u"ModVer_Label", {}, {}, u"模块版本", u"Module version"},
    AccessibleTextRow{u"PCDate_Label", {}, {}, u"电脑日期", u"PC date"},
    AccessibleTextRow{u"PCTime_Label", {}, {}, u"电脑时间", u"PC time"},
};
// clang-format on

struct TwoLanguages
{
    QStringView chinese;
    QStringView english;
    // Turns the chosen view into an owned QString; the views point at string literals, which live
    // for the whole program.
    QString in(bool inChinese) const { return (inChinese ? chinese : english).toString(); }
};

// The two descriptions that inputStateDescription chooses between.
constexpr TwoLanguages kInputActive {u"输入有效", u"Input active"};
constexpr TwoLanguages kInputInactive {u"输入无效", u"Input inactive"};
// The lines of a port's tooltip after its device node; the colon is full-width in Chinese.
constexpr TwoLanguages kAdapterLabel {u"适配器：", u"Adapter: "};
// Each label goes straight before its value with nothing between, so the English labels carry
// their own trailing space.
constexpr TwoLanguages kMakerLabel {u"制造商：", u"Maker: "};
constexpr TwoLanguages kSerialNumberLabel {u"序列号：", u"Serial number: "};

// A linear search over the message rows; Q_ASSERT, active only in debug builds, checks that the id
// has a row.
const MessageRow &messageRow(MessageId id)
{
    const auto row = std::find_if(kMessages.begin(), kMessages.end(), [id](const MessageRow &r) { return r.id == id; });
    Q_ASSERT(row != kMessages.end());
    return *row;
}

} // namespace

widgets::Message messageText(MessageId id, bool chinese, int port)
{
    const MessageRow *row = &messageRow(id);
    // A row with a null English text falls back to Chinese and then takes the Chinese title too.
    // For example, ConfigurationReadComplete with chinese false gives its Chinese text, a carriage
    // return and line feed, and its Chinese title.
    const bool inChinese = chinese || row->english.isNull();
    QString text = (inChinese ? row->chinese : row->english).toString();
    // Only the Chinese PortOpenFailed text holds a %1; the English one names no port, so `port`
    // goes unused in English and for every other id.
    if (inChinese && id == MessageId::PortOpenFailed)
        text = text.arg(port);
    // The line end is added after the placeholder has been filled, in whichever language was
    // chosen.
    if (row->lineEnd)
        text += QStringLiteral("\r\n");
    return {text, (inChinese ? row->chineseTitle : row->englishTitle).toString(), row->icon, row->buttons};
}

// Both arrays convert to spans over their static storage, so the spans stay valid for as long as
// the program runs.
std::span<const CaptionRow> captionTable() { return kCaptions; }

std::span<const QStringView> captionFontControls() { return kFontControls; }

// Tries QGroupBox first, then QAbstractButton, then QLabel; a widget of none of these kinds gives
// a null QString.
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

// Tests the same three kinds in the same order as captionOf; a widget of any other kind is left as
// it is, without an error.
void setCaption(QWidget &control, const QString &caption)
{
    if (auto *frame = qobject_cast<QGroupBox *>(&control))
        frame->setTitle(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(&control))
        button->setText(caption);
    else if (auto *label = qobject_cast<QLabel *>(&control))
        label->setText(caption);
}

// The captions are set in table order first, and the font names after them. A row with a null
// caption in the chosen language is skipped without looking up its control.
void applyCaptions(bool chinese, const std::function<QWidget &(QStringView name)> &control)
{
    for (const CaptionRow &row : kCaptions) {
        const QStringView caption = chinese ? row.chinese : row.english;
        if (!caption.isNull())
            setCaption(control(row.control), caption.toString());
    }
    for (const QStringView name : captionFontControls()) {
        QWidget &widget = control(name);
        // The family is changed on a copy of the widget's current font and the copy is set back,
        // so size, weight and style stay as they were.
        QFont font = widget.font();
        font.setFamily(kCaptionFontName.toString());
        widget.setFont(font);
    }
}

widgets::Message portAccessWarning(std::span<const PortNote> withoutAccess, std::span<const PortNote> staleLocks)
{
    // Puts one line per port, joined by line feeds with none after the last; an empty span gives
    // an empty string.
    const auto lines = [](std::span<const PortNote> ports, auto line) {
        QStringList list;
        for (const PortNote &port : ports)
            list << line(port);
        return list.join(u'\n');
    };
    // For example, port 3 at node /dev/ttyUSB0 gives "    COM3  /dev/ttyUSB0", indented by four
    // spaces.
    const auto nodeLine = [](const PortNote &p) {
        return QStringLiteral("    COM%1  %2").arg(p.port).arg(p.advice.node);
    };
    const QString locked = lines(staleLocks, [](const PortNote &p) {
        // arg with two strings fills %2 and %3 in one pass, so a node text that holds "%3" is not
        // expanded a second time.
        return QStringLiteral("    COM%1  %2  %3").arg(p.port).arg(p.advice.node, p.advice.lockFile);
    });
    const QString removals =
        lines(staleLocks, [](const PortNote &p) { return QStringLiteral("    ") + p.advice.remedy; });

    QStringList chinese;
    QStringList english;
    const MessageRow &access = messageRow(MessageId::PortsWithoutAccess);
    const MessageRow &rootOnly = messageRow(MessageId::PortsForRootOnly);
    const MessageRow &stale = messageRow(MessageId::PortsWithStaleLock);
    // One part for each group that gives access, in the order the ports come, and one for the
    // nodes that no group may open.
    QStringList groups;
    // Collects the groups in the order they first appear, without repeats: ports in the groups
    // dialout, uucp, dialout give a part for dialout, then one for uucp.
    for (const PortNote &port : withoutAccess) {
        if (!groups.contains(port.advice.group))
            groups << port.advice.group;
    }
    for (const QString &group : groups) {
        QList<PortNote> ofGroup;
        std::copy_if(withoutAccess.begin(), withoutAccess.end(), std::back_inserter(ofGroup),
            [&group](const PortNote &p) { return p.advice.group == group; });
        const QString nodes = lines(ofGroup, nodeLine);
        // An empty group picks the root-only text, which has only the node list to fill.
        if (group.isEmpty()) {
            chinese << rootOnly.chinese.toString().arg(nodes);
            english << rootOnly.english.toString().arg(nodes);
        } else {
            // The remedy of the group's first port stands for the whole group.
            const QString &join = ofGroup.first().advice.remedy;
            chinese << access.chinese.toString().arg(nodes, group, join);
            english << access.english.toString().arg(nodes, group, join);
        }
    }
    // The stale-lock part comes after every group part, and only when some port has a stale lock.
    if (!staleLocks.empty()) {
        chinese << stale.chinese.toString().arg(locked, removals);
        english << stale.english.toString().arg(locked, removals);
    }
    // All Chinese parts come first, then all English parts, with a blank line between parts. The
    // title, icon and buttons always come from the PortsWithoutAccess row, even when only
    // root-only or stale-lock parts are shown. With both spans empty, the text is empty.
    return {(chinese + english).join(QStringLiteral("\n\n")),
        access.chineseTitle.toString() + QStringLiteral(" / ") + access.englishTitle.toString(), access.icon,
        access.buttons};
}

// Adds a line only for each detail that is not empty, always in the order adapter, maker, serial
// number; with none known, the tooltip is the node alone.
QString portToolTip(const QString &node, const core::AdapterDetails &adapter, bool chinese)
{
    QStringList lines {node};
    if (!adapter.description.isEmpty())
        lines << kAdapterLabel.in(chinese) + adapter.description;
    if (!adapter.manufacturer.isEmpty())
        lines << kMakerLabel.in(chinese) + adapter.manufacturer;
    if (!adapter.serialNumber.isEmpty())
        lines << kSerialNumberLabel.in(chinese) + adapter.serialNumber;
    return lines.join(u'\n');
}

// A null name or description is skipped, so the widget keeps what it already has.
void applyAccessibleTexts(bool chinese, const std::function<QWidget &(QStringView name)> &control)
{
    for (const AccessibleTextRow &row : kAccessibleTexts) {
        QWidget &widget = control(row.control);
        const QStringView name = chinese ? row.chineseName : row.englishName;
        const QStringView description = chinese ? row.chineseDescription : row.englishDescription;
        if (!name.isNull())
            widget.setAccessibleName(name.toString());
        if (!description.isNull())
            widget.setAccessibleDescription(description.toString());
    }
}

// Chooses the row by state first, then the language: active in English gives "Input active".
QString inputStateDescription(bool active, bool chinese)
{
    return (active ? kInputActive : kInputInactive).in(chinese);
}

} // namespace window
