#pragma once

#include <QRect>
#include <QString>

class QFont;
class QLabel;
class QPaintDevice;

// Giving texts the room they need. The layout's twips place every control; a text needs the
// height of a line of its font (ascent and descent), and the window's fonts are taller than the
// heights the layout gives some of its labels and its option buttons: without more room their
// descenders ("g", the brackets of a value) and the option circles would be cut, at any scale
// and plainly so on screens that scale by 1.25 to 2.
namespace window {

// The height a line of `text` needs in `font` on `device`, in device-independent pixels: the
// line's ascent and descent (of the font that supplies its Chinese characters too, where that one
// reaches further), rounded up, and one pixel more, since at a scale of 1.25 or 1.5 a control's
// edges and the glyphs' edges are rounded to device pixels apart.
int lineRoom(const QFont &font, const QString &text, const QPaintDevice *device);

// A control's box with `needed` pixels of height where its design box is lower: grown downwards
// when its text stands at the top, or evenly up and down when it is centred in its box.
QRect grownToHeight(const QRect &design, int needed, bool keepMiddle);

// The box of a label sized to its text: as wide and as tall as its text, around the middle of its
// design box, and moved as little as needed to stay inside `within`.
QRect sizedToText(const QLabel &label, const QRect &design, const QRect &within);

} // namespace window
