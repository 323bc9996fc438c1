/*
 * Turns a forecast reply body into OpenMeteoResponse by reading only the "current" object through
 * a JsonCodec reader. The reply is rejected if any of the six fields fails.
 */
#include "models/OpenMeteoResponse.h"

#include "support/JsonCodec.h"

#include <QJsonDocument>

std::optional<OpenMeteoResponse> OpenMeteoResponse::decode(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A parse error, or a top-level array or scalar, ends decoding before any reader is built.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    JsonCodec::ObjectReader reply(document.object());
    // A missing "current" is passed on as is; the inner reader then fails, and that failure is
    // caught by the single ok() check below.
    JsonCodec::ObjectReader current(reply.raw("current"));
    OpenMeteoResponse response;
    response.current.temperature2m = current.number("temperature_2m");
    response.current.apparentTemperature = current.number("apparent_temperature");
    response.current.relativeHumidity2m = current.integer("relative_humidity_2m");
    response.current.windSpeed10m = current.number("wind_speed_10m");
    response.current.weatherCode = current.integer("weather_code");
    response.current.isDay = current.integer("is_day");
    // Only the inner reader is checked. All six reads run first, and ok() reports whether any of
    // them failed.
    if (!current.ok())
        return std::nullopt;
    return response;
}
