/*
 * Tests the desktop calendar store while the calendar service's registry name is held on the
 * session bus by an object that takes GetManagedObjects calls but never replies. initTestCase
 * exports that object, claims the name and writes an Evolution calendar "Work" and a folder
 * calendar "Home". Each test then builds a DesktopCalendarStore against this registry. One
 * shortens the registry deadline to 300 ms and expects the service to end absent, never serving,
 * with events read from files. The other keeps the service's own limit and expects the files to
 * answer while the service is still undecided.
 */
#include "CalendarStoreTesting.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/DesktopCalendarStore.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QElapsedTimer>
#include <QSignalSpy>

using namespace CalendarStoreTesting;

namespace {

// The window, 09:00 to 12:00 UTC on 5 March, holds both written events: Dentist at 09:30 and
// Review at 10:00.
const QDateTime kFrom = utc(QStringLiteral("2024-03-05T09:00:00"));
const QDateTime kTo = utc(QStringLiteral("2024-03-05T12:00:00"));

// Holds the name of the calendar service's registry and takes its questions,
// but never answers them, as a registry that hangs would.
class SilentRegistry : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public:
    // Counts every call received; the registry is shared by both tests, so each test compares
    // against the count it saw at its start.
    int asked = 0;

public Q_SLOTS:
    void GetManagedObjects() {
        // With a delayed reply, Qt sends no automatic empty answer when the slot returns; since
        // none is ever sent, the caller only ends its wait on its own timeout.
        setDelayedReply(true);
        ++asked;
    }
};

} // namespace

class CalendarRegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void registryThatNeverAnswersLeavesTheFilesServing();
    void foldersAnswerWhileTheRegistryHangs();

private:
    // A member, so it stays exported for as long as the test object lives, across every test.
    SilentRegistry registry;
};

void CalendarRegistryTest::initTestCase() {
    CalendarFileReader::setSharedModulePath(QStringLiteral(TARVELO_ICALENDAR_MODULE));
    if (!QFile::exists(QStringLiteral(TARVELO_CALENDAR_SERVICE_MODULE)))
        QSKIP("The calendar service's module was not built");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    // The object is exported before the name is claimed, so no call can reach the name before the
    // path answers it.
    QVERIFY(bus.registerObject(QStringLiteral("/org/gnome/evolution/dataserver/SourceManager"),
                               &registry, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QString::fromLatin1(CalendarServiceModule::registryService)));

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

void CalendarRegistryTest::registryThatNeverAnswersLeavesTheFilesServing() {
    const int asked = registry.asked;
    CalendarServiceStore::Options options;
    options.modulePath = QStringLiteral(TARVELO_CALENDAR_SERVICE_MODULE);
    // Set to 300 so the log line counted below reads "within 300 ms".
    options.timing.registryDeadlineMs = 300;
    LogCapture log;
    DesktopCalendarStore store(options);
    QSignalSpy changes(&store, &CalendarStore::changed);
    QSignalSpy serving(&store.service(), &CalendarServiceStore::servingChanged);

    const QList<Event> events = fetch(store, kFrom, kTo);
    QTRY_COMPARE_WITH_TIMEOUT(store.service().state(), CalendarServiceStore::State::absent, 30000);
    // The module's question may reach this thread after its own deadline.
    QTRY_VERIFY_WITH_TIMEOUT(registry.asked > asked, 30000);
    // No servingChanged at all: the service went from undecided to absent without ever serving.
    QCOMPARE(serving.count(), 0);
    // Evolution's calendar is read from its folder, as files.
    QCOMPARE(eventsOf(events, QStringLiteral("Work")),
             QStringList{QStringLiteral("Review@2024-03-05T10:00:00Z")});
    for (const Event& event : events)
        QCOMPARE(event.calendar->keeper, CalendarStore::Calendar::Keeper::files);
    // With no service taking them over, Evolution's calendars stay among the files the reader
    // reads.
    QVERIFY(store.files().leftOutEvolutionCalendars().isEmpty());
    QVERIFY(log.messages(QStringLiteral("CalendarService"))
                .filter(QStringLiteral("did not come up within 300 ms"))
                .size() == 1);
}

void CalendarRegistryTest::foldersAnswerWhileTheRegistryHangs() {
    // The service's own time limit for its registry.
    CalendarServiceStore::Options options;
    options.modulePath = QStringLiteral(TARVELO_CALENDAR_SERVICE_MODULE);
    DesktopCalendarStore store(options);
    QSignalSpy changes(&store, &CalendarStore::changed);

    // Fetched at once, before the registry's silence has decided anything.
    const QList<Event> events = fetch(store, kFrom, kTo);
    // Answered while it is still open whether the service serves.
    QVERIFY(store.service().state() == CalendarServiceStore::State::probing ||
            store.service().state() == CalendarServiceStore::State::loading);
    QCOMPARE(eventsOf(events, QStringLiteral("Work")),
             QStringList{QStringLiteral("Review@2024-03-05T10:00:00Z")});
    QCOMPARE(eventsOf(events, QStringLiteral("Home")),
             QStringList{QStringLiteral("Dentist@2024-03-05T09:30:00Z")});
    for (const Event& event : events)
        QCOMPARE(event.calendar->keeper, CalendarStore::Calendar::Keeper::files);
    // The service is being reached all the same: its registry has an owner.
    QTRY_COMPARE_WITH_TIMEOUT(store.service().state(), CalendarServiceStore::State::loading, 30000);
}

TARVELO_TEST_MAIN(CalendarRegistryTest)
#include "tst_dbus_calendarregistry.moc"
