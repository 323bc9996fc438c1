#pragma once

#include <QString>
#include <QtGlobal>

#include <libical/ical.h>

#include <optional>
#include <vector>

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

// The occurrences of a rule that repeats more often than daily and that
// whyUnbounded lets through (its filters: hours, minutes, seconds and plain
// weekdays), worked out here: libical's walk loses the steps of the interval
// where a filter skips some, and drops the occurrences a finer filter adds.
//
// Times are read off the wall clock, counted in seconds from 1970 as if it
// were UTC. Step n is one period of the frequency (an hour, minute or
// second) beginning at periodStart(n); when the period passes the filters
// that limit it (hours, weekdays; minutes and seconds no finer than the
// frequency), its occurrences lie at each of offsets() into it: the minutes
// and seconds a finer filter lists, else those of the first occurrence.
class SubDailySteps {
public:
    SubDailySteps(const icalrecurrencetype& rule, const icaltimetype& dtstart);

    qint64 step() const { return m_step; }
    // The first occurrence (the event's start) on the wall clock.
    qint64 first() const { return m_first; }
    qint64 periodStart(qint64 n) const { return m_firstPeriod + n * m_step; }
    const std::vector<qint64>& offsets() const { return m_offsets; }
    bool passes(qint64 n) const;
    // The occurrences of steps [0, n) that come after the first one.
    qint64 occurrencesBefore(qint64 n) const;
    bool occursAtAll() const;

private:
    qint64 m_step = 1;
    qint64 m_first = 0;
    qint64 m_firstPeriod = 0;
    std::vector<qint64> m_offsets;
    // Of the first k steps of a cycle, how many pass (k = 0 to the cycle).
    std::vector<qint64> m_passing;
    // Occurrences of step 0 at or before the first one.
    qint64 m_earlyInFirst = 0;
};

} // namespace ICalendarRules
