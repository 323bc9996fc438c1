#pragma once

#include "support/JsonCodec.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

// One entry of the shelf's list file: where the copy is and when it was
// added and expires. Every member is written and required on reading.
struct ShelfItemMetadata {
    QString urlPath;
    QDateTime addedAt;
    QDateTime expiresAt;

    bool operator==(const ShelfItemMetadata&) const = default;

    QByteArray toJson() const {
        return JsonCodec::object({{"urlPath", JsonCodec::string(urlPath)},
                                  {"addedAt", JsonCodec::date(addedAt)},
                                  {"expiresAt", JsonCodec::date(expiresAt)}});
    }

    static std::optional<ShelfItemMetadata> fromJson(const QJsonValue& value) {
        JsonCodec::ObjectReader reader(value);
        ShelfItemMetadata entry;
        entry.urlPath = reader.string("urlPath");
        entry.addedAt = reader.date("addedAt");
        entry.expiresAt = reader.date("expiresAt");
        if (!reader.ok())
            return std::nullopt;
        return entry;
    }
};
