#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QIcon>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One file kept on the shelf: the copy inside the shelf folder, what it is and
// how long it stays. Two items are the same item when their ids are equal.
struct ShelfItem {
    QUuid id;
    QUrl url; // the copy inside the shelf folder
    QString name;
    std::optional<QString> fileType;
    QIcon icon;
    qint64 size = 0; // bytes; 0 when the copy cannot be measured
    QDateTime addedAt;
    QDateTime expiresAt;

    bool operator==(const ShelfItem& other) const { return id == other.id; }

    // What the desktop says of a copy: its type and its icon.
    struct Kind {
        std::optional<QString> fileType;
        QIcon icon;
    };
    // A new item for the copy at `url`, added `now` and expiring
    // `retentionHours` hours later.
    static ShelfItem make(const QUrl& url, int retentionHours, const Kind& kind,
                          const QDateTime& now);
    // An item for the copy at `url` with the times it was stored with.
    static ShelfItem restore(const QUrl& url, const QDateTime& addedAt, const QDateTime& expiresAt,
                             const Kind& kind);
};

inline size_t qHash(const ShelfItem& item, size_t seed = 0) noexcept {
    return qHash(item.id, seed);
}
