#pragma once

#include "toolkit/message_boxes.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <span>

class QWidget;

// The window's two languages: the captions that change with the language, the font name that
// both languages set on the controls that show them, and every message the tool shows.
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

// The tool's messages.
enum class MessageId {
    CommandUnanswered, // a calibration command got no reply: Retry or Cancel
    PortOpenFailed, // the port chosen in the list cannot be opened
    CalibrationPortFailed, // a calibration step cannot open the port
    ConfigurationReadError, // the configuration's coefficient cannot be taken: Retry or Cancel
    ConfigurationReadComplete,
    ConfigurationNoConnection, // the configuration read got no valid reply: Retry or Cancel
    ExitQuestion, // OK ends the program
};

// A message in Chinese or in English. Some exist in Chinese only and are shown so in both
// languages. `port` is the port number that the Chinese port failure names.
toolkit::Message messageText(MessageId id, bool chinese, int port = 0);

} // namespace ui
