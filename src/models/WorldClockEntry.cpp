/*
 * Formats a world-clock city's local time and its UTC-offset label; the date-taking overloads
 * convert the instant into the city's zone and pass its offset to the static formatter.
 */
#include "models/WorldClockEntry.h"

#include "support/LocaleText.h"

#include <cstdlib>

QString WorldClockEntry::timeString(const QDateTime& date) const {
    return LocaleText::time(date.toTimeZone(timeZone).time());
}

QString WorldClockEntry::offsetLabel(const QDateTime& date) const {
    return offsetLabel(timeZone.offsetFromUtc(date));
}

QString WorldClockEntry::offsetLabel(int secondsEastOfUtc) {
    const long long offset = secondsEastOfUtc;
    const long long hours = offset / 3600; // toward zero
    // For example, -19800 gives hours -5 and a remainder of 19800 - 18000 = 1800 seconds, so the
    // label is "UTC-5:30"; a leftover of under a minute adds nothing.
    const long long remainder = std::llabs(offset) - std::llabs(hours) * 3600;
    QString label = QStringLiteral("UTC") +
                    (offset < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                    QString::number(std::llabs(hours));
    if (remainder > 59)
        label += QStringLiteral(":%1").arg(remainder / 60, 2, 10, QLatin1Char('0'));
    return label;
}
