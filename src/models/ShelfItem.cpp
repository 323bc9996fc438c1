#include "models/ShelfItem.h"

#include "platform/FileTypes.h"

#include <QFileInfo>

ShelfItem ShelfItem::make(const QUrl& url, int retentionHours, const FileTypes& types,
                          const QDateTime& now) {
    return restore(url, now, now.addSecs(static_cast<qint64>(retentionHours) * 3600), types);
}

ShelfItem ShelfItem::restore(const QUrl& url, const QDateTime& addedAt, const QDateTime& expiresAt,
                             const FileTypes& types) {
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    ShelfItem item;
    item.id = QUuid::createUuid();
    item.url = url;
    item.name = info.fileName();
    item.fileType = types.typeOf(path);
    item.icon = types.iconFor(path);
    item.size = info.exists() ? info.size() : 0;
    item.addedAt = addedAt;
    item.expiresAt = expiresAt;
    return item;
}
