/*
 * Judges each calendar folder by file system checks and turns the first blocking problem into a
 * sentence for the user, with paths under the home folder shown starting with ~.
 */
#include "platform/linux/CalendarFolderAccess.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString shown(const QString& path) {
    const QString home = QDir::homePath();
    // The slash keeps a sibling from matching: with home /home/u, /home/u/cal is shown as ~/cal
    // but /home/ux stays as it is, and so does the home folder itself.
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

} // namespace

namespace CalendarFolderAccess {

Access of(const QString& path) {
    const QFileInfo folder(path);
    if (folder.exists()) {
        return folder.isDir() && folder.isReadable() && folder.isExecutable() ? Access::usable
                                                                              : Access::unreadable;
    }
    // Absent: usable when it can be made inside the nearest existing parent.
    QString parent = folder.absolutePath();
    // Climbs toward the root until a path exists; the root is its own parent, so reaching it
    // without finding anything ends as impossible.
    while (!QFileInfo::exists(parent)) {
        const QString up = QFileInfo(parent).absolutePath();
        if (up == parent)
            return Access::impossible;
        parent = up;
    }
    const QFileInfo existing(parent);
    return existing.isDir() && existing.isWritable() && existing.isExecutable()
               ? Access::usable
               : Access::impossible;
}

QString problem(const QStringList& folders) {
    bool anyUsable = false;
    for (const QString& path : folders) {
        switch (of(path)) {
        case Access::unreadable:
            // The first existing folder that cannot be listed wins over any usable one; a
            // directory there is called unreadable, anything else not a folder.
            return (QFileInfo(path).isDir()
                        ? QStringLiteral("The calendars folder %1 cannot be read.")
                        : QStringLiteral("The calendars folder %1 is not a folder."))
                .arg(shown(path));
        case Access::usable:
            anyUsable = true;
            break;
        case Access::impossible:
            break;
        }
    }
    // An empty list is no problem.
    if (anyUsable || folders.isEmpty())
        return {};
    return QStringLiteral("The calendars folder %1 does not exist and cannot be created.")
        .arg(shown(folders.first()));
}

} // namespace CalendarFolderAccess
