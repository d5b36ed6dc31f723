#include "window/file_dialogs.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <windows.h>

#include <commdlg.h>

#include <vector>

namespace window {
namespace {

// Qt's filter "CSV files (*.csv);;All files (*)" as the common dialogs take it: pairs of a name
// and its patterns, each ended by a null character, the list by one more
// ("CSV files (*.csv)\0*.csv\0All files (*)\0*\0\0"). Patterns that a name holds in brackets are
// separated by blanks there and by semicolons here.
std::wstring windowsFilter(const QString &filter)
{
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)\\s*$"));
    std::wstring result;
    for (const QString &entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = patterns.match(entry);
        const QString wanted =
            match.hasMatch() ? match.captured(1).split(u' ', Qt::SkipEmptyParts).join(u';') : QStringLiteral("*");
        result += entry.toStdWString();
        result.push_back(L'\0');
        result += wanted.toStdWString();
        result.push_back(L'\0');
    }
    result.push_back(L'\0');
    return result;
}

// The extension of the first filter's first pattern ("csv" of "*.csv"): the dialog adds it to a
// name typed without one.
std::wstring defaultExtension(const QString &filter)
{
    static const QRegularExpression first(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = first.match(filter);
    return match.hasMatch() ? match.captured(1).toStdWString() : std::wstring();
}

QString ask(QWidget *parent, const QString &title, const QString &filter, bool save)
{
    std::vector<wchar_t> path(32768, L'\0');
    const std::wstring filters = windowsFilter(filter);
    const std::wstring caption = title.toStdWString();
    const std::wstring extension = defaultExtension(filter);
    OPENFILENAMEW dialog {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = DWORD(path.size());
    dialog.lpstrTitle = caption.c_str();
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY
        | (save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen)
        return {};
    return QDir::fromNativeSeparators(QString::fromWCharArray(path.data()));
}

} // namespace

// Qt for Windows is built without its own file dialog (it would only wrap this one there).
QString askFileToSave(QWidget *parent, const QString &title, const QString &filter)
{
    return ask(parent, title, filter, true);
}

QString askFileToOpen(QWidget *parent, const QString &title, const QString &filter)
{
    return ask(parent, title, filter, false);
}

} // namespace window
