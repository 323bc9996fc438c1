#include "support/AppFolder.h"

#include "support/Log.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString g_override;

QString defaultPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!base.isEmpty() && QDir().mkpath(base))
        return QDir(base).filePath(QStringLiteral("Tarvelo"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Tarvelo"));
}
} // namespace

QString AppFolder::path() {
    const QString folder = g_override.isEmpty() ? defaultPath() : g_override;
    if (!QDir().mkpath(folder))
        Log(QStringLiteral("AppFolder")).error("Cannot create %{public}s", folder);
    return folder;
}

QString AppFolder::filePath(const QString& name) {
    return QDir(path()).filePath(name);
}

void AppFolder::setOverride(const QString& path) {
    g_override = path;
}
