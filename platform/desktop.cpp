/*
 * Converts UTF-8 views to QString and hands them to Qt's desktop services. An address is opened
 * through QDesktopServices in tolerant parsing mode. A folder is picked with the directory dialog
 * and its path is cleaned.
 */
#include "platform/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace platform {

void ShellOpen(std::string_view address)
{
    QDesktopServices::openUrl(
        QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::TolerantMode));
}

std::optional<std::string> DialogFolderChooser::choose(std::string_view title, std::string_view initialFolder)
{
    // Without a parent, the dialog is owned by whichever window is active, which may be none.
    QWidget* owner = m_parent ? m_parent : QApplication::activeWindow();
    const QString chosen = QFileDialog::getExistingDirectory(
        owner, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
        QString::fromUtf8(initialFolder.data(), static_cast<qsizetype>(initialFolder.size())),
        QFileDialog::ShowDirsOnly);
    // An empty result is how the dialog reports a cancel.
    if (chosen.isEmpty())
        return std::nullopt;
    QString path = QDir::cleanPath(chosen);
    return path.toStdString();
}

}  // namespace platform
