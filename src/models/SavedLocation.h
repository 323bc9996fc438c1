#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <QMetaType>

#include <optional>

// A city the user chose, with its coordinates in degrees. Each search match
// gets a new identifier, so the same place added twice is two entries.
struct SavedLocation {
    QUuid id;
    QString name;
    double latitude = 0;
    double longitude = 0;

    bool operator==(const SavedLocation&) const = default;

    // {"id":..,"name":..,"latitude":..,"longitude":..} in the store's form.
    QByteArray toJson() const;
    // All four members are required with their types; extra members are ignored.
    static std::optional<SavedLocation> fromJson(const QJsonValue& value);

    // The stored form of a list: one compact JSON array in list order.
    static QByteArray encodeList(const QList<SavedLocation>& locations);
    // None when the bytes are not such an array or one element is not a city.
    static std::optional<QList<SavedLocation>> decodeList(const QByteArray& bytes);
};

Q_DECLARE_METATYPE(SavedLocation)
