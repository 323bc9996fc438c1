/*
 * Reads iCalendar text with libical into compact records, then expands them into events for any
 * requested window. parse() checks the size and the BEGIN/END nesting, then parses the text. It
 * copies each time zone, and the component of each repeating event, into one VCALENDAR that
 * Private owns. It turns each usable VEVENT into a Record with a start, a length and optional
 * texts. eventsBetween() first gathers the starts that changed occurrences replace, keyed by UID.
 * Each one-off record is emitted when it overlaps the window. Each repeating record has its rules
 * and extra dates walked, filtered, sorted and deduplicated into occurrences.
 */
#include "platform/linux/ICalendarFile.h"

#include "support/Log.h"

#include <QHash>
#include <QSet>

#include <libical/ical.h>

#include <algorithm>

namespace {

// A function-local static, so it is built once, on first use, and its construction is thread-safe
// under C++11 rules.
const Log& log() {
    static const Log instance(QStringLiteral("LocalCalendarStore"));
    return instance;
}

// How often a long walk asks whether it should stop.
constexpr int kCancelCheckEvery = 256;
// Seconds in a day (24 × 3600), used both to turn whole-day lengths into seconds and as a one-day
// margin when walking rules.
constexpr qint64 kDay = 86400;

// A point in time as the file states it: an instant (UTC or a named zone), a
// wall-clock time of wherever the user is (floating), or a whole day.
struct When {
    enum class Kind { instant, floating, date };
    Kind kind = Kind::instant;
    // Epoch seconds, meaningful only for an instant.
    qint64 utc = 0; // instant
    QDate date;     // floating, date
    QTime time;     // floating
};

// Rejects null or invalid times and any year, month and day that QDate refuses. A date value
// becomes Kind::date. A time with no zone that is not marked UTC stays floating. Anything else is
// turned into epoch seconds through its zone.
std::optional<When> whenOf(const icaltimetype& t) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return std::nullopt;
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid())
        return std::nullopt;
    if (t.is_date)
        return When{When::Kind::date, 0, date, {}};
    // A leap second reads as the last second of its minute.
    const QTime time(t.hour, t.minute, std::min(t.second, 59));
    // An hour or minute out of range fails here, since only the seconds were clamped.
    if (!time.isValid())
        return std::nullopt;
    const icaltimezone* zone = icaltime_get_timezone(t);
    // Must come before the fallback below: a zoneless time that is not UTC is floating, and only a
    // UTC-marked time falls back to the UTC zone.
    if (!zone && !icaltime_is_utc(t))
        return When{When::Kind::floating, 0, date, time};
    if (!zone)
        zone = icaltimezone_get_utc_timezone();
    return When{
        When::Kind::instant, static_cast<qint64>(icaltime_as_timet_with_zone(t, zone)), {}, {}};
}

// Instants come out in local time, and floating times are read as local wall-clock times. A whole
// day starts at local midnight, so floating and day-long values depend on the machine's time zone.
QDateTime dateTimeOf(const When& when) {
    switch (when.kind) {
    case When::Kind::instant:
        return QDateTime::fromSecsSinceEpoch(when.utc).toLocalTime();
    case When::Kind::floating:
        return QDateTime(when.date, when.time);
    case When::Kind::date:
        break;
    }
    return when.date.startOfDay();
}

// The common key by which starts are compared, deduplicated and excluded. Only instants avoid a
// round trip through local time.
qint64 secondsOf(const When& when) {
    return when.kind == When::Kind::instant ? when.utc : dateTimeOf(when).toSecsSinceEpoch();
}

// The text that tells the occurrences of one repeating event apart.
QString occurrenceKey(const When& when) {
    // Instants are keyed in UTC with a trailing Z, floating times without it, and days as date
    // only. Epoch second 90000, for example, gives 19700102T010000Z.
    switch (when.kind) {
    case When::Kind::instant:
        return QDateTime::fromSecsSinceEpoch(when.utc, Qt::UTC)
            .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    case When::Kind::floating:
        return QDateTime(when.date, when.time).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    case When::Kind::date:
        break;
    }
    return when.date.toString(QStringLiteral("yyyyMMdd"));
}

// A null pointer gives nothing; anything else is decoded as UTF-8.
std::optional<QString> textOf(const char* value) {
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

// Gives the first property's value as text. When the property is absent, it searches libical's
// X-LIC-ERROR notes, so that an empty value (empty string) can be told apart from a missing
// property (nothing).
std::optional<QString> propertyText(icalcomponent* component, icalproperty_kind kind) {
    if (icalproperty* property = icalcomponent_get_first_property(component, kind))
        return textOf(icalproperty_get_value_as_string(property));
    // libical drops a property without a value and notes it: that text was empty.
    const QString empty = QStringLiteral("No value for %1 property")
                              .arg(QString::fromLatin1(icalproperty_kind_to_string(kind)));
    for (icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
         error; error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        // The prefix includes the property's kind, so a note about another property never matches.
        if (QString::fromUtf8(icalproperty_get_xlicerror(error)).startsWith(empty))
            return QString();
    }
    return std::nullopt;
}

// A date-time value of a list property (RDATE, EXDATE) with the time zone its
// TZID names, looked up among the file's zones and then the built-in ones.
icaltimetype withZone(icaltimetype time, icalproperty* property, icalcomponent* scope) {
    // Date values, and times already zoned or marked UTC, need no lookup.
    if (time.is_date || icaltime_get_timezone(time) || icaltime_is_utc(time))
        return time;
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (!tzid || !icalparameter_get_tzid(tzid))
        return time;
    const char* id = icalparameter_get_tzid(tzid);
    // The file's own zones are those parse() copied into `kept`. Two lookups among libical's
    // built-in zones follow.
    icaltimezone* zone = scope ? icalcomponent_get_timezone(scope, id) : nullptr;
    if (!zone)
        zone = icaltimezone_get_builtin_timezone_from_tzid(id);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone(id);
    // When no zone is found, the time stays floating and is later read in local time.
    return zone ? icaltime_set_timezone(&time, zone) : time;
}

// The properties without which an event cannot be placed in time.
const char* const kTimeProperties[] = {"DTSTART", "DTEND",  "DURATION",     "RRULE",
                                       "RDATE",   "EXDATE", "RECURRENCE-ID"};

// A property libical could not read and left out, when it is one of those.
std::optional<QString> unreadableTimeProperty(icalcomponent* component) {
    // Only the first error note that names one of the listed properties is reported, and the name
    // given is the first match in kTimeProperties order.
    for (icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
         error; error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        const QString text = QString::fromUtf8(icalproperty_get_xlicerror(error));
        for (const char* name : kTimeProperties) {
            if (text.contains(QStringLiteral(" %1 property").arg(QLatin1String(name))))
                return QString::fromLatin1(name);
        }
    }
    return std::nullopt;
}

} // namespace

// Owns everything an ICalendarFile needs after parsing. Records hold copied texts and times, and
// repeating ones point into `kept`.
struct ICalendarFile::Private {
    struct Record {
        // Nothing when the event has no UID or an empty one. Such an event gets no identifier, and
        // its changed occurrences cannot be matched.
        std::optional<QString> uid;
        std::optional<QString> title;
        std::optional<QString> location;
        std::optional<QUrl> url;
        When start;
        // Whole days for a day-long start, seconds otherwise.
        qint64 length = 0;
        // Of a changed occurrence of a repeating event: the start it replaces.
        std::optional<When> recurrenceId;
        // A repeating event's own component, inside `kept`.
        icalcomponent* master = nullptr;
    };

    // The time zones of the file and the components of its repeating events.
    icalcomponent* kept = nullptr;
    // In file order, changed occurrences included as records of their own.
    QList<Record> records;
    // The file's name, used only in log lines.
    QString name;

    // Freeing `kept` also frees every master and zone added to it, so Record::master pointers are
    // invalid after this.
    ~Private() {
        if (kept)
            icalcomponent_free(kept);
    }

    bool isAllDay(const Record& record) const { return record.start.kind == When::Kind::date; }

    // The end that goes with a start of the record.
    QDateTime endFor(const Record& record, const When& start) const {
        // A day-long event ends on the last second of its final day. With length 1, it ends at
        // 23:59:59 of its start day, so it does not touch a window that begins at the next
        // midnight.
        if (start.kind == When::Kind::date)
            return start.date.addDays(record.length).startOfDay().addSecs(-1);
        return dateTimeOf(start).addSecs(record.length);
    }

    // Treats the window as [from, to). An event that starts exactly at `to` is out. A zero-length
    // event counts when its start lies in the window: with start = end = from, `end > from` fails
    // but the second test passes.
    static bool overlaps(const QDateTime& start, const QDateTime& end, const QDateTime& from,
                         const QDateTime& to) {
        if (start >= to)
            return false;
        return end > from || (end == start && start >= from);
    }

    CalendarStore::Event eventFor(const Record& record, const When& start,
                                  const std::optional<QString>& occurrence,
                                  const std::optional<CalendarStore::Calendar>& calendar) const {
        CalendarStore::Event event;
        // An occurrence's identifier is the UID, a slash and its occurrence key. A changed
        // occurrence uses the key of the start it replaces, so both agree.
        if (record.uid)
            event.identifier = occurrence ? *record.uid + u'/' + *occurrence : *record.uid;
        event.title = record.title;
        event.startDate = dateTimeOf(start);
        event.endDate = endFor(record, start);
        event.isAllDay = isAllDay(record);
        event.location = record.location;
        event.url = record.url;
        event.calendar = calendar;
        return event;
    }

    // The start a rule's walk may begin at so that it still meets every
    // occurrence that overlaps a window beginning at `from`.
    static icaltimetype walkStart(const icaltimetype& dtstart, qint64 from) {
        // For a day-long start, the walk starts on the local day before the one containing `from`.
        if (dtstart.is_date) {
            const QDate day = QDateTime::fromSecsSinceEpoch(from).date().addDays(-1);
            icaltimetype t = icaltime_null_date();
            t.year = day.year();
            t.month = day.month();
            t.day = day.day();
            return t;
        }
        // A zoned or UTC start has the same instant restated in its own zone, so the iterator
        // compares like with like.
        if (const icaltimezone* zone = icaltime_get_timezone(dtstart))
            return icaltime_from_timet_with_zone(static_cast<time_t>(from), 0, zone);
        if (icaltime_is_utc(dtstart)) {
            return icaltime_from_timet_with_zone(static_cast<time_t>(from), 0,
                                                 icaltimezone_get_utc_timezone());
        }
        // A floating start is walked from local wall-clock time a further day earlier. Starts that
        // fall before `walkFrom` are dropped later by the seconds test.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(from - kDay);
        icaltimetype t = icaltime_null_time();
        t.year = local.date().year();
        t.month = local.date().month();
        t.day = local.date().day();
        t.hour = local.time().hour();
        t.minute = local.time().minute();
        t.second = local.time().second();
        return t;
    }

    // The starts of a repeating event's occurrences that may overlap the
    // window, unsorted, duplicates possible.
    QList<When> repetitionStarts(const Record& record, const QDateTime& from, const QDateTime& to,
                                 const std::function<bool()>& cancelled) const {
        // Seeded with the record's own start, so the first occurrence is present even when the
        // walk begins after it. The sort and dedupe remove it if the rule yields it again.
        QList<When> starts{record.start};
        icalcomponent* master = record.master;
        const icaltimetype dtstart = icalcomponent_get_dtstart(master);
        // Day-long lengths count days, so they are turned into seconds here.
        const qint64 lengthSeconds =
            record.start.kind == When::Kind::date ? record.length * kDay : record.length;
        // Goes back by the event's length plus a day, so an occurrence that starts before the
        // window but runs into it is still met. With from = 100000 and a two-hour event, walkFrom
        // = 100000 − 7200 − 86400 = 6400.
        const qint64 walkFrom = from.toSecsSinceEpoch() - lengthSeconds - kDay;
        const qint64 until = to.toSecsSinceEpoch();

        for (icalproperty* rule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
             rule; rule = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            if (recurrence.freq == ICAL_NO_RECURRENCE)
                continue;
            // A rule libical cannot iterate is skipped, and the other rules are still walked.
            icalrecur_iterator* walk = icalrecur_iterator_new(recurrence, dtstart);
            if (!walk)
                continue;
            // Refused for a rule with an end count: that one walks from its start.
            icalrecur_iterator_set_start(walk, walkStart(dtstart, walkFrom));
            // The walk ends at the step cap (logged), on cancellation, at the rule's end, on an
            // unreadable value, or at the first start at or past the window's end.
            for (int steps = 1;; ++steps) {
                if (steps > maximumRuleSteps) {
                    log().error("Stopping the repetitions of an event of %s after %d steps", name,
                                maximumRuleSteps);
                    break;
                }
                // The callback is asked only at steps 256, 512 and so on, to keep calls rare on
                // long walks.
                if (steps % kCancelCheckEvery == 0 && cancelled && cancelled())
                    break;
                const icaltimetype next = icalrecur_iterator_next(walk);
                if (icaltime_is_null_time(next))
                    break;
                const std::optional<When> when = whenOf(next);
                if (!when)
                    break;
                const qint64 seconds = secondsOf(*when);
                // libical's iterator yields starts in ascending order, so the first one at or past
                // `until` ends this rule.
                if (seconds >= until)
                    break;
                // Starts before `walkFrom` are stepped over but not kept. This happens with a
                // counted rule, which is walked from its first occurrence.
                if (seconds >= walkFrom)
                    starts.append(*when);
            }
            icalrecur_iterator_free(walk);
        }

        for (icalproperty* rdate = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY);
             rdate; rdate = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
            // A period value contributes its start. Extra dates are not filtered by the window
            // here; appendOccurrences checks the overlap later.
            const icaltimetype time =
                icaltime_is_null_time(value.time) ? value.period.start : value.time;
            if (const std::optional<When> when = whenOf(withZone(time, rdate, kept)))
                starts.append(*when);
        }
        return starts;
    }

    void appendOccurrences(const Record& record, const QDateTime& from, const QDateTime& to,
                           const QSet<qint64>& changedStarts,
                           const std::optional<CalendarStore::Calendar>& calendar,
                           const std::function<bool()>& cancelled,
                           QList<CalendarStore::Event>& out) const {
        // The replaced starts arrive as epoch seconds, and EXDATEs are added to them in the same
        // form.
        QSet<qint64> excluded = changedStarts;
        QSet<QDate> excludedDays;
        for (icalproperty* exdate =
                 icalcomponent_get_first_property(record.master, ICAL_EXDATE_PROPERTY);
             exdate;
             exdate = icalcomponent_get_next_property(record.master, ICAL_EXDATE_PROPERTY)) {
            const std::optional<When> when =
                whenOf(withZone(icalproperty_get_exdate(exdate), exdate, kept));
            if (!when)
                continue;
            // A date-only EXDATE on a timed event removes every occurrence on that local day. Any
            // other EXDATE removes only an occurrence at exactly its instant.
            if (when->kind == When::Kind::date && record.start.kind != When::Kind::date)
                excludedDays.insert(when->date);
            else
                excluded.insert(secondsOf(*when));
        }

        QList<QPair<qint64, When>> starts;
        for (const When& when : repetitionStarts(record, from, to, cancelled))
            starts.append({secondsOf(when), when});
        // Sorting brings starts with equal seconds next to each other, which the dedupe below
        // depends on.
        std::stable_sort(starts.begin(), starts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        qint64 previous = 0;
        bool first = true;
        for (const auto& [seconds, when] : starts) {
            // Keeps the first start of each run of equal seconds. For example, the seed start 6400
            // followed by a rule start of 6400 yields one occurrence.
            if (!first && seconds == previous)
                continue;
            first = false;
            previous = seconds;
            // Exclusion is tested after deduplication, so an excluded start is dropped along with
            // its copies.
            if (excluded.contains(seconds) || excludedDays.contains(dateTimeOf(when).date()))
                continue;
            const QDateTime start = dateTimeOf(when);
            if (!overlaps(start, endFor(record, when), from, to))
                continue;
            out.append(eventFor(record, when, occurrenceKey(when), calendar));
        }
    }
};

// Reached only from parse(), which is why the constructor is private.
ICalendarFile::ICalendarFile(std::unique_ptr<Private> d) : d(std::move(d)) {}

ICalendarFile::~ICalendarFile() = default;

// Counts records, so a repeating event and each of its changed occurrences count once each.
int ICalendarFile::eventCount() const {
    return int(d->records.size());
}

namespace {

// The deepest nesting of BEGIN/END lines; -1 when they do not pair up.
int nestingDepth(const QByteArray& text) {
    // Counts lines that start with BEGIN: or END:, ignoring case, without parsing anything. A lone
    // VCALENDAR holding one VEVENT gives 2. An END before its BEGIN, or a BEGIN never closed,
    // gives −1.
    int depth = 0;
    int deepest = 0;
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QByteArrayView line(text.constData() + lineStart, lineEnd - lineStart);
        // Only the start of a line is tested, so folded continuation lines, which start with a
        // space, never count.
        if (line.size() >= 6 && qstrnicmp(line.data(), "BEGIN:", 6) == 0) {
            deepest = std::max(deepest, ++depth);
        } else if (line.size() >= 4 && qstrnicmp(line.data(), "END:", 4) == 0) {
            if (--depth < 0)
                return -1;
        }
        // Skips the newline itself. A trailing CR stays in the line but cannot affect the prefix
        // test.
        lineStart = lineEnd + 1;
    }
    return depth == 0 ? deepest : -1;
}

} // namespace

std::unique_ptr<ICalendarFile> ICalendarFile::parse(const QByteArray& text, const QString& name) {
    // Checked before any parsing, so an oversized text costs nothing.
    if (text.size() > maximumSize) {
        log().error("Skipping %s: larger than %lld bytes", name, maximumSize);
        return nullptr;
    }
    const int depth = nestingDepth(text);
    // −1 passes this test, but then no parse is attempted and the text is reported as not
    // iCalendar below.
    if (depth > maximumNesting) {
        log().error("Skipping %s: components nested deeper than %d", name, maximumNesting);
        return nullptr;
    }
    icalcomponent* root = depth < 0 ? nullptr : icalparser_parse_string(text.constData());
    QList<icalcomponent*> calendars;
    if (root && icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        calendars.append(root);
    } else if (root && icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
             c; c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
            calendars.append(c);
    }
    if (calendars.isEmpty()) {
        // Frees whatever libical built, including a root of another kind.
        if (root)
            icalcomponent_free(root);
        log().error("Skipping %s: not an iCalendar file", name);
        return nullptr;
    }

    auto d = std::make_unique<Private>();
    d->name = name;
    // Zones are copied before any event is read, so RDATE and EXDATE lookups through `kept` can
    // find them. The first zone with a given TZID wins, and zones without a TZID are not copied.
    d->kept = icalcomponent_new_vcalendar();
    for (icalcomponent* calendar : std::as_const(calendars)) {
        for (icalcomponent* zone =
                 icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
             zone; zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
            icalproperty* tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
            const char* id = tzid ? icalproperty_get_tzid(tzid) : nullptr;
            if (id && !icalcomponent_get_timezone(d->kept, id))
                icalcomponent_add_component(d->kept, icalcomponent_new_clone(zone));
        }
    }

    for (icalcomponent* calendar : std::as_const(calendars)) {
        for (icalcomponent* event =
                 icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
             event; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            // An event whose time property libical dropped is skipped entirely, rather than placed
            // with part of its timing missing.
            if (const std::optional<QString> property = unreadableTimeProperty(event)) {
                log().error("Skipping an event of %s: unreadable %s", name, *property);
                continue;
            }
            Private::Record record;
            const std::optional<When> start = whenOf(icalcomponent_get_dtstart(event));
            if (!start) {
                log().error("Skipping an event of %s: no usable start", name);
                continue;
            }
            record.start = *start;
            icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
            icalproperty* duration =
                icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY);
            std::optional<When> end;
            if (dtend) {
                end = whenOf(icalcomponent_get_dtend(event));
                if (!end) {
                    log().error("Skipping an event of %s: no usable end", name);
                    continue;
                }
            }
            // A day-long length comes from the end's local date, else from DURATION in whole days
            // (truncated), else 1. A 36-hour DURATION gives 129600 / 86400 = 1. An end on the
            // start day gives 0, which is raised to 1.
            if (start->kind == When::Kind::date) {
                qint64 days = 1;
                if (end)
                    days = start->date.daysTo(dateTimeOf(*end).date());
                else if (duration)
                    days = icaldurationtype_as_int(icalproperty_get_duration(duration)) / kDay;
                if (days < 0) {
                    log().error("Skipping an event of %s: it ends before it starts", name);
                    continue;
                }
                record.length = std::max<qint64>(days, 1);
            } else {
                // A timed length is end minus start in seconds, else DURATION, else 0 (an
                // instant-long event).
                qint64 seconds = 0;
                if (end)
                    seconds = secondsOf(*end) - secondsOf(*start);
                else if (duration)
                    seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
                if (seconds < 0) {
                    log().error("Skipping an event of %s: it ends before it starts", name);
                    continue;
                }
                record.length = seconds;
            }
            const char* uid = icalcomponent_get_uid(event);
            if (uid && *uid)
                record.uid = QString::fromUtf8(uid);
            record.title = propertyText(event, ICAL_SUMMARY_PROPERTY);
            record.location = propertyText(event, ICAL_LOCATION_PROPERTY);
            // Only a URL that parses in strict mode and is not empty is kept.
            if (const std::optional<QString> url = propertyText(event, ICAL_URL_PROPERTY)) {
                const QUrl parsed(*url, QUrl::StrictMode);
                if (parsed.isValid() && !parsed.isEmpty())
                    record.url = parsed;
            }
            // A changed occurrence becomes a record of its own and is never walked, even if it
            // carries a rule.
            if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
                record.recurrenceId = whenOf(icalcomponent_get_recurrenceid(event));
                if (!record.recurrenceId) {
                    log().error("Skipping an event of %s: unreadable RECURRENCE-ID", name);
                    continue;
                }
            } else if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
                       icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY)) {
                record.master = icalcomponent_new_clone(event);
                // `kept` takes ownership of the clone, and Record::master only borrows it.
                icalcomponent_add_component(d->kept, record.master);
            }
            d->records.append(record);
        }
    }
    // Records hold copies and clones only, so the parsed tree, including the calendars under an
    // XROOT, can go.
    icalcomponent_free(root);
    // `new` is used because make_unique cannot reach the private constructor.
    return std::unique_ptr<ICalendarFile>(new ICalendarFile(std::move(d)));
}

QList<CalendarStore::Event>
ICalendarFile::eventsBetween(const QDateTime& start, const QDateTime& end,
                             const std::optional<CalendarStore::Calendar>& calendar,
                             const std::function<bool()>& cancelled) const {
    // The occurrences that a changed occurrence replaces, by event.
    QHash<QString, QSet<qint64>> changed;
    // The first pass has to finish before any repeating event is expanded, since a changed
    // occurrence may come after its event in the file.
    for (const Private::Record& record : std::as_const(d->records)) {
        if (record.recurrenceId && record.uid)
            changed[*record.uid].insert(secondsOf(*record.recurrenceId));
    }

    QList<CalendarStore::Event> events;
    for (const Private::Record& record : std::as_const(d->records)) {
        // Checked once per record; long rule walks also check inside appendOccurrences.
        if (cancelled && cancelled())
            break;
        if (record.master) {
            d->appendOccurrences(record, start, end,
                                 record.uid ? changed.value(*record.uid) : QSet<qint64>(), calendar,
                                 cancelled, events);
            continue;
        }
        // A one-off event or a changed occurrence is emitted once, when it overlaps the window.
        if (!Private::overlaps(dateTimeOf(record.start), d->endFor(record, record.start), start,
                               end))
            continue;
        const std::optional<QString> occurrence =
            record.recurrenceId ? std::optional<QString>(occurrenceKey(*record.recurrenceId))
                                : std::nullopt;
        events.append(d->eventFor(record, record.start, occurrence, calendar));
    }
    return events;
}
