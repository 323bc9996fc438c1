#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

// How every view writes times of day, dates, numbers, percentages and
// relative times: in the patterns and symbols of a locale, the user's unless
// another is given.
namespace LocaleText {

enum class Seconds { hidden, shown };

// The time of day as the locale writes it: its short time format decides 12
// or 24 hours, and whether a day period ("AM") is shown at all. With seconds,
// they follow the minutes after the same separator ("3:19:04 AM", "04:36:06").
QString time(const QTime& time, Seconds seconds = Seconds::hidden,
             const QLocale& locale = QLocale());
// The QLocale format time() writes with.
QString timeFormat(Seconds seconds, const QLocale& locale = QLocale());

enum class DateStyle {
    shortDate,       // the locale's short date ("12/15/20", "15.12.20")
    longDate,        // its long date, with weekday and year
    weekdayDayMonth, // its long date without the year ("Dienstag, 15. Dezember")
};
QString date(const QDate& date, DateStyle style, const QLocale& locale = QLocale());
// The QLocale format date() writes with.
QString dateFormat(DateStyle style, const QLocale& locale = QLocale());

// A number rounded to `decimals` (0 to 6) decimals, with the locale's digits,
// decimal separator and minus sign, without group separators (texts as short
// as "1024K" stay so); "--" for a value that is not finite.
QString number(double value, int decimals, const QLocale& locale = QLocale());
// A percentage (45.3 for 45.3 %) written as number() writes it, with the
// locale's percent sign where the locale puts it: "45.3%" in English,
// "45,3 %" in German. "--" for a value that is not finite.
QString percent(double value, int decimals, const QLocale& locale = QLocale());

// `date` told against `now` in the program's English, the count rounded to
// the nearest unit: "20 min ago", "in 3 h", "2 d ago", "1 wk ago", "3 mo ago",
// "1 yr ago"; "just now" (or "now", ahead) for less than half a minute.
// Empty when either is not valid.
QString relative(const QDateTime& date, const QDateTime& now, const QLocale& locale = QLocale());

} // namespace LocaleText
