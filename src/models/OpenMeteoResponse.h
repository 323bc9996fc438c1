#pragma once

#include <QByteArray>

#include <optional>

// The part of the forecast service's reply that the weather feature reads:
// the object "current" with six required members. Anything else in the reply
// is ignored.
struct OpenMeteoResponse {
    struct CurrentWeather {
        double temperature2m = 0;       // "temperature_2m"
        double apparentTemperature = 0; // "apparent_temperature"
        qint64 relativeHumidity2m = 0;  // "relative_humidity_2m", a whole number
        double windSpeed10m = 0;        // "wind_speed_10m"
        qint64 weatherCode = 0;         // "weather_code", a whole number
        qint64 isDay = 0;               // "is_day", a whole number: 1 by day
    };

    CurrentWeather current;

    // None when the body is not JSON, "current" is missing, or one of its
    // members is missing or of the wrong type (a fraction where a whole number
    // belongs counts as wrong).
    static std::optional<OpenMeteoResponse> decode(const QByteArray& body);
};
