#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// The current conditions at one place, as the weather feature shows them.
// Temperatures are in the unit the forecast was asked for, the wind speed in
// miles per hour with Fahrenheit and in the service's default unit otherwise.
// An empty place name means there is no place yet. The numbers are a
// reading of the named place only when `hasReading` says so; a place whose
// weather has not arrived (or could not be had) has its name and no reading.
struct WeatherData {
    double temperature = 0;
    double feelsLike = 0;
    qint64 humidity = 0; // percent
    double windSpeed = 0;
    qint64 weatherCode = 0; // WMO weather interpretation code
    bool isDay = true;
    QDateTime lastUpdated; // when the reply was turned into this record
    QString locationName;
    bool hasReading = false;

    bool operator==(const WeatherData&) const = default;

    // The record before any weather is known: all zero, daytime, no place,
    // no reading.
    static WeatherData placeholder(const QDateTime& now);
    // A place whose weather has not arrived: its name, no reading.
    static WeatherData awaiting(const QString& locationName);

    // Beyond these a value is no reading of any place on Earth, in either
    // unit: it is shown as unknown ("--").
    static constexpr double maxAbsoluteTemperature = 200;
    static constexpr double maxWindSpeed = 1000;
    static bool isPlausibleTemperature(double value);
    static bool isPlausibleWindSpeed(double value);
    static bool isPlausibleHumidity(qint64 percent);

    // The code's description and symbol, by the condition table.
    QString conditionDescription() const { return conditionDescription(weatherCode); }
    QString conditionIcon() const { return conditionIcon(weatherCode, isDay); }
    static QString conditionDescription(qint64 code);
    static QString conditionIcon(qint64 code, bool isDay);

    // The temperature rounded half away from zero, then "°" ("73°", "-3°",
    // "0°"); "--°" for a value that is not a plausible temperature.
    QString temperatureString() const;
};

Q_DECLARE_METATYPE(WeatherData)
