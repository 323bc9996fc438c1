#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/ICalendarFile.h"
#include "platform/linux/LocalCalendarStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <ctime>

namespace {

using Event = CalendarStore::Event;

QDateTime utc(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    time.setTimeSpec(Qt::UTC);
    return time;
}

QString dataHome() {
    return QDir(testEnvironment().root()).filePath(QStringLiteral("data"));
}

QString configHome() {
    return QDir(testEnvironment().root()).filePath(QStringLiteral("config"));
}

// One VEVENT in a calendar of its own, lines joined with CRLF as files have them.
QByteArray calendar(const QList<QByteArray>& events) {
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
    for (const QByteArray& event : events)
        text += "BEGIN:VEVENT\r\n" + event.trimmed().replace("\n", "\r\n") + "\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

QString vdir(const QString& collection, const QString& file = {}) {
    const QString folder = QDir(dataHome()).filePath(QStringLiteral("calendars/") + collection);
    return file.isEmpty() ? folder : QDir(folder).filePath(file);
}

QList<Event> fetch(LocalCalendarStore& store, const QDateTime& start, const QDateTime& end) {
    QList<Event> result;
    bool answered = false;
    bool inside = true;
    store.fetchEvents(start, end, [&](const QList<Event>& events) {
        QVERIFY(!inside); // never inside the call
        result = events;
        answered = true;
    });
    inside = false;
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, 10000); }();
    return result;
}

QStringList titles(const QList<Event>& events) {
    QStringList out;
    for (const Event& event : events)
        out.append(event.title.value_or(QStringLiteral("<none>")));
    return out;
}

QList<QDateTime> starts(const QList<Event>& events) {
    QList<QDateTime> out;
    for (const Event& event : events)
        out.append(event.startDate.toUTC());
    return out;
}

} // namespace

class LocalCalendarStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void windowOrderAndFields();
    void allDayEventsSpanLocalDays();
    void weeklyRepetitionKeepsItsHourAcrossDaylightSaving();
    void exceptionsAndChangedOccurrences();
    void endlessRulesStayBoundedToTheWindow();
    void malformedFilesAndEventsAreSkipped_data();
    void malformedFilesAndEventsAreSkipped();
    void evolutionCalendarsHaveTheirTitleAndColour();
    void unchangedFilesAreNotReadAgain();
    void changesAreReportedOnlyWhileObservedAndOnlyWhenReal();
};

void LocalCalendarStoreTest::initTestCase() {
    // A zone with daylight saving, so local days and hours are fixed.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void LocalCalendarStoreTest::init() {
    QDir(QDir(dataHome()).filePath(QStringLiteral("calendars"))).removeRecursively();
    QDir(QDir(dataHome()).filePath(QStringLiteral("evolution"))).removeRecursively();
    QDir(QDir(configHome()).filePath(QStringLiteral("evolution"))).removeRecursively();
}

void LocalCalendarStoreTest::windowOrderAndFields() {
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
    writeFile(vdir("plain", "c.ics"), calendar({R"(
SUMMARY:No identifier
DTSTART:20240305T103000
DTEND:20240305T110000)"}));

    LocalCalendarStore store;
    const QList<Event> events =
        fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-06T09:00:00"));
    // Calendars by folder name, files by name, events in file order.
    QCOMPARE(titles(events), (QStringList{"No identifier", "Stand-up", "<none>", ""}));
    const Event& floating = events[0];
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
    QCOMPARE(later.startDate.toUTC(), utc("2024-03-05T17:00:00")); // 12:00 EST
    QCOMPARE(later.endDate.toUTC(), utc("2024-03-05T17:30:00"));
    QCOMPARE(events[3].startDate, events[3].endDate); // no end: a moment
}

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
    QCOMPARE(events[0].startDate, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    QCOMPARE(events[0].endDate, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
    QCOMPARE(events[1].startDate, QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    QCOMPARE(events[1].endDate, QDateTime(QDate(2024, 3, 6), QTime(23, 59, 59)));

    // After the holiday's last second only the trip is left.
    const QDateTime midnight(QDate(2024, 3, 6), QTime(0, 0));
    QCOMPARE(titles(fetch(store, midnight, midnight.addDays(1))), QStringList{"Trip"});
}

void LocalCalendarStoreTest::weeklyRepetitionKeepsItsHourAcrossDaylightSaving() {
    // Central Europe moved its clocks on 31 March 2024.
    writeFile(vdir("work", "weekly.ics"), calendar({R"(
UID:weekly
SUMMARY:Planning
DTSTART;TZID=Europe/Berlin:20240304T090000
DTEND;TZID=Europe/Berlin:20240304T100000
RRULE:FREQ=WEEKLY)"}));
    LocalCalendarStore store;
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
    QCOMPARE(starts(events),
             (QList<QDateTime>{utc("2024-03-05T08:00:00"), utc("2024-03-08T08:00:00"),
                               utc("2024-03-09T08:00:00"), utc("2024-03-10T08:00:00"),
                               utc("2024-03-12T12:00:00"), utc("2024-03-07T15:00:00")}));
    QCOMPARE(events.last().title, std::optional<QString>("Daily (moved)"));
    QCOMPARE(events.last().identifier, std::optional<QString>("daily/20240307T080000Z"));
}

void LocalCalendarStoreTest::endlessRulesStayBoundedToTheWindow() {
    LogCapture log;
    writeFile(vdir("work", "endless.ics"), calendar({R"(
UID:minutely
SUMMARY:Every minute since 1990
DTSTART:19900101T000000Z
DURATION:PT1M
RRULE:FREQ=MINUTELY)",
                                                     R"(
UID:counted
SUMMARY:Counted seconds
DTSTART:19700101T000000Z
RRULE:FREQ=SECONDLY;COUNT=2000000000)",
                                                     R"(
UID:never
SUMMARY:Never
DTSTART:20240101T100000Z
RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30)"}));
    LocalCalendarStore store;
    QElapsedTimer clock;
    clock.start();
    const QList<Event> events =
        fetch(store, utc("2030-06-01T10:00:00"), utc("2030-06-01T11:00:00"));
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    // Every minute of the hour, and nothing of the rule that cannot reach it.
    QCOMPARE(events.size(), 60);
    QCOMPARE(events.first().startDate.toUTC(), utc("2030-06-01T10:00:00"));
    QVERIFY(log.messages("LocalCalendarStore")
                .contains(QString("Stopping the repetitions of an event of %1 after %2 steps")
                              .arg(vdir("work", "endless.ics"))
                              .arg(ICalendarFile::maximumRuleSteps)));
}

void LocalCalendarStoreTest::malformedFilesAndEventsAreSkipped_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("not iCalendar")
        << QByteArray("hello, world\n") << "Skipping %1: not an iCalendar file";
    QTest::newRow("cut short") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\n")
                               << "Skipping %1: not an iCalendar file";
    QByteArray deep = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 200000; ++i)
        deep += "BEGIN:X-NEST\r\n";
    for (int i = 0; i < 200000; ++i)
        deep += "END:X-NEST\r\n";
    deep += "END:VCALENDAR\r\n";
    QTest::newRow("deeply nested") << deep << "Skipping %1: components nested deeper than 32";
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
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(shown.first(), QString("Good"));
    QVERIFY(!shown.contains("Bad"));
    QVERIFY2(log.messages("LocalCalendarStore").contains(logLine.arg(vdir("work", "b-bad.ics"))),
             qPrintable(log.messages().join('\n')));
}

void LocalCalendarStoreTest::evolutionCalendarsHaveTheirTitleAndColour() {
    const QString evolution = QDir(dataHome()).filePath("evolution/calendar");
    writeFile(evolution + "/system/calendar.ics",
              calendar({"UID:e1\nSUMMARY:Dentist\nDTSTART:20240305T100000Z"}));
    writeFile(evolution + "/1a2b3c/calendar.ics",
              calendar({"UID:e2\nSUMMARY:Call\nDTSTART:20240305T110000Z"}));
    writeFile(configHome() + "/evolution/sources/system-calendar.source",
              "[Data Source]\nDisplayName=Personal\nEnabled=true\n\n[Calendar]\n"
              "BackendName=local\nColor=#becedd\n");
    LocalCalendarStore store;
    const QList<Event> events =
        fetch(store, utc("2024-03-05T09:00:00"), utc("2024-03-05T12:00:00"));
    QCOMPARE(titles(events), (QStringList{"Call", "Dentist"}));
    // Without a description: the folder name and no colour.
    QCOMPARE(events[0].calendar, std::optional(CalendarStore::Calendar{"1a2b3c", std::nullopt}));
    QCOMPARE(events[1].calendar,
             std::optional(CalendarStore::Calendar{"Personal", QColor(0xbe, 0xce, 0xdd)}));
}

void LocalCalendarStoreTest::unchangedFilesAreNotReadAgain() {
    writeFile(vdir("work", "a.ics"), calendar({"UID:a\nSUMMARY:A\nDTSTART:20240305T100000Z"}));
    writeFile(vdir("work", "b.ics"), calendar({"UID:b\nSUMMARY:B\nDTSTART:20240305T110000Z"}));
    LocalCalendarStore store;
    const QDateTime from = utc("2024-03-05T09:00:00");
    const QDateTime to = utc("2024-03-05T12:00:00");
    QCOMPARE(titles(fetch(store, from, to)), (QStringList{"A", "B"}));
    QCOMPARE(store.filesRead(), 2);
    QCOMPARE(titles(fetch(store, from, to)), (QStringList{"A", "B"}));
    QCOMPARE(store.filesRead(), 2);

    writeFile(vdir("work", "b.ics"), calendar({"UID:b\nSUMMARY:B2\nDTSTART:20240305T110000Z"}));
    QFile::remove(vdir("work", "a.ics"));
    QCOMPARE(titles(fetch(store, from, to)), QStringList{"B2"});
    QCOMPARE(store.filesRead(), 3);
}

void LocalCalendarStoreTest::changesAreReportedOnlyWhileObservedAndOnlyWhenReal() {
    writeFile(vdir("work", "a.ics"), calendar({"UID:a\nSUMMARY:A\nDTSTART:20240305T100000Z"}));
    LocalCalendarStore store;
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
    QTRY_COMPARE(changed.count(), 1);
    writeFile(vdir("work", "color"), "#00ff00");
    QTRY_COMPARE(changed.count(), 2);
    // A calendar folder that appears later is watched too.
    writeFile(vdir("home", "c.ics"), calendar({"UID:c\nSUMMARY:C\nDTSTART:20240305T110000Z"}));
    QTRY_COMPARE(changed.count(), 3);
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

TARVELO_TEST_MAIN(LocalCalendarStoreTest)
#include "tst_localcalendarstore.moc"
