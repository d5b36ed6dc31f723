/*
 * Both questions go straight to Qt's static file dialogs and return their answer unchanged.
 */
#include "window/file_dialogs.h"

#include <QFileDialog>

namespace window {

QString askFileToSave(QWidget *parent, const QString &title, const QString &filter)
{
    // An empty directory gives no start folder, so Qt chooses where the dialog opens.
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

QString askFileToOpen(QWidget *parent, const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

} // namespace window
