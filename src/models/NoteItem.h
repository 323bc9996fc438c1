#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// One note: its identity, its text and when it was made. Fixed once made.
struct NoteItem {
    QUuid id;
    QString text;
    QDateTime createdAt;

    bool operator==(const NoteItem&) const = default;

    // {"id":..,"text":..,"createdAt":..} in the store's form.
    QByteArray toJson() const;
    // Every member is required with its type; none when one is missing or wrong.
    static std::optional<NoteItem> fromJson(const QJsonValue& value);
};
