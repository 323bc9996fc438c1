#include "platform/linux/LocalCalendarStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

enum class FolderAccess { usable, unreadable, impossible };

FolderAccess accessTo(const QString& path) {
    const QFileInfo folder(path);
    if (folder.exists()) {
        return folder.isDir() && folder.isReadable() && folder.isExecutable()
                   ? FolderAccess::usable
                   : FolderAccess::unreadable;
    }
    // Absent: usable when it can be made inside the nearest existing parent.
    QString parent = folder.absolutePath();
    while (!QFileInfo::exists(parent)) {
        const QString up = QFileInfo(parent).absolutePath();
        if (up == parent)
            return FolderAccess::impossible;
        parent = up;
    }
    const QFileInfo existing(parent);
    return existing.isDir() && existing.isWritable() && existing.isExecutable()
               ? FolderAccess::usable
               : FolderAccess::impossible;
}

} // namespace

QStringList LocalCalendarStore::localCalendarFolders() {
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return {data.filePath(QStringLiteral("evolution/calendar")),
            data.filePath(QStringLiteral("calendars"))};
}

CalendarStore::AuthorizationStatus LocalCalendarStore::authorizationStatus() const {
    bool anyUsable = false;
    for (const QString& folder : localCalendarFolders()) {
        switch (accessTo(folder)) {
        case FolderAccess::unreadable:
            return AuthorizationStatus::denied;
        case FolderAccess::usable:
            anyUsable = true;
            break;
        case FolderAccess::impossible:
            break;
        }
    }
    return anyUsable ? AuthorizationStatus::fullAccess : AuthorizationStatus::restricted;
}

void LocalCalendarStore::requestFullAccess(std::function<void()> done) {
    if (!done)
        return;
    QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}
