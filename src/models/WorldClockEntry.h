#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// One city of the clock panel's row of nearby time zones.
struct WorldClockEntry {
    // The time-zone identifier, unique within the city table.
    QString id;
    QString cityName;
    QTimeZone timeZone;

    bool operator==(const WorldClockEntry& other) const {
        return id == other.id && cityName == other.cityName && timeZone == other.timeZone;
    }

    // The time at `date` in the city, hours and minutes as the user's locale
    // writes them.
    QString timeString(const QDateTime& date) const;
    // The city's offset from UTC at `date` ("UTC+5:30").
    QString offsetLabel(const QDateTime& date) const;

    // "UTC", the sign ("-" for west of UTC, else "+"), the whole hours, and
    // ":MM" when the offset has minutes. Seconds are never shown.
    static QString offsetLabel(int secondsEastOfUtc);
};
