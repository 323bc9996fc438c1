/*
 * Registers a program to start at login by writing a desktop entry into the user's XDG autostart
 * folder, and unregisters it by deleting that file. Whether it counts as registered depends only
 * on whether the file exists; what the file holds is not checked. A missing folder is created on
 * registration.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "support/JsonCodec.h"
#include "support/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("LoginItem"));
    return log;
}

// Quotes a path for the Exec key of a desktop entry.
QString quoteExec(const QString& path) {
    // Backslash is escaped first, so the backslashes added for the other characters are not
    // doubled again; percent is doubled because the Exec key reads a single percent as a field
    // code. Example: /opt/a$b becomes "/opt/a\$b", quotes included.
    QString quoted = path;
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'"', QStringLiteral("\\\""));
    quoted.replace(u'`', QStringLiteral("\\`"));
    quoted.replace(u'$', QStringLiteral("\\$"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}
} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executable)
    : m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath()
                                        : std::move(executable)) {}

QString XdgAutostartLoginItem::entryPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/tarvelo.desktop"));
}

bool XdgAutostartLoginItem::isRegistered() const {
    return QFileInfo::exists(entryPath());
}

bool XdgAutostartLoginItem::registerItem(QString* error) {
    const QString path = entryPath();
    // mkpath also succeeds when the folder is already there, so registering again just rewrites
    // the entry.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the autostart folder");
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tarvelo\n"
                                         "Comment=The notch panel at the top of the screen\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(quoteExec(m_executable));
    if (!JsonCodec::writeFile(path, entry.toUtf8(), logger())) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

bool XdgAutostartLoginItem::unregisterItem(QString* error) {
    const QString path = entryPath();
    // An entry that is already gone counts as unregistered, so unregistering twice is not an
    // error.
    if (!QFileInfo::exists(path))
        return true;
    if (!QFile::remove(path)) {
        if (error)
            *error = QStringLiteral("cannot remove %1").arg(path);
        return false;
    }
    return true;
}
