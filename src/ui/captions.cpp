#include "ui/captions.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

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

} // namespace

std::span<const CaptionRow> captionTable() { return kCaptions; }

std::span<const QStringView> captionFontControls() { return kFontControls; }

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
        const QStringView caption = chinese ? row.chinese : row.english;
        if (!caption.isNull())
            setCaption(control(row.control), caption.toString());
    }
    for (const QStringView name : captionFontControls()) {
        QWidget &widget = control(name);
        QFont font = widget.font();
        font.setFamily(kCaptionFontName.toString());
        widget.setFont(font);
    }
}

} // namespace ui
