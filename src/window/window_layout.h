#pragma once

#include <QFont>
#include <QLine>
#include <QRect>
#include <QRgb>
#include <QStringView>

#include <optional>
#include <span>

// The layout of the main window as one table: every control with its name, kind, container,
// place and look at design time. The window builds its controls from it, and the tests walk it.
namespace window {

// Positions and sizes are in twips: 1440 to the inch, 15 to a pixel at 96 dots per inch. Qt's
// device-independent pixels take care of denser screens.
inline constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels, to the nearest pixel (250 twips are 17 pixels).
constexpr int toPixels(int twips) { return (2 * twips + kTwipsPerPixel) / (2 * kTwipsPerPixel); }

// The client area of the window: 619 x 231 pixels.
inline constexpr int kClientWidthTwips = 9285;
inline constexpr int kClientHeightTwips = 3465;

enum class ControlKind {
    Frame, // a group box with a caption
    StatusStrip, // the borderless strip along the bottom edge
    Label, // a fixed text
    ValueLabel, // a text that the poll or the configuration fills at run time
    ClockLabel, // the PC's date or time
    Box, // an empty rectangle with a single-line border
    Indicator, // an input indicator: a disabled button that shows a colour
    DropDownList, // choice only
    Button,
    TextBox,
    OptionButton,
    Spinner, // up-down arrows
    Lamp, // a small filled rectangle
    Line,
    DottedLine,
};

// Where a control lies among its overlapping siblings.
enum class Stacking {
    Below, // the boxes of the status strip and the arrows: under every other item
    Normal,
    Above, // value labels over the captions they overlap; TXD_Lamp over RXD_Lamp; the indicators
           // and the calibration entry over the labels beside them
};

struct FontSpec
{
    QStringView family {}; // null: the window's default font
    qreal pointSize = 0;
    int weight = QFont::Normal;
    bool italic = false;
};

struct TwipsBox
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct TwipsLine
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

struct ControlSpec
{
    QStringView name {}; // as the system names it, with the index of an array element: "Frame2(80)"
    ControlKind kind = ControlKind::Label;
    QStringView container {}; // the frame that holds it; empty for the client area
    TwipsBox box {}; // relative to the container; unused for lines
    TwipsLine line {}; // lines only
    QStringView text {}; // design text or caption
    FontSpec font {};
    std::optional<QRgb> textColour {};
    std::optional<QRgb> backColour {};
    Qt::Alignment alignment = Qt::AlignLeft;
    QStringView toolTip {};
    Stacking stacking = Stacking::Normal;
    bool selected = false; // an option button chosen at design
};

// The window's default font, for the controls that have none of their own; Chinese glyphs come
// from the CJK font that fontconfig supplies. At 9 points "09:15:25" fills its 48-pixel label, and
// "2002-09-11" needs about 61 pixels where its label has 60: the date label is sized to its text
// (MainWindow::sizeDateToText), and labels whose height is less than a line of this font get a
// line's height (ui/text_fit.h).
inline constexpr FontSpec kDefaultFont {u"Arial", 9};

// The caption colour of the frames Frame2.
inline constexpr QRgb kFrameCaptionColour = 0x0000FF;

inline constexpr QStringView kWindowCaption = u"ZEMTAR";

std::span<const ControlSpec> windowLayout();

// The controls that take the keyboard focus, in their order; the first has it when the window is
// first shown. No other control takes the focus.
std::span<const QStringView> focusOrder();

// A caption and the control beside it whose meaning it gives: a value ("Vout" and its voltage),
// an input indicator, the port list. A screen reader reads the control as labelled by it.
struct CaptionedControl
{
    QStringView caption;
    QStringView control;
};
std::span<const CaptionedControl> captionedControls();

QRect toPixels(const TwipsBox &box);
QLine toPixels(const TwipsLine &line);
QFont toFont(const FontSpec &font);

} // namespace window
