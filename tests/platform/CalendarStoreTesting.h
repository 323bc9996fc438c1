#pragma once

#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/CalendarStore.h"

#include <QDir>
#include <QTest>

// Calendars on disk and the events a store answers, for the tests of the
// desktop's calendar stores.
namespace CalendarStoreTesting {

using Event = CalendarStore::Event;

inline QDateTime utc(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    time.setTimeSpec(Qt::UTC);
    return time;
}

inline QString dataHome() {
    return QDir(testEnvironment().root()).filePath(QStringLiteral("data"));
}

inline QString configHome() {
    return QDir(testEnvironment().root()).filePath(QStringLiteral("config"));
}

// A VCALENDAR of the given components (VEVENTs, VTIMEZONEs: each with its
// BEGIN and END lines), lines joined with CRLF as files have them.
inline QByteArray calendar(const QByteArray& components) {
    QByteArray body = components.trimmed();
    body.replace("\r\n", "\n");
    body.replace("\n", "\r\n");
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body +
           "\r\nEND:VCALENDAR\r\n";
}

// Evolution's local calendar `uid`: its source description and its events.
inline void writeEvolutionCalendar(const QString& uid, const QByteArray& source,
                                   const QByteArray& events) {
    writeFile(configHome() + QStringLiteral("/evolution/sources/%1.source").arg(uid), source);
    writeFile(dataHome() + QStringLiteral("/evolution/calendar/%1/calendar.ics").arg(uid),
              calendar(events));
}

// The answer of one fetch; the test fails when none comes within `timeoutMs`.
inline QList<Event> fetch(CalendarStore& store, const QDateTime& start, const QDateTime& end,
                          int timeoutMs = 60000) {
    QList<Event> result;
    bool answered = false;
    bool inside = true;
    store.fetchEvents(start, end, [&](const QList<Event>& events) {
        QVERIFY(!inside); // never inside the call
        result = events;
        answered = true;
    });
    inside = false;
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, timeoutMs); }();
    return result;
}

// The events of the calendar titled `title`, as "title@start(UTC)".
inline QStringList eventsOf(const QList<Event>& events, const QString& title) {
    QStringList out;
    for (const Event& event : events) {
        if (event.calendar && event.calendar->title == title)
            out.append(event.title.value_or(QStringLiteral("<none>")) + u'@' +
                       event.startDate.toUTC().toString(Qt::ISODate));
    }
    return out;
}

} // namespace CalendarStoreTesting
