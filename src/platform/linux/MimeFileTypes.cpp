#include "platform/linux/MimeFileTypes.h"

#include "support/Symbols.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {
QMimeType mimeTypeOf(const QString& path) {
    static const QMimeDatabase database;
    return database.mimeTypeForFile(QFileInfo(path), QMimeDatabase::MatchExtension);
}
} // namespace

std::optional<QString> MimeFileTypes::typeOf(const QString& path) const {
    const QMimeType type = mimeTypeOf(path);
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
