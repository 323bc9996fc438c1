/*
 * Builds shelf items from the URL of a copied file. make works out the expiry from the retention
 * hours and passes it to restore, which fills in the name and size from the local file.
 */
#include "models/ShelfItem.h"

#include <QFileInfo>

ShelfItem ShelfItem::make(const QUrl& url, int retentionHours, const Kind& kind,
                          const QDateTime& now) {
    // Widened to qint64 before multiplying so a large hour count does not overflow int; 24 hours
    // gives 86400 seconds.
    return restore(url, now, now.addSecs(static_cast<qint64>(retentionHours) * 3600), kind);
}

ShelfItem ShelfItem::restore(const QUrl& url, const QDateTime& addedAt, const QDateTime& expiresAt,
                             const Kind& kind) {
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    ShelfItem item;
    // Each call draws a new id, so restoring the same file twice gives two items that operator==
    // treats as different.
    item.id = QUuid::createUuid();
    item.url = url;
    item.name = info.fileName();
    item.fileType = kind.fileType;
    item.icon = kind.icon;
    // A missing file gives size 0 instead of a failure.
    item.size = info.exists() ? info.size() : 0;
    item.addedAt = addedAt;
    item.expiresAt = expiresAt;
    return item;
}
