#include "platform/linux/icalendar/ICalendarFile.h"

#include "platform/linux/icalendar/ICalendarRules.h"
#include "support/Log.h"

#include <QBuffer>
#include <QHash>
#include <QSet>

#include <libical/ical.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("LocalCalendarStore"));
    return instance;
}

// How often a long walk or read asks whether it should stop.
constexpr int kCancelCheckEvery = 256;
constexpr int kCancelCheckLines = 4096;
constexpr qint64 kDay = 86400;
constexpr qint64 kUnixEpochJulianDay = 2440588;
// The last year libical reads.
constexpr int kLastYear = 3000;
// How far a wall-clock time may lie from the instant it stands for.
constexpr qint64 kLargestZoneShift = 4 * 3600;

// A point in time as the file states it: an instant (UTC or a named zone), a
// wall-clock time of wherever the user is (floating), or a whole day.
struct When {
    enum class Kind { instant, floating, date };
    Kind kind = Kind::instant;
    qint64 utc = 0; // instant
    QDate date;     // floating, date
    QTime time;     // floating
};

qint64 wallSeconds(const icaltimetype& t);

// The instant a wall-clock time of `zone` stands for. A time the clocks skip
// (the hour lost when daylight saving begins) is read with the offset in use
// before the skip, as RFC 5545 says: 02:30 in Berlin on the day clocks go
// from 02:00 to 03:00 is 03:30 summer time, not 01:30.
qint64 instantOf(const icaltimetype& t, const icaltimezone* zone) {
    const qint64 found = icaltime_as_timet_with_zone(t, zone);
    if (zone == icaltimezone_get_utc_timezone())
        return found;
    const qint64 wall = wallSeconds(t);
    const auto offsetAt = [zone](qint64 instant) {
        return wallSeconds(icaltime_from_timet_with_zone(static_cast<time_t>(instant), 0,
                                                         const_cast<icaltimezone*>(zone))) -
               instant;
    };
    const qint64 offset = offsetAt(found);
    if (found + offset == wall)
        return found;
    // In a skip the two offsets around it each give an instant on the far
    // side of it; the one before the skip gives the later instant.
    return std::max(found, wall - offset);
}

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
    if (!time.isValid())
        return std::nullopt;
    const icaltimezone* zone = icaltime_get_timezone(t);
    if (!zone && !icaltime_is_utc(t))
        return When{When::Kind::floating, 0, date, time};
    if (!zone)
        zone = icaltimezone_get_utc_timezone();
    return When{When::Kind::instant, instantOf(t, zone), {}, {}};
}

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

qint64 secondsOf(const When& when) {
    return when.kind == When::Kind::instant ? when.utc : dateTimeOf(when).toSecsSinceEpoch();
}

// The text that tells the occurrences of one repeating event apart.
QString occurrenceKey(const When& when) {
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

// A time as it reads on the clock, counted in seconds from 1970 as if it were UTC.
qint64 wallSeconds(const icaltimetype& t) {
    const qint64 days = QDate(t.year, t.month, t.day).toJulianDay() - kUnixEpochJulianDay;
    return days * kDay + (t.is_date ? 0 : qint64(t.hour) * 3600 + t.minute * 60 + t.second);
}

icaltimetype fromWallSeconds(qint64 seconds, const icaltimetype& like) {
    const qint64 days = seconds >= 0 ? seconds / kDay : -((-seconds + kDay - 1) / kDay);
    const qint64 rest = seconds - days * kDay;
    const QDate date = QDate::fromJulianDay(days + kUnixEpochJulianDay);
    icaltimetype t = like;
    t.year = date.isValid() ? date.year() : 0;
    t.month = date.isValid() ? date.month() : 1;
    t.day = date.isValid() ? date.day() : 1;
    if (!t.is_date) {
        t.hour = int(rest / 3600);
        t.minute = int(rest / 60 % 60);
        t.second = int(rest % 60);
    }
    return t;
}

// The same instant in the form of `like`: a day, a time of its zone, or a
// wall-clock time of here.
icaltimetype sameFormAs(const icaltimetype& like, qint64 seconds) {
    if (const icaltimezone* zone = icaltime_get_timezone(like); zone && !like.is_date)
        return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, zone);
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds);
    icaltimetype t = like.is_date ? icaltime_null_date() : icaltime_null_time();
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    if (!like.is_date) {
        t.hour = local.time().hour();
        t.minute = local.time().minute();
        t.second = local.time().second();
    }
    return t;
}

// An end past the last year libical reads, taken as the end of that year.
icaltimetype clampedEnd(icaltimetype t) {
    if (t.year > kLastYear) {
        t.year = kLastYear;
        t.month = 12;
        t.day = 31;
        if (!t.is_date) {
            t.hour = 23;
            t.minute = 59;
            t.second = 59;
        }
    }
    return t;
}

qint64 secondsOf(const icaldurationtype& d) {
    const qint64 seconds = (qint64(d.weeks) * 7 + d.days) * kDay + qint64(d.hours) * 3600 +
                           qint64(d.minutes) * 60 + d.seconds;
    return d.is_neg ? -seconds : seconds;
}

// The text of a property, unescaped: absent when the event has none, empty
// when the property has no value (libical then drops it and notes so).
std::optional<QString> propertyText(icalcomponent* component, icalproperty_kind kind) {
    if (icalproperty* property = icalcomponent_get_first_property(component, kind)) {
        icalvalue* value = icalproperty_get_value(property);
        if (value && icalvalue_isa(value) == ICAL_TEXT_VALUE) {
            if (const char* text = icalvalue_get_text(value))
                return QString::fromUtf8(text);
        }
        if (const char* text = icalproperty_get_value_as_string(property))
            return QString::fromUtf8(text);
        return std::nullopt;
    }
    const QString empty = QStringLiteral("No value for %1 property")
                              .arg(QString::fromLatin1(icalproperty_kind_to_string(kind)));
    for (icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
         error; error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        if (QString::fromUtf8(icalproperty_get_xlicerror(error)).startsWith(empty))
            return QString();
    }
    return std::nullopt;
}

// The properties without which an event cannot be placed in time.
const char* const kTimeProperties[] = {"DTSTART", "DTEND",  "DURATION",     "RRULE",
                                       "RDATE",   "EXDATE", "RECURRENCE-ID"};

// A property libical could not read and left out, when it is one of those.
std::optional<QString> unreadableTimeProperty(icalcomponent* component) {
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

// The properties of an event that are read; libical never sees the others.
bool isKeptEventProperty(QByteArrayView name) {
    static const char* const kept[] = {"DTSTART", "DTEND",         "DURATION", "RRULE",
                                       "RDATE",   "EXDATE",        "UID",      "SUMMARY",
                                       "STATUS",  "RECURRENCE-ID", "LOCATION", "URL"};
    for (const char* k : kept) {
        if (name.compare(QByteArrayView(k), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArrayView propertyName(const QByteArray& line) {
    qsizetype end = 0;
    while (end < line.size() && line[end] != ';' && line[end] != ':')
        ++end;
    return QByteArrayView(line.constData(), end);
}

// "BEGIN:X" or "END:X": X upper-cased; empty for any other line.
QByteArray componentOf(const QByteArray& line, const char* keyword) {
    const qsizetype length = qsizetype(qstrlen(keyword));
    if (line.size() <= length || line[length] != ':' ||
        qstrnicmp(line.constData(), keyword, length) != 0)
        return {};
    return line.mid(length + 1).trimmed().toUpper();
}

bool isCalendarPart(const QByteArray& kind) {
    return kind == "VEVENT" || kind == "VTODO" || kind == "VJOURNAL" || kind == "VFREEBUSY" ||
           kind == "VTIMEZONE" || kind == "VAVAILABILITY";
}

// The unfolded lines of a device, read a piece at a time. A line longer than
// the limit is cut there and marked.
class LineReader {
public:
    explicit LineReader(QIODevice& device) : m_device(device) {}

    bool next(QByteArray& line, bool& overlong) {
        if (!m_held && !physical(m_next, m_nextOverlong))
            return false;
        m_held = false;
        line.swap(m_next);
        overlong = m_nextOverlong;
        while (physical(m_next, m_nextOverlong)) {
            if (m_next.isEmpty() || (m_next[0] != ' ' && m_next[0] != '\t')) {
                m_held = true;
                break;
            }
            if (line.size() + m_next.size() - 1 > ICalendarFile::maximumLineLength || overlong)
                overlong = true;
            else
                line.append(m_next.constData() + 1, m_next.size() - 1);
            overlong = overlong || m_nextOverlong;
        }
        return true;
    }

private:
    bool physical(QByteArray& out, bool& overlong) {
        out.clear();
        overlong = false;
        bool any = false;
        for (;;) {
            if (m_position >= m_filled) {
                m_filled = m_ended ? 0 : m_device.read(m_buffer, sizeof m_buffer);
                m_position = 0;
                if (m_filled <= 0) {
                    m_filled = 0;
                    m_ended = true;
                    break;
                }
            }
            any = true;
            const char* start = m_buffer + m_position;
            const char* newline =
                static_cast<const char*>(std::memchr(start, '\n', size_t(m_filled - m_position)));
            const qint64 length = newline ? newline - start : m_filled - m_position;
            if (!overlong) {
                if (out.size() + length > ICalendarFile::maximumLineLength)
                    overlong = true;
                else
                    out.append(start, length);
            }
            m_position += length;
            if (newline) {
                ++m_position;
                break;
            }
        }
        if (out.endsWith('\r'))
            out.chop(1);
        return any;
    }

    QIODevice& m_device;
    char m_buffer[64 * 1024];
    qint64 m_filled = 0;
    qint64 m_position = 0;
    bool m_ended = false;
    QByteArray m_next;
    bool m_nextOverlong = false;
    bool m_held = false;
};

// What a read of one file left out, said in one line when the read ends: a
// file of a hundred thousand broken parts writes one line, not a line each.
// The first few different reasons are named, the rest only counted.
class LeftOut {
public:
    enum class Kind { brokenPart, event, timeZone, rule };

    void add(Kind kind, const QString& why, const QString& subject = {}) {
        ++m_total;
        for (Reason& reason : m_reasons) {
            if (reason.kind == kind && reason.why == why && reason.subject == subject) {
                ++reason.count;
                return;
            }
        }
        if (m_reasons.size() < kReasonsNamed)
            m_reasons.append({kind, subject, why, 1});
    }

    void report(const QString& name) const {
        if (m_total == 0)
            return;
        if (m_total == 1) {
            const Reason& only = m_reasons.first();
            switch (only.kind) {
            case Kind::brokenPart:
                log().error("Skipping a broken part of %s: %s", name, only.why);
                return;
            case Kind::event:
                log().error("Skipping an event of %s: %s", name, only.why);
                return;
            case Kind::timeZone:
                log().error("Leaving out the time zone %s of %s: %s", only.subject, name, only.why);
                return;
            case Kind::rule:
                log().error("Leaving out the repetition rule of an event of %s: %s", name,
                            only.why);
                return;
            }
        }
        QStringList reasons;
        qint64 named = 0;
        for (const Reason& reason : m_reasons) {
            named += reason.count;
            reasons.append(
                QStringLiteral("%1: %2 (%3)").arg(what(reason), reason.why, times(reason.count)));
        }
        if (m_total > named)
            reasons.append(QStringLiteral("other reasons (%1)").arg(times(m_total - named)));
        log().error("Leaving out %lld parts of %s: %s", m_total, name,
                    reasons.join(QStringLiteral("; ")));
    }

private:
    static constexpr qsizetype kReasonsNamed = 4;

    struct Reason {
        Kind kind;
        QString subject;
        QString why;
        qint64 count;
    };

    static QString what(const Reason& reason) {
        switch (reason.kind) {
        case Kind::brokenPart:
            return QStringLiteral("a broken part");
        case Kind::event:
            return QStringLiteral("an event");
        case Kind::timeZone:
            return QStringLiteral("the time zone ") + reason.subject;
        case Kind::rule:
            break;
        }
        return QStringLiteral("the repetition rule of an event");
    }

    static QString times(qint64 count) {
        return count == 1 ? QStringLiteral("once") : QStringLiteral("%1 times").arg(count);
    }

    QList<Reason> m_reasons;
    qint64 m_total = 0;
};

enum class ScanEnd { finished, stopped, cancelled };

// Hands each complete time zone (`kind` VTIMEZONE, with its observances) or
// event (VEVENT, its kept properties only) of the calendars of a device to
// `take`, as text; notes and skips the broken ones. `take` returns false to
// stop.
ScanEnd scanParts(QIODevice& device, const QByteArray& kind, const std::function<bool()>& cancelled,
                  const std::function<bool(const QByteArray&)>& take, bool& sawCalendar,
                  LeftOut& leftOut) {
    const bool whole = kind == "VTIMEZONE";
    LineReader lines(device);
    QList<QByteArray> open;
    // BEGIN lines past the deepest nesting kept, waiting for their END.
    qint64 excess = 0;
    bool gathering = false;
    QByteArray text;
    std::optional<QString> broken;

    const auto finish = [&](bool complete) {
        if (!gathering)
            return true;
        gathering = false;
        if (!complete && !broken)
            broken = QStringLiteral("it is cut off");
        if (broken) {
            leftOut.add(LeftOut::Kind::brokenPart, *broken);
            text.clear();
            return true;
        }
        const bool more = take(text);
        text.clear();
        return more;
    };
    const auto append = [&](const QByteArray& line) {
        if (text.size() + line.size() + 2 > ICalendarFile::maximumComponentSize) {
            broken =
                QStringLiteral("larger than %1 bytes").arg(ICalendarFile::maximumComponentSize);
            return;
        }
        text += line;
        text += "\r\n";
    };

    QByteArray line;
    bool overlong = false;
    for (qint64 count = 1; lines.next(line, overlong); ++count) {
        if (count % kCancelCheckLines == 0 && cancelled && cancelled())
            return ScanEnd::cancelled;
        if (QByteArray begun = componentOf(line, "BEGIN"); !begun.isEmpty()) {
            // A calendar, or a part of one, begins where another was still
            // open: that one was cut off.
            if (begun == "VCALENDAR" || (open.size() >= 2 && isCalendarPart(begun))) {
                if (!finish(false))
                    return ScanEnd::stopped;
                open.resize(begun == "VCALENDAR" ? 0 : 1);
                excess = 0;
            }
            if (open.size() >= ICalendarFile::maximumNesting) {
                ++excess;
                if (gathering && !broken) {
                    broken = QStringLiteral("components nested deeper than %1")
                                 .arg(ICalendarFile::maximumNesting);
                }
                continue;
            }
            open.append(begun);
            if (open.size() == 1 && begun == "VCALENDAR") {
                sawCalendar = true;
            } else if (open.size() == 2 && open[0] == "VCALENDAR" && begun == kind) {
                gathering = true;
                broken.reset();
                text.clear();
                append(line);
            } else if (gathering && whole && !broken) {
                append(line);
            }
            continue;
        }
        if (QByteArray ended = componentOf(line, "END"); !ended.isEmpty()) {
            if (excess > 0) {
                --excess;
                continue;
            }
            const qsizetype at = open.lastIndexOf(ended);
            if (at < 0)
                continue; // an END without its BEGIN
            if (gathering && at == 1) {
                if (open.size() > 2 && whole && !broken)
                    broken = QStringLiteral("it is cut off");
                if (!broken)
                    append(line);
                if (!finish(true))
                    return ScanEnd::stopped;
            } else if (gathering && at == 0) {
                if (!finish(false))
                    return ScanEnd::stopped;
            } else if (gathering && whole && !broken) {
                append(line);
            }
            open.resize(at);
            continue;
        }
        if (!gathering || broken)
            continue;
        if (!whole && (open.size() > 2 || !isKeptEventProperty(propertyName(line))))
            continue; // alarms, descriptions, attendees and the like
        if (overlong) {
            broken =
                QStringLiteral("a line longer than %1 bytes").arg(ICalendarFile::maximumLineLength);
        } else if (line.contains('\0')) {
            broken = QStringLiteral("it holds a NUL byte");
        } else {
            append(line);
        }
    }
    return finish(false) ? ScanEnd::finished : ScanEnd::stopped;
}

icalcomponent* parsePart(const QByteArray& text, icalcomponent_kind kind) {
    icalcomponent* component = icalparser_parse_string(text.constData());
    if (component && icalcomponent_isa(component) != kind) {
        icalcomponent_free(component);
        return nullptr;
    }
    return component;
}

// The IANA zone of a Windows zone name, as libical has it.
icaltimezone* windowsZone(const QByteArray& name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString id;
    icu::TimeZone::getIDForWindowsID(
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.constData(), int32_t(name.size()))),
        nullptr, id, status);
    if (U_FAILURE(status) || id.isBogus() || id.isEmpty())
        return nullptr;
    std::string iana;
    id.toUTF8String(iana);
    return icaltimezone_get_builtin_timezone(iana.c_str());
}

} // namespace

struct ICalendarFile::Private {
    // What a repeating event keeps to work out its occurrences.
    struct Repetition {
        icaltimetype dtstart{};
        QList<QByteArray> rules;
        QList<When> extraStarts;
        QSet<qint64> excluded;
        // Days excluded from a timed event.
        QSet<QDate> excludedDays;
        mutable bool cutLogged = false;
        mutable bool stepsLogged = false;
    };

    struct Record {
        std::optional<QString> uid;
        std::optional<QString> title;
        std::optional<QString> location;
        std::optional<QUrl> url;
        When start;
        // Whole days for a day-long start, seconds otherwise.
        qint64 length = 0;
        // Of a changed occurrence of a repeating event: the start it replaces.
        std::optional<When> recurrenceId;
        bool cancelled = false;
        std::unique_ptr<Repetition> repetition;
        // Its place in the file.
        qint64 order = 0;
    };

    // The file's own time zones by name, those refused, and names looked up.
    QHash<QByteArray, icaltimezone*> zones;
    QSet<QByteArray> refusedZones;
    QHash<QByteArray, icaltimezone*> zoneNames;
    std::vector<Record> records;
    QString name;
    LeftOut leftOut;
    // The events met, kept or not, and those let go past the most kept.
    qint64 eventsSeen = 0;
    qint64 dropped = 0;

    Private() = default;
    Private(const Private&) = delete;
    Private& operator=(const Private&) = delete;
    ~Private() {
        for (icaltimezone* zone : std::as_const(zones))
            icaltimezone_free(zone, 1);
    }

    // The zone a TZID names: the file's own, else a known IANA zone or
    // Windows zone name; UTC for a refused zone that is neither; none
    // (floating time) for a name nobody knows.
    icaltimezone* zoneNamed(const QByteArray& id) {
        if (icaltimezone* own = zones.value(id))
            return own;
        if (const auto known = zoneNames.constFind(id); known != zoneNames.constEnd())
            return *known;
        icaltimezone* zone = icaltimezone_get_builtin_timezone_from_tzid(id.constData());
        if (!zone)
            zone = icaltimezone_get_builtin_timezone(id.constData());
        if (!zone)
            zone = windowsZone(id);
        if (!zone && refusedZones.contains(id))
            zone = icaltimezone_get_utc_timezone();
        zoneNames.insert(id, zone);
        return zone;
    }

    // A time value of a property with the zone its TZID names.
    icaltimetype withZone(icaltimetype time, icalproperty* property) {
        if (time.is_date || icaltime_is_utc(time))
            return time;
        time.zone = nullptr;
        icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        const char* id = tzid ? icalparameter_get_tzid(tzid) : nullptr;
        if (!id || !*id)
            return time;
        icaltimezone* zone = zoneNamed(QByteArray(id));
        return zone ? icaltime_set_timezone(&time, zone) : time;
    }

    icaltimetype timeOf(icalproperty* property) {
        icalvalue* value = icalproperty_get_value(property);
        if (!value)
            return icaltime_null_time();
        return withZone(icalvalue_get_datetimedate(value), property);
    }

    void addZone(const QByteArray& text) {
        icalcomponent* zone = parsePart(text, ICAL_VTIMEZONE_COMPONENT);
        icalproperty* tzid =
            zone ? icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY) : nullptr;
        const char* id = tzid ? icalproperty_get_tzid(tzid) : nullptr;
        if (!id || !*id || zones.contains(id) || refusedZones.contains(id)) {
            if (zone)
                icalcomponent_free(zone);
            return;
        }
        if (const std::optional<QString> why = whyZoneRefused(zone)) {
            leftOut.add(LeftOut::Kind::timeZone, *why, QString::fromUtf8(id));
            refusedZones.insert(id);
            icalcomponent_free(zone);
            return;
        }
        icaltimezone* kept = icaltimezone_new();
        const QByteArray key(id);
        if (!kept || !icaltimezone_set_component(kept, zone)) {
            if (kept)
                icaltimezone_free(kept, 1);
            icalcomponent_free(zone);
            return;
        }
        zones.insert(key, kept);
    }

    static std::optional<QString> whyZoneRefused(icalcomponent* zone) {
        for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT);
             part; part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
            const icaltimetype start = icalcomponent_get_dtstart(part);
            for (icalproperty* rule = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY);
                 rule; rule = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
                if (auto why =
                        ICalendarRules::whyUnboundedZoneRule(icalproperty_get_rrule(rule), start))
                    return why;
            }
        }
        return std::nullopt;
    }

    void addEvent(icalcomponent* event) {
        if (const std::optional<QString> property = unreadableTimeProperty(event)) {
            leftOut.add(LeftOut::Kind::event, QStringLiteral("unreadable ") + *property);
            return;
        }
        Record record;
        icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        const icaltimetype startTime = dtstart ? timeOf(dtstart) : icaltime_null_time();
        const std::optional<When> start = whenOf(startTime);
        if (!start) {
            leftOut.add(LeftOut::Kind::event, QStringLiteral("no usable start"));
            return;
        }
        record.start = *start;
        icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
        icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY);
        std::optional<When> end;
        if (dtend) {
            end = whenOf(clampedEnd(timeOf(dtend)));
            if (!end) {
                leftOut.add(LeftOut::Kind::event, QStringLiteral("no usable end"));
                return;
            }
        }
        const QDateTime last(QDate(kLastYear, 12, 31), QTime(23, 59, 59), Qt::UTC);
        if (start->kind == When::Kind::date) {
            qint64 days = 1;
            if (end)
                days = start->date.daysTo(dateTimeOf(*end).date());
            else if (duration)
                days = secondsOf(icalproperty_get_duration(duration)) / kDay;
            if (days < 0) {
                leftOut.add(LeftOut::Kind::event, QStringLiteral("it ends before it starts"));
                return;
            }
            record.length =
                std::clamp<qint64>(days, 1, std::max<qint64>(start->date.daysTo(last.date()), 1));
        } else {
            qint64 seconds = 0;
            if (end)
                seconds = secondsOf(*end) - secondsOf(*start);
            else if (duration)
                seconds = secondsOf(icalproperty_get_duration(duration));
            if (seconds < 0) {
                leftOut.add(LeftOut::Kind::event, QStringLiteral("it ends before it starts"));
                return;
            }
            record.length =
                std::min(seconds, std::max<qint64>(last.toSecsSinceEpoch() - secondsOf(*start), 0));
        }
        const char* uid = icalcomponent_get_uid(event);
        if (uid && *uid)
            record.uid = QString::fromUtf8(uid);
        record.title = propertyText(event, ICAL_SUMMARY_PROPERTY);
        record.location = propertyText(event, ICAL_LOCATION_PROPERTY);
        if (const std::optional<QString> url = propertyText(event, ICAL_URL_PROPERTY)) {
            const QUrl parsed(*url, QUrl::StrictMode);
            if (parsed.isValid() && !parsed.isEmpty())
                record.url = parsed;
        }
        record.cancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
        if (icalproperty* id =
                icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
            record.recurrenceId = whenOf(timeOf(id));
            if (!record.recurrenceId) {
                leftOut.add(LeftOut::Kind::event, QStringLiteral("unreadable RECURRENCE-ID"));
                return;
            }
        } else {
            record.repetition = repetitionOf(event, startTime, record.start);
        }
        record.order = eventsSeen;
        records.push_back(std::move(record));
    }

    std::unique_ptr<Repetition> repetitionOf(icalcomponent* event, const icaltimetype& dtstart,
                                             const When& start) {
        auto repetition = std::make_unique<Repetition>();
        repetition->dtstart = dtstart;
        for (icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
             rule; rule = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            if (recurrence.freq == ICAL_NO_RECURRENCE)
                continue;
            if (const auto why = ICalendarRules::whyUnbounded(recurrence, dtstart)) {
                leftOut.add(LeftOut::Kind::rule, *why);
                continue;
            }
            repetition->rules.append(QByteArray(icalproperty_get_value_as_string(rule)));
        }
        for (icalproperty* rdate = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
             rdate; rdate = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
            const icaltimetype time =
                icaltime_is_null_time(value.time) ? value.period.start : value.time;
            if (const std::optional<When> when = whenOf(withZone(time, rdate)))
                repetition->extraStarts.append(*when);
        }
        if (repetition->rules.isEmpty() && repetition->extraStarts.isEmpty())
            return nullptr;
        for (icalproperty* exdate = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
             exdate; exdate = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
            const std::optional<When> when =
                whenOf(withZone(icalproperty_get_exdate(exdate), exdate));
            if (!when)
                continue;
            if (when->kind == When::Kind::date && start.kind != When::Kind::date)
                repetition->excludedDays.insert(when->date);
            else
                repetition->excluded.insert(secondsOf(*when));
        }
        return repetition;
    }

    // How far a record lies from `now`, in seconds: 0 when it is in progress
    // or repeats from before now.
    static qint64 distanceFrom(const Record& record, qint64 now) {
        const qint64 start = secondsOf(record.start);
        if (start > now)
            return start - now;
        if (record.repetition)
            return 0;
        const qint64 length =
            record.start.kind == When::Kind::date ? record.length * kDay : record.length;
        return std::max<qint64>(now - (start + length), 0);
    }

    // Keeps the `kept` records nearest `now` (earlier in the file first
    // among those as near), in no particular order.
    void keepNearest(qint64 now, size_t kept) {
        if (records.size() <= kept)
            return;
        const auto nearer = [now](const Record& a, const Record& b) {
            const qint64 da = distanceFrom(a, now);
            const qint64 db = distanceFrom(b, now);
            return da != db ? da < db : a.order < b.order;
        };
        std::nth_element(records.begin(), records.begin() + qsizetype(kept), records.end(), nearer);
        dropped += qint64(records.size() - kept);
        records.erase(records.begin() + qsizetype(kept), records.end());
    }

    bool isAllDay(const Record& record) const { return record.start.kind == When::Kind::date; }

    // The end that goes with a start of the record.
    QDateTime endFor(const Record& record, const When& start) const {
        if (start.kind == When::Kind::date)
            return start.date.addDays(record.length).startOfDay().addSecs(-1);
        return dateTimeOf(start).addSecs(record.length);
    }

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
        if (dtstart.is_date || !icaltime_get_timezone(dtstart))
            return sameFormAs(dtstart, from - kDay);
        return sameFormAs(dtstart, from);
    }

    // The instant up to which a rule's UNTIL lets it run; none without one.
    static std::optional<qint64> untilOf(const icalrecurrencetype& rule,
                                         const icaltimetype& dtstart) {
        if (icaltime_is_null_time(rule.until))
            return std::nullopt;
        icaltimetype until = rule.until;
        if (until.is_date) {
            const QDate day(until.year, until.month, until.day);
            if (!day.isValid())
                return std::nullopt;
            return day.addDays(1).startOfDay().toSecsSinceEpoch() - 1;
        }
        if (!icaltime_is_utc(until) && icaltime_get_timezone(dtstart))
            until = icaltime_set_timezone(&until, icaltime_get_timezone(dtstart));
        const std::optional<When> when = whenOf(until);
        return when ? std::optional<qint64>(secondsOf(*when)) : std::nullopt;
    }

    // How far a step counted on the wall clock may lie from the same step
    // counted in seconds.
    static qint64 shiftAllowance(const icaltimetype& dtstart) {
        if (dtstart.is_date)
            return kDay;
        return icaltime_is_utc(dtstart) ? 0 : kLargestZoneShift;
    }

    static qint64 fixedStep(const icalrecurrencetype& rule) {
        const qint64 interval = std::max<short>(rule.interval, 1);
        switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
            return interval;
        case ICAL_MINUTELY_RECURRENCE:
            return 60 * interval;
        case ICAL_HOURLY_RECURRENCE:
            return 3600 * interval;
        case ICAL_DAILY_RECURRENCE:
            return kDay * interval;
        case ICAL_WEEKLY_RECURRENCE:
            return 7 * kDay * interval;
        default:
            return 0;
        }
    }

    enum class WalkEnd { done, tooLong, cancelled };

    // Collects the starts of [walkFrom, until) that the iterator gives.
    WalkEnd collect(icalrecur_iterator* walk, qint64 walkFrom, qint64 until,
                    const std::function<bool()>& cancelled, QList<When>& out) const {
        int found = 0;
        for (int steps = 1;; ++steps) {
            if (steps > maximumRuleSteps)
                return WalkEnd::tooLong;
            if (steps % kCancelCheckEvery == 0 && cancelled && cancelled())
                return WalkEnd::cancelled;
            const icaltimetype next = icalrecur_iterator_next(walk);
            if (icaltime_is_null_time(next))
                return WalkEnd::done;
            const std::optional<When> when = whenOf(next);
            if (!when)
                return WalkEnd::done;
            const qint64 seconds = secondsOf(*when);
            if (seconds >= until)
                return WalkEnd::done;
            if (seconds >= walkFrom) {
                out.append(*when);
                // One past the most shown, so that the cut is seen.
                if (++found > maximumOccurrences)
                    return WalkEnd::done;
            }
        }
    }

    // The starts of a rule without filters that repeats at a fixed step: the
    // n-th lies n steps (of the wall clock) after the first.
    void steppedStarts(const Repetition& repetition, const icalrecurrencetype& rule,
                       qint64 walkFrom, qint64 until, QList<When>& out) const {
        const icaltimetype& dtstart = repetition.dtstart;
        const qint64 step = fixedStep(rule);
        const qint64 first = wallSeconds(dtstart);
        const qint64 from = wallSeconds(sameFormAs(dtstart, walkFrom)) - shiftAllowance(dtstart);
        const std::optional<qint64> last = untilOf(rule, dtstart);
        int found = 0;
        for (qint64 n = from > first ? (from - first) / step : 0; found <= maximumOccurrences;
             ++n) {
            if (rule.count > 0 && n >= rule.count)
                break;
            const std::optional<When> when = whenOf(fromWallSeconds(first + n * step, dtstart));
            if (!when)
                break;
            const qint64 seconds = secondsOf(*when);
            if (seconds >= until || (last && seconds > *last))
                break;
            if (seconds >= walkFrom) {
                out.append(*when);
                ++found;
            }
        }
    }

    // The starts of a rule that repeats more often than daily with filters:
    // each step of its interval near the window whose period passes them,
    // counted from the first without walking the steps before.
    void subDailyStarts(const Repetition& repetition, const icalrecurrencetype& rule,
                        qint64 walkFrom, qint64 until, const std::function<bool()>& cancelled,
                        QList<When>& out) const {
        const icaltimetype& dtstart = repetition.dtstart;
        const ICalendarRules::SubDailySteps steps(rule, dtstart);
        if (!steps.occursAtAll())
            return;
        const qint64 allowance = shiftAllowance(dtstart);
        const qint64 from = wallSeconds(sameFormAs(dtstart, walkFrom)) - allowance;
        const qint64 to = wallSeconds(sameFormAs(dtstart, until)) + allowance;
        const std::optional<qint64> last = untilOf(rule, dtstart);
        qint64 n = std::max<qint64>((from - steps.periodStart(0)) / steps.step() - 1, 0);
        // Occurrences so far, the first one (the event's start) included.
        qint64 index = steps.occurrencesBefore(n) + 1;
        int found = 0;
        for (qint64 walked = 1; steps.periodStart(n) <= to; ++n, ++walked) {
            if (walked % kCancelCheckEvery == 0 && cancelled && cancelled())
                return;
            if (!steps.passes(n))
                continue;
            for (const qint64 offset : steps.offsets()) {
                const qint64 wall = steps.periodStart(n) + offset;
                if (wall <= steps.first())
                    continue;
                if (rule.count > 0 && ++index > rule.count)
                    return;
                const std::optional<When> when = whenOf(fromWallSeconds(wall, dtstart));
                if (!when)
                    return;
                const qint64 seconds = secondsOf(*when);
                if (last && seconds > *last)
                    return;
                if (seconds < walkFrom || seconds >= until)
                    continue;
                out.append(*when);
                // One past the most shown, so that the cut is seen.
                if (++found > maximumOccurrences)
                    return;
            }
        }
    }

    // The starts of one rule's occurrences that may overlap the window.
    void ruleStarts(const Repetition& repetition, const QByteArray& text, const When& start,
                    qint64 walkFrom, qint64 until, const std::function<bool()>& cancelled,
                    QList<When>& out) const {
        icalrecurrencetype rule = icalrecurrencetype_from_string(text.constData());
        if (rule.freq == ICAL_NO_RECURRENCE)
            return;
        const icaltimetype& dtstart = repetition.dtstart;
        if (fixedStep(rule) > 0 && !ICalendarRules::hasFilters(rule) &&
            !(dtstart.is_date && fixedStep(rule) < kDay)) {
            steppedStarts(repetition, rule, walkFrom, until, out);
            return;
        }
        if (fixedStep(rule) > 0 && fixedStep(rule) < kDay) {
            subDailyStarts(repetition, rule, walkFrom, until, cancelled, out);
            return;
        }
        if (rule.count > 0) {
            // Counting needs every earlier occurrence, unless the rule cannot
            // have used up its count before the window ends.
            const qint64 span = until - secondsOf(start) + 2 * kDay;
            if (ICalendarRules::mostOccurrencesWithin(rule, span) < double(rule.count)) {
                rule.count = 0;
            } else {
                const qsizetype kept = out.size();
                icalrecur_iterator* walk = icalrecur_iterator_new(rule, dtstart);
                if (!walk)
                    return;
                const WalkEnd end = collect(walk, walkFrom, until, cancelled, out);
                icalrecur_iterator_free(walk);
                if (end != WalkEnd::tooLong)
                    return;
                if (!repetition.stepsLogged) {
                    repetition.stepsLogged = true;
                    log().error("Counting the repetitions of an event of %s takes over %d "
                                "steps: taken as not ended",
                                name, maximumRuleSteps);
                }
                out.resize(kept);
                rule.count = 0;
            }
        }
        // Let the walk end soon after the window, whatever its filters.
        const qint64 bound = until + kDay;
        const std::optional<qint64> last = untilOf(rule, dtstart);
        const icaltimetype boundTime = sameFormAs(dtstart, bound);
        if ((!last || *last > bound) && icaltime_is_valid_time(boundTime)) {
            rule.until = icaltime_get_timezone(dtstart) && !dtstart.is_date
                             ? icaltime_convert_to_zone(boundTime, icaltimezone_get_utc_timezone())
                             : boundTime;
        }
        icalrecur_iterator* walk = icalrecur_iterator_new(rule, dtstart);
        if (!walk)
            return;
        icalrecur_iterator_set_start(walk, walkStart(dtstart, walkFrom));
        if (collect(walk, walkFrom, until, cancelled, out) == WalkEnd::tooLong &&
            !repetition.stepsLogged) {
            repetition.stepsLogged = true;
            log().error("Stopping the repetitions of an event of %s after %d steps", name,
                        maximumRuleSteps);
        }
        icalrecur_iterator_free(walk);
    }

    void appendOccurrences(const Record& record, const QDateTime& from, const QDateTime& to,
                           const QSet<qint64>& changedStarts,
                           const std::optional<CalendarStore::Calendar>& calendar,
                           const std::function<bool()>& cancelled,
                           QList<CalendarStore::Event>& out) const {
        const Repetition& repetition = *record.repetition;
        const qint64 lengthSeconds =
            record.start.kind == When::Kind::date ? record.length * kDay : record.length;
        // The earliest start whose occurrence may still reach the window (a
        // day-long one ends at a local midnight, an hour off in a shift).
        const qint64 walkFrom = from.toSecsSinceEpoch() - lengthSeconds -
                                (record.start.kind == When::Kind::date ? kLargestZoneShift : 0);
        const qint64 until = to.toSecsSinceEpoch();

        QList<When> found{record.start};
        for (const QByteArray& rule : repetition.rules)
            ruleStarts(repetition, rule, record.start, walkFrom, until, cancelled, found);
        found += repetition.extraStarts;

        QList<QPair<qint64, When>> starts;
        starts.reserve(found.size());
        for (const When& when : std::as_const(found))
            starts.append({secondsOf(when), when});
        std::stable_sort(starts.begin(), starts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        qint64 previous = 0;
        bool first = true;
        int shown = 0;
        for (const auto& [seconds, when] : std::as_const(starts)) {
            if (!first && seconds == previous)
                continue;
            first = false;
            previous = seconds;
            if (changedStarts.contains(seconds) || repetition.excluded.contains(seconds) ||
                repetition.excludedDays.contains(dateTimeOf(when).date()))
                continue;
            const QDateTime start = dateTimeOf(when);
            if (!overlaps(start, endFor(record, when), from, to))
                continue;
            if (shown == maximumOccurrences) {
                if (!repetition.cutLogged) {
                    repetition.cutLogged = true;
                    log().error("Showing the first %d occurrences of an event of %s in a window",
                                maximumOccurrences, name);
                }
                break;
            }
            ++shown;
            out.append(eventFor(record, when, occurrenceKey(when), calendar));
        }
    }
};

ICalendarFile::ICalendarFile(std::unique_ptr<Private> d) : d(std::move(d)) {}

ICalendarFile::~ICalendarFile() = default;

int ICalendarFile::eventCount() const {
    return int(d->records.size());
}

std::unique_ptr<ICalendarFile> ICalendarFile::parse(const QByteArray& text, const QString& name) {
    QBuffer buffer;
    buffer.setData(text);
    if (!buffer.open(QIODevice::ReadOnly))
        return nullptr;
    return read(buffer, name);
}

std::unique_ptr<ICalendarFile> ICalendarFile::read(QIODevice& device, const QString& name,
                                                   const std::function<bool()>& cancelled) {
    if (device.size() > maximumSize) {
        log().error("Skipping %s: larger than %lld bytes", name, maximumSize);
        return nullptr;
    }
    auto d = std::make_unique<Private>();
    d->name = name;
    bool sawCalendar = false;
    // Time zones first: an event may name one defined further down.
    const ScanEnd zones = scanParts(
        device, "VTIMEZONE", cancelled,
        [&](const QByteArray& text) {
            d->addZone(text);
            return true;
        },
        sawCalendar, d->leftOut);
    if (zones == ScanEnd::cancelled)
        return nullptr;
    if (!sawCalendar) {
        log().error("Skipping %s: not an iCalendar file", name);
        return nullptr;
    }
    if (!device.seek(0)) {
        log().error("Cannot read %s: %s", name, device.errorString());
        return nullptr;
    }
    // Past the most events kept, those farthest from now go: a calendar
    // that grows at its end keeps its newest events, which the window shows.
    // The records are let grow a quarter past the most before each cut.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const size_t most = size_t(maximumEvents);
    const ScanEnd events = scanParts(
        device, "VEVENT", cancelled,
        [&](const QByteArray& text) {
            if (icalcomponent* event = parsePart(text, ICAL_VEVENT_COMPONENT)) {
                d->addEvent(event);
                icalcomponent_free(event);
            } else {
                d->leftOut.add(LeftOut::Kind::brokenPart, QStringLiteral("not readable"));
            }
            ++d->eventsSeen;
            if (d->records.size() >= most + most / 4)
                d->keepNearest(now, most);
            return true;
        },
        sawCalendar, d->leftOut);
    if (events == ScanEnd::cancelled)
        return nullptr;
    d->leftOut.report(name);
    d->keepNearest(now, most);
    // What is kept stays for as long as the file is unchanged: no room to
    // grow into.
    d->records.shrink_to_fit();
    if (d->dropped > 0) {
        std::sort(
            d->records.begin(), d->records.end(),
            [](const Private::Record& a, const Private::Record& b) { return a.order < b.order; });
        log().error("Skipping %lld events of %s, those farthest from now: it holds more than %d",
                    d->dropped, name, maximumEvents);
    }
    return std::unique_ptr<ICalendarFile>(new ICalendarFile(std::move(d)));
}

QList<CalendarStore::Event>
ICalendarFile::eventsBetween(const QDateTime& start, const QDateTime& end,
                             const std::optional<CalendarStore::Calendar>& calendar,
                             const std::function<bool()>& cancelled) const {
    // The occurrences that a changed or cancelled occurrence replaces, by event.
    QHash<QString, QSet<qint64>> changed;
    for (const Private::Record& record : d->records) {
        if (record.recurrenceId && record.uid)
            changed[*record.uid].insert(secondsOf(*record.recurrenceId));
    }

    QList<CalendarStore::Event> events;
    for (const Private::Record& record : d->records) {
        if (cancelled && cancelled())
            break;
        if (record.cancelled)
            continue;
        if (record.repetition) {
            d->appendOccurrences(record, start, end,
                                 record.uid ? changed.value(*record.uid) : QSet<qint64>(), calendar,
                                 cancelled, events);
            continue;
        }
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
