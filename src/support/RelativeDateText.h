#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// A date told relative to another in abbreviated units of a locale, by ICU's
// relative date formatter: "in 2h", "5m ago", "in 1d" in English. The unit is
// the largest calendar unit (year, month, week, day, hour, minute, second) of
// which at least one whole one lies between the two; the count is truncated.
namespace RelativeDateText {

QString abbreviated(const QDateTime& date, const QDateTime& now, const QLocale& locale = QLocale());

} // namespace RelativeDateText
