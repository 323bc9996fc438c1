/*
 * Decodes the city search reply into at most a given number of matches and formats each match's
 * name for display. One malformed match among those read fails the whole decoding; matches past
 * the limit are never examined.
 */
#include "models/GeocodingResponse.h"

#include "support/JsonCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

// For name "Paris", no region and country "France" this gives "Paris, France"; an empty name still
// takes the first place, giving ", France".
QString GeocodingResponse::GeocodingResult::displayName() const {
    QStringList parts{name};
    if (admin1)
        parts.append(*admin1);
    if (country)
        parts.append(*country);
    return parts.join(QStringLiteral(", "));
}

std::optional<GeocodingResponse> GeocodingResponse::decode(const QByteArray& body,
                                                           qsizetype maxResults) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    GeocodingResponse response;
    const QJsonValue results = document.object().value(QLatin1String("results"));
    if (results.isUndefined() || results.isNull())
        return response;
    if (!results.isArray())
        return std::nullopt;
    const QJsonArray matches = results.toArray();
    // A negative maxResults reads nothing, and one above the match count reads them all: 5 with 3
    // matches reads 3.
    const qsizetype count = std::clamp<qsizetype>(maxResults, 0, matches.size());
    response.results.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        JsonCodec::ObjectReader reader(matches.at(i));
        GeocodingResult result;
        result.name = reader.string("name");
        result.latitude = reader.number("latitude");
        result.longitude = reader.number("longitude");
        result.country = reader.optionalString("country");
        result.admin1 = reader.optionalString("admin1");
        // A single bad match discards the matches already decoded; no partial list is returned.
        if (!reader.ok())
            return std::nullopt;
        response.results.append(result);
    }
    return response;
}
