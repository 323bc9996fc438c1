/*
 * Works out the application folder (a test override first, else the user's generic data folder,
 * else the temporary folder) and makes sure it exists whenever path() is asked, so filePath()
 * callers never need to create it. A creation failure is logged, yet the path is still returned.
 */
#include "support/AppFolder.h"

#include "support/Log.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Empty means no override is set.
QString g_override;

QString defaultPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Falls back to the temporary folder when there is no data location or it cannot be made.
    if (!base.isEmpty() && QDir().mkpath(base))
        return QDir(base).filePath(QStringLiteral("Tarvelo"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Tarvelo"));
}
} // namespace

QString AppFolder::path() {
    const QString folder = g_override.isEmpty() ? defaultPath() : g_override;
    if (!makeOwnFolder(folder))
        Log(QStringLiteral("AppFolder")).error("Cannot create %{public}s", folder);
    return folder;
}

QString AppFolder::filePath(const QString& name) {
    return QDir(path()).filePath(name);
}

bool AppFolder::makeOwnFolder(const QString& path) {
    const QFileInfo folder(path);
    if (folder.isDir())
        return true;
    // Made as the owner's alone from the start, never open to others for a moment.
    QDir().mkpath(folder.absolutePath());
    QDir().mkdir(folder.absoluteFilePath(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Another run may have made it meanwhile.
    return QFileInfo(path).isDir();
}

void AppFolder::setOverride(const QString& path) {
    g_override = path;
}
