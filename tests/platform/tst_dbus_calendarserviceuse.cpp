/*
 * Checks that the desktop calendar store only uses the desktop calendar service when the user
 * keeps calendars in it, and never starts that service itself. A calendar kept in plain files
 * under `dataHome()/calendars/home` is written once and must answer every fetch, whatever the
 * service does. The data-driven test writes an Evolution source description and/or a built-in
 * calendar file, builds a store whose module path does not exist, and checks the decided state,
 * one log line, and that no service name or client library appeared. The second test starts the
 * registry over the bus, waits for the store to serve, then adds a source and fetches on each
 * `changed` signal until its events come from the service.
 */
#include "CalendarServiceTesting.h"
#include "CalendarStoreTesting.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/DesktopCalendarStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QSignalSpy>

using namespace CalendarStoreTesting;

namespace {

// The window runs from 09:00 to 12:00 UTC, so it holds the 09:30 "Dentist" event and the 10:00
// "Review" and "Lunch" events.
const QDateTime kFrom = utc(QStringLiteral("2024-03-05T09:00:00"));
const QDateTime kTo = utc(QStringLiteral("2024-03-05T12:00:00"));
// Used to check that the bus can activate the registry, as the name to start, and as the
// destination of `CreateSources`.
const QString kRegistry = QString::fromLatin1(CalendarServiceModule::registryService);

// The names of the desktop's calendar service that have an owner on the bus.
QStringList serviceNamesOnTheBus() {
    const QDBusReply<QStringList> names =
        QDBusConnection::sessionBus().interface()->registeredServiceNames();
    // `filter` keeps every name that contains this prefix, so an empty result means no name of the
    // service has an owner.
    return names.value().filter(QStringLiteral("org.gnome.evolution.dataserver."));
}

// Whether the service's client library is mapped into this process.
bool clientLibraryMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable maps file counts as "not mapped", which lets the `!clientLibraryMapped()`
    // checks pass and makes the positive check fail.
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libecal");
}

// The tests that need the registry to be started on demand skip when the bus cannot activate it.
bool registryActivatable() {
    const QDBusReply<QStringList> names =
        QDBusConnection::sessionBus().interface()->activatableServiceNames();
    return names.value().contains(kRegistry);
}

// Only the two `evolution` folders are removed, so the Home file calendar written in
// `initTestCase` survives every row.
void clearCalendars() {
    QDir(configHome() + QStringLiteral("/evolution")).removeRecursively();
    QDir(dataHome() + QStringLiteral("/evolution")).removeRecursively();
}

// A local-backend calendar source with the given display name; used for the "Work" row and for the
// "Extra" source created over the bus.
QByteArray localSource(const QByteArray& title) {
    return "[Data Source]\nDisplayName=" + title +
           "\nEnabled=true\nParent=local-stub\n\n[Calendar]\nBackendName=local\n"
           "Color=#ff8800\nSelected=true\n";
}

CalendarServiceStore::State decidedState(DesktopCalendarStore& store) {
    bool decided = false;
    store.service().whenDecided([&] { decided = true; });
    // QTRY macros `return` on failure, which a function that returns a value cannot do, so the
    // wait runs inside a void lambda. After a timeout the failure is recorded and the current
    // state is still returned.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(decided, 30000); }();
    return store.service().state();
}

} // namespace

class CalendarServiceUseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void usedOnlyWhereTheUserKeepsCalendarsInIt_data();
    void usedOnlyWhereTheUserKeepsCalendarsInIt();
    void startsReadingWhenItsRegistryAppears();
};

void CalendarServiceUseTest::initTestCase() {
    // Events are compared as UTC strings such as `2024-03-05T09:30:00Z`.
    qputenv("TZ", "UTC");
    CalendarFileReader::setSharedModulePath(QStringLiteral(TARVELO_ICALENDAR_MODULE));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // A calendar of files, which answers whatever the service does.
    writeFile(dataHome() + QStringLiteral("/calendars/home/displayname"), "Home\n");
    writeFile(dataHome() + QStringLiteral("/calendars/home/a.ics"),
              calendar("BEGIN:VEVENT\nUID:h1\nSUMMARY:Dentist\nDTSTART:20240305T093000Z\n"
                       "DTEND:20240305T100000Z\nEND:VEVENT"));
}

void CalendarServiceUseTest::usedOnlyWhereTheUserKeepsCalendarsInIt_data() {
    // A source description in Evolution's folder, by name, and the
    // components of its built-in calendar's file.
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("descriptionText");
    QTest::addColumn<QByteArray>("calendarComponents");
    QTest::addColumn<bool>("used");
    // What the registry writes by itself when it first starts.
    const QByteArray proxy = "[Data Source]\nDisplayName=Default Proxy Settings\nEnabled=true\n"
                             "Parent=\n\n[Proxy]\nMethod=default\n";
    const QByteArray event = "BEGIN:VEVENT\nUID:w1\nSUMMARY:Review\nDTSTART:20240305T100000Z\n"
                             "DTEND:20240305T110000Z\nEND:VEVENT";
    // No description and no calendar file: nothing to decide from, so the store must not use the
    // service.
    QTest::newRow("nothing of the service's") << QString() << QByteArray() << QByteArray() << false;
    // A description with no `[Calendar]` section does not count as a user's calendar.
    QTest::newRow("the registry's own description")
        << "system-proxy" << proxy << QByteArray() << false;
    // A calendar file holding only a time zone and no event does not count either.
    QTest::newRow("a calendar without events")
        << QString() << QByteArray() << QByteArray("BEGIN:VTIMEZONE\nTZID:UTC\nEND:VTIMEZONE")
        << false;
    QTest::newRow("a description of the user's")
        << "work" << localSource("Work") << QByteArray() << true;
    QTest::newRow("a calendar holding events") << QString() << QByteArray() << event << true;
}

void CalendarServiceUseTest::usedOnlyWhereTheUserKeepsCalendarsInIt() {
    QFETCH(QString, description);
    QFETCH(QByteArray, descriptionText);
    QFETCH(QByteArray, calendarComponents);
    QFETCH(bool, used);
    // Only the rows that expect the service to be used need it installed. The others must leave it
    // alone in any case.
    if (used && !registryActivatable())
        QSKIP("evolution-data-server is not installed");
    clearCalendars();
    if (!description.isEmpty())
        writeFile(configHome() + QStringLiteral("/evolution/sources/%1.source").arg(description),
                  descriptionText);
    if (!calendarComponents.isEmpty())
        writeFile(dataHome() + QStringLiteral("/evolution/calendar/system/calendar.ics"),
                  calendar(calendarComponents));

    // The module is not there: the decision shows without the service
    // being started.
    CalendarServiceStore::Options options;
    // With the module missing, even the "used" rows cannot load it. So the decision shows as
    // `absent` rather than `serving`, and the service is never started.
    options.modulePath = testEnvironment().root() + QStringLiteral("/no-such-module.so");
    LogCapture log;
    DesktopCalendarStore store(options);
    QSignalSpy changes(&store, &CalendarStore::changed);
    // The files answer whatever the service does.
    QCOMPARE(eventsOf(fetch(store, kFrom, kTo), QStringLiteral("Home")),
             QStringList{QStringLiteral("Dentist@2024-03-05T09:30:00Z")});
    // Used rows end `absent` because the module cannot load. The others end `waiting`, left alone
    // until the registry appears.
    QCOMPARE(decidedState(store),
             used ? CalendarServiceStore::State::absent : CalendarServiceStore::State::waiting);
    // Exactly one message of the matching kind must be logged in the CalendarService category, not
    // one per fetch.
    QCOMPARE(log.messages(QStringLiteral("CalendarService"))
                 .filter(used ? QStringLiteral("keeps calendars in")
                              : QStringLiteral("left alone until it starts"))
                 .size(),
             1);
    // In every row, nothing of the service owns a name and its client library stays out of the
    // process.
    QCOMPARE(serviceNamesOnTheBus(), QStringList{});
    QVERIFY(!clientLibraryMapped());
}

void CalendarServiceUseTest::startsReadingWhenItsRegistryAppears() {
    if (!QFile::exists(QStringLiteral(TARVELO_CALENDAR_SERVICE_MODULE)))
        QSKIP("The calendar service's module was not built");
    if (!registryActivatable())
        QSKIP("evolution-data-server is not installed");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Started by the bus, the service gets this test's folders.
    if (!CalendarServiceTesting::handTestFoldersToStartedServices().isEmpty())
        QSKIP("The bus keeps its environment");
    clearCalendars();

    CalendarServiceStore::Options options;
    options.modulePath = QStringLiteral(TARVELO_CALENDAR_SERVICE_MODULE);
    DesktopCalendarStore store(options);
    store.service().setChangeDelay(50);
    store.files().setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    QCOMPARE(eventsOf(fetch(store, kFrom, kTo), QStringLiteral("Home")),
             QStringList{QStringLiteral("Dentist@2024-03-05T09:30:00Z")});
    // No source or calendar file of the user's exists yet, so the store waits instead of starting
    // the service.
    QCOMPARE(decidedState(store), CalendarServiceStore::State::waiting);
    QCOMPARE(serviceNamesOnTheBus(), QStringList{});
    QVERIFY(!clientLibraryMapped());

    // Another program starts the service (a GNOME login, after this one)
    // and the user adds a calendar to it.
    QDBusMessage start =
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "StartServiceByName");
    // The arguments are the name to start and a flags value of 0. Activation can be slow, hence
    // the 60-second blocking call.
    start << kRegistry << 0u;
    const QDBusMessage started = bus.call(start, QDBus::Block, 60000);
    QVERIFY2(started.type() == QDBusMessage::ReplyMessage, qPrintable(started.errorMessage()));
    // Only after the registry appears does the store serve and load the client library.
    QTRY_COMPARE_WITH_TIMEOUT(store.service().state(), CalendarServiceStore::State::serving, 30000);
    QVERIFY(clientLibraryMapped());
    QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), 30000);

    // The calendar file lives under the same `extra` name as the key of the source created below.
    writeFile(dataHome() + QStringLiteral("/evolution/calendar/extra/calendar.ics"),
              calendar("BEGIN:VEVENT\nUID:lunch\nSUMMARY:Lunch\nDTSTART:20240305T100000Z\n"
                       "DTEND:20240305T110000Z\nEND:VEVENT"));
    QDBusMessage create = QDBusMessage::createMethodCall(
        kRegistry, QStringLiteral("/org/gnome/evolution/dataserver/SourceManager"),
        QStringLiteral("org.gnome.evolution.dataserver.SourceManager"),
        QStringLiteral("CreateSources"));
    create << QVariant::fromValue(
        QMap<QString, QString>{{QStringLiteral("extra"), QString::fromUtf8(localSource("Extra"))}});
    const QDBusMessage created = bus.call(create, QDBus::Block, 30000);
    QVERIFY2(created.type() == QDBusMessage::ReplyMessage, qPrintable(created.errorMessage()));

    // Each change fetches again, as the calendar does, until the calendar
    // shows as the service's (its file may show it before the service has
    // opened it), once.
    const auto fromService = [](const QList<Event>& events) {
        for (const Event& event : events) {
            if (event.calendar && event.calendar->title == QStringLiteral("Extra"))
                return event.calendar->keeper == CalendarStore::Calendar::Keeper::desktopService;
        }
        return false;
    };
    const QDeadlineTimer deadline(30000);
    qsizetype seen = 0;
    QList<Event> events;
    // The loop fetches only when `changes.count()` has grown since the last fetch, and otherwise
    // sleeps 20 ms. After 30 s the loop ends, and the comparisons below report the failure.
    while (!fromService(events) && !deadline.hasExpired()) {
        if (changes.count() == seen) {
            QTest::qWait(20);
            continue;
        }
        seen = changes.count();
        events = fetch(store, kFrom, kTo);
    }
    // One "Lunch" event and one "Dentist" event each: the file copy of "Extra" and the service's
    // copy must not both show.
    QCOMPARE(eventsOf(events, QStringLiteral("Extra")),
             QStringList{QStringLiteral("Lunch@2024-03-05T10:00:00Z")});
    QCOMPARE(eventsOf(events, QStringLiteral("Home")),
             QStringList{QStringLiteral("Dentist@2024-03-05T09:30:00Z")});
    // Every "Extra" event, not just the first, must be the service's.
    for (const Event& event : events) {
        if (event.calendar && event.calendar->title == QStringLiteral("Extra"))
            QCOMPARE(event.calendar->keeper, CalendarStore::Calendar::Keeper::desktopService);
    }
}

TARVELO_TEST_MAIN(CalendarServiceUseTest)
#include "tst_dbus_calendarserviceuse.moc"
