/*
 * Tests how the file-based calendar store reads Evolution's calendar folders next to other local
 * calendars, and how it leaves some of them out. writeCalendars puts one event in an Evolution
 * source named work and one in a plain calendars/home folder, both inside the window from kFrom to
 * kTo. The first test drives LocalCalendarStore through setEvolutionCalendars, checking what fetch
 * returns and which paths the store watches. The second builds DesktopCalendarStore with no
 * session bus and checks that the files alone answer and that access is granted. initTestCase must
 * run first, because it clears the bus environment and writes the files.
 */
#include "CalendarStoreTesting.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/DesktopCalendarStore.h"
#include "platform/linux/LocalCalendarStore.h"

#include <QDBusConnection>
#include <QSignalSpy>

using namespace CalendarStoreTesting;

namespace {

// The window runs from 09:00 to 12:00 UTC, so it holds both Dentist at 09:30 and Review at 10:00.
const QDateTime kFrom = utc(QStringLiteral("2024-03-05T09:00:00"));
const QDateTime kTo = utc(QStringLiteral("2024-03-05T12:00:00"));

void writeCalendars() {
    writeEvolutionCalendar(QStringLiteral("work"),
                           "[Data Source]\nDisplayName=Work\nEnabled=true\nParent=local-stub\n\n"
                           "[Calendar]\nBackendName=local\nColor=#ff8800\nSelected=true\n",
                           "BEGIN:VEVENT\nUID:w1\nSUMMARY:Review\nDTSTART:20240305T100000Z\n"
                           "DTEND:20240305T110000Z\nEND:VEVENT");
    writeFile(dataHome() + QStringLiteral("/calendars/home/displayname"), "Home\n");
    writeFile(dataHome() + QStringLiteral("/calendars/home/a.ics"),
              calendar("BEGIN:VEVENT\nUID:h1\nSUMMARY:Dentist\nDTSTART:20240305T093000Z\n"
                       "DTEND:20240305T100000Z\nEND:VEVENT"));
}

// Matches any watched path that contains the work folder. Callers poll with QTRY_VERIFY, because
// the watch list is only expected to follow a change of setting after a while.
bool watchesWork(const LocalCalendarStore& store) {
    for (const QString& path : store.watchedPaths()) {
        if (path.contains(QStringLiteral("/evolution/calendar/work")))
            return true;
    }
    return false;
}

} // namespace

class DesktopCalendarStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fileReaderLeavesOutEvolutionFoldersOnRequest();
    void withoutSessionBusTheFilesAloneServe();
};

void DesktopCalendarStoreTest::initTestCase() {
    // No session bus: neither an inherited one nor one started on demand.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    // Set before any store is built, so the calendar files are parsed with the module named at
    // build time.
    CalendarFileReader::setSharedModulePath(QStringLiteral(TARVELO_ICALENDAR_MODULE));
    writeCalendars();
}

void DesktopCalendarStoreTest::fileReaderLeavesOutEvolutionFoldersOnRequest() {
    LocalCalendarStore store;
    // A short change delay. The 100 ms wait further down lasts well past it, so any changed signal
    // would have arrived by then.
    store.setChangeDelay(20);
    QSignalSpy changes(&store, &CalendarStore::changed);
    QVERIFY(store.leftOutEvolutionCalendars().isEmpty());
    QList<Event> events = fetch(store, kFrom, kTo);
    QCOMPARE(eventsOf(events, "Work"), QStringList{"Review@2024-03-05T10:00:00Z"});
    QCOMPARE(eventsOf(events, "Home"), QStringList{"Dentist@2024-03-05T09:30:00Z"});
    QTRY_VERIFY(watchesWork(store));

    // Handed over by the service: no longer read or watched. Leaving a
    // calendar out is no change of the calendars themselves.
    store.setEvolutionCalendars({{QStringLiteral("work")}, std::nullopt});
    events = fetch(store, kFrom, kTo);
    QCOMPARE(eventsOf(events, "Work"), QStringList{});
    QCOMPARE(eventsOf(events, "Home"), QStringList{"Dentist@2024-03-05T09:30:00Z"});
    QTRY_VERIFY(!watchesWork(store));
    // Writing there now is nobody's business of this store.
    writeFile(dataHome() + QStringLiteral("/evolution/calendar/work/calendar.ics"),
              calendar("BEGIN:VEVENT\nUID:w2\nSUMMARY:Other\nDTSTART:20240305T100000Z\n"
                       "END:VEVENT"));
    QTest::qWait(100);
    // The spy was made before both setEvolutionCalendars calls. A count of zero also shows that
    // handing a calendar over emitted no changed signal.
    QCOMPARE(changes.count(), 0);

    // Taken back, it is read as it is now.
    store.setEvolutionCalendars({});
    events = fetch(store, kFrom, kTo);
    QCOMPARE(eventsOf(events, "Work"), QStringList{"Other@2024-03-05T10:00:00Z"});
    QTRY_VERIFY(watchesWork(store));

    // While the service's registry answers, only the calendars it lists and
    // has not handed over are read: a folder it no longer lists is not.
    store.setEvolutionCalendars({{}, QSet<QString>{QStringLiteral("opening")}});
    events = fetch(store, kFrom, kTo);
    QCOMPARE(eventsOf(events, "Work"), QStringList{});
    QCOMPARE(eventsOf(events, "Home"), QStringList{"Dentist@2024-03-05T09:30:00Z"});
    QTRY_VERIFY(!watchesWork(store));
    store.setEvolutionCalendars({{}, QSet<QString>{QStringLiteral("work")}});
    QCOMPARE(eventsOf(fetch(store, kFrom, kTo), "Work"),
             QStringList{"Other@2024-03-05T10:00:00Z"});
    QTRY_VERIFY(watchesWork(store));
    // The first test overwrote the work calendar with a different event. Writing the calendars
    // again gives the second test Review back.
    writeCalendars();
}

void DesktopCalendarStoreTest::withoutSessionBusTheFilesAloneServe() {
    // The test needs the calendar service to be absent, which a reachable bus would not guarantee.
    if (QDBusConnection::sessionBus().isConnected())
        QSKIP("A session bus is reachable although none was named");
    DesktopCalendarStore store;
    QSignalSpy changes(&store, &CalendarStore::changed);
    QCOMPARE(store.service().state(), CalendarServiceStore::State::absent);
    // Evolution's folder is read by the files, with its description.
    const QList<Event> events = fetch(store, kFrom, kTo);
    QCOMPARE(eventsOf(events, "Work"), QStringList{"Review@2024-03-05T10:00:00Z"});
    QCOMPARE(eventsOf(events, "Home"), QStringList{"Dentist@2024-03-05T09:30:00Z"});
    for (const Event& event : events)
        QCOMPARE(event.calendar->keeper, CalendarStore::Calendar::Keeper::files);
    QVERIFY(store.files().leftOutEvolutionCalendars().isEmpty());
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::fullAccess);
    bool granted = false;
    // The grant is awaited for up to 20 seconds rather than assumed to happen inside the call, and
    // the status must still be fullAccess afterwards.
    store.requestFullAccess([&] { granted = true; });
    QTRY_VERIFY_WITH_TIMEOUT(granted, 20000);
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::fullAccess);
}

TARVELO_TEST_MAIN(DesktopCalendarStoreTest)
#include "tst_desktopcalendarstore.moc"
