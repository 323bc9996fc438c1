#pragma once

#include <QString>
#include <QtGlobal>

#include <libical/ical.h>

#include <optional>

// What libical can be asked about a repetition rule without it running away.
//
// libical walks a rule one step of its frequency at a time and tests its
// filters at each step; a rule whose filters match rarely or never (a date
// that does not exist, a numbered weekday where there is none, an hour that
// an interval never reaches) keeps one call of its iterator busy until the
// year 2582, which takes seconds to hours. A time zone's rule is expanded
// from its first year to the year asked, every occurrence kept. These tests
// let only rules through whose every step is known to end soon.
namespace ICalendarRules {

// Why an event's rule cannot be walked in bounded time; none when it can.
// Refused: a day-long start repeated more often than daily; sub-daily
// rules with month, day-of-month, day-of-year, week-number or position
// filters, secondly rules with any filter but BYSECOND, and sub-daily rules
// whose filters the interval never meets; numbered weekdays outside monthly
// and yearly rules, and filters that do not go with the frequency; and any
// rule whose days never occur (29 to 31 February, a 6th Monday, a position
// past the days of the period).
std::optional<QString> whyUnbounded(const icalrecurrencetype& rule, const icaltimetype& dtstart);

// Why a time zone's rule would make libical keep more than one change a
// year (or run away); none when it is a yearly rule as zones write them.
std::optional<QString> whyUnboundedZoneRule(const icalrecurrencetype& rule,
                                            const icaltimetype& dtstart);

// True when the rule has any BY part.
bool hasFilters(const icalrecurrencetype& rule);

// At least as many occurrences as the rule can have whose start lies within
// `seconds` after its first (counting the first).
double mostOccurrencesWithin(const icalrecurrencetype& rule, qint64 seconds);

} // namespace ICalendarRules
