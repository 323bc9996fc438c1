#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The reply of the city search: the matches in the service's order.
struct GeocodingResponse {
    struct GeocodingResult {
        QString name;
        double latitude = 0;
        double longitude = 0;
        std::optional<QString> country;
        std::optional<QString> admin1; // the first-level region (state, province)

        // The name, then the region and the country where present, joined by ", ".
        QString displayName() const;
    };

    // Empty when the reply has no "results" or holds null there.
    QList<GeocodingResult> results;

    // None when the body is not a JSON object, "results" is neither absent,
    // null nor an array, or one match lacks its name or coordinates or has a
    // member of the wrong type. Only the first `maxResults` matches are read;
    // the rest are neither decoded nor kept.
    static std::optional<GeocodingResponse> decode(const QByteArray& body, qsizetype maxResults);
};
