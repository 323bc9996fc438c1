#pragma once

#include "platform/CalendarStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

// The events of one iCalendar file (RFC 5545), read with libical.
//
// The file is read piece by piece: each event and time zone is handed to
// libical on its own, with only the properties the events need (start, end,
// duration, repetitions, identifier, title, location, link, status), and
// what libical built is let go at once. A one-off event becomes a small
// record, a repeating one keeps its start, its rules as text, its extra
// dates and its excluded dates. Occurrences are worked out afresh for each
// window, so the file is read once however often it is asked.
//
// Broken parts are skipped and the rest kept: an event or time zone cut
// off, holding a NUL byte, nested deeper than maximumNesting or with a line
// longer than maximumLineLength; an event without a usable start, with an
// end before its start or with an unreadable start, end, rule or date list.
// What one read left out is logged in one line. A file with no calendar in
// it or larger than maximumSize is not read at all; of a file with more than
// maximumEvents events, those nearest the time of the read are kept (a
// repeating event that began before then counts as near).
//
// A wall-clock time that a zone's clocks skip is read with the offset in
// use before the skip (RFC 5545, 3.3.5).
//
// Events with the status CANCELLED are left out, a cancelled changed
// occurrence of a repeating event with the occurrence it replaces. A time
// zone name without a definition in the file is looked up among the IANA
// zones and then among the Windows zone names. An end past the year 3000 (the
// last year libical reads) is taken as the end of that year.
//
// Work is bounded whatever the file holds: repetition rules and time zones
// that libical cannot walk in bounded time are left out, logged, and the
// event keeps its first occurrence and extra dates (see ICalendarRules); a
// zone left out is taken from its name when that is a known zone, else as UTC.
// A rule with an end count is not walked from its first occurrence where
// that can be avoided, and one repeating more often than daily is worked
// out without libical (see ICalendarRules::SubDailySteps); no rule gives
// more than maximumOccurrences occurrences to one window.
//
// Not thread-safe: one thread at a time (the store reads on one worker).
class ICalendarFile {
public:
    static constexpr qint64 maximumSize = 256 * 1024 * 1024;
    static constexpr int maximumEvents = 200000;
    static constexpr int maximumLineLength = 256 * 1024;
    static constexpr int maximumComponentSize = 1024 * 1024;
    static constexpr int maximumNesting = 32;
    // Steps of a rule with an end count that is walked from its first
    // occurrence; past them it is taken as not ended yet.
    static constexpr int maximumRuleSteps = 100000;
    // Occurrences of one event in one window.
    static constexpr int maximumOccurrences = 500;

    // Reads the file's text; nullptr for a file that cannot be used. `name`
    // names the file in log lines.
    static std::unique_ptr<ICalendarFile> parse(const QByteArray& text, const QString& name);
    // The same from an open, seekable device, read in pieces (twice: time
    // zones first). nullptr too when `cancelled` says true on the way.
    static std::unique_ptr<ICalendarFile> read(QIODevice& device, const QString& name,
                                               const std::function<bool()>& cancelled = {});

    ~ICalendarFile();
    ICalendarFile(const ICalendarFile&) = delete;
    ICalendarFile& operator=(const ICalendarFile&) = delete;

    // The events of the file that overlap [start, end), each repeating one
    // by its occurrences in time order, the events in file order. Every
    // event gets `calendar`. `cancelled` is asked now and then; once it says
    // true the walk stops and what was found so far is returned.
    QList<CalendarStore::Event>
    eventsBetween(const QDateTime& start, const QDateTime& end,
                  const std::optional<CalendarStore::Calendar>& calendar,
                  const std::function<bool()>& cancelled = {}) const;

    // The usable events read (a repeating event and each changed occurrence
    // count once).
    int eventCount() const;

private:
    struct Private;
    explicit ICalendarFile(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
