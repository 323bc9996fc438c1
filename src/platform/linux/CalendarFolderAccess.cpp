#include "platform/linux/CalendarFolderAccess.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString shown(const QString& path) {
    const QString home = QDir::homePath();
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

// Whether an absent folder can be made inside its nearest existing parent.
bool canBeCreated(const QString& path) {
    QString parent = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(parent)) {
        const QString up = QFileInfo(parent).absolutePath();
        if (up == parent)
            return false;
        parent = up;
    }
    const QFileInfo existing(parent);
    return existing.isDir() && existing.isWritable() && existing.isExecutable();
}

} // namespace

namespace CalendarFolderAccess {

QString problem(const QStringList& folders) {
    bool anyUsable = false;
    for (const QString& path : folders) {
        const QFileInfo folder(path);
        if (folder.exists()) {
            if (!folder.isDir())
                return QStringLiteral("The calendars folder %1 is not a folder.").arg(shown(path));
            if (!folder.isReadable() || !folder.isExecutable())
                return QStringLiteral("The calendars folder %1 cannot be read.").arg(shown(path));
            anyUsable = true;
        } else if (canBeCreated(path)) {
            anyUsable = true;
        }
    }
    if (anyUsable || folders.isEmpty())
        return {};
    return QStringLiteral("The calendars folder %1 does not exist and cannot be created.")
        .arg(shown(folders.first()));
}

} // namespace CalendarFolderAccess
