/*
 * Stores a saved city as a JSON object and a list of cities as one JSON array, both through
 * JsonCodec. fromJson reads all four members before checking the reader, so any failure rejects
 * that city. decodeList uses fromJson for each element, so one bad city rejects the whole list.
 */
#include "models/SavedLocation.h"

#include "support/JsonCodec.h"

QByteArray SavedLocation::toJson() const {
    return JsonCodec::object({{"id", JsonCodec::uuid(id)},
                              {"name", JsonCodec::string(name)},
                              {"latitude", JsonCodec::number(latitude)},
                              {"longitude", JsonCodec::number(longitude)}});
}

std::optional<SavedLocation> SavedLocation::fromJson(const QJsonValue& value) {
    JsonCodec::ObjectReader reader(value);
    SavedLocation location;
    location.id = reader.uuid("id");
    location.name = reader.string("name");
    location.latitude = reader.number("latitude");
    location.longitude = reader.number("longitude");
    if (!reader.ok())
        return std::nullopt;
    return location;
}

QByteArray SavedLocation::encodeList(const QList<SavedLocation>& locations) {
    // The lambda hands each city's object bytes to JsonCodec::array.
    return JsonCodec::array(locations, [](const SavedLocation& l) { return l.toJson(); });
}

std::optional<QList<SavedLocation>> SavedLocation::decodeList(const QByteArray& bytes) {
    return JsonCodec::decodeArray<SavedLocation>(bytes, &SavedLocation::fromJson);
}
