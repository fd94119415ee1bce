#include "app/attachment_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

std::string AttachmentFolder() {
    if (QDir::current().canonicalPath() != QDir(QDir::homePath()).canonicalPath())
        return "./";
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString folder = QDir(downloads).filePath(QStringLiteral("Pelmora"));
    // A folder that cannot be made leaves the parts where they always went.
    if (downloads.isEmpty() || !QDir().mkpath(folder))
        return "./";
    // Download folders have translated names (~/ダウンロード): the file system's encoding, not
    // the window's.
    return QFile::encodeName(folder).toStdString() + "/";
}
