/*
 * Decides whether libical can walk a repetition rule in bounded time, and works out the
 * occurrences of sub-daily rules itself. Filters flattens a rule's BY arrays into plain vectors,
 * with weekdays in Qt's numbering. For daily and longer rules with date filters, whyUnbounded
 * relies on occursAtAll, which tries every period over one 28-year cycle of dates from 2000 to
 * 2027. SubDailySteps turns an hourly, minutely or secondly rule into equal steps from the start's
 * period. It keeps a prefix count of which steps pass over one repeat cycle, plus the offsets of
 * the occurrences within each step. mostOccurrencesWithin gives an upper bound from the frequency,
 * the interval and the list sizes.
 */
#include "platform/linux/icalendar/ICalendarRules.h"

#include <QDate>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// Weekdays and leap years repeat every 28 years (within 1901 to 2099): a
// day pattern that occurs at all occurs within the years 2000 to 2027.
constexpr int kCycleYears = 28;
constexpr int kCycleFirstYear = 2000;
// 28 years of 365 days plus 7 leap days: 10220 + 7 = 10227.
constexpr qint64 kCycleDays = 10227;
// Exactly 1461 weeks, since 10227 = 1461 × 7.
constexpr qint64 kCycleWeeks = kCycleDays / 7;
constexpr qint64 kCycleMonths = kCycleYears * 12;
constexpr qint64 kDaySeconds = 86400;
// The Julian day of 1 January 1970, so a Julian day minus it counts days since 1970.
constexpr qint64 kUnixEpochJulianDay = 2440588;

// Copies entries until the first ICAL_RECURRENCE_ARRAY_MAX marker or the array's size, whichever
// comes first.
std::vector<int> valuesOf(const short* values, int size) {
    std::vector<int> out;
    for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out.push_back(values[i]);
    return out;
}

// Qt's weekday (Monday 1 to Sunday 7) of libical's (Sunday 1 to Saturday 7).
int qtWeekday(int icalWeekday) {
    // For example, libical's Monday (2) becomes Qt's 1, and Sunday (1) becomes 7.
    return icalWeekday == ICAL_SUNDAY_WEEKDAY ? 7 : icalWeekday - 1;
}

// The remainder is kept non-negative, so 1999 maps to 2027 and 2030 maps to 2002.
int cycleYear(int year) {
    return kCycleFirstYear + ((year - kCycleFirstYear) % kCycleYears + kCycleYears) % kCycleYears;
}

QDate cycleDay(qint64 index) {
    return QDate(kCycleFirstYear, 1, 1).addDays(index);
}

// Whether `value` (1 to count) is listed, as itself or counted from the end.
bool listed(const std::vector<int>& list, int value, int count) {
    // Entries below zero count back from `count`: with count 30, entry -1 matches 30. Zero never
    // matches.
    return std::any_of(list.begin(), list.end(), [&](int entry) {
        return entry > 0 ? entry == value : entry < 0 && count + 1 + entry == value;
    });
}

// Week one is the week that holds 4 January; this steps back from that day to the nearest week
// start. For 2024 with Monday as the week start, 4 January is a Thursday (4), giving (4 - 1 + 7) %
// 7 = 3 days back, so 1 January.
QDate weekOneStart(int year, int weekStart) {
    const QDate fourth(year, 1, 4);
    return fourth.addDays(-((fourth.dayOfWeek() - weekStart + 7) % 7));
}

// The week number of a day and the number of weeks of its week-numbering year.
std::pair<int, int> weekNumber(const QDate& day, int weekStart) {
    int year = day.year();
    QDate start = weekOneStart(year, weekStart);
    // A day before its year's week one belongs to the last week of the previous week-numbering
    // year; a day on or after the next year's week one belongs to that next year.
    if (day < start) {
        start = weekOneStart(--year, weekStart);
    } else if (day >= weekOneStart(year + 1, weekStart)) {
        start = weekOneStart(++year, weekStart);
    }
    // The span between two week ones is always whole weeks, so this gives 52 or 53.
    const qint64 weeks = start.daysTo(weekOneStart(year + 1, weekStart)) / 7;
    return {int(start.daysTo(day) / 7) + 1, int(weeks)};
}

// The BY parts of a rule, as plain lists.
struct Filters {
    std::vector<int> months, monthDays, yearDays, weekNumbers, setPositions;
    std::vector<int> hours, minutes, seconds;
    // Qt weekday and position (0 for every one).
    std::vector<std::pair<int, int>> days;
    // Monday, unless the rule names a valid WKST.
    int weekStart = 1;

    explicit Filters(const icalrecurrencetype& rule)
        : months(valuesOf(rule.by_month, ICAL_BY_MONTH_SIZE)),
          monthDays(valuesOf(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE)),
          yearDays(valuesOf(rule.by_year_day, ICAL_BY_YEARDAY_SIZE)),
          weekNumbers(valuesOf(rule.by_week_no, ICAL_BY_WEEKNO_SIZE)),
          setPositions(valuesOf(rule.by_set_pos, ICAL_BY_SETPOS_SIZE)),
          hours(valuesOf(rule.by_hour, ICAL_BY_HOUR_SIZE)),
          minutes(valuesOf(rule.by_minute, ICAL_BY_MINUTE_SIZE)),
          seconds(valuesOf(rule.by_second, ICAL_BY_SECOND_SIZE)) {
        for (int value : valuesOf(rule.by_day, ICAL_BY_DAY_SIZE)) {
            days.emplace_back(qtWeekday(icalrecurrencetype_day_day_of_week(short(value))),
                              icalrecurrencetype_day_position(short(value)));
        }
        if (rule.week_start >= ICAL_SUNDAY_WEEKDAY && rule.week_start <= ICAL_SATURDAY_WEEKDAY)
            weekStart = qtWeekday(rule.week_start);
    }

    // True when any BYDAY entry carries a position, as in 2MO or -1FR.
    bool anyPosition() const {
        return std::any_of(days.begin(), days.end(), [](const auto& d) { return d.second != 0; });
    }
    // Time-of-day filters are left out: only filters that select days count here.
    bool anyDateFilter() const {
        return !months.empty() || !monthDays.empty() || !yearDays.empty() || !weekNumbers.empty() ||
               !setPositions.empty() || !days.empty();
    }

    enum class Scope { none, month, year };
    // The scope sets what a BYDAY position counts within: the month, the year, or nothing, in
    // which case the position is ignored. 29 January is the 5th weekday of its kind from the start
    // ((29 - 1) / 7 + 1) and the last from the end (-((31 - 29) / 7 + 1) = -1).
    bool dayMatches(const QDate& day, Scope scope) const {
        return days.empty() || std::any_of(days.begin(), days.end(), [&](const auto& d) {
                   if (d.first != day.dayOfWeek())
                       return false;
                   if (d.second == 0 || scope == Scope::none)
                       return true;
                   const int index = scope == Scope::month ? day.day() : day.dayOfYear();
                   const int count = scope == Scope::month ? day.daysInMonth() : day.daysInYear();
                   return d.second == (index - 1) / 7 + 1 || d.second == -((count - index) / 7 + 1);
               });
    }
    bool monthMatches(int month) const {
        return months.empty() || std::find(months.begin(), months.end(), month) != months.end();
    }
    bool monthDayMatches(const QDate& day) const {
        return monthDays.empty() || listed(monthDays, day.day(), day.daysInMonth());
    }
    bool yearDayMatches(const QDate& day) const {
        return yearDays.empty() || listed(yearDays, day.dayOfYear(), day.daysInYear());
    }
    bool weekMatches(const QDate& day) const {
        if (weekNumbers.empty())
            return true;
        const auto [number, weeks] = weekNumber(day, weekStart);
        return listed(weekNumbers, number, weeks);
    }
    // The occurrences of a day-long period's set: its days times its times of day.
    qint64 timesOfDay() const {
        return qint64(std::max<size_t>(hours.size(), 1)) * std::max<size_t>(minutes.size(), 1) *
               std::max<size_t>(seconds.size(), 1);
    }
    // An empty set never holds. With set positions, some nonzero position must fit the set: 3 days
    // times 2 times of day give 6, so BYSETPOS=-7 on its own fails.
    bool setHolds(qint64 daysInSet) const {
        if (daysInSet == 0)
            return false;
        const qint64 size = daysInSet * timesOfDay();
        return setPositions.empty() ||
               std::any_of(setPositions.begin(), setPositions.end(),
                           [&](int p) { return p != 0 && std::abs(p) <= size; });
    }
};

// Whether a daily or longer rule has any occurrence at all: its periods are
// tried over one whole cycle of weekdays and leap years, in the steps its
// interval takes from its start.
bool occursAtAll(const icalrecurrencetype& rule, const Filters& f, const QDate& start) {
    // An interval of zero or less is taken as 1.
    const qint64 interval = std::max<short>(rule.interval, 1);
    // The start moves into the cycle year with the same weekdays and leap status, keeping its
    // month and day, with the day clamped to the month's length.
    const QDate first(
        cycleYear(start.year()), start.month(),
        std::min(start.day(), QDate(cycleYear(start.year()), start.month(), 1).daysInMonth()));
    const qint64 firstIndex = QDate(kCycleFirstYear, 1, 1).daysTo(first);
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        // The k-th period of a daily rule lands on cycle day (firstIndex + k × interval) mod
        // 10227. After 10227 steps, every cycle day that the interval can reach has been tried.
        for (qint64 k = 0; k < kCycleDays; ++k) {
            const QDate day = cycleDay((firstIndex + k * interval) % kCycleDays);
            if (f.monthMatches(day.month()) && f.monthDayMatches(day) &&
                f.dayMatches(day, Filters::Scope::none) && f.setHolds(1))
                return true;
        }
        return false;
    case ICAL_WEEKLY_RECURRENCE: {
        // The start of the week that holds the start date, by WKST. This may be negative, so the
        // index below wraps with a floor modulo.
        const qint64 weekIndex = firstIndex - (first.dayOfWeek() - f.weekStart + 7) % 7;
        for (qint64 k = 0; k < kCycleWeeks; ++k) {
            qint64 found = 0;
            for (int j = 0; j < 7; ++j) {
                const qint64 index =
                    ((weekIndex + 7 * k * interval + j) % kCycleDays + kCycleDays) % kCycleDays;
                const QDate day = cycleDay(index);
                // Without BYDAY, a weekly rule repeats on the weekday of its start.
                const bool weekday = f.days.empty() ? day.dayOfWeek() == first.dayOfWeek()
                                                    : f.dayMatches(day, Filters::Scope::none);
                if (weekday && f.monthMatches(day.month()))
                    ++found;
            }
            if (f.setHolds(found))
                return true;
        }
        return false;
    }
    case ICAL_MONTHLY_RECURRENCE: {
        // Months counted from January 2000, so the index stays below 336 as it wraps.
        const qint64 monthIndex = qint64(first.year() - kCycleFirstYear) * 12 + first.month() - 1;
        for (qint64 k = 0; k < kCycleMonths; ++k) {
            const qint64 index = (monthIndex + k * interval) % kCycleMonths;
            const int year = kCycleFirstYear + int(index / 12);
            const int month = int(index % 12) + 1;
            if (!f.monthMatches(month))
                continue;
            qint64 found = 0;
            for (QDate day(year, month, 1); day.month() == month; day = day.addDays(1)) {
                // Without BYMONTHDAY and BYDAY, a monthly rule falls on the start's day of the
                // month, so a start on the 31st finds nothing in 30-day months.
                const bool matches =
                    f.monthDays.empty() && f.days.empty()
                        ? day.day() == first.day()
                        : f.monthDayMatches(day) && f.dayMatches(day, Filters::Scope::month);
                found += matches ? 1 : 0;
            }
            if (f.setHolds(found))
                return true;
        }
        return false;
    }
    case ICAL_YEARLY_RECURRENCE: {
        const bool dayFilters = !f.weekNumbers.empty() || !f.yearDays.empty() ||
                                !f.monthDays.empty() || !f.days.empty();
        // With BYMONTH, positions count within the month; with BYWEEKNO they are ignored
        // (whyUnbounded refuses positions together with week numbers); otherwise they count within
        // the year.
        const Filters::Scope scope = !f.months.empty()        ? Filters::Scope::month
                                     : !f.weekNumbers.empty() ? Filters::Scope::none
                                                              : Filters::Scope::year;
        for (qint64 k = 0; k < kCycleYears; ++k) {
            const int year = kCycleFirstYear +
                             int((first.year() - kCycleFirstYear + k * interval) % kCycleYears);
            qint64 found = 0;
            for (QDate day(year, 1, 1); day.year() == year; day = day.addDays(1)) {
                bool matches = false;
                // With no day filters, a yearly rule falls on the start's day, in the start's
                // month or in each listed month.
                if (!dayFilters) {
                    matches = day.day() == first.day() &&
                              (f.months.empty() ? day.month() == first.month()
                                                : f.monthMatches(day.month()));
                } else {
                    matches = f.monthMatches(day.month()) && f.weekMatches(day) &&
                              f.yearDayMatches(day) && f.monthDayMatches(day) &&
                              f.dayMatches(day, scope);
                }
                found += matches ? 1 : 0;
            }
            if (f.setHolds(found))
                return true;
        }
        return false;
    }
    default:
        // Only sub-daily or unknown frequencies get here, and they count as occurring.
        return true;
    }
}

// x mod m for any sign of x, m > 0.
qint64 floorMod(qint64 x, qint64 m) {
    // For example, floorMod(-5, 7) = 2.
    return (x % m + m) % m;
}

bool isSubDaily(icalrecurrencetype_frequency freq) {
    return freq == ICAL_SECONDLY_RECURRENCE || freq == ICAL_MINUTELY_RECURRENCE ||
           freq == ICAL_HOURLY_RECURRENCE;
}

} // namespace

namespace ICalendarRules {

bool hasFilters(const icalrecurrencetype& rule) {
    const Filters f(rule);
    // Unlike anyDateFilter, this also counts BYHOUR, BYMINUTE and BYSECOND.
    return f.anyDateFilter() || !f.hours.empty() || !f.minutes.empty() || !f.seconds.empty();
}

// The checks run in order, and the first one that fails names the reason.
std::optional<QString> whyUnbounded(const icalrecurrencetype& rule, const icaltimetype& dtstart) {
    const Filters f(rule);
    if (isSubDaily(rule.freq)) {
        if (dtstart.is_date)
            return QStringLiteral("a day-long event repeats more often than daily");
        if (!f.months.empty() || !f.monthDays.empty() || !f.yearDays.empty() ||
            !f.weekNumbers.empty() || !f.setPositions.empty() || f.anyPosition())
            return QStringLiteral("it repeats more often than daily on a few days only");
        if (rule.freq == ICAL_SECONDLY_RECURRENCE &&
            (!f.hours.empty() || !f.minutes.empty() || !f.days.empty()))
            return QStringLiteral("it repeats every second on a few hours or days only");
        // By this point a sub-daily rule has only hour, minute, second and plain weekday filters,
        // which SubDailySteps can count exactly.
        if (!SubDailySteps(rule, dtstart).occursAtAll())
            return QStringLiteral("its interval never meets its filters");
        return std::nullopt;
    }
    if (rule.freq != ICAL_DAILY_RECURRENCE && rule.freq != ICAL_WEEKLY_RECURRENCE &&
        rule.freq != ICAL_MONTHLY_RECURRENCE && rule.freq != ICAL_YEARLY_RECURRENCE)
        return QStringLiteral("it has no frequency");
    const bool yearly = rule.freq == ICAL_YEARLY_RECURRENCE;
    // Positions belong only to monthly and yearly rules without week numbers; week numbers and
    // year days belong only to yearly rules; month days do not go with weekly rules.
    if ((f.anyPosition() && rule.freq != ICAL_MONTHLY_RECURRENCE && !yearly) ||
        (f.anyPosition() && !f.weekNumbers.empty()) || (!f.weekNumbers.empty() && !yearly) ||
        (!f.yearDays.empty() && !yearly) ||
        (!f.monthDays.empty() && rule.freq == ICAL_WEEKLY_RECURRENCE))
        return QStringLiteral("a filter does not go with its frequency");
    if (f.anyDateFilter()) {
        // A dtstart whose date fields form no valid date is refused here as never occurring.
        const QDate start(dtstart.year, dtstart.month, dtstart.day);
        if (!start.isValid() || !occursAtAll(rule, f, start))
            return QStringLiteral("its days never occur");
    }
    return std::nullopt;
}

std::optional<QString> whyUnboundedZoneRule(const icalrecurrencetype& rule,
                                            const icaltimetype& dtstart) {
    const Filters f(rule);
    if (rule.freq != ICAL_YEARLY_RECURRENCE)
        return QStringLiteral("it changes more often than yearly");
    // A zone rule passes only with at most one month, one weekday and seven month days, such as
    // "the Sunday among the 8th to 14th of March".
    if (!f.hours.empty() || !f.minutes.empty() || !f.seconds.empty() || !f.setPositions.empty() ||
        !f.yearDays.empty() || !f.weekNumbers.empty() || f.months.size() > 1 || f.days.size() > 1 ||
        f.monthDays.size() > 7)
        return QStringLiteral("it changes more than once a year");
    return whyUnbounded(rule, dtstart);
}

SubDailySteps::SubDailySteps(const icalrecurrencetype& rule, const icaltimetype& dtstart) {
    const Filters f(rule);
    // Seconds per period of the frequency.
    const qint64 unit = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                        : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                                : 3600;
    m_step = unit * std::max<short>(rule.interval, 1);
    const QDate day(dtstart.year, dtstart.month, dtstart.day);
    // Wall-clock seconds since 1970 as if in UTC. For example, 2 January 1970 at 01:00:05 gives
    // 86400 + 3600 + 5 = 90005. An invalid date counts as day 0.
    m_first = (day.isValid() ? day.toJulianDay() - kUnixEpochJulianDay : 0) * kDaySeconds +
              qint64(dtstart.hour) * 3600 + dtstart.minute * 60 + dtstart.second;
    // Rounds down to the period's start: an hourly rule starting at 90005 has its first period at
    // 90000.
    m_firstPeriod = m_first - floorMod(m_first, unit);

    // The minutes and seconds finer than the frequency: listed, else those
    // of the first occurrence.
    const auto within = [](const std::vector<int>& listed, int own, int largest) {
        std::vector<qint64> values;
        for (int value : listed) {
            if (value >= 0 && value <= largest)
                values.push_back(value);
        }
        if (listed.empty())
            values.push_back(own);
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        return values;
    };
    // 60 is let through for a leap second.
    const std::vector<qint64> seconds = within(f.seconds, dtstart.second, 60);
    // Hourly periods hold each listed minute at each second; minutely periods hold each second; a
    // secondly period is its own single occurrence.
    if (rule.freq == ICAL_HOURLY_RECURRENCE) {
        for (qint64 minute : within(f.minutes, dtstart.minute, 59)) {
            for (qint64 second : seconds)
                m_offsets.push_back(minute * 60 + second);
        }
    } else if (rule.freq == ICAL_MINUTELY_RECURRENCE) {
        m_offsets = seconds;
    } else {
        m_offsets = {0};
    }

    // The filters that limit a period look at its weekday and time of day,
    // which repeat within a week (for a secondly rule, whose only filter is
    // BYSECOND, within a minute): so do the periods that pass, every
    // `cycle` steps.
    const qint64 span = rule.freq == ICAL_SECONDLY_RECURRENCE ? 60 : 7 * kDaySeconds;
    // Hourly every 5 hours: step 18000, gcd(18000, 604800) = 3600, so the pattern repeats after
    // 168 steps (5 weeks).
    const qint64 cycle = span / std::gcd(m_step, span);
    const auto listed = [](const std::vector<int>& list, qint64 value) {
        return list.empty() || std::count(list.begin(), list.end(), int(value)) > 0;
    };
    m_passing.reserve(size_t(cycle) + 1);
    // m_passing is a prefix count: entry k is the number of passing steps among the first k.
    m_passing.push_back(0);
    for (qint64 n = 0; n < cycle; ++n) {
        const qint64 start = periodStart(n);
        const qint64 second = floorMod(start, kDaySeconds);
        const bool passing =
            listed(f.hours, second / 3600) &&
            (rule.freq == ICAL_HOURLY_RECURRENCE || listed(f.minutes, second / 60 % 60)) &&
            (rule.freq != ICAL_SECONDLY_RECURRENCE || listed(f.seconds, second % 60)) &&
            f.dayMatches(QDate::fromJulianDay(kUnixEpochJulianDay +
                                              (start - floorMod(start, kDaySeconds)) / kDaySeconds),
                         Filters::Scope::none);
        m_passing.push_back(m_passing.back() + (passing ? 1 : 0));
    }
    // When step 0 passes, its offsets at or before the start are counted so that occurrencesBefore
    // leaves them out; its count starts after the first occurrence.
    if (m_passing.back() > 0 && passes(0)) {
        m_earlyInFirst = std::count_if(m_offsets.begin(), m_offsets.end(), [&](qint64 offset) {
            return m_firstPeriod + offset <= m_first;
        });
    }
}

bool SubDailySteps::passes(qint64 n) const {
    const qint64 cycle = qint64(m_passing.size()) - 1;
    // Steps repeat every cycle, so any n, including negative ones, reads its place in the cycle.
    const qint64 at = floorMod(n, cycle);
    return m_passing[size_t(at) + 1] > m_passing[size_t(at)];
}

qint64 SubDailySteps::occurrencesBefore(qint64 n) const {
    if (n <= 0)
        return 0;
    const qint64 cycle = qint64(m_passing.size()) - 1;
    // Whole cycles times the passes per cycle, plus the passes in the remainder. With a cycle of
    // 168, 40 passes and n = 400, this is 2 × 40 + m_passing[64].
    const qint64 periods = n / cycle * m_passing.back() + m_passing[size_t(n % cycle)];
    // Each passing period holds one occurrence per offset.
    return periods * qint64(m_offsets.size()) - m_earlyInFirst;
}

bool SubDailySteps::occursAtAll() const {
    return m_passing.back() > 0 && !m_offsets.empty();
}

// An upper bound: the periods in the span, plus 2 for partial periods at either end, times the
// most occurrences per period, plus 1. Months are taken as 28 days and years as 365, so the period
// count is never too low. A daily rule with no filters over ten days gives (10 + 2) × 1 + 1 = 13.
double mostOccurrencesWithin(const icalrecurrencetype& rule, qint64 seconds) {
    const Filters f(rule);
    double unit = 0;
    double perPeriod = 1;
    const double times = double(f.timesOfDay());
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        unit = 1;
        break;
    case ICAL_MINUTELY_RECURRENCE:
        unit = 60;
        perPeriod = double(std::max<size_t>(f.seconds.size(), 1));
        break;
    case ICAL_HOURLY_RECURRENCE:
        unit = 3600;
        perPeriod =
            double(std::max<size_t>(f.minutes.size(), 1) * std::max<size_t>(f.seconds.size(), 1));
        break;
    case ICAL_DAILY_RECURRENCE:
        unit = 86400;
        perPeriod = times;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        unit = 7 * 86400.0;
        perPeriod = double(std::max<size_t>(f.days.size(), 1)) * times;
        break;
    case ICAL_MONTHLY_RECURRENCE:
        unit = 28 * 86400.0;
        // With day filters, a month may hold up to 31 days; otherwise one day.
        perPeriod = (f.monthDays.empty() && f.days.empty() ? 1 : 31) * times;
        break;
    case ICAL_YEARLY_RECURRENCE:
        unit = 365 * 86400.0;
        // With any date filter, a year may hold up to 366 days.
        perPeriod = (f.anyDateFilter() ? 366 : 1) * times;
        break;
    default:
        return 1;
    }
    // A negative span counts as zero.
    const double periods =
        std::max(0.0, double(seconds)) / (unit * std::max<short>(rule.interval, 1)) + 2;
    return periods * perPeriod + 1;
}

} // namespace ICalendarRules
