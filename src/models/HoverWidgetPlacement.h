#pragma once

#include "protocols/PluginProtocol.h"
#include "support/JsonCodec.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// Where one hover widget sits: its zone, its place in the zone (0 first) and
// whether the user shows it.
struct HoverWidgetPlacement {
    QString id;
    HoverWidgetPosition zone = HoverWidgetPosition::bottomRow;
    qint64 sortOrder = 0;
    bool isVisible = true;

    bool operator==(const HoverWidgetPlacement&) const = default;

    QByteArray toJson() const {
        return JsonCodec::object({{"id", JsonCodec::string(id)},
                                  {"zone", JsonCodec::string(HoverWidgetPositions::rawValue(zone))},
                                  {"sortOrder", JsonCodec::integer(sortOrder)},
                                  {"isVisible", JsonCodec::boolean(isVisible)}});
    }

    // Every member is required; a zone other than the three raw values fails.
    static std::optional<HoverWidgetPlacement> fromJson(const QJsonValue& value) {
        JsonCodec::ObjectReader reader(value);
        HoverWidgetPlacement placement;
        placement.id = reader.string("id");
        const QString zone = reader.string("zone");
        placement.sortOrder = reader.integer("sortOrder");
        placement.isVisible = reader.boolean("isVisible");
        if (!reader.ok())
            return std::nullopt;
        const auto position = HoverWidgetPositions::fromRawValue(zone);
        if (!position)
            return std::nullopt;
        placement.zone = *position;
        return placement;
    }
};
