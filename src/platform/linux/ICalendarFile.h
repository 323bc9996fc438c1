#pragma once

#include "platform/CalendarStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The events of one iCalendar file (RFC 5545), read with libical.
//
// Reading keeps what the events need and drops the rest: a one-off event
// becomes a small record, a repeating one keeps its rule, its extra dates,
// its excluded dates and the time zones it refers to. Occurrences are worked
// out afresh for each window, so the file is read once however often it is
// asked.
//
// A file that is not iCalendar, that is larger than maximumSize or whose
// components nest deeper than maximumNesting is not read at all; an event
// without a usable start, with an end before its start or with an unreadable
// start, end, rule or date list is skipped. Each is logged and the rest kept.
//
// Not thread-safe: one thread at a time (the store reads on one worker).
class ICalendarFile {
public:
    static constexpr qint64 maximumSize = 16 * 1024 * 1024;
    static constexpr int maximumNesting = 32;
    // Steps one repetition rule may take before giving up on the window; a
    // rule with an end count is walked from its first occurrence.
    static constexpr int maximumRuleSteps = 50000;

    // Reads the file's text; nullptr for a file that cannot be used. `name`
    // names the file in log lines.
    static std::unique_ptr<ICalendarFile> parse(const QByteArray& text, const QString& name);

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
