#pragma once

#include <QString>

class QWidget;

namespace window {

// The system's own dialogs for choosing a file, modal over `parent`. `filter` is in Qt's form
// ("CSV files (*.csv);;All files (*)"). Each returns the chosen path, or an empty text when the
// operator cancels. Saving asks before a file that is there is replaced.
QString askFileToSave(QWidget *parent, const QString &title, const QString &filter);
QString askFileToOpen(QWidget *parent, const QString &title, const QString &filter);

} // namespace window
