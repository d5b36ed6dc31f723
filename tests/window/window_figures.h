#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringView>
#include <Qt>

#include <array>
#include <optional>

// The main window's design figures, written out by hand from the window's own description:
// every control with its container, its place and size in twips, its design text, font, colours,
// alignment and tooltip, the lines, the captions of both languages and the controls that take the
// font name "Arial". The tests hold the real window against these, never against the window's
// own tables, so that a slip in one of those shows.
namespace figures {

enum class Kind {
    Frame, // a group box with a blue caption
    StatusStrip, // no border, the system's scroll-bar colour
    Label,
    ValueLabel, // a label whose text the tool sets at run time
    ClockLabel,
    Box, // an empty box with a single-line border
    Indicator, // a disabled button that shows its background colour
    DropDownList, // choice only
    Button,
    TextBox,
    OptionButton,
    Spinner, // up-down arrows
    Lamp, // a filled rectangle
};

// A font by name and size in points; a null name stands for the window's default font.
struct Font
{
    QStringView family {};
    qreal points = 0;
    int weight = 400; // regular
    bool italic = false;
};

inline constexpr Font kWindowDefault {};
inline constexpr Font kArial9 {u"Arial", 9};
inline constexpr Font kArial75 {u"Arial", 7.5};
inline constexpr Font kSongTi9 {u"宋体", 9};
inline constexpr Font kArialBlack9Italic900 {u"Arial Black", 9, 900, true};

inline constexpr QRgb kValueText = 0xC04000;

struct Control
{
    QStringView name;
    Kind kind;
    QStringView container; // empty: the client area
    int left, top, width, height; // twips, relative to the container
    QStringView text; // design text or caption; empty: none
    Font font;
    std::optional<QRgb> textColour {}; // none: the system's window-text colour
    std::optional<QRgb> backColour {}; // the fill of a lamp, the background of a text box or label
    Qt::Alignment alignment = Qt::AlignLeft;
    QStringView toolTip {};
};

using K = Kind;
inline constexpr Qt::Alignment kRight = Qt::AlignRight;
inline constexpr Qt::Alignment kCentred = Qt::AlignHCenter;

// clang-format off
inline constexpr std::array kControls = {
    // name                       kind           container       left  top   width height text            font
    Control{u"Frame2(80)",         K::Frame,       u"",            240,  120,  4020, 1335, u"输入电位器",   kSongTi9},
    Control{u"Frame2(55)",         K::Frame,       u"",            4440, 120,  1605, 1335, u"输入口状态",   kSongTi9},
    Control{u"Frame2(81)",         K::Frame,       u"",            6240, 120,  2835, 2055, u"串口设置",     kSongTi9},
    Control{u"Frame2(79)",         K::Frame,       u"",            240,  1560, 5805, 615,  u"输入电压校准", kSongTi9},
    Control{u"Frame2(0)",          K::Frame,       u"",            240,  2280, 5805, 615,  u"输出值",       kSongTi9},
    Control{u"Frame2(1)",          K::Frame,       u"",            6240, 2280, 2835, 615,  u"语言选择",     kSongTi9},
    Control{u"Hint_Frame",         K::StatusStrip, u"",            0,    3000, 9285, 510,  u"",             kWindowDefault},

    Control{u"Label2(113)",        K::Label,       u"Frame2(80)",  240,  240,  800,  255,  u"Time",   kArial9},
    Control{u"Mains_ULL_label(0)", K::ValueLabel,  u"Frame2(80)",  800,  250,  1300, 200,  u"0",      kWindowDefault, kValueText},
    Control{u"Label2(114)",        K::Label,       u"Frame2(80)",  240,  600,  800,  255,  u"Mult",   kArial9},
    Control{u"Mains_ULL_label(1)", K::ValueLabel,  u"Frame2(80)",  800,  610,  1300, 200,  u"0",      kWindowDefault, kValueText},
    Control{u"Label2(1)",          K::Label,       u"Frame2(80)",  240,  960,  600,  255,  u"Limit",  kArial9},
    Control{u"Mains_ULL_label(3)", K::ValueLabel,  u"Frame2(80)",  800,  970,  2000, 200,  u"0",      kWindowDefault, kValueText},
    Control{u"Label2(115)",        K::Label,       u"Frame2(80)",  2100, 240,  795,  255,  u"Preset", kArial9},
    Control{u"Mains_ULL_label(2)", K::ValueLabel,  u"Frame2(80)",  2750, 250,  1200, 200,  u"0",      kWindowDefault, kValueText},
    Control{u"Label2(2)",          K::Label,       u"Frame2(80)",  2100, 600,  600,  255,  u"PWM",    kArial9},
    Control{u"Mains_ULL_label(4)", K::ValueLabel,  u"Frame2(80)",  2750, 610,  1200, 200,  u"0",      kWindowDefault, kValueText},

    Control{u"Out_Label(1)",       K::Label,       u"Frame2(55)",  240,  240,  1095, 255,  u"UP",     kArial9},
    Control{u"OUT1_LED",           K::Indicator,   u"Frame2(55)",  1080, 240,  255,  225,  u"",       kWindowDefault},
    Control{u"Out_Label(2)",       K::Label,       u"Frame2(55)",  240,  480,  1095, 255,  u"DOWN",   kArial9},
    Control{u"OUT2_LED",           K::Indicator,   u"Frame2(55)",  1080, 480,  255,  225,  u"",       kWindowDefault},
    Control{u"Out_Label(3)",       K::Label,       u"Frame2(55)",  240,  720,  1095, 255,  u"PRESET", kArial9},
    Control{u"OUT3_LED",           K::Indicator,   u"Frame2(55)",  1080, 720,  255,  225,  u"",       kWindowDefault},
    Control{u"Out_Label(0)",       K::Label,       u"Frame2(55)",  240,  960,  1095, 255,  u"VIN EN", kArial9},
    Control{u"OUT4_LED",           K::Indicator,   u"Frame2(55)",  1080, 960,  255,  225,  u"",       kWindowDefault},

    Control{u"Label66(9)",         K::Label,       u"Frame2(81)",  240,  270,  915,  315,  u"COM 端口 :",   kArial9, {}, {}, kRight},
    Control{u"COM_Combo",          K::DropDownList, u"Frame2(81)", 1560, 240,  1065, 315,  u"",             kArial75},
    Control{u"Label66(0)",         K::Label,       u"Frame2(81)",  240,  700,  945,  315,  u"波特率 :",     kArial9, {}, {}, kRight},
    Control{u"Label7(0)",          K::Label,       u"Frame2(81)",  1590, 700,  975,  225,  u"9600",         kArial9},
    Control{u"Label66(1)",         K::Label,       u"Frame2(81)",  420,  1000, 765,  315,  u"数据位 :",     kArial9, {}, {}, kRight},
    Control{u"Label7(1)",          K::Label,       u"Frame2(81)",  1590, 1000, 975,  225,  u"8",            kArial9},
    Control{u"Label66(2)",         K::Label,       u"Frame2(81)",  90,   1300, 1095, 315,  u"奇偶校验位 :", kArial9, {}, {}, kRight},
    Control{u"Label7(2)",          K::Label,       u"Frame2(81)",  1590, 1300, 975,  225,  u"No",           kArial9},
    Control{u"Label66(3)",         K::Label,       u"Frame2(81)",  390,  1600, 795,  315,  u"停止位 :",     kArial9, {}, {}, kRight},
    Control{u"Label7(3)",          K::Label,       u"Frame2(81)",  1590, 1600, 975,  225,  u"2",            kArial9},

    Control{u"Label2(110)",        K::Label,       u"Frame2(79)",  240,  240,  315,  195,  u"DC",  kArial9},
    Control{u"Mains_ULN_label(0)", K::ValueLabel,  u"Frame2(79)",  495,  250,  720,  255,  u"0",   kWindowDefault, kValueText, {}, kCentred},
    Control{u"Mains_ULN_label(8)", K::Label,       u"Frame2(79)",  1200, 250,  225,  255,  u"V",   kSongTi9, kValueText, {}, kCentred},
    Control{u"Cmd_Set(0)",         K::Button,      u"Frame2(79)",  2160, 240,  615,  255,  u"设置", kWindowDefault},
    Control{u"Txt_Update(0)",      K::TextBox,     u"Frame2(79)",  3600, 240,  615,  270,  u"5.0", kWindowDefault},
    Control{u"Mains_ULN_label(3)", K::Label,       u"Frame2(79)",  4200, 250,  225,  255,  u"V",   kSongTi9, kValueText, {}, kCentred},

    Control{u"Label2(3)",           K::Label,      u"Frame2(0)",   240,  240,  465,  255,  u"Vout", kArial9},
    Control{u"Mains_ULN_label(16)", K::ValueLabel, u"Frame2(0)",   795,  250,  825,  255,  u"0",    kWindowDefault, kValueText},
    Control{u"Label2(4)",           K::Label,      u"Frame2(0)",   2040, 240,  465,  255,  u"Iout", kArial9},
    Control{u"Mains_ULN_label(17)", K::ValueLabel, u"Frame2(0)",   2520, 250,  1065, 255,  u"0",    kWindowDefault, kValueText},
    Control{u"Label2(0)",           K::Label,      u"Frame2(0)",   4080, 240,  465,  255,  u"PWM",  kArial9},
    Control{u"Mains_ULN_label(9)",  K::ValueLabel, u"Frame2(0)",   4560, 250,  1065, 255,  u"0",    kWindowDefault, kValueText},

    Control{u"Option1(0)",         K::OptionButton, u"Frame2(1)",  120,  300,  1215, 180,  u"中文",    kWindowDefault},
    Control{u"Option1(1)",         K::OptionButton, u"Frame2(1)",  1560, 300,  1215, 180,  u"English", kSongTi9},

    Control{u"Alarms_Label",       K::Box,         u"Hint_Frame",  60,   30,   4515, 420,  u"",         kWindowDefault},
    Control{u"Label54(2)",         K::Label,       u"Hint_Frame",  720,  120,  1425, 220,  u"模块版本", kSongTi9, {}, {}, kCentred},
    Control{u"ModVer_Label",       K::ValueLabel,  u"Hint_Frame",  2760, 120,  705,  255,  u"---",      kArial9, kValueText, {}, kCentred},
    Control{u"Label4(1)",          K::Box,         u"Hint_Frame",  4590, 30,   1245, 420,  u"",         kWindowDefault},
    Control{u"Label55(0)",         K::Label,       u"Hint_Frame",  4620, 90,   1185, 315,  u"ZEMTAR",   kArialBlack9Italic900,
            0x004000, 0xFFE0C0, kCentred, u"Module type"},
    Control{u"Label4(0)",          K::Box,         u"Hint_Frame",  5850, 30,   1125, 420,  u"",         kWindowDefault},
    Control{u"Soft_ADDR_TextBox",  K::TextBox,     u"Hint_Frame",  5940, 120,  450,  255,  u"1",        kWindowDefault,
            0xFF0000, 0x000000, kCentred, u"模块地址"},
    Control{u"Soft_ADDR_UpDown",   K::Spinner,     u"Hint_Frame",  6420, 120,  525,  255,  u"",         kWindowDefault,
            {}, {}, Qt::AlignLeft, u"Module Addr"},
    Control{u"Hint_Label(2)",      K::Box,         u"Hint_Frame",  6990, 30,   405,  420,  u"",         kWindowDefault},
    Control{u"TXD_Lamp",           K::Lamp,        u"Hint_Frame",  7050, 180,  225,  195,  u"",         kWindowDefault, {}, 0xFFFFFF},
    Control{u"RXD_Lamp",           K::Lamp,        u"Hint_Frame",  7140, 120,  225,  195,  u"",         kWindowDefault, {}, 0xFFFFFF},
    Control{u"Hint_Label(7)",      K::Box,         u"Hint_Frame",  7410, 30,   1005, 420,  u"",         kWindowDefault},
    Control{u"PCDate_Label",       K::ClockLabel,  u"Hint_Frame",  7500, 135,  900,  180,  u"2002-09-11", kWindowDefault, {}, {}, kCentred},
    Control{u"Hint_Label(8)",      K::Box,         u"Hint_Frame",  8430, 30,   810,  420,  u"",         kWindowDefault},
    Control{u"PCTime_Label",       K::ClockLabel,  u"Hint_Frame",  8490, 150,  720,  180,  u"09:15:25", kWindowDefault},
};
// clang-format on

// The arrows of the calibration row, in the window-text colour: a dotted shaft and two solid
// strokes that meet at its point.
struct Line
{
    QStringView name;
    QStringView container;
    int x1, y1, x2, y2; // twips
    bool dotted;
};

// clang-format off
inline constexpr std::array kLines = {
    Line{u"Line9(8)",  u"Frame2(79)", 1440, 360, 1830, 360, true},
    Line{u"Line9(7)",  u"Frame2(79)", 1860, 300, 1980, 360, false},
    Line{u"Line9(6)",  u"Frame2(79)", 1860, 420, 1980, 360, false},
    Line{u"Line9(21)", u"Frame2(79)", 2880, 360, 3270, 360, true},
    Line{u"Line9(22)", u"Frame2(79)", 3300, 300, 3420, 360, false},
    Line{u"Line9(23)", u"Frame2(79)", 3300, 420, 3420, 360, false},
};
// clang-format on

inline constexpr QStringView kWindowCaption = u"ZEMTAR";
inline constexpr int kClientWidthTwips = 9285;
inline constexpr int kClientHeightTwips = 3465;
inline constexpr QRgb kFrameCaptionColour = 0x0000FF;

// The controls that take the keyboard focus, in their order; the first has it at the first show.
inline constexpr std::array<QStringView, 7> kFocusOrder = {u"COM_Combo", u"Soft_ADDR_TextBox", u"Soft_ADDR_UpDown",
    u"Txt_Update(0)", u"Cmd_Set(0)", u"Option1(0)", u"Option1(1)"};

// The captions that follow the language, in the order in which they are set. A null Chinese
// caption: the Chinese choice leaves it as it stands.
struct Caption
{
    QStringView control;
    QStringView chinese;
    QStringView english;
};

// clang-format off
inline constexpr std::array kCaptions = {
    Caption{u"Frame2(80)", u"输入电位器",   u"Input Potentiometer"},
    Caption{u"Frame2(55)", u"输入口状态",   u"Input Status"},
    Caption{u"Frame2(81)", u"串口设置",     u"COM Set"},
    Caption{u"Label66(9)", u"COM 端口",     u"COM port"},
    Caption{u"Label66(0)", u"波特率",       u"Baud rate"},
    Caption{u"Label66(1)", u"数据位",       u"Data Bit"},
    Caption{u"Label66(2)", u"奇偶校验位",   u"Parity Bit"},
    Caption{u"Label66(3)", u"停止位",       u"Stop Bit"},
    Caption{u"Frame2(79)", u"输入电压校准", u"Calibration"},
    Caption{u"Cmd_Set(0)", u"设置",         u"Set"},
    Caption{u"Frame2(0)",  u"输出值",       u"Output"},
    Caption{u"Frame2(1)",  u"语言选择",     u"Language"},
    Caption{u"Label54(2)", u"模块版本",     u"Module Version"},
    Caption{u"Option1(0)", QStringView(),   u"Chinese"},
};
// clang-format on

// The controls on which both languages set the font name "Arial"; size, weight and style stay.
// clang-format off
inline constexpr std::array<QStringView, 26> kArialControls = {
    u"Frame2(80)", u"Frame2(55)", u"Frame2(81)", u"Label66(9)", u"Label66(0)", u"Label66(1)", u"Label66(2)",
    u"Label66(3)", u"Frame2(79)", u"Cmd_Set(0)", u"Frame2(0)", u"Frame2(1)", u"Label54(2)", u"Option1(0)",
    u"Option1(1)", u"Mains_ULL_label(0)", u"Mains_ULL_label(1)", u"Mains_ULL_label(2)", u"Mains_ULL_label(3)",
    u"Mains_ULL_label(4)", u"Mains_ULN_label(0)", u"Mains_ULN_label(8)", u"Mains_ULN_label(3)",
    u"Mains_ULN_label(16)", u"Mains_ULN_label(17)", u"Mains_ULN_label(9)",
};
// clang-format on

inline const Control &control(QStringView name)
{
    for (const Control &c : kControls) {
        if (c.name == name)
            return c;
    }
    qFatal("no figures for %s", qPrintable(name.toString()));
}

template <typename List> bool contains(const List &list, QStringView name)
{
    for (const QStringView entry : list) {
        if (entry == name)
            return true;
    }
    return false;
}

} // namespace figures
