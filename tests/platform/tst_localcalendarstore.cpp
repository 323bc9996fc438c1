/*
 * Tests LocalCalendarStore and ICalendarFile against calendar files written under a per-test root,
 * whose data, config and home folders are the only places the tests put files. Each test writes
 * iCalendar text with the helpers here, makes a store, asks it through fetch for one UTC window,
 * and checks the events' order and fields, the lines logged under LocalCalendarStore and the
 * store's filesRead count. initTestCase fixes the process time zone and the reader module path
 * once, before any store exists, and init empties the calendar, config and home folders before
 * each test. Some tests skip the store and call ICalendarFile::parse or ICalendarFile::read
 * directly, so the file format is checked apart from the folder walk, the watching and the
 * caching.
 */
#include "CalendarStoreTesting.h"
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/LocalCalendarStore.h"
#include "platform/linux/icalendar/ICalendarFile.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <thread>

namespace {

using Event = CalendarStore::Event;

// fromString gives a local time for text with no offset; setTimeSpec then keeps the same clock
// fields but reads them as UTC, so "…T09:00:00" is 09:00 UTC, which is 10:00 on the process's
// Europe/Berlin clock in winter.
QDateTime utc(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    time.setTimeSpec(Qt::UTC);
    return time;
}

// The data, config and home folders under the test root; the store is expected to find its
// calendars there, and init wipes the parts of them that the tests write.
QString dataHome() {
    return QDir(testEnvironment().root()).filePath(QStringLiteral("data"));
}

QString configHome() {
    return QDir(testEnvironment().root()).filePath(QStringLiteral("config"));
}

QString home() {
    return QDir(testEnvironment().root()).filePath(QStringLiteral("home"));
}

// One VEVENT in a calendar of its own, lines joined with CRLF as files have them.
QByteArray calendar(const QList<QByteArray>& events) {
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
    // trimmed() drops the newline that opens each raw string, so no empty content line is written,
    // and each LF becomes CRLF; R"(\nUID:x)" is written as "UID:x\r\n" inside BEGIN:VEVENT and
    // END:VEVENT.
    for (const QByteArray& event : events)
        text += "BEGIN:VEVENT\r\n" + event.trimmed().replace("\n", "\r\n") + "\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

// A collection folder under data/calendars; given a file name, the path of that file inside it, so
// vdir("work", "a.ics") is <root>/data/calendars/work/a.ics. With no displayname file the
// collection shows under its folder name, as the "plain" calendar does below.
QString vdir(const QString& collection, const QString& file = {}) {
    const QString folder = QDir(dataHome()).filePath(QStringLiteral("calendars/") + collection);
    return file.isEmpty() ? folder : QDir(folder).filePath(file);
}

using CalendarStoreTesting::fetch;

// The event of a one-event calendar file.
QByteArray oneEvent(const QByteArray& uid, const QByteArray& title, const QByteArray& start) {
    // The three fields are joined with LF and calendar() turns them into CRLF; no DTEND is
    // written, so the event is a single moment.
    return calendar({"UID:" + uid + "\nSUMMARY:" + title + "\nDTSTART:" + start});
}

QStringList titles(const QList<Event>& events) {
    QStringList out;
    for (const Event& event : events)
        out.append(event.title.value_or(QStringLiteral("<none>")));
    return out;
}

// Turned to UTC so comparisons do not depend on whether the store returns local, UTC or zoned
// times.
QList<QDateTime> starts(const QList<Event>& events) {
    QList<QDateTime> out;
    for (const Event& event : events)
        out.append(event.startDate.toUTC());
    return out;
}

// Bytes the process has taken from malloc and not given back.
qint64 bytesInUse() {
    // In glibc, uordblks counts bytes in chunks handed out from the heap arenas and hblkhd bytes
    // in blocks mapped separately with mmap; their sum covers small and large allocations alike.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// A calendar as an office suite writes it after years of use: `count`
// events that repeat yearly, each with a long description, attendees and
// an alarm. The n-th starts n % 300 days after New Year 2024 at 09:00 UTC.
QByteArray officeCalendar(int count, const QByteArray& title) {
    // About 30 agenda items make a line of a few kilobytes, so the file grows with event count
    // quickly enough to pass the size checks of the large-file tests.
    QByteArray description = "DESCRIPTION:";
    for (int i = 0; i < 30; ++i)
        description += "Agenda item " + QByteArray::number(i) + ": notes\\, links and minutes. ";
    QByteArray folded;
    // Folded into 74-byte pieces; each continuation starts with a space, so every line stays
    // within 75 octets and a reader must unfold it back into one DESCRIPTION value.
    for (qsizetype at = 0; at < description.size(); at += 74)
        folded += (at == 0 ? "" : " ") + description.mid(at, 74) + "\r\n";
    QByteArray attendees;
    // Eight attendees per event add parameters and mailto values the reader must parse but no test
    // looks at.
    for (int i = 0; i < 8; ++i) {
        attendees += "ATTENDEE;CN=Person " + QByteArray::number(i) +
                     ";ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:person" +
                     QByteArray::number(i) + "@example.org\r\n";
    }
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
    const QDate newYear(2024, 1, 1);
    // n % 300 repeats the day offsets, so events 64, 364 and 664 all fall on the 64th day; with
    // RRULE:FREQ=YEARLY each also recurs in later years, which is why a window two years on still
    // finds count / 300 of them.
    for (int n = 0; n < count; ++n) {
        const QByteArray day = newYear.addDays(n % 300).toString("yyyyMMdd").toLatin1();
        // UIDs are office-0, office-1, …, so no two events share a UID and none is read as an
        // override of another.
        text += "BEGIN:VEVENT\r\nUID:office-" + QByteArray::number(n) + "\r\nSUMMARY:" + title +
                "\r\nDTSTART:" + day + "T090000Z\r\nDTEND:" + day +
                "T100000Z\r\nRRULE:FREQ=YEARLY\r\n" + folded + attendees +
                "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT15M\r\n"
                "END:VALARM\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// A file's contents that note the largest piece asked of them at once.
class PieceCounter : public QBuffer {
public:
    // The biggest size any single readData call asked for; QIODevice decides those sizes, so this
    // shows how large a piece the reader pulls at a time.
    qint64 largest = 0;

protected:
    // Records the request and then reads as QBuffer does, so the bytes the reader gets are
    // unchanged.
    qint64 readData(char* data, qint64 size) override {
        largest = std::max(largest, size);
        return QBuffer::readData(data, size);
    }
};

} // namespace

// QtTest runs these slots in declaration order, with init before each and initTestCase once before
// all.
class LocalCalendarStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void windowOrderAndFields();
    void allDayEventsSpanLocalDays();
    void weeklyRepetitionKeepsItsHourAcrossDaylightSaving();
    void exceptionsAndChangedOccurrences();
    void longAndDenseRepetitionsAreFound_data();
    void longAndDenseRepetitionsAreFound();
    void rulesThatWouldRunAwayAreLeftOut_data();
    void rulesThatWouldRunAwayAreLeftOut();
    void timeZonesThatWouldRunAwayAreTakenByName();
    void eventsReadAsTheFileMeansThem();
    void malformedFilesAndEventsAreSkipped_data();
    void malformedFilesAndEventsAreSkipped();
    void brokenPartsOfALargeCalendarAreSkippedAndTheRestKept();
    void aLargeCalendarIsKeptSmallAndReadOncePerChange();
    void quittingDoesNotWaitForTheReader();
    void aFileIsReadInSmallPieces();
    void evolutionCalendarsReadAsTheirDescriptionsSay_data();
    void evolutionCalendarsReadAsTheirDescriptionsSay();
    void khalAndVdirsyncerFoldersAreRead();
    void eachFolderAndFileIsReadOnce();
    void onlyRegularFilesAreOpened();
    void unchangedFilesAreNotReadAgain();
    void changesAreReportedOnlyWhileObservedAndOnlyWhenReal();
    void aSteadyStreamOfChangesIsStillReported();
    void timesTheClocksSkipTakeTheOffsetBeforeTheSkip_data();
    void timesTheClocksSkipTakeTheOffsetBeforeTheSkip();
    void pastTheMostEventsThoseNearestNowAreKept_data();
    void pastTheMostEventsThoseNearestNowAreKept();
    void whatAReadLeavesOutIsLoggedInOneLine_data();
    void whatAReadLeavesOutIsLoggedInOneLine();
    void aLargeFileDoesNotHoldBackTheSmallOnes();
};

void LocalCalendarStoreTest::initTestCase() {
    // A zone with daylight saving, so local days and hours are fixed.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library take up the TZ value just put into the environment; without it
    // local conversions could keep the zone the process started with.
    tzset();
    // Set before any LocalCalendarStore is made, since every store below reads files through
    // CalendarFileReader.
    CalendarFileReader::setSharedModulePath(QStringLiteral(TARVELO_ICALENDAR_MODULE));
}

void LocalCalendarStoreTest::init() {
    // Only these folders are removed, so anything else the environment keeps under data, config or
    // home survives between tests.
    for (const QString& folder : {"calendars", "evolution", "khal"})
        QDir(QDir(dataHome()).filePath(folder)).removeRecursively();
    for (const QString& folder : {"evolution", "khal", "vdirsyncer"})
        QDir(QDir(configHome()).filePath(folder)).removeRecursively();
    QDir(home()).removeRecursively();
}

// The window is 09:00 UTC to 09:00 UTC a day later. "Breakfast" ends at exactly 09:00 and is left
// out, so an end equal to the window's start does not overlap it; "Tomorrow evening" starts after
// the window ends.
void LocalCalendarStoreTest::windowOrderAndFields() {
    // The trailing newline of the displayname and color files is not part of the value: the
    // calendar is titled "Work", not "Work\n".
    writeFile(vdir("work", "displayname"), "Work\n");
    writeFile(vdir("work", "color"), "#ff8800ff\n");
    writeFile(vdir("work", "a.ics"), calendar({R"(
UID:in-progress
SUMMARY:Stand-up
DTSTART:20240305T085000Z
DTEND:20240305T091500Z
LOCATION:Room 4
URL:https://example.org/meeting)"}));
    writeFile(vdir("work", "b.ics"), calendar({R"(
UID:ended
SUMMARY:Breakfast
DTSTART:20240305T070000Z
DTEND:20240305T090000Z)",
                                               R"(
UID:later
DTSTART;TZID=America/New_York:20240305T120000
DURATION:PT30M)",
                                               R"(
UID:empty-title
SUMMARY:
DTSTART:20240305T100000Z)",
                                               R"(
UID:outside
SUMMARY:Tomorrow evening
DTSTART:20240306T190000Z
DTEND:20240306T200000Z)"}));
    // No Z and no TZID make these floating times: 10:30 on the local clock, which is 09:30 UTC,
    // inside the window.
    writeFile(vdir("plain", "c.ics"), calendar({R"(
SUMMARY:No identifier
DTSTART:20240305T103000
DTEND:20240305T110000)"}));

    LocalCalendarStore store;
    // "plain" comes before "work", and within work a.ics before b.ics; b.ics's "later" (17:00 UTC)
    // comes before "empty-title" (10:00 UTC), so order inside a file is file order, not start
    // time.
    const QList<Event> events =
        fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-06T09:00:00"));
    // Calendars by folder name, files by name, events in file order.
    QCOMPARE(titles(events), (QStringList{"No identifier", "Stand-up", "<none>", ""}));
    const Event& floating = events[0];
    // An event without UID gets no identifier at all.
    QVERIFY(!floating.identifier);
    QCOMPARE(floating.startDate, QDateTime(QDate(2024, 3, 5), QTime(10, 30))); // local wall clock
    QCOMPARE(floating.calendar->title, QString("plain"));
    QVERIFY(!floating.calendar->color);

    const Event& standUp = events[1];
    QCOMPARE(standUp.identifier, std::optional<QString>("in-progress"));
    QCOMPARE(standUp.startDate.toUTC(), utc("2024-03-05T08:50:00"));
    QCOMPARE(standUp.endDate.toUTC(), utc("2024-03-05T09:15:00"));
    QCOMPARE(standUp.location, std::optional<QString>("Room 4"));
    QCOMPARE(standUp.url, std::optional<QUrl>(QUrl("https://example.org/meeting")));
    QVERIFY(!standUp.isAllDay);
    QCOMPARE(standUp.calendar->title, QString("Work"));
    QCOMPARE(*standUp.calendar->color, QColor(0xff, 0x88, 0x00, 0xff));

    const Event& later = events[2];
    // 12:00 in New York before its clocks change is UTC-5, so 17:00 UTC; DURATION PT30M gives the
    // end 17:30.
    QCOMPARE(later.startDate.toUTC(), utc("2024-03-05T17:00:00")); // 12:00 EST
    QCOMPARE(later.endDate.toUTC(), utc("2024-03-05T17:30:00"));
    // "empty-title" has neither DTEND nor DURATION, so its end equals its start.
    QCOMPARE(events[3].startDate, events[3].endDate); // no end: a moment
}

// DTEND;VALUE=DATE is exclusive: the holiday covers one day only, and the trip, with no end at
// all, also covers its one day.
void LocalCalendarStoreTest::allDayEventsSpanLocalDays() {
    writeFile(vdir("home", "day.ics"), calendar({R"(
UID:holiday
SUMMARY:Holiday
DTSTART;VALUE=DATE:20240305
DTEND;VALUE=DATE:20240306)",
                                                 R"(
UID:trip
SUMMARY:Trip
DTSTART;VALUE=DATE:20240306)"}));
    LocalCalendarStore store;
    // From noon on the 5th (local) for a day: both days overlap.
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0));
    const QList<Event> events = fetch(store, noon, noon.addDays(1));
    QCOMPARE(titles(events), (QStringList{"Holiday", "Trip"}));
    QVERIFY(events[0].isAllDay);
    // All-day events run from 00:00 to 23:59:59 local time of their day, not to the next midnight.
    QCOMPARE(events[0].startDate, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    QCOMPARE(events[0].endDate, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
    QCOMPARE(events[1].startDate, QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    QCOMPARE(events[1].endDate, QDateTime(QDate(2024, 3, 6), QTime(23, 59, 59)));

    // After the holiday's last second only the trip is left.
    const QDateTime midnight(QDate(2024, 3, 6), QTime(0, 0));
    // From local midnight the holiday's 23:59:59 end is already behind, so only the trip overlaps.
    QCOMPARE(titles(fetch(store, midnight, midnight.addDays(1))), QStringList{"Trip"});
}

// 09:00 in Berlin is 08:00 UTC before the spring change (UTC+1) and 07:00 UTC after it (UTC+2);
// the expected starts show each repetition keeps the local hour rather than a fixed UTC step of
// seven days.
void LocalCalendarStoreTest::weeklyRepetitionKeepsItsHourAcrossDaylightSaving() {
    // Central Europe moved its clocks on 31 March 2024.
    writeFile(vdir("work", "weekly.ics"), calendar({R"(
UID:weekly
SUMMARY:Planning
DTSTART;TZID=Europe/Berlin:20240304T090000
DTEND;TZID=Europe/Berlin:20240304T100000
RRULE:FREQ=WEEKLY)"}));
    LocalCalendarStore store;
    // The window spans three weeks and so three Monday occurrences, one before the change and two
    // after.
    const QList<Event> events =
        fetch(store, utc("2024-03-20T00:00:00"), utc("2024-04-09T00:00:00"));
    QCOMPARE(starts(events),
             (QList<QDateTime>{utc("2024-03-25T08:00:00"), utc("2024-04-01T07:00:00"),
                               utc("2024-04-08T07:00:00")}));
    QCOMPARE(events[1].endDate.toUTC(), utc("2024-04-01T08:00:00"));
    QCOMPARE(events[1].startDate.toLocalTime().time(), QTime(9, 0));
    // Each occurrence is an event of its own.
    QCOMPARE(events[0].identifier, std::optional<QString>("weekly/20240325T080000Z"));
    QCOMPARE(events[1].identifier, std::optional<QString>("weekly/20240401T070000Z"));
}

// The second VEVENT shares the UID and carries RECURRENCE-ID, so it replaces the occurrence it
// names instead of being a separate event.
void LocalCalendarStoreTest::exceptionsAndChangedOccurrences() {
    writeFile(vdir("work", "daily.ics"), calendar({R"(
UID:daily
SUMMARY:Daily
DTSTART:20240304T080000Z
DTEND:20240304T081500Z
RRULE:FREQ=DAILY;UNTIL=20240310T080000Z
EXDATE:20240306T080000Z
RDATE:20240312T120000Z)",
                                                   R"(
UID:daily
RECURRENCE-ID:20240307T080000Z
SUMMARY:Daily (moved)
DTSTART:20240307T150000Z
DTEND:20240307T151500Z)"}));
    LocalCalendarStore store;
    const QList<Event> events =
        fetch(store, utc("2024-03-05T00:00:00"), utc("2024-03-13T00:00:00"));
    // UNTIL is inclusive and the window drops the first day; EXDATE removes one occurrence and
    // RDATE adds a 12:00 one. The moved occurrence comes last, after the RDATE, so replaced
    // occurrences follow the series instead of sitting in time order.
    QCOMPARE(starts(events),
             (QList<QDateTime>{utc("2024-03-05T08:00:00"), utc("2024-03-08T08:00:00"),
                               utc("2024-03-09T08:00:00"), utc("2024-03-10T08:00:00"),
                               utc("2024-03-12T12:00:00"), utc("2024-03-07T15:00:00")}));
    QCOMPARE(events.last().title, std::optional<QString>("Daily (moved)"));
    // The moved occurrence keeps the identifier of the slot it replaces (its RECURRENCE-ID), not
    // one built from its new 15:00 start.
    QCOMPARE(events.last().identifier, std::optional<QString>("daily/20240307T080000Z"));
}

// Each row: the event's DTSTART and rule, the window, how many occurrences it must yield and the
// first one's UTC start.
void LocalCalendarStoreTest::longAndDenseRepetitionsAreFound_data() {
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDateTime>("first");
    const QDateTime day = utc("2026-03-05T00:00:00");
    // 100000 hours is a little over 11 years, so a count from 2016 still runs in a 2026 window;
    // from 2010 it ran out in 2021, giving none.
    QTest::newRow("hourly, counted to 100000, from 2016")
        << QByteArray("DTSTART:20160101T000000Z\nRRULE:FREQ=HOURLY;COUNT=100000") << day
        << day.addDays(1) << 24 << day;
    QTest::newRow("hourly, counted out before the window")
        << QByteArray("DTSTART:20100101T000000Z\nRRULE:FREQ=HOURLY;COUNT=100000") << day
        << day.addDays(1) << 0 << QDateTime();
    // Two occurrences an hour with COUNT=200000 also last 100000 hours, so the 2026 day gets all
    // 48 half hours.
    QTest::newRow("half-hourly by filter, counted, from 2016")
        << QByteArray("DTSTART:20160101T000000Z\nRRULE:FREQ=HOURLY;BYMINUTE=0,30;COUNT=200000")
        << day << day.addDays(1) << 48 << day;
    // COUNT=5 with two hours a day yields 09:00 and 17:00 on the first two days and 09:00 on the
    // third, so the third day's window holds just 1.
    QTest::newRow("counted, running out in the window")
        << QByteArray("DTSTART:20260301T090000Z\nRRULE:FREQ=DAILY;BYHOUR=9,17;COUNT=5")
        << utc("2026-03-03T00:00:00") << utc("2026-03-04T00:00:00") << 1
        << utc("2026-03-03T09:00:00");
    QTest::newRow("yearly, counted")
        << QByteArray("DTSTART:20000305T120000Z\nRRULE:FREQ=YEARLY;COUNT=30") << day
        << day.addDays(1) << 1 << utc("2026-03-05T12:00:00");
    QTest::newRow("every minute since 1990")
        << QByteArray("DTSTART:19900101T000000Z\nDURATION:PT1M\nRRULE:FREQ=MINUTELY")
        << utc("2030-06-01T10:00:00") << utc("2030-06-01T11:00:00") << 60
        << utc("2030-06-01T10:00:00");
    QTest::newRow("every second, no end")
        << QByteArray("DTSTART:20260101T000000Z\nRRULE:FREQ=SECONDLY") << day << day.addSecs(60)
        << 60 << day;
    // An hour of seconds would be 3600; the store stops at ICalendarFile::maximumOccurrences and,
    // as the test checks, logs that it did.
    QTest::newRow("every second, no end, for an hour: cut")
        << QByteArray("DTSTART:20260101T000000Z\nRRULE:FREQ=SECONDLY") << day << day.addSecs(3600)
        << ICalendarFile::maximumOccurrences << day;
    // Steps of five hours from New Year: the 730th falls on 2 June, 02:00.
    const QDateTime june = utc("2026-06-02T01:00:00");
    QTest::newRow("every five hours keeps its steps")
        << QByteArray("DTSTART:20260101T000000Z\nRRULE:FREQ=HOURLY;INTERVAL=5") << june
        << june.addDays(1) << 5 << utc("2026-06-02T02:00:00");
    // That day is a Tuesday; the next step, 03:00 on Wednesday, is outside both the window and
    // BYDAY, so the count is again 5 and the steps still count from DTSTART, not from the day.
    QTest::newRow("every five hours on some days keeps its steps")
        << QByteArray("DTSTART:20260101T000000Z\nRRULE:FREQ=HOURLY;INTERVAL=5;BYDAY=MO,TU") << june
        << june.addDays(1) << 5 << utc("2026-06-02T02:00:00");
    // Filters that skip steps keep the steps of the interval; finer ones add
    // occurrences to each step.
    const QByteArray newYear = "DTSTART:20240101T090000Z\nRRULE:";
    const QDateTime nine = utc("2026-03-05T09:00:00");
    QTest::newRow("every minute of one hour")
        << newYear + "FREQ=MINUTELY;BYHOUR=10" << nine << nine.addSecs(3 * 3600) << 60
        << utc("2026-03-05T10:00:00");
    // Steps of 13 minutes from DTSTART land at 10:08, 10:21, 10:34 and 10:47 inside hour 10; the
    // next, 11:00, is out, giving 4.
    QTest::newRow("every 13 minutes of one hour")
        << newYear + "FREQ=MINUTELY;INTERVAL=13;BYHOUR=10" << nine << nine.addSecs(3 * 3600) << 4
        << utc("2026-03-05T10:08:00");
    QTest::newRow("every 7 minutes on the half hour")
        << newYear + "FREQ=MINUTELY;INTERVAL=7;BYMINUTE=0,30" << day << day.addDays(1) << 7
        << utc("2026-03-05T00:00:00");
    QTest::newRow("every five hours at some hours")
        << newYear + "FREQ=HOURLY;INTERVAL=5;BYHOUR=9,14,19" << day << day.addDays(5) << 3
        << utc("2026-03-06T09:00:00");
    // Steps of 7 seconds meet second 0 every 420 seconds (the least common multiple of 7 and 60),
    // so an hour from 00:00:00 holds 0, 420, …, 3360: nine occurrences.
    QTest::newRow("every 7 seconds on the minute")
        << newYear + "FREQ=SECONDLY;INTERVAL=7;BYSECOND=0" << day << day.addSecs(3600) << 9 << day;
    // Two an hour from 1 January 2024 at 09:15 run out on 4 June 2027 at 08:45.
    QTest::newRow("hourly at quarter past and to, counted")
        << QByteArray("DTSTART:20240101T091500Z\nRRULE:FREQ=HOURLY;BYMINUTE=15,45;COUNT=60000")
        << utc("2027-06-04T00:00:00") << utc("2027-06-05T00:00:00") << 18
        << utc("2027-06-04T00:15:00");
}

void LocalCalendarStoreTest::longAndDenseRepetitionsAreFound() {
    QFETCH(QByteArray, event);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(int, count);
    QFETCH(QDateTime, first);
    // LogCapture keeps what is logged from here on, so log lines from earlier tests are not
    // counted.
    LogCapture log;
    writeFile(vdir("work", "a.ics"), calendar({"UID:r\nSUMMARY:Repeating\n" + event}));
    LocalCalendarStore store;
    const QList<Event> events = fetch(store, from, to);
    QCOMPARE(events.size(), count);
    if (count > 0)
        QCOMPARE(events.first().startDate.toUTC(), first);
    // Exactly one "Showing the first N occurrences" line when the cut happened, and none
    // otherwise.
    QCOMPARE(log.messages("LocalCalendarStore")
                 .filter(QStringLiteral("Showing the first %1 occurrences")
                             .arg(ICalendarFile::maximumOccurrences))
                 .size(),
             count == ICalendarFile::maximumOccurrences ? 1 : 0);
    // Asked again, the cut is not logged again.
    if (count == ICalendarFile::maximumOccurrences) {
        // A second fetch of the same window must return the same cut count without logging the cut
        // again.
        QCOMPARE(fetch(store, from, to).size(), count);
        QCOMPARE(log.messages("LocalCalendarStore").filter("Showing the first").size(), 1);
    }
}

// Each row is a rule whose matching occurrences are so rare or absent that stepping through it
// would not end in time; the second column is the reason the log must give.
void LocalCalendarStoreTest::rulesThatWouldRunAwayAreLeftOut_data() {
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QString>("why");
    const QString few = "it repeats more often than daily on a few days only";
    const QString never = "its days never occur";
    const QByteArray march = "DTSTART:20240305T100000Z\nRRULE:";
    QTest::newRow("every minute of 31 February")
        << march + QByteArray("FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=31") << few;
    QTest::newRow("every hour of 31 February")
        << march + QByteArray("FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=31") << few;
    QTest::newRow("every minute of the first Monday")
        << march + QByteArray("FREQ=MINUTELY;BYDAY=1MO") << few;
    QTest::newRow("every second of some hours")
        << march + QByteArray("FREQ=SECONDLY;BYHOUR=3")
        << "it repeats every second on a few hours or days only";
    QTest::newRow("an hour its interval never meets")
        << march + QByteArray("FREQ=HOURLY;INTERVAL=2;BYHOUR=1")
        << "its interval never meets its filters";
    QTest::newRow("hourly from a day")
        << QByteArray("DTSTART;VALUE=DATE:20240305\nRRULE:FREQ=HOURLY")
        << "a day-long event repeats more often than daily";
    // COUNT=3 would not stop the search here, since no day ever matches and so no occurrence is
    // counted.
    QTest::newRow("daily on 31 February, counted")
        << march + QByteArray("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31;COUNT=3") << never;
    QTest::newRow("monthly on 30 February")
        << march + QByteArray("FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30") << never;
    QTest::newRow("monthly on 30 February, Mondays")
        << march + QByteArray("FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30;BYDAY=MO") << never;
    QTest::newRow("yearly on 30 February")
        << march + QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30") << never;
    QTest::newRow("the sixth Monday") << march + QByteArray("FREQ=MONTHLY;BYDAY=6MO") << never;
    QTest::newRow("the sixth of the Mondays")
        << march + QByteArray("FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6") << never;
    QTest::newRow("day 60 of January")
        << march + QByteArray("FREQ=YEARLY;BYMONTH=1;BYYEARDAY=60") << never;
}

void LocalCalendarStoreTest::rulesThatWouldRunAwayAreLeftOut() {
    QFETCH(QByteArray, event);
    QFETCH(QString, why);
    LogCapture log;
    // The folder names sort "a-hostile" before "b-work", so the hostile calendar is walked first
    // and must not hold up the other one.
    writeFile(vdir("a-hostile", "a.ics"), calendar({"UID:h\nSUMMARY:Hostile\n" + event}));
    writeFile(vdir("b-work", "b.ics"), oneEvent("g", "Good", "20240305T110000Z"));
    LocalCalendarStore store;
    QElapsedTimer clock;
    clock.start();
    // The hostile event keeps its first occurrence; the other calendar is read.
    QCOMPARE(titles(fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-06T09:00:00"))),
             (QStringList{"Hostile", "Good"}));
    // A rule stepped through by brute force would take far longer; five seconds is the bound set
    // for the whole read.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(log.messages("LocalCalendarStore")
                 .contains(QString("Leaving out the repetition rule of an event of %1: %2")
                               .arg(vdir("a-hostile", "a.ics"), why)),
             qPrintable(log.messages().join('\n')));
}

void LocalCalendarStoreTest::timeZonesThatWouldRunAwayAreTakenByName() {
    LogCapture log;
    // Observances that change every second from 1601 on.
    const auto everySecond = [](const QByteArray& name) -> QByteArray {
        return "BEGIN:VTIMEZONE\r\nTZID:" + name +
               "\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nRRULE:FREQ=SECONDLY\r\n"
               "TZOFFSETFROM:+0500\r\nTZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    };
    QByteArray text = calendar({"UID:a\nSUMMARY:Berlin\nDTSTART;TZID=Europe/Berlin:20240305T120000",
                                "UID:b\nSUMMARY:Office\nDTSTART;TZID=Office time:20240305T130000"});
    text.replace("PRODID:-//test//EN\r\n", "PRODID:-//test//EN\r\n" + everySecond("Europe/Berlin") +
                                               everySecond("Office time"));
    writeFile(vdir("a-zones", "a.ics"), text);
    writeFile(vdir("b-work", "b.ics"), oneEvent("g", "Good", "20240305T110000Z"));
    LocalCalendarStore store;
    const QList<Event> events =
        fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-06T09:00:00"));
    QCOMPARE(titles(events), (QStringList{"Berlin", "Office", "Good"}));
    // A known zone name stands for itself; any other name for UTC.
    QCOMPARE(events[0].startDate.toUTC(), utc("2024-03-05T11:00:00"));
    QCOMPARE(events[1].startDate.toUTC(), utc("2024-03-05T13:00:00"));
    // Both dropped zones go into one log line with the count and each reason, and no other line is
    // logged for the read.
    QCOMPARE(log.messages("LocalCalendarStore"),
             QStringList{QString("Leaving out 2 parts of %1: the time zone Europe/Berlin: it "
                                 "changes more often than yearly (once); the time zone Office "
                                 "time: it changes more often than yearly (once)")
                             .arg(vdir("a-zones", "a.ics"))});
}

void LocalCalendarStoreTest::eventsReadAsTheFileMeansThem() {
    writeFile(vdir("work", "a.ics"), calendar({R"(
UID:escaped
SUMMARY:Lunch\, then a walk\; bring umbrella
LOCATION:Room 4\, "North"\; C:\\table\nsecond floor
DTSTART:20240305T100000Z)",
                                               R"(
UID:outlook
SUMMARY:Eastern
DTSTART;TZID=Eastern Standard Time:20240305T070000
DTEND;TZID=Eastern Standard Time:20240305T073000)",
                                               R"(
UID:far
SUMMARY:Until the year 3001
DTSTART:20240305T120000Z
DTEND:30010101T000000Z)",
                                               R"(
UID:called-off
SUMMARY:Called off
STATUS:CANCELLED
DTSTART:20240305T130000Z)",
                                               R"(
UID:daily
SUMMARY:Daily
DTSTART:20240304T140000Z
RRULE:FREQ=DAILY;COUNT=4)",
                                               R"(
UID:daily
RECURRENCE-ID:20240305T140000Z
SUMMARY:Daily (called off)
STATUS:CANCELLED
DTSTART:20240305T140000Z)",
                                               R"(
UID:series-off
SUMMARY:Series called off
STATUS:CANCELLED
DTSTART:20240304T150000Z
RRULE:FREQ=DAILY)"}));
    LocalCalendarStore store;
    const QList<Event> events =
        fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-06T20:00:00"));
    // "Called off" and "Series called off" are missing: a cancelled single event and a cancelled
    // series are both left out entirely.
    QCOMPARE(titles(events), (QStringList{"Lunch, then a walk; bring umbrella", "Eastern",
                                          "Until the year 3001", "Daily"}));
    QCOMPARE(events[0].location,
             std::optional<QString>("Room 4, \"North\"; C:\\table\nsecond floor"));
    // A Windows zone name without a definition: its IANA zone.
    QCOMPARE(events[1].startDate.toUTC(), utc("2024-03-05T12:00:00"));
    QCOMPARE(events[1].endDate.toUTC(), utc("2024-03-05T12:30:00"));
    // An end in 3001 is brought back to the last second of the year 3000 UTC, not kept as written.
    QCOMPARE(events[2].endDate.toUTC(), utc("3000-12-31T23:59:59"));
    // The cancelled occurrence of 5 March is left out, the others stay.
    QCOMPARE(events[3].startDate.toUTC(), utc("2024-03-06T14:00:00"));
}
// Each row holds the text of a second file and the log line expected for it, with %1 for its path.
void LocalCalendarStoreTest::malformedFilesAndEventsAreSkipped_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("not iCalendar")
        << QByteArray("hello, world\n") << "Skipping %1: not an iCalendar file";
    QTest::newRow("cut short") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\n")
                               << "Skipping a broken part of %1: it is cut off";
    // 200000 nested X-NEST components inside one event, several megabytes in all, to test a
    // nesting limit without exhausting the stack.
    QByteArray deep =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Bad\r\nDTSTART:20240305T100000Z\r\n";
    for (int i = 0; i < 200000; ++i)
        deep += "BEGIN:X-NEST\r\n";
    for (int i = 0; i < 200000; ++i)
        deep += "END:X-NEST\r\n";
    deep += "END:VEVENT\r\nEND:VCALENDAR\r\n";
    QTest::newRow("deeply nested")
        << deep << "Skipping a broken part of %1: components nested deeper than 32";
    QTest::newRow("unreadable start")
        << calendar({"UID:bad\nSUMMARY:Bad\nDTSTART:garbage",
                     "UID:ok\nSUMMARY:Kept too\nDTSTART:20240305T100000Z"})
        << "Skipping an event of %1: unreadable DTSTART";
    QTest::newRow("unreadable rule")
        << calendar({"UID:bad\nSUMMARY:Bad\nDTSTART:20240305T100000Z\nRRULE:FREQ=SOMETIMES",
                     "UID:ok\nSUMMARY:Kept too\nDTSTART:20240305T100000Z"})
        << "Skipping an event of %1: unreadable RRULE";
    QTest::newRow("ends before it starts")
        << calendar({"UID:bad\nSUMMARY:Bad\nDTSTART:20240305T100000Z\nDTEND:20240305T090000Z",
                     "UID:ok\nSUMMARY:Kept too\nDTSTART:20240305T100000Z"})
        << "Skipping an event of %1: it ends before it starts";
}

// "a-good.ics" sorts before "b-bad.ics", so the good event must be the first title whatever the
// bad file holds.
void LocalCalendarStoreTest::malformedFilesAndEventsAreSkipped() {
    QFETCH(QByteArray, text);
    QFETCH(QString, logLine);
    LogCapture log;
    writeFile(vdir("work", "a-good.ics"),
              calendar({"UID:good\nSUMMARY:Good\nDTSTART:20240305T100000Z"}));
    writeFile(vdir("work", "b-bad.ics"), text);
    LocalCalendarStore store;
    QElapsedTimer clock;
    clock.start();
    const QStringList shown =
        titles(fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-05T12:00:00")));
    // Five seconds bound the answer even for the deep file, which the existing note says may be
    // read afterwards.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(shown.first(), QString("Good"));
    QVERIFY(!shown.contains("Bad"));
    // A large file is read after the answer: its line may come later.
    QTRY_VERIFY2(
        log.messages("LocalCalendarStore").contains(logLine.arg(vdir("work", "b-bad.ics"))),
        qPrintable(log.messages().join('\n')));
}

void LocalCalendarStoreTest::brokenPartsOfALargeCalendarAreSkippedAndTheRestKept() {
    LogCapture log;
    // Evolution keeps a calendar in one file: one NUL byte, a file cut off
    // while being written, or a file grown past 16 MiB with attachments must
    // not take all its events along.
    QByteArray attachment = "ATTACH;ENCODING=BASE64;VALUE=BINARY:";
    attachment += QByteArray(17 * 1024 * 1024, 'A');
    QByteArray folded;
    for (qsizetype at = 0; at < attachment.size(); at += 74)
        folded += (at == 0 ? "" : " ") + attachment.mid(at, 74) + "\r\n";
    QByteArray text = calendar({"UID:a\nSUMMARY:First\nDTSTART:20240305T100000Z",
                                "UID:b\nSUMMARY:Nul\nDTSTART:20240305T103000Z\nLOCATION:x",
                                "UID:c\nSUMMARY:Third\nDTSTART:20240305T110000Z",
                                "UID:d\nSUMMARY:Attached\nDTSTART:20240305T113000Z\nX-FOLDED:z"});
    // The literal with the NUL needs an explicit length: "LOCATION:x" is 10 bytes, then NUL and y
    // make 12, and without the length QByteArray would stop at the NUL.
    text.replace("LOCATION:x", QByteArray("LOCATION:x\0y", 12));
    text.replace("X-FOLDED:z\r\n", folded);
    // Replacing END:VCALENDAR leaves a last event that stops inside its DTSTART value, so the file
    // ends mid-line.
    text.replace("END:VCALENDAR\r\n", "BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:Cut off\r\nDTSTART:2024");
    QVERIFY(text.size() > 16 * 1024 * 1024);
    const QString path = QDir(dataHome()).filePath("evolution/calendar/system/calendar.ics");
    writeFile(path, text);

    LocalCalendarStore store;
    // "Nul" and "Cut off" are dropped while "Attached", despite its 17 MiB property, is kept along
    // with the events on either side.
    QCOMPARE(titles(fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-06T09:00:00"))),
             (QStringList{"First", "Third", "Attached"}));
    // One line for the read, naming both.
    QCOMPARE(log.messages("LocalCalendarStore"),
             QStringList{QString("Leaving out 2 parts of %1: a broken part: it holds a NUL byte "
                                 "(once); a broken part: it is cut off (once)")
                             .arg(path)});
}

void LocalCalendarStoreTest::aLargeCalendarIsKeptSmallAndReadOncePerChange() {
    const QString path = QDir(dataHome()).filePath("evolution/calendar/system/calendar.ics");
    // 6600 events put the file above 14 MB; at 300 day offsets, 6600 / 300 = 22 events fall on any
    // one day, so expected is 22.
    const int count = 6600;
    writeFile(path, officeCalendar(count, "Review"));
    QVERIFY2(QFileInfo(path).size() > 14 * 1000 * 1000,
             qPrintable(QString::number(QFileInfo(path).size())));
    // 5 March is day 64 of 2024: events 64, 364, 664, ...
    const QDateTime day = utc("2026-03-05T00:00:00");
    const int expected = count / 300;

    LocalCalendarStore store;
    // malloc_trim returns free heap memory to the system before each measurement, so the
    // difference is what the store holds, not freed memory glibc is still keeping.
    malloc_trim(0);
    const qint64 before = bytesInUse();
    QCOMPARE(fetch(store, day, day.addDays(1)).size(), expected);
    malloc_trim(0);
    // What is kept of the file is what the events need, not the file parsed.
    const qint64 kept = bytesInUse() - before;
    // A 14 MB file parsed into memory whole would leave more than this; under 20 MiB after the
    // read shows only what the events need is kept.
    QVERIFY2(kept < 20 * 1024 * 1024, qPrintable(QString::number(kept)));
    QCOMPARE(store.filesRead(), 1);

    // Rewritten, then asked for by another window while being read (as when
    // the user turns the page): the file is read once more, not once a window.
    writeFile(path, officeCalendar(count, "Review again"));
    bool overtaken = false;
    // This request's callback only records that it ran; the loop below spins without running the
    // event loop, so nothing queued can be delivered during it.
    store.fetchEvents(day, day.addDays(1), [&](const QList<Event>&) { overtaken = true; });
    // filesRead rises past 1 once the rewritten file is being read, so the next fetch arrives
    // while that read is under way.
    while (store.filesRead() == 1)
        std::this_thread::yield();
    const QList<Event> events = fetch(store, day, day.addDays(1));
    QCOMPARE(events.size(), expected);
    QCOMPARE(events.first().title, std::optional<QString>("Review again"));
    // The earlier request has not been answered by the time the later one is, and filesRead of 2
    // shows that one read of the rewritten file served both windows.
    QVERIFY(!overtaken);
    QCOMPARE(store.filesRead(), 2);
}

void LocalCalendarStoreTest::quittingDoesNotWaitForTheReader() {
    const QString path = QDir(dataHome()).filePath("evolution/calendar/system/calendar.ics");
    writeFile(path, officeCalendar(6600, "Review"));
    const QDateTime day = utc("2026-03-05T00:00:00");
    QElapsedTimer clock;
    clock.start();
    {
        // A first store times a full read of the same file, the reference the quitting time is
        // measured against.
        LocalCalendarStore store;
        QCOMPARE(fetch(store, day, day.addDays(1)).size(), 22);
    }
    const qint64 reading = clock.elapsed();

    // Gone while its reader is in the middle of the file.
    auto* store = new LocalCalendarStore;
    bool answered = false;
    // Created on the heap so its deletion can be timed at a moment chosen by the test.
    store->fetchEvents(day, day.addDays(1), [&](const QList<Event>&) { answered = true; });
    while (store->filesRead() == 0)
        std::this_thread::yield();
    clock.restart();
    delete store;
    const qint64 quitting = clock.elapsed();
    // Deleting must take less than a quarter of a full read, so destruction cannot be waiting for
    // the reader to finish the file.
    QVERIFY2(quitting < reading / 4,
             qPrintable(QString("%1 ms to quit, %2 ms to read").arg(quitting).arg(reading)));
    // qWait runs the event loop, so any answer already queued for the deleted store would arrive
    // here; none must.
    QTest::qWait(50);
    QVERIFY(!answered);
}

void LocalCalendarStoreTest::aFileIsReadInSmallPieces() {
    // Thousands of one-event files are read one after the other: none may
    // cost a buffer of the largest size a calendar may have.
    PieceCounter device;
    device.setData(oneEvent("a", "Small", "20240305T100000Z"));
    QVERIFY(device.open(QIODevice::ReadOnly));
    // read takes the open QIODevice directly, so the piece sizes PieceCounter sees are those the
    // reader asks for.
    const auto file = ICalendarFile::read(device, "small.ics");
    QVERIFY(file);
    QCOMPARE(file->eventCount(), 1);
    // 64 KiB is the largest piece allowed for even a one-event file.
    QVERIFY2(device.largest <= 64 * 1024, qPrintable(QString::number(device.largest)));
}

// Each row: the calendar's folder under data/evolution/calendar, the text of its .source file
// under config/evolution/sources, and the expected title and colour.
void LocalCalendarStoreTest::evolutionCalendarsReadAsTheirDescriptionsSay_data() {
    // A calendar folder and its description's text (none written when
    // null); the title and colour it shows with, or no title when it is
    // not read.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QColor>("colour");
    const QByteArray personal = "[Data Source]\nDisplayName=Personal\nEnabled=true\n\n"
                                "[Calendar]\nBackendName=local\nColor=#becedd\n";
    // DisplayName gives the title and Color the colour, here #becedd read as red be, green ce,
    // blue dd.
    QTest::newRow("described") << "system" << personal << "Personal" << QColor(0xbe, 0xce, 0xdd);
    QTest::newRow("without a title or colour")
        << "1a2b3c" << QByteArray("[Data Source]\nEnabled=true\n\n[Calendar]\nBackendName=local\n")
        << "1a2b3c" << QColor();
    // The built-in calendar is read whatever its description says.
    QTest::newRow("built-in without a description")
        << "system" << QByteArray() << "system" << QColor();
    // The "system" folder is shown even with Enabled=false, unlike any other folder.
    QTest::newRow("built-in switched off")
        << "system" << QByteArray(personal).replace("Enabled=true", "Enabled=false") << "Personal"
        << QColor(0xbe, 0xce, 0xdd);
    // Deleted (its folder stays until the service next starts), switched
    // off, not selected.
    QTest::newRow("without a description") << "1a2b3c" << QByteArray() << QString() << QColor();
    QTest::newRow("switched off") << "1a2b3c"
                                  << QByteArray("[Data Source]\nDisplayName=Calls\nEnabled=false\n")
                                  << QString() << QColor();
    QTest::newRow("not selected")
        << "1a2b3c"
        << QByteArray("[Data Source]\nDisplayName=Calls\nEnabled=true\n\n[Calendar]\n"
                      "BackendName=local\nSelected=false\n")
        << QString() << QColor();
}

void LocalCalendarStoreTest::evolutionCalendarsReadAsTheirDescriptionsSay() {
    QFETCH(QString, folder);
    QFETCH(QByteArray, description);
    QFETCH(QString, title);
    QFETCH(QColor, colour);
    const QString calendarFolder = QDir(dataHome()).filePath("evolution/calendar/" + folder);
    writeFile(calendarFolder + "/calendar.ics",
              calendar({"UID:e1\nSUMMARY:Call\nDTSTART:20240305T100000Z"}));
    const QString descriptionFile =
        configHome() + "/evolution/sources/" +
        (folder == "system" ? QStringLiteral("system-calendar") : folder) + ".source";
    // QByteArray() is null, so rows that give it write no description at all, while an empty but
    // non-null value would write an empty file.
    if (!description.isNull())
        writeFile(descriptionFile, description);
    LocalCalendarStore store;
    store.setChangeDelay(20);
    // Connecting the spy is what starts the store watching, as
    // changesAreReportedOnlyWhileObservedAndOnlyWhenReal checks.
    QSignalSpy changed(&store, &CalendarStore::changed);
    const QDateTime from = utc("2024-03-05T09:00:00");
    const QDateTime to = utc("2024-03-05T12:00:00");
    const QList<Event> events = fetch(store, from, to);
    if (!title.isEmpty()) {
        QCOMPARE(titles(events), QStringList{"Call"});
        // The whole Calendar is compared; an invalid colour in the row stands for no colour at
        // all.
        QCOMPARE(events[0].calendar,
                 std::optional(CalendarStore::Calendar{
                     title, colour.isValid() ? std::optional(colour) : std::nullopt}));
        return;
    }
    QCOMPARE(titles(events), QStringList{});

    // Switched on again, or described anew, it shows.
    QTRY_VERIFY(store.watchedPaths().contains(calendarFolder));
    // Enabled and Selected true with a DisplayName make the calendar shown, titled "Calls".
    writeFile(descriptionFile, "[Data Source]\nDisplayName=Calls\nEnabled=true\n\n[Calendar]\n"
                               "BackendName=local\nSelected=true\n");
    QTRY_COMPARE(changed.count(), 1);
    const QList<Event> again = fetch(store, from, to);
    QCOMPARE(titles(again), QStringList{"Call"});
    QCOMPARE(again[0].calendar->title, QString("Calls"));
}

void LocalCalendarStoreTest::khalAndVdirsyncerFoldersAreRead() {
    writeFile(configHome() + "/khal/config", R"([calendars]

[[private]]
path = $XDG_DATA_HOME/khal/calendars/private
type = calendar

[[team]]
path = ~/.calendars/team     # synced by vdirsyncer too
color = dark green

[[linked]]
path = "~/linked-home"

[[more]]
path = ${HOME}/more/*
type = discover

[[unknown]]
path = $NO_SUCH_VARIABLE_HERE/cal

[[birthdays]]
path = ~/.contacts/family
type = birthdays

[locale]
timeformat = %H:%M
)");
    // This config lists "~/.calendars/" as a filesystem storage with .ics files, whose collections
    // team, home and synced become calendars; the .vcf storage and the caldav one are not folders
    // of events.
    writeFile(configHome() + "/vdirsyncer/config", R"([general]
status_path = "~/.vdirsyncer/status/"

[pair calendars]
a = "calendars_local"
b = "calendars_remote"
collections = ["from a", "from b"]

[storage calendars_local]
type = "filesystem"
path = "~/.calendars/"
fileext = ".ics"

[storage contacts_local]
type = "filesystem"
path = "~/.contacts/"
fileext = ".vcf"

[storage calendars_remote]
type = "caldav"
url = "https://dav.example.org/"
password.fetch = ["command", "false"]
)");
    writeFile(QDir(dataHome()).filePath("khal/calendars/private/p.ics"),
              oneEvent("p", "Private", "20240305T100000Z"));
    writeFile(home() + "/.calendars/team/t.ics", oneEvent("t", "Team", "20240305T100100Z"));
    writeFile(home() + "/.calendars/home/h.ics", oneEvent("h", "Home", "20240305T100200Z"));
    writeFile(home() + "/.calendars/synced/s.ics", oneEvent("s", "Synced", "20240305T100300Z"));
    // linked-home is a symbolic link to .calendars/home, so that folder is reached once through
    // the first config and again through the second.
    QVERIFY(QFile::link(home() + "/.calendars/home", home() + "/linked-home"));
    writeFile(home() + "/more/one/m.ics", oneEvent("m1", "More one", "20240305T100400Z"));
    writeFile(home() + "/more/two/m.ics", oneEvent("m2", "More two", "20240305T100500Z"));
    writeFile(home() + "/.contacts/family/b.ics", oneEvent("b", "Birthday", "20240305T100600Z"));

    LocalCalendarStore store;
    const QList<Event> events =
        fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-06T09:00:00"));
    // khal's calendars in its order, then what vdirsyncer adds; a folder
    // reached twice counts where it was reached first.
    QCOMPARE(titles(events),
             (QStringList{"Private", "Team", "Home", "More one", "More two", "Synced"}));
    // The title is the last part of the path the folder was reached through, "linked-home", not
    // the config section's name.
    QCOMPARE(events[2].calendar->title, QString("linked-home"));
}

void LocalCalendarStoreTest::eachFolderAndFileIsReadOnce() {
    writeFile(vdir("work", "a.ics"), oneEvent("a", "Once", "20240305T100000Z"));
    // Links that loop, a second name for the file and a hard link elsewhere.
    for (int i = 0; i < 20; ++i)
        QVERIFY(QFile::link(".", vdir("work", QString("loop%1").arg(i))));
    QVERIFY(QFile::link(vdir("work", "a.ics"), vdir("work", "b.ics")));
    QDir().mkpath(vdir("other"));
    // ::link makes a hard link, a second directory entry for the same file, in a different
    // calendar folder; QCOMPARE with 0 checks it succeeded.
    QCOMPARE(::link(QFile::encodeName(vdir("work", "a.ics")).constData(),
                    QFile::encodeName(vdir("other", "c.ics")).constData()),
             0);
    LocalCalendarStore store;
    // Three names and twenty loops still yield the event once, and the walk ends.
    QCOMPARE(titles(fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-06T09:00:00"))),
             QStringList{"Once"});
}

void LocalCalendarStoreTest::onlyRegularFilesAreOpened() {
    LogCapture log;
    // A FIFO never written to would hold up any reader that opens it.
    const QString fifo = QDir(testEnvironment().root()).filePath("fifo");
    QFile::remove(fifo);
    // The FIFO sits outside the calendars, so only links lead to it; mode 0600 makes it readable
    // by the test's own user.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    writeFile(vdir("a-odd", "a.ics"), oneEvent("a", "Beside them", "20240305T100000Z"));
    QVERIFY(QFile::link(fifo, vdir("a-odd", "x.ics")));
    // The displayname link leads to the FIFO too; the calendar still shows as "a-odd", so that
    // file was not opened as a title.
    QVERIFY(QFile::link(fifo, vdir("a-odd", "displayname")));
    // y.ics is a FIFO itself rather than a link, so both ways of meeting one are checked.
    QCOMPARE(::mkfifo(QFile::encodeName(vdir("a-odd", "y.ics")).constData(), 0600), 0);
    writeFile(vdir("b-work", "b.ics"), oneEvent("b", "Good", "20240305T110000Z"));

    LocalCalendarStore store;
    const QList<Event> events =
        fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-06T09:00:00"));
    // If any FIFO were opened for reading the fetch would block, since nothing ever writes to it.
    QCOMPARE(titles(events), (QStringList{"Beside them", "Good"}));
    QCOMPARE(events[0].calendar->title, QString("a-odd"));
    // A FIFO named displayname is not expected to be logged; only the two .ics names are checked.
    const QStringList logged = log.messages("LocalCalendarStore");
    for (const QString& file : {"x.ics", "y.ics"}) {
        QVERIFY2(
            logged.contains(QString("Skipping %1: not a regular file").arg(vdir("a-odd", file))),
            qPrintable(logged.join('\n')));
    }
}

void LocalCalendarStoreTest::unchangedFilesAreNotReadAgain() {
    writeFile(vdir("work", "a.ics"), calendar({"UID:a\nSUMMARY:A\nDTSTART:20240305T100000Z"}));
    writeFile(vdir("work", "b.ics"), calendar({"UID:b\nSUMMARY:B\nDTSTART:20240305T110000Z"}));
    LocalCalendarStore store;
    const QDateTime from = utc("2024-03-05T09:00:00");
    const QDateTime to = utc("2024-03-05T12:00:00");
    QCOMPARE(titles(fetch(store, from, to)), (QStringList{"A", "B"}));
    // filesRead counts files actually read, two for two files here.
    QCOMPARE(store.filesRead(), 2);
    QCOMPARE(titles(fetch(store, from, to)), (QStringList{"A", "B"}));
    // Unchanged files are served again without another read.
    QCOMPARE(store.filesRead(), 2);

    writeFile(vdir("work", "b.ics"), calendar({"UID:b\nSUMMARY:B2\nDTSTART:20240305T110000Z"}));
    QFile::remove(vdir("work", "a.ics"));
    QCOMPARE(titles(fetch(store, from, to)), QStringList{"B2"});
    // Only the rewritten b.ics is read again; a.ics is removed, so its event goes without a read
    // and the count rises by one to 3.
    QCOMPARE(store.filesRead(), 3);
}

void LocalCalendarStoreTest::changesAreReportedOnlyWhileObservedAndOnlyWhenReal() {
    writeFile(vdir("work", "a.ics"), calendar({"UID:a\nSUMMARY:A\nDTSTART:20240305T100000Z"}));
    LocalCalendarStore store;
    // A 20 ms delay keeps the QTRY waits below short.
    store.setChangeDelay(20);
    QVERIFY(!store.isWatching());
    QSignalSpy changed(&store, &CalendarStore::changed);
    QVERIFY(store.isWatching());
    QTRY_VERIFY(store.watchedPaths().contains(vdir("work", "a.ics")));

    // A file beside the calendars, and a calendar file rewritten as it was.
    writeFile(QDir(dataHome()).filePath("calendars/notes.txt"), "not a calendar");
    QTest::qWait(200);
    QCOMPARE(changed.count(), 0);

    // A new event file, then a new colour: each reported once.
    writeFile(vdir("work", "b.ics"), calendar({"UID:b\nSUMMARY:B\nDTSTART:20240305T110000Z"}));
    // A new .ics file in a watched folder is reported once, not once per write step.
    QTRY_COMPARE(changed.count(), 1);
    writeFile(vdir("work", "color"), "#00ff00");
    // The colour file changes how a calendar looks, so it is reported like an event change.
    QTRY_COMPARE(changed.count(), 2);
    // A calendar folder that appears later is watched too.
    writeFile(vdir("home", "c.ics"), calendar({"UID:c\nSUMMARY:C\nDTSTART:20240305T110000Z"}));
    QTRY_COMPARE(changed.count(), 3);
    // The new folder's file is watched after the report, so later edits to it are seen too.
    QTRY_VERIFY(store.watchedPaths().contains(vdir("home", "c.ics")));
    QTest::qWait(100);
    QCOMPARE(changed.count(), 3);
    // At rest nothing is waiting to fire.
    for (const QTimer* timer : store.findChildren<QTimer*>())
        QVERIFY(!timer->isActive());

    // Once nobody listens, the folders are no longer watched.
    QObject::disconnect(&store, &CalendarStore::changed, nullptr, nullptr);
    QTRY_VERIFY(!store.isWatching());

    // The same when the one listener lets go through its connection handle,
    // as the calendar feature does when it stops.
    const QMetaObject::Connection listener =
        QObject::connect(&store, &CalendarStore::changed, &store, [] {});
    QVERIFY(store.isWatching());
    QObject::disconnect(listener);
    QTRY_VERIFY(!store.isWatching());
}

void LocalCalendarStoreTest::aSteadyStreamOfChangesIsStillReported() {
    writeFile(vdir("work", "a.ics"), oneEvent("a", "A", "20240305T100000Z"));
    LocalCalendarStore store;
    // Changes coming every 10 ms would keep putting off a 100 ms delay forever; the 300 ms longest
    // delay bounds how long the report may wait.
    store.setChangeDelay(100);
    store.setLongestChangeDelay(300);
    QSignalSpy changed(&store, &CalendarStore::changed);
    QTRY_VERIFY(store.watchedPaths().contains(vdir("work", "a.ics")));
    QTest::qWait(50);
    // A file rewritten every 10 ms, each time a little differently.
    QElapsedTimer clock;
    clock.start();
    // The loop ends at the first report or after a second, so a store that only waits for quiet
    // fails here.
    for (int i = 0; clock.elapsed() < 1000 && changed.isEmpty(); ++i) {
        writeFile(vdir("work", "a.ics"),
                  oneEvent("a", "A" + QByteArray::number(i), "20240305T100000Z"));
        QTest::qWait(10);
    }
    QVERIFY2(!changed.isEmpty(), "no change reported while the changes went on");
}

// Each row: an event in or near the hour the clocks skip, and its expected UTC start and end.
void LocalCalendarStoreTest::timesTheClocksSkipTakeTheOffsetBeforeTheSkip_data() {
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    // Central Europe goes from 02:00 to 03:00 on 28 March 2027, New York on
    // 14 March 2027: 02:30 is read as 01:30 and 03:30 local time.
    QTest::newRow("in the skipped hour")
        << QByteArray("DTSTART;TZID=Europe/Berlin:20270328T023000\n"
                      "DTEND;TZID=Europe/Berlin:20270328T040000")
        << utc("2027-03-28T01:30:00") << utc("2027-03-28T02:00:00");
    // New York at -05:00 before its skip makes 02:30 into 07:30 UTC, and PT1H ends it at 08:30.
    QTest::newRow("in the skipped hour, elsewhere")
        << QByteArray("DTSTART;TZID=America/New_York:20270314T023000\nDURATION:PT1H")
        << utc("2027-03-14T07:30:00") << utc("2027-03-14T08:30:00");
    // Only the end falls in the gap: 02:45 at +01:00 is 01:45 UTC, while the 01:00 start is 00:00
    // UTC.
    QTest::newRow("ending in the skipped hour")
        << QByteArray("DTSTART;TZID=Europe/Berlin:20270328T010000\n"
                      "DTEND;TZID=Europe/Berlin:20270328T024500")
        << utc("2027-03-28T00:00:00") << utc("2027-03-28T01:45:00");
    // 01:59 is still +01:00, so 00:59 UTC, and the minute ends at 01:00 UTC.
    QTest::newRow("the last minute before")
        << QByteArray("DTSTART;TZID=Europe/Berlin:20270328T015900\nDURATION:PT1M")
        << utc("2027-03-28T00:59:00") << utc("2027-03-28T01:00:00");
    // 03:00 is the first time at +02:00, also 01:00 UTC, the same instant as the end of the minute
    // before.
    QTest::newRow("the first minute after")
        << QByteArray("DTSTART;TZID=Europe/Berlin:20270328T030000\nDURATION:PT1M")
        << utc("2027-03-28T01:00:00") << utc("2027-03-28T01:01:00");
    // "Own time" follows the VTIMEZONE the test writes into the file, which copies Central
    // European rules, so the result matches the Berlin row.
    QTest::newRow("a zone the file defines")
        << QByteArray("DTSTART;TZID=Own time:20270328T023000\nDURATION:PT30M")
        << utc("2027-03-28T01:30:00") << utc("2027-03-28T02:00:00");
    // COUNT=3 from two days before puts the third occurrence in the gap; the ±6 hour window
    // checked below holds only that one, since the others are 24 and 48 hours earlier.
    QTest::newRow("a daily repetition through the skip")
        << QByteArray("DTSTART;TZID=Europe/Berlin:20270326T023000\nDURATION:PT30M\n"
                      "RRULE:FREQ=DAILY;COUNT=3")
        << utc("2027-03-28T01:30:00") << utc("2027-03-28T02:00:00");
}

void LocalCalendarStoreTest::timesTheClocksSkipTakeTheOffsetBeforeTheSkip() {
    QFETCH(QByteArray, event);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QByteArray text = calendar({"UID:gap\nSUMMARY:Early\n" + event});
    // The VTIMEZONE goes right after PRODID so it comes before the event that names it.
    text.replace("PRODID:-//test//EN\r\n",
                 "PRODID:-//test//EN\r\nBEGIN:VTIMEZONE\r\nTZID:Own time\r\n"
                 "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                 "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\n"
                 "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
                 "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                 "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n");
    const auto file = ICalendarFile::parse(text, "gap.ics");
    QVERIFY(file);
    // The window reaches six hours either side of the expected start, wide enough for any offset
    // mistake to still show as a wrong time rather than as a missing event.
    const QList<Event> events =
        file->eventsBetween(start.addSecs(-6 * 3600), start.addSecs(6 * 3600), std::nullopt);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].startDate.toUTC(), start);
    QCOMPARE(events[0].endDate.toUTC(), end);
}

// Each row orders most past events and one coming event differently; whatever the order, the one
// dropped must be the farthest from now.
void LocalCalendarStoreTest::pastTheMostEventsThoseNearestNowAreKept_data() {
    QTest::addColumn<QString>("order");
    // One more event than are kept, one of them half an hour from now.
    QTest::newRow("grown at the end, the newest last") << "appended";
    QTest::newRow("the newest first") << "reversed";
    QTest::newRow("past and far future around it") << "around";
}

void LocalCalendarStoreTest::pastTheMostEventsThoseNearestNowAreKept() {
    QFETCH(QString, order);
    LogCapture log;
    // The file holds maximumEvents + 1 events, one over the limit.
    const int most = ICalendarFile::maximumEvents;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto stamp = [](const QDateTime& time) {
        return time.toString("yyyyMMdd'T'HHmmss'Z'").toLatin1();
    };
    const auto event = [&](const QByteArray& uid, const QDateTime& start) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid + "\r\nDTSTART:" + stamp(start) +
               "\r\nDURATION:PT15M\r\nEND:VEVENT\r\n";
    };
    // Hourly past events, the oldest the farthest from now.
    QList<QByteArray> past;
    // n runs down from most, so past is built oldest first, with the oldest at most hours ago.
    for (int n = most; n >= 1; --n)
        past.append(event("past-" + QByteArray::number(n), now.addSecs(-3600LL * n)));
    const QByteArray soon = event("soon", now.addSecs(1800));
    QByteArray body;
    if (order == "appended") {
        for (const QByteArray& e : std::as_const(past))
            body += e;
        body += soon;
    } else if (order == "reversed") {
        body += soon;
        for (auto it = past.crbegin(); it != past.crend(); ++it)
            body += *it;
    } else {
        // Every other past event a day and more ahead instead, nearer than
        // the oldest.
        for (int i = 0; i < past.size(); ++i) {
            const int n = most - i;
            // Odd positions become future events 86400 + 1800·n seconds ahead; the oldest past
            // event, at 3600·most seconds, is farther than all of them only while 1800·most
            // exceeds 84600, that is while maximumEvents is above 47.
            body += i % 2
                        ? event("future-" + QByteArray::number(n), now.addSecs(86400 + 1800LL * n))
                        : past[i];
            // soon goes into the middle of the body, so neither its position nor the file order
            // decides what is kept.
            if (i == past.size() / 2)
                body += soon;
        }
    }
    const QByteArray text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
    const auto file = ICalendarFile::parse(text, "big.ics");
    QVERIFY(file);
    // One event was left out, so exactly the limit remains.
    QCOMPARE(file->eventCount(), most);
    QCOMPARE(titles(file->eventsBetween(now, now.addDays(1), std::nullopt)), QStringList{"soon"});
    // The one left out is the farthest from now, the oldest.
    const QDateTime oldest = now.addSecs(-3600LL * most);
    // A one-minute window at the oldest start finds nothing, so that event was the one left out.
    QVERIFY(file->eventsBetween(oldest, oldest.addSecs(60), std::nullopt).isEmpty());
    // The line names the file by the name given to parse, "big.ics", not by a path.
    QCOMPARE(log.messages("LocalCalendarStore"),
             QStringList{QString("Skipping 1 events of big.ics, those farthest from now: it "
                                 "holds more than %1")
                             .arg(most)});
}

void LocalCalendarStoreTest::whatAReadLeavesOutIsLoggedInOneLine_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("line");
    // 100000 BEGIN:VEVENT lines with only one END:VEVENT: every event but the innermost is left
    // open, so 99999 parts are cut off.
    QByteArray nested = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 100000; ++i)
        nested += "BEGIN:VEVENT\r\nUID:n\r\n";
    nested += "DTSTART:20240305T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QTest::newRow("100000 nested events")
        << nested << "Leaving out 99999 parts of %1: a broken part: it is cut off (99999 times)";
    QByteArray mixed = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 500; ++i)
        mixed +=
            "BEGIN:VEVENT\r\nUID:s" + QByteArray::number(i) + "\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
    // DTEND 00:00 to 06:00 against a 10:00 start: seven events that end before they start.
    for (int i = 0; i < 7; ++i) {
        mixed += "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20240305T100000Z\r\nDTEND:20240305T0" +
                 QByteArray::number(i) + "0000Z\r\nEND:VEVENT\r\n";
    }
    for (const char* zone : {"A", "B", "C", "D"}) {
        mixed += QByteArray("BEGIN:VTIMEZONE\r\nTZID:") + zone +
                 "\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nRRULE:FREQ=SECONDLY\r\n"
                 "TZOFFSETFROM:+0500\r\nTZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    }
    mixed += "END:VCALENDAR\r\n";
    // 500 events without DTSTART, 7 ending early and 4 runaway zones make 511; the four zones are
    // listed by name and the other 507 go into "other reasons".
    QTest::newRow("reasons of several kinds")
        << mixed
        << "Leaving out 511 parts of %1: the time zone A: it changes more often than yearly "
           "(once); the time zone B: it changes more often than yearly (once); the time zone "
           "C: it changes more often than yearly (once); the time zone D: it changes more "
           "often than yearly (once); other reasons (507 times)";
}

void LocalCalendarStoreTest::whatAReadLeavesOutIsLoggedInOneLine() {
    QFETCH(QByteArray, text);
    QFETCH(QString, line);
    LogCapture log;
    const QString path = vdir("work", "broken.ics");
    writeFile(path, text);
    LocalCalendarStore store;
    const QDateTime from = utc("2024-03-05T09:00:00");
    fetch(store, from, from.addDays(1));
    // Exactly one line for the whole read, whatever the number of parts.
    QCOMPARE(log.messages("LocalCalendarStore"), QStringList{line.arg(path)});
    // Read once more only when it changes, and said once more.
    fetch(store, from, from.addDays(1));
    // The second fetch finds the file unchanged, reads nothing and so logs nothing.
    QCOMPARE(log.messages("LocalCalendarStore").size(), 1);
    // A trailing CRLF changes the file without changing its events; it is read again and the same
    // line logged a second time.
    writeFile(path, text + "\r\n");
    fetch(store, from, from.addDays(1));
    QCOMPARE(log.messages("LocalCalendarStore"), (QStringList{line.arg(path), line.arg(path)}));
}

void LocalCalendarStoreTest::aLargeFileDoesNotHoldBackTheSmallOnes() {
    const QString large = QDir(dataHome()).filePath("evolution/calendar/system/calendar.ics");
    // 1200 events at 300 day offsets give 4 on the day, and the size check below makes sure that
    // is enough to pass LocalCalendarStore::largeFileSize.
    writeFile(large, officeCalendar(1200, "Review"));
    QVERIFY(QFileInfo(large).size() >= LocalCalendarStore::largeFileSize);
    writeFile(vdir("work", "a.ics"), oneEvent("a", "Stand-up", "20260305T080000Z"));
    const QDateTime day = utc("2026-03-05T00:00:00");

    LocalCalendarStore store;
    QSignalSpy changed(&store, &CalendarStore::changed);
    // The small file is answered without waiting for the large one, whose
    // events are there once the store says the calendars changed.
    QCOMPARE(titles(fetch(store, day, day.addDays(1))), QStringList{"Stand-up"});
    // changed fires once the large file has been read in the background; 20 seconds allows for a
    // slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 20000);
    // The large file's four events come before "Stand-up"; filesRead of 2 shows the second fetch
    // read nothing new.
    QCOMPARE(titles(fetch(store, day, day.addDays(1))),
             (QStringList{"Review", "Review", "Review", "Review", "Stand-up"}));
    QCOMPARE(store.filesRead(), 2);
    QTest::qWait(100);
    // The background read raises changed only once, not again after the fetch that used its
    // result.
    QCOMPARE(changed.count(), 1);

    // Read, it is answered with the rest; alone, it is read at once.
    QFile::remove(vdir("work", "a.ics"));
    writeFile(large, officeCalendar(1200, "Planning"));
    // The large file, now the only calendar file, is rewritten and read before the fetch returns,
    // so its four new events come in the first answer.
    QCOMPARE(titles(fetch(store, day, day.addDays(1))),
             (QStringList{"Planning", "Planning", "Planning", "Planning"}));
}

TARVELO_TEST_MAIN(LocalCalendarStoreTest)
#include "tst_localcalendarstore.moc"
