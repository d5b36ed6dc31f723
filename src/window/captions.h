#pragma once

#include "core/adapters.h"
#include "core/port_advice.h"
#include "widgets/message_boxes.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <span>

class QWidget;

// The window's two languages: the captions that change with the language, the font name that
// both languages set on the controls that show them, and every message the tool shows.
namespace window {

// The window's languages, as Language names them.
inline const QString kChinese = QStringLiteral("Chinese");
inline const QString kEnglish = QStringLiteral("English");

// Texts are shown in Chinese when Language is exactly "Chinese", in English otherwise.
inline bool isChinese(const QString &Language) { return Language == kChinese; }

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
    PortsWithoutAccess, // device nodes of the port table that this user may not read and write
    PortsForRootOnly, // such nodes that no group may read and write
    PortsWithStaleLock, // ports held by the lock file of a program that has ended
};

// A message in Chinese or in English. Some exist in Chinese only and are shown so in both
// languages. `port` is the port number that the Chinese port failure names.
widgets::Message messageText(MessageId id, bool chinese, int port = 0);

// A port that the start-up scan found but this user cannot use.
struct PortNote
{
    int port = 0; // COMn
    core::PortAdvice advice; // what stops the user, and what mends it
};

// The start-up's warning about ports that this user cannot use, with the remedy: in Chinese and
// in English at once, since the operator has not chosen a language yet. Each part is shown only
// when it names a port: the nodes that a group may open, with that group to join, for each group;
// those that only root may open; the ports held by stale lock files.
widgets::Message portAccessWarning(std::span<const PortNote> withoutAccess, std::span<const PortNote> staleLocks);

// The tooltip of a port list entry: the device node, then what the system knows of the adapter
// behind it.
QString portToolTip(const QString &node, const core::AdapterDetails &adapter, bool chinese);

// What a screen reader says of the controls whose own text does not say it: the names of the
// controls that show no text, and what each value label shows. In the chosen language.
void applyAccessibleTexts(bool chinese, const std::function<QWidget &(QStringView name)> &control);
// The description of an input indicator, which says whether the input is active.
QString inputStateDescription(bool active, bool chinese);

} // namespace window
