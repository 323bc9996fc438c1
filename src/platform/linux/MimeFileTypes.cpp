/*
 * Gives a path its MIME type and icon from the file name alone, through one shared database, and
 * picks a fallback icon theme once per process when the desktop names none or only hicolor. Icons
 * come from the theme by the type's own name, then its generic one, then the program's symbols.
 */
#include "platform/linux/MimeFileTypes.h"

#include "support/Symbols.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace {
QMimeType mimeTypeOf(const QString& path) {
    static const QMimeDatabase database;
    // MatchExtension never opens the file, so a missing file or an unknown extension gives the
    // default type.
    return database.mimeTypeForFile(QFileInfo(path), QMimeDatabase::MatchExtension);
}

bool hasTheme(const QStringList& folders, const QString& theme) {
    for (const QString& folder : folders) {
        if (QFileInfo::exists(QDir(folder).filePath(theme + QStringLiteral("/index.theme"))))
            return true;
    }
    return false;
}

void useFallbackIconTheme() {
    const QString fallbackIconTheme = MimeFileTypes::fallbackIconTheme;
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QLatin1String("hicolor"))
        return;
    QStringList folders = QIcon::themeSearchPaths();
    // Qt's own search paths are widened only when they do not already hold the fallback theme.
    if (!hasTheme(folders, fallbackIconTheme)) {
        // Where the desktop installs icon themes, which some platforms (the
        // offscreen one) do not tell Qt.
        for (const QString& data :
             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString icons = QDir(data).filePath(QStringLiteral("icons"));
            if (!folders.contains(icons) && QFileInfo(icons).isDir())
                folders.append(icons);
        }
        if (!hasTheme(folders, fallbackIconTheme))
            return;
        QIcon::setThemeSearchPaths(folders);
    }
    QIcon::setThemeName(fallbackIconTheme);
}
} // namespace

MimeFileTypes::MimeFileTypes(const QColor& symbolColor) : m_symbolColor(symbolColor) {
    // The comma expression makes the theme choice run once, at the first construction.
    static const bool themeChosen = (useFallbackIconTheme(), true);
    Q_UNUSED(themeChosen);
}

std::optional<QString> MimeFileTypes::typeOf(const QString& path) const {
    const QMimeType type = mimeTypeOf(path);
    // The default type means no extension matched; it counts as no type.
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    return type.name();
}

QIcon MimeFileTypes::iconFor(const QString& path) const {
    const QMimeType type = mimeTypeOf(path);
    if (type.isValid()) {
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        if (!icon.isNull())
            return icon;
    }
    const bool isFolder = QFileInfo(path).isDir();
    return Symbols::icon(isFolder ? QStringLiteral("folder") : QStringLiteral("doc.text"),
                         m_symbolColor);
}
