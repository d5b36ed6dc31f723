/*
 * The main window's layout is held as constant tables: every control's name, kind, box or line in
 * twips, caption, font, colours and stacking, plus the keyboard focus order and which label
 * captions which control. Controls refer to their container by name, and frames and the status
 * strip come before their contents. windowLayout, focusOrder and captionedControls hand out
 * read-only spans over these static tables. toPixels turns twips boxes and lines into Qt geometry,
 * and toFont turns a FontSpec into a QFont, falling back to kDefaultFont when the family is null.
 */
#include "window/window_layout.h"

#include <array>

namespace window {

namespace {

using K = ControlKind;

// This is the plain caption font for the English labels, given as a family and a point size.
constexpr FontSpec kArial9 {u"Arial", 9};
// The fractional 7.5 point size survives because toFont uses setPointSizeF. Only the port list
// uses it.
constexpr FontSpec kArial75 {u"Arial", 7.5};
// The family is named in Chinese, so QFont's font matching looks it up under that name. It is used
// for the frame captions and the Chinese labels.
constexpr FontSpec kSongTi9 {u"宋体", 9};
// This is the only spec here that also sets a weight and italics. It is used by the module-type
// label in the status strip.
constexpr FontSpec kModuleTypeFont {u"Arial Black", 9, QFont::Black, true};

// Every ValueLabel in the table uses this colour, and so do the "V" unit labels beside the
// calibration values, so readings share one colour.
constexpr QRgb kValueColour = 0xC04000;

// Read top to bottom: frame by frame, each frame's controls after it, the status strip last.
// clang-format off
const std::array kLayout = {
    // Input potentiometer: the set-point parameters.
    ControlSpec{.name = u"Frame2(80)", .kind = K::Frame, .box = {240, 120, 4020, 1335}, .text = u"输入电位器",
                .font = kSongTi9},
    ControlSpec{.name = u"Label2(113)", .kind = K::Label, .container = u"Frame2(80)", .box = {240, 240, 800, 255},
                .text = u"Time", .font = kArial9},
    ControlSpec{.name = u"Mains_ULL_label(0)", .kind = K::ValueLabel, .container = u"Frame2(80)",
                .box = {800, 250, 1300, 200}, .text = u"0", .textColour = kValueColour, .stacking = Stacking::Above},
    ControlSpec{.name = u"Label2(114)", .kind = K::Label, .container = u"Frame2(80)", .box = {240, 600, 800, 255},
                .text = u"Mult", .font = kArial9},
    ControlSpec{.name = u"Mains_ULL_label(1)", .kind = K::ValueLabel, .container = u"Frame2(80)",
                .box = {800, 610, 1300, 200}, .text = u"0", .textColour = kValueColour, .stacking = Stacking::Above},
    ControlSpec{.name = u"Label2(1)", .kind = K::Label, .container = u"Frame2(80)", .box = {240, 960, 600, 255},
                .text = u"Limit", .font = kArial9},
    ControlSpec{.name = u"Mains_ULL_label(3)", .kind = K::ValueLabel, .container = u"Frame2(80)",
                .box = {800, 970, 2000, 200}, .text = u"0", .textColour = kValueColour, .stacking = Stacking::Above},
    ControlSpec{.name = u"Label2(115)", .kind = K::Label, .container = u"Frame2(80)", .box = {2100, 240, 795, 255},
                .text = u"Preset", .font = kArial9},
    ControlSpec{.name = u"Mains_ULL_label(2)", .kind = K::ValueLabel, .container = u"Frame2(80)",
                .box = {2750, 250, 1200, 200}, .text = u"0", .textColour = kValueColour, .stacking = Stacking::Above},
    ControlSpec{.name = u"Label2(2)", .kind = K::Label, .container = u"Frame2(80)", .box = {2100, 600, 600, 255},
                .text = u"PWM", .font = kArial9},
    ControlSpec{.name = u"Mains_ULL_label(4)", .kind = K::ValueLabel, .container = u"Frame2(80)",
                .box = {2750, 610, 1200, 200}, .text = u"0", .textColour = kValueColour, .stacking = Stacking::Above},

    // Input status: the four input indicators.
    ControlSpec{.name = u"Frame2(55)", .kind = K::Frame, .box = {4440, 120, 1605, 1335}, .text = u"输入口状态",
                .font = kSongTi9},
    ControlSpec{.name = u"Out_Label(1)", .kind = K::Label, .container = u"Frame2(55)", .box = {240, 240, 1095, 255},
                .text = u"UP", .font = kArial9},
    ControlSpec{.name = u"OUT1_LED", .kind = K::Indicator, .container = u"Frame2(55)", .box = {1080, 240, 255, 225},
                .stacking = Stacking::Above},
    ControlSpec{.name = u"Out_Label(2)", .kind = K::Label, .container = u"Frame2(55)", .box = {240, 480, 1095, 255},
                .text = u"DOWN", .font = kArial9},
    ControlSpec{.name = u"OUT2_LED", .kind = K::Indicator, .container = u"Frame2(55)", .box = {1080, 480, 255, 225},
                .stacking = Stacking::Above},
    ControlSpec{.name = u"Out_Label(3)", .kind = K::Label, .container = u"Frame2(55)", .box = {240, 720, 1095, 255},
                .text = u"PRESET", .font = kArial9},
    ControlSpec{.name = u"OUT3_LED", .kind = K::Indicator, .container = u"Frame2(55)", .box = {1080, 720, 255, 225},
                .stacking = Stacking::Above},
    ControlSpec{.name = u"Out_Label(0)", .kind = K::Label, .container = u"Frame2(55)", .box = {240, 960, 1095, 255},
                .text = u"VIN EN", .font = kArial9},
    ControlSpec{.name = u"OUT4_LED", .kind = K::Indicator, .container = u"Frame2(55)", .box = {1080, 960, 255, 225},
                .stacking = Stacking::Above},

    // Serial port settings: the port list and the fixed line settings.
    ControlSpec{.name = u"Frame2(81)", .kind = K::Frame, .box = {6240, 120, 2835, 2055}, .text = u"串口设置",
                .font = kSongTi9},
    ControlSpec{.name = u"Label66(9)", .kind = K::Label, .container = u"Frame2(81)", .box = {240, 270, 915, 315},
                .text = u"COM 端口 :", .font = kArial9, .alignment = Qt::AlignRight},
    ControlSpec{.name = u"COM_Combo", .kind = K::DropDownList, .container = u"Frame2(81)",
                .box = {1560, 240, 1065, 315}, .font = kArial75},
    ControlSpec{.name = u"Label66(0)", .kind = K::Label, .container = u"Frame2(81)", .box = {240, 700, 945, 315},
                .text = u"波特率 :", .font = kArial9, .alignment = Qt::AlignRight},
    ControlSpec{.name = u"Label7(0)", .kind = K::Label, .container = u"Frame2(81)", .box = {1590, 700, 975, 225},
                .text = u"9600", .font = kArial9},
    ControlSpec{.name = u"Label66(1)", .kind = K::Label, .container = u"Frame2(81)", .box = {420, 1000, 765, 315},
                .text = u"数据位 :", .font = kArial9, .alignment = Qt::AlignRight},
    ControlSpec{.name = u"Label7(1)", .kind = K::Label, .container = u"Frame2(81)", .box = {1590, 1000, 975, 225},
                .text = u"8", .font = kArial9},
    ControlSpec{.name = u"Label66(2)", .kind = K::Label, .container = u"Frame2(81)", .box = {90, 1300, 1095, 315},
                .text = u"奇偶校验位 :", .font = kArial9, .alignment = Qt::AlignRight},
    ControlSpec{.name = u"Label7(2)", .kind = K::Label, .container = u"Frame2(81)", .box = {1590, 1300, 975, 225},
                .text = u"No", .font = kArial9},
    ControlSpec{.name = u"Label66(3)", .kind = K::Label, .container = u"Frame2(81)", .box = {390, 1600, 795, 315},
                .text = u"停止位 :", .font = kArial9, .alignment = Qt::AlignRight},
    ControlSpec{.name = u"Label7(3)", .kind = K::Label, .container = u"Frame2(81)", .box = {1590, 1600, 975, 225},
                .text = u"2", .font = kArial9},

    // Input-voltage calibration: DC [value] V --> [Set] --> [entry] V
    ControlSpec{.name = u"Frame2(79)", .kind = K::Frame, .box = {240, 1560, 5805, 615}, .text = u"输入电压校准",
                .font = kSongTi9},
    ControlSpec{.name = u"Label2(110)", .kind = K::Label, .container = u"Frame2(79)", .box = {240, 240, 315, 195},
                .text = u"DC", .font = kArial9},
    ControlSpec{.name = u"Mains_ULN_label(0)", .kind = K::ValueLabel, .container = u"Frame2(79)",
                .box = {495, 250, 720, 255}, .text = u"0", .textColour = kValueColour, .alignment = Qt::AlignHCenter,
                .stacking = Stacking::Above},
    ControlSpec{.name = u"Mains_ULN_label(8)", .kind = K::Label, .container = u"Frame2(79)",
                .box = {1200, 250, 225, 255}, .text = u"V", .font = kSongTi9, .textColour = kValueColour,
                .alignment = Qt::AlignHCenter},
    ControlSpec{.name = u"Line9(8)", .kind = K::DottedLine, .container = u"Frame2(79)", .line = {1440, 360, 1830, 360},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"Line9(7)", .kind = K::Line, .container = u"Frame2(79)", .line = {1860, 300, 1980, 360},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"Line9(6)", .kind = K::Line, .container = u"Frame2(79)", .line = {1860, 420, 1980, 360},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"Cmd_Set(0)", .kind = K::Button, .container = u"Frame2(79)", .box = {2160, 240, 615, 255},
                .text = u"设置"},
    ControlSpec{.name = u"Line9(21)", .kind = K::DottedLine, .container = u"Frame2(79)",
                .line = {2880, 360, 3270, 360}, .stacking = Stacking::Below},
    ControlSpec{.name = u"Line9(22)", .kind = K::Line, .container = u"Frame2(79)", .line = {3300, 300, 3420, 360},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"Line9(23)", .kind = K::Line, .container = u"Frame2(79)", .line = {3300, 420, 3420, 360},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"Txt_Update(0)", .kind = K::TextBox, .container = u"Frame2(79)", .box = {3600, 240, 615, 270},
                .text = u"5.0", .stacking = Stacking::Above},
    ControlSpec{.name = u"Mains_ULN_label(3)", .kind = K::Label, .container = u"Frame2(79)",
                .box = {4200, 250, 225, 255}, .text = u"V", .font = kSongTi9, .textColour = kValueColour,
                .alignment = Qt::AlignHCenter},

    // Output values.
    ControlSpec{.name = u"Frame2(0)", .kind = K::Frame, .box = {240, 2280, 5805, 615}, .text = u"输出值",
                .font = kSongTi9},
    ControlSpec{.name = u"Label2(3)", .kind = K::Label, .container = u"Frame2(0)", .box = {240, 240, 465, 255},
                .text = u"Vout", .font = kArial9},
    ControlSpec{.name = u"Mains_ULN_label(16)", .kind = K::ValueLabel, .container = u"Frame2(0)",
                .box = {795, 250, 825, 255}, .text = u"0", .textColour = kValueColour, .stacking = Stacking::Above},
    ControlSpec{.name = u"Label2(4)", .kind = K::Label, .container = u"Frame2(0)", .box = {2040, 240, 465, 255},
                .text = u"Iout", .font = kArial9},
    ControlSpec{.name = u"Mains_ULN_label(17)", .kind = K::ValueLabel, .container = u"Frame2(0)",
                .box = {2520, 250, 1065, 255}, .text = u"0", .textColour = kValueColour, .stacking = Stacking::Above},
    ControlSpec{.name = u"Label2(0)", .kind = K::Label, .container = u"Frame2(0)", .box = {4080, 240, 465, 255},
                .text = u"PWM", .font = kArial9},
    ControlSpec{.name = u"Mains_ULN_label(9)", .kind = K::ValueLabel, .container = u"Frame2(0)",
                .box = {4560, 250, 1065, 255}, .text = u"0", .textColour = kValueColour, .stacking = Stacking::Above},

    // Language choice: one group of two options.
    ControlSpec{.name = u"Frame2(1)", .kind = K::Frame, .box = {6240, 2280, 2835, 615}, .text = u"语言选择",
                .font = kSongTi9},
    ControlSpec{.name = u"Option1(0)", .kind = K::OptionButton, .container = u"Frame2(1)", .box = {120, 300, 1215, 180},
                .text = u"中文", .selected = true},
    ControlSpec{.name = u"Option1(1)", .kind = K::OptionButton, .container = u"Frame2(1)",
                .box = {1560, 300, 1215, 180}, .text = u"English", .font = kSongTi9},

    // The status strip. Its six boxes frame the groups of items and lie under all of them.
    ControlSpec{.name = u"Hint_Frame", .kind = K::StatusStrip, .box = {0, 3000, 9285, 510}},
    ControlSpec{.name = u"Alarms_Label", .kind = K::Box, .container = u"Hint_Frame", .box = {60, 30, 4515, 420},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"Label54(2)", .kind = K::Label, .container = u"Hint_Frame", .box = {720, 120, 1425, 220},
                .text = u"模块版本", .font = kSongTi9, .alignment = Qt::AlignHCenter},
    ControlSpec{.name = u"ModVer_Label", .kind = K::ValueLabel, .container = u"Hint_Frame",
                .box = {2760, 120, 705, 255},
                .text = u"---", .font = kArial9, .textColour = kValueColour, .alignment = Qt::AlignHCenter,
                .stacking = Stacking::Above},
    ControlSpec{.name = u"Label4(1)", .kind = K::Box, .container = u"Hint_Frame", .box = {4590, 30, 1245, 420},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"Label55(0)", .kind = K::Label, .container = u"Hint_Frame", .box = {4620, 90, 1185, 315},
                .text = u"ZEMTAR", .font = kModuleTypeFont, .textColour = 0x004000, .backColour = 0xFFE0C0,
                .alignment = Qt::AlignHCenter, .toolTip = u"Module type"},
    ControlSpec{.name = u"Label4(0)", .kind = K::Box, .container = u"Hint_Frame", .box = {5850, 30, 1125, 420},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"Soft_ADDR_TextBox", .kind = K::TextBox, .container = u"Hint_Frame",
                .box = {5940, 120, 450, 255}, .text = u"1", .textColour = 0xFF0000, .backColour = 0x000000,
                .alignment = Qt::AlignHCenter, .toolTip = u"模块地址"},
    ControlSpec{.name = u"Soft_ADDR_UpDown", .kind = K::Spinner, .container = u"Hint_Frame",
                .box = {6420, 120, 525, 255}, .toolTip = u"Module Addr"},
    ControlSpec{.name = u"Hint_Label(2)", .kind = K::Box, .container = u"Hint_Frame", .box = {6990, 30, 405, 420},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"RXD_Lamp", .kind = K::Lamp, .container = u"Hint_Frame", .box = {7140, 120, 225, 195},
                .backColour = 0xFFFFFF},
    ControlSpec{.name = u"TXD_Lamp", .kind = K::Lamp, .container = u"Hint_Frame", .box = {7050, 180, 225, 195},
                .backColour = 0xFFFFFF, .stacking = Stacking::Above},
    ControlSpec{.name = u"Hint_Label(7)", .kind = K::Box, .container = u"Hint_Frame", .box = {7410, 30, 1005, 420},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"PCDate_Label", .kind = K::ClockLabel, .container = u"Hint_Frame",
                .box = {7500, 135, 900, 180}, .text = u"2002-09-11", .alignment = Qt::AlignHCenter},
    ControlSpec{.name = u"Hint_Label(8)", .kind = K::Box, .container = u"Hint_Frame", .box = {8430, 30, 810, 420},
                .stacking = Stacking::Below},
    ControlSpec{.name = u"PCTime_Label", .kind = K::ClockLabel, .container = u"Hint_Frame",
                .box = {8490, 150, 720, 180}, .text = u"09:15:25"},
};
// clang-format on

const std::array<QStringView, 7> kFocusOrder = {
    u"COM_Combo",
    u"Soft_ADDR_TextBox",
    u"Soft_ADDR_UpDown",
    u"Txt_Update(0)",
    u"Cmd_Set(0)",
    u"Option1(0)",
    u"Option1(1)",
};

// clang-format off
const std::array kCaptionedControls = {
    CaptionedControl{u"Label2(113)", u"Mains_ULL_label(0)"},
    CaptionedControl{u"Label2(114)", u"Mains_ULL_label(1)"},
    CaptionedControl{u"Label2(115)", u"Mains_ULL_label(2)"},
    CaptionedControl{u"Label2(1)", u"Mains_ULL_label(3)"},
    CaptionedControl{u"Label2(2)", u"Mains_ULL_label(4)"},
    CaptionedControl{u"Out_Label(1)", u"OUT1_LED"},
    CaptionedControl{u"Out_Label(2)", u"OUT2_LED"},
    CaptionedControl{u"Out_Label(3)", u"OUT3_LED"},
    CaptionedControl{u"Out_Label(0)", u"OUT4_LED"},
    CaptionedControl{u"Label66(9)", u"COM_Combo"},
    CaptionedControl{u"Label2(110)", u"Mains_ULN_label(0)"},
    CaptionedControl{u"Label2(3)", u"Mains_ULN_label(16)"},
    CaptionedControl{u"Label2(4)", u"Mains_ULN_label(17)"},
    CaptionedControl{u"Label2(0)", u"Mains_ULN_label(9)"},
    CaptionedControl{u"Label54(2)", u"ModVer_Label"},
};
// clang-format on

} // namespace

// The table is read in order: each frame, then its controls, with the status strip last. Entries
// without a container (the frames and the strip) are top level. A child's box holds offsets within
// its container, so the input-status labels start at 240 although their frame sits at 4440. Line
// kinds carry endpoints instead of a box. Each calibration arrow is a dotted shaft at y 360 ending
// at x 1830, plus two strokes from (1860, 300) and (1860, 420) meeting at (1980, 360). Value
// labels, indicators and entries stack Above, while lines and the strip's boxes stack Below, so
// the boxes lie under what they frame.
std::span<const ControlSpec> windowLayout() { return kLayout; }

// The seven names are the controls that take keyboard focus, in Tab order: the port list, the
// address entry and its spinner, the calibration entry, Set, then the two language options. Each
// one names an entry of the layout table.
std::span<const QStringView> focusOrder() { return kFocusOrder; }

// Each pair links a caption label to the control it names. The link exists only here, since the
// numbers in the names do not match: "Limit" (Label2(1)) captions Mains_ULL_label(3), and "VIN EN"
// (Out_Label(0)) captions OUT4_LED.
std::span<const CaptionedControl> captionedControls() { return kCaptionedControls; }

QRect toPixels(const TwipsBox &box)
{
    // Each of the four fields is converted on its own, so the right edge can differ by a pixel
    // from converting left plus width.
    return {toPixels(box.left), toPixels(box.top), toPixels(box.width), toPixels(box.height)};
}

QLine toPixels(const TwipsLine &line)
{
    // Both endpoints are converted separately, so a line with equal x or equal y stays vertical or
    // horizontal.
    return {toPixels(line.x1), toPixels(line.y1), toPixels(line.x2), toPixels(line.y2)};
}

QFont toFont(const FontSpec &font)
{
    // A spec with a null family is replaced whole by kDefaultFont, so its size, weight and italics
    // are ignored as well.
    const FontSpec &spec = font.family.isNull() ? kDefaultFont : font;
    // QFont takes a QString, so the view's characters are copied into one.
    QFont result(spec.family.toString());
    // setPointSizeF keeps fractional sizes such as 7.5, which the integer setPointSize would not.
    result.setPointSizeF(spec.pointSize);
    // FontSpec stores the weight as a plain number, and the cast passes it to QFont unchanged, so
    // it must be on QFont::Weight's scale.
    result.setWeight(static_cast<QFont::Weight>(spec.weight));
    result.setItalic(spec.italic);
    // A new QFont is built on every call; nothing is cached.
    return result;
}

} // namespace window
