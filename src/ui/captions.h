#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <span>

class QWidget;

// The window's two languages: the captions that change with the language, and the font name
// that both languages set on the controls that show them.
namespace ui {

struct CaptionRow
{
    QStringView control;
    QStringView chinese; // null: the Chinese branch leaves the caption as it stands
    QStringView english;
};

// In the order in which the captions are set.
std::span<const CaptionRow> captionTable();

// The controls that get the font name "Arial" in both languages, in that order. Only the name
// changes; size, weight and style stay as designed.
std::span<const QStringView> captionFontControls();
inline constexpr QStringView kCaptionFontName = u"Arial";

// A control's caption: a frame's title, a button's or a label's text.
QString captionOf(const QWidget &control);
void setCaption(QWidget &control, const QString &caption);

// Sets the captions of one language and the font names on the window's controls, found by name.
void applyCaptions(bool chinese, const std::function<QWidget &(QStringView name)> &control);

} // namespace ui
