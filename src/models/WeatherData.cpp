/*
 * Maps the forecast service's numeric weather codes to descriptions and icon names, supplies
 * starting WeatherData values, checks readings for plausibility and formats the temperature.
 * conditionOf first folds each code into the private Condition, and both conditionDescription and
 * conditionIcon switch on that. A code added to conditionOf therefore gets a text and an icon
 * together. Any code not listed becomes unknown, shown as "Unknown" with the question-mark icon.
 */
#include "models/WeatherData.h"

#include "support/SafeNumber.h"

#include <cmath>

namespace {

// Several codes share one condition, and several conditions share one icon.
enum class Condition {
    clear,
    mainlyClear,
    partlyCloudy,
    overcast,
    fog,
    drizzle,
    rain,
    freezingRain,
    snow,
    snowGrains,
    showers,
    snowShowers,
    thunderstorm,
    thunderstormWithHail,
    unknown,
};

// Codes are matched exactly, so 4, 50 or a negative code falls to unknown.
Condition conditionOf(qint64 code) {
    switch (code) {
    case 0:
        return Condition::clear;
    case 1:
        return Condition::mainlyClear;
    case 2:
        return Condition::partlyCloudy;
    case 3:
        return Condition::overcast;
    case 45:
    case 48:
        return Condition::fog;
    case 51:
    case 53:
    case 55:
        return Condition::drizzle;
    case 61:
    case 63:
    case 65:
        return Condition::rain;
    case 66:
    case 67:
        return Condition::freezingRain;
    case 71:
    case 73:
    case 75:
        return Condition::snow;
    case 77:
        return Condition::snowGrains;
    case 80:
    case 81:
    case 82:
        return Condition::showers;
    case 85:
    case 86:
        return Condition::snowShowers;
    case 95:
        return Condition::thunderstorm;
    case 96:
    case 99:
        return Condition::thunderstormWithHail;
    default:
        return Condition::unknown;
    }
}

} // namespace

// Only lastUpdated is set, and every other field keeps its default.
WeatherData WeatherData::placeholder(const QDateTime& now) {
    WeatherData data;
    data.lastUpdated = now;
    return data;
}

// Sets only the location name and, unlike placeholder, leaves lastUpdated at its default.
WeatherData WeatherData::awaiting(const QString& locationName) {
    WeatherData data;
    data.locationName = locationName;
    return data;
}

// A non-finite value fails, and the bound is inclusive on both sides of zero.
bool WeatherData::isPlausibleTemperature(double value) {
    return std::isfinite(value) && std::fabs(value) <= maxAbsoluteTemperature;
}

// A negative or non-finite speed fails, and the upper bound is inclusive.
bool WeatherData::isPlausibleWindSpeed(double value) {
    return std::isfinite(value) && value >= 0 && value <= maxWindSpeed;
}

// Both ends are inclusive, so 0 and 100 pass while 101 fails.
bool WeatherData::isPlausibleHumidity(qint64 percent) {
    return percent >= 0 && percent <= 100;
}

QString WeatherData::conditionDescription(qint64 code) {
    switch (conditionOf(code)) {
    case Condition::clear:
        return QStringLiteral("Clear Sky");
    case Condition::mainlyClear:
        return QStringLiteral("Mainly Clear");
    case Condition::partlyCloudy:
        return QStringLiteral("Partly Cloudy");
    case Condition::overcast:
        return QStringLiteral("Overcast");
    case Condition::fog:
        return QStringLiteral("Foggy");
    case Condition::drizzle:
        return QStringLiteral("Drizzle");
    case Condition::rain:
        return QStringLiteral("Rain");
    case Condition::freezingRain:
        return QStringLiteral("Freezing Rain");
    case Condition::snow:
        return QStringLiteral("Snow");
    case Condition::snowGrains:
        return QStringLiteral("Snow Grains");
    case Condition::showers:
        return QStringLiteral("Showers");
    case Condition::snowShowers:
        return QStringLiteral("Snow Showers");
    case Condition::thunderstorm:
        return QStringLiteral("Thunderstorm");
    case Condition::thunderstormWithHail:
        return QStringLiteral("Thunderstorm with Hail");
    case Condition::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

QString WeatherData::conditionIcon(qint64 code, bool isDay) {
    // isDay matters only for clear, mainly clear and partly cloudy; every other condition has one
    // icon for day and night.
    switch (conditionOf(code)) {
    case Condition::clear:
        return isDay ? QStringLiteral("sun.max.fill") : QStringLiteral("moon.stars.fill");
    case Condition::mainlyClear:
        return isDay ? QStringLiteral("sun.min.fill") : QStringLiteral("moon.fill");
    case Condition::partlyCloudy:
        return isDay ? QStringLiteral("cloud.sun.fill") : QStringLiteral("cloud.moon.fill");
    case Condition::overcast:
        return QStringLiteral("cloud.fill");
    case Condition::fog:
        return QStringLiteral("cloud.fog.fill");
    case Condition::drizzle:
        return QStringLiteral("cloud.drizzle.fill");
    case Condition::rain:
        return QStringLiteral("cloud.rain.fill");
    case Condition::freezingRain:
        return QStringLiteral("cloud.sleet.fill");
    case Condition::snow:
    // All three snow conditions share one icon, so they differ only in their description.
    case Condition::snowGrains:
    case Condition::snowShowers:
        return QStringLiteral("cloud.snow.fill");
    case Condition::showers:
        return QStringLiteral("cloud.heavyrain.fill");
    case Condition::thunderstorm:
    case Condition::thunderstormWithHail:
        return QStringLiteral("cloud.bolt.rain.fill");
    case Condition::unknown:
        break;
    }
    return QStringLiteral("questionmark.circle");
}

QString WeatherData::temperatureString() const {
    // std::round takes halves away from zero.
    const auto whole = isPlausibleTemperature(temperature)
                           ? SafeNumber::toInt64(std::round(temperature))
                           : std::nullopt;
    // This is reached either by an implausible reading or by a rounded value that SafeNumber could
    // not convert.
    if (!whole)
        return QStringLiteral("--°");
    return QString::number(*whole) + QStringLiteral("°");
}
