#include "CalendarServiceTesting.h"
#include "CalendarStoreTesting.h"
#include "harness/LocalHttpServer.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/CalendarServiceStore.h"
#include "platform/linux/DesktopCalendarStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <sys/stat.h>

using namespace CalendarStoreTesting;

Q_DECLARE_METATYPE(CalendarServiceStore::Options)

namespace {

using Keeper = CalendarStore::Calendar::Keeper;

const QDateTime kFrom = utc(QStringLiteral("2024-03-04T00:00:00"));
const QDateTime kTo = utc(QStringLiteral("2024-03-06T00:00:00"));

// An answer's wait for a calendar that is still opening: longer than a
// loaded machine takes to gather the calendars that open, so that only the
// ones held open miss it.
constexpr int kLongAnswerDeadlineMs = 15000;

CalendarServiceStore::Options serviceOptions() {
    CalendarServiceStore::Options options;
    options.modulePath = QStringLiteral(TARVELO_CALENDAR_SERVICE_MODULE);
    options.timing.answerDeadlineMs = kLongAnswerDeadlineMs;
    return options;
}

QByteArray localSource(const QByteArray& title, const QByteArray& color, bool enabled = true,
                       bool selected = true) {
    return "[Data Source]\nDisplayName=" + title + "\nEnabled=" + (enabled ? "true" : "false") +
           "\nParent=local-stub\n\n[Calendar]\nBackendName=local\nColor=" + color +
           "\nSelected=" + (selected ? "true" : "false") + "\n";
}

// A web calendar (webcal) at 127.0.0.1:<port><path>.
QByteArray webSource(const QByteArray& title, quint16 port, const QByteArray& path) {
    return "[Data Source]\nDisplayName=" + title +
           "\nEnabled=true\nParent=webcal-stub\n\n[Calendar]\nBackendName=webcal\n"
           "Color=#3366cc\nSelected=true\n\n[Authentication]\nHost=127.0.0.1\nPort=" +
           QByteArray::number(port) +
           "\nMethod=none\n\n[Security]\nMethod=none\n\n[WebDAV Backend]\nResourcePath=" + path +
           "\n\n[Offline]\nStaysOnline=true\n";
}

// Evolution's source registry, told over the bus as calendar applications
// tell it.
struct SourceRegistry {
    static QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(CalendarServiceModule::registryService), path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message);
    }

    static bool create(const QString& uid, const QByteArray& text) {
        const QMap<QString, QString> sources{{uid, QString::fromUtf8(text)}};
        return call(root, "org.gnome.evolution.dataserver.SourceManager", "CreateSources",
                    {QVariant::fromValue(sources)})
                   .type() == QDBusMessage::ReplyMessage;
    }

    static bool write(const QString& uid, const QByteArray& text) {
        const QString path = pathOf(uid);
        return !path.isEmpty() && call(path, "org.gnome.evolution.dataserver.Source.Writable",
                                       "Write", {QString::fromUtf8(text)})
                                          .type() == QDBusMessage::ReplyMessage;
    }

    static bool remove(const QString& uid) {
        const QString path = pathOf(uid);
        return !path.isEmpty() &&
               call(path, "org.gnome.evolution.dataserver.Source.Removable", "Remove", {}).type() ==
                   QDBusMessage::ReplyMessage;
    }

    static QString pathOf(const QString& uid) {
        const QDBusMessage introspection =
            call(root, "org.freedesktop.DBus.Introspectable", "Introspect", {});
        const QString xml = introspection.arguments().value(0).toString();
        static const QRegularExpression node(QStringLiteral("<node name=\"(Source_[0-9]+)\""));
        for (auto match = node.globalMatch(xml); match.hasNext();) {
            const QString path = root + u'/' + match.next().captured(1);
            const QDBusMessage reply = call(path, "org.freedesktop.DBus.Properties", "Get",
                                            {"org.gnome.evolution.dataserver.Source", "UID"});
            if (reply.arguments().value(0).value<QDBusVariant>().variant().toString() == uid)
                return path;
        }
        return {};
    }

    static inline const QString root =
        QStringLiteral("/org/gnome/evolution/dataserver/SourceManager");
};

// A local calendar of the service, `uid`, holding one event (a VEVENT's
// lines without BEGIN and END), as calendar applications make it: its file
// in the folder the service keeps for it, then its source told to the
// registry.
bool addLocalCalendar(const QByteArray& uid, const QByteArray& title, const QByteArray& color,
                      const QByteArray& event) {
    writeFile(dataHome() + "/evolution/calendar/" + QString::fromLatin1(uid) + "/calendar.ics",
              calendar("BEGIN:VEVENT\n" + event + "\nEND:VEVENT"));
    return SourceRegistry::create(QString::fromLatin1(uid), localSource(title, color));
}

// One calendar opened through the service's calendar factory, as ECalClient
// opens it; it stays open while this lives.
class ServiceCalendar {
public:
    explicit ServiceCalendar(const QString& uid) {
        const QDBusMessage opened =
            call(QStringLiteral("org.gnome.evolution.dataserver.Calendar8"),
                 QStringLiteral("/org/gnome/evolution/dataserver/CalendarFactory"),
                 QStringLiteral("org.gnome.evolution.dataserver.CalendarFactory"),
                 QStringLiteral("OpenCalendar"), {uid});
        if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2) {
            m_error = opened.errorMessage();
            return;
        }
        m_path = opened.arguments().at(0).toString();
        m_service = opened.arguments().at(1).toString();
        if (!calendarCall(QStringLiteral("Open"), {}))
            m_path.clear();
    }

    bool isOpen() const { return !m_path.isEmpty(); }
    QString error() const { return m_error; }

    bool create(const QByteArray& event) {
        return calendarCall(QStringLiteral("CreateObjects"),
                            {QStringList{QString::fromUtf8(event)}, 0u});
    }
    bool modify(const QByteArray& event) {
        return calendarCall(QStringLiteral("ModifyObjects"),
                            {QStringList{QString::fromUtf8(event)}, QStringLiteral("this"), 0u});
    }

private:
    static QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 30000);
    }

    bool calendarCall(const QString& method, const QVariantList& arguments) {
        const QDBusMessage reply =
            call(m_service, m_path, QStringLiteral("org.gnome.evolution.dataserver.Calendar"),
                 method, arguments);
        m_error = reply.errorMessage();
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QString m_service;
    QString m_path;
    QString m_error;
};

// A daily stand-up in a zone only the calendar defines, whose occurrence of
// 5 March moved out of the window; a day off; a review.
const QByteArray kWorkEvents = R"(
BEGIN:VTIMEZONE
TZID:Office Time
BEGIN:STANDARD
DTSTART:19700101T000000
TZOFFSETFROM:+0300
TZOFFSETTO:+0300
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
UID:standup
SUMMARY:Stand-up
DTSTART;TZID=Office Time:20240301T100000
DTEND;TZID=Office Time:20240301T101500
RRULE:FREQ=DAILY;COUNT=10
END:VEVENT
BEGIN:VEVENT
UID:standup
RECURRENCE-ID:20240305T070000Z
SUMMARY:Stand-up
DTSTART;TZID=Office Time:20240309T120000
DTEND;TZID=Office Time:20240309T121500
END:VEVENT
BEGIN:VEVENT
UID:dayoff
SUMMARY:Day off
DTSTART;VALUE=DATE:20240305
DTEND;VALUE=DATE:20240306
END:VEVENT
BEGIN:VEVENT
UID:review
SUMMARY:Review
DTSTART:20240305T100000Z
DTEND:20240305T110000Z
END:VEVENT)";

const QStringList kWorkSeen{"Day off@2024-03-05T00:00:00Z", "Review@2024-03-05T10:00:00Z",
                            "Stand-up@2024-03-04T07:00:00Z"};

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

std::optional<CalendarStore::Calendar> calendarTitled(const QList<Event>& events,
                                                      const QString& title) {
    for (const Event& event : events) {
        if (event.calendar && event.calendar->title == title)
            return event.calendar;
    }
    return std::nullopt;
}

// Fetches again after each change the store reports (first at once with
// `now`), until the answer is what `wanted` looks for.
bool showsAfterChanges(CalendarStore& store, QSignalSpy& changes,
                       const std::function<bool(const QList<Event>&)>& wanted,
                       int timeoutMs = 30000, bool now = false) {
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype seen = changes.count();
    if (now && wanted(fetch(store, kFrom, kTo)))
        return true;
    while (!deadline.hasExpired()) {
        if (changes.count() == seen) {
            QTest::qWait(20);
            continue;
        }
        seen = changes.count();
        if (wanted(fetch(store, kFrom, kTo)))
            return true;
    }
    return false;
}

// How many lines of `log` say `text`.
qsizetype saidTimes(const LogCapture& log, const QString& text) {
    return log.messages(QStringLiteral("CalendarService")).filter(text).size();
}

const QString kFactory = QString::fromLatin1(CalendarServiceModule::calendarFactoryService);
const QString kRegistry = QString::fromLatin1(CalendarServiceModule::registryService);

// Sends `signal` to the service's processes that own `names` (SIGKILL: as
// when they crash), each once, and returns once the bus has seen each name
// go (the store may start them again right after, so their going is seen on
// the bus's own record of owners).
bool killService(const QStringList& names, int signal = SIGKILL) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QDBusServiceWatcher watcher;
    watcher.setConnection(QDBusConnection::sessionBus());
    watcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    watcher.setWatchedServices(names);
    QSignalSpy gone(&watcher, &QDBusServiceWatcher::serviceUnregistered);
    QSet<uint> pids;
    for (const QString& name : names) {
        const QDBusReply<uint> pid = bus->servicePid(name);
        if (!pid.isValid())
            return false;
        pids.insert(pid.value());
    }
    for (const uint pid : std::as_const(pids)) {
        if (::kill(pid_t(pid), signal) != 0)
            return false;
    }
    return QTest::qWaitFor([&] { return gone.count() == names.size(); }, 10000);
}

// The names of the service's processes on the bus: the registry, the
// factories and what they started.
QStringList serviceNamesOnTheBus() {
    const QDBusReply<QStringList> names =
        QDBusConnection::sessionBus().interface()->registeredServiceNames();
    return names.value().filter(QRegularExpression("^org\\.gnome\\.evolution\\.dataserver\\."));
}

// Sets a variable of the environment the bus starts services with.
bool setActivationEnvironment(const QString& name, const QString& value) {
    QDBusMessage update =
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "UpdateActivationEnvironment");
    update << QVariant::fromValue(QMap<QString, QString>{{name, value}});
    return QDBusConnection::sessionBus().call(update).type() == QDBusMessage::ReplyMessage;
}

// Where the events of the calendar titled `title` come from.
QSet<Keeper> keepersOf(const QList<Event>& events, const QString& title) {
    QSet<Keeper> keepers;
    for (const Event& event : events) {
        if (event.calendar && event.calendar->title == title)
            keepers.insert(event.calendar->keeper);
    }
    return keepers;
}

} // namespace

class CalendarServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void localCalendarWithTitleColourRepetitionsAndZones();
    void webSubscriptionFetchedByTheServiceShows();
    void addedRecolouredAndDisabledSourcesShowWithoutRestart();
    void eventsChangedThroughTheServiceShowWithoutRestart();
    void serviceAndFilesMergeWithoutDoubles();
    void calendarDeletedInTheServiceIsNotReadFromItsFolder();
    void unreachableCalendarHoldsUpNoLaterAnswer();
    void calendarSlowerThanEveryAnswerStillShows();
    void calendarStillOpeningShowsOnceTheServiceHasOpenedIt();
    void calendarsComeBackAfterTheCalendarFactoryRestarts();
    void calendarsAreFollowedAgainAfterTheWholeServiceRestarts();
    void offlineSubscriptionShowsFromTheServicesCopy();
    void localCalendarShowsFromItsFileUntilTheSlowServiceHasIt();
    void serviceThatCannotStartAgainLeavesItsFilesShowing();
    void lettingGoClosesTheServiceAndAComebackReadsAfresh();
    void withoutTheServiceTheFilesAloneServe_data();
    void withoutTheServiceTheFilesAloneServe();
};

void CalendarServiceTest::initTestCase() {
    qputenv("TZ", "UTC");
    tzset();
    CalendarFileReader::setSharedModulePath(QStringLiteral(TARVELO_ICALENDAR_MODULE));
    if (!QFile::exists(QStringLiteral(TARVELO_CALENDAR_SERVICE_MODULE)))
        QSKIP("The calendar service's module was not built");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QSKIP("No session bus");
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    if (!activatable.value().contains(QString::fromLatin1(CalendarServiceModule::registryService)))
        QSKIP("evolution-data-server is not installed");

    // The service starts with the bus's environment: it gets this test's
    // folders, and settings that stay in memory.
    const QString kept = CalendarServiceTesting::handTestFoldersToStartedServices();
    if (!kept.isEmpty())
        QSKIP(qPrintable("The bus keeps its environment: " + kept));

    writeEvolutionCalendar("work", localSource("Work", "#ff8800"), kWorkEvents);
    writeEvolutionCalendar("hidden", localSource("Hidden", "#000000", true, false),
                           "BEGIN:VEVENT\nUID:secret\nSUMMARY:Secret\n"
                           "DTSTART:20240305T100000Z\nEND:VEVENT");
    writeFile(dataHome() + "/calendars/home/displayname", "Home\n");
    writeFile(dataHome() + "/calendars/home/a.ics",
              calendar("BEGIN:VEVENT\nUID:h1\nSUMMARY:Dentist\nDTSTART:20240305T093000Z\n"
                       "DTEND:20240305T100000Z\nEND:VEVENT"));

    // The first use starts the service; where it cannot, there is nothing to try.
    LogCapture log;
    CalendarServiceStore store(serviceOptions());
    fetch(store, kFrom, kTo, 60000);
    if (!store.isServing()) {
        const QStringList lines = log.messages("CalendarService");
        QSKIP(qPrintable("evolution-data-server cannot start here: " + lines.join("; ")));
    }
}

void CalendarServiceTest::localCalendarWithTitleColourRepetitionsAndZones() {
    CalendarServiceStore store(serviceOptions());
    const QList<Event> events = fetch(store, kFrom, kTo);
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::fullAccess);
    QCOMPARE(sorted(eventsOf(events, "Work")), kWorkSeen);
    QCOMPARE(calendarTitled(events, "Work"),
             std::optional(CalendarStore::Calendar{"Work", QColor(0xff, 0x88, 0x00),
                                                   Keeper::desktopService}));
    // A calendar that is not selected is not shown.
    QCOMPARE(eventsOf(events, "Hidden"), QStringList{});
    for (const Event& event : events) {
        if (event.title == QStringLiteral("Day off")) {
            QVERIFY(event.isAllDay);
            QCOMPARE(event.endDate, QDate(2024, 3, 5).startOfDay().addDays(1).addSecs(-1));
        }
    }
}

void CalendarServiceTest::webSubscriptionFetchedByTheServiceShows() {
    LocalHttpServer server;
    QVERIFY(server.listen());
    LocalHttpServer::Response response;
    response.headers = {{"Content-Type", "text/calendar"}};
    response.body = calendar("BEGIN:VEVENT\nUID:leap\nSUMMARY:Spring fair\n"
                             "DTSTART:20240304T120000Z\nDTEND:20240304T130000Z\nEND:VEVENT");
    server.setResponse("/fair.ics", response);

    // The service now and then leaves the opening of a calendar just added
    // unanswered: it is asked again past the wait.
    CalendarServiceStore store(serviceOptions());
    store.setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    QCOMPARE(eventsOf(fetch(store, kFrom, kTo), "Fairs"), QStringList{});

    QVERIFY(SourceRegistry::create("fairs", webSource("Fairs", server.port(), "/fair.ics")));
    QVERIFY(showsAfterChanges(
        store, changes,
        [](const QList<Event>& events) {
            return eventsOf(events, "Fairs") == QStringList{"Spring fair@2024-03-04T12:00:00Z"};
        },
        60000));
    QVERIFY(!server.requests().isEmpty());
    QCOMPARE(server.requests().first().path(), QStringLiteral("/fair.ics"));
    QVERIFY(SourceRegistry::remove("fairs"));
}

void CalendarServiceTest::addedRecolouredAndDisabledSourcesShowWithoutRestart() {
    CalendarServiceStore store(serviceOptions());
    store.setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    QCOMPARE(eventsOf(fetch(store, kFrom, kTo), "Extra"), QStringList{});

    QVERIFY(addLocalCalendar("extra", "Extra", "#112233",
                             "UID:lunch\nSUMMARY:Lunch\nDTSTART:20240305T120000Z\n"
                             "DTEND:20240305T130000Z"));
    QVERIFY(showsAfterChanges(store, changes, [](const QList<Event>& events) {
        return eventsOf(events, "Extra") == QStringList{"Lunch@2024-03-05T12:00:00Z"} &&
               calendarTitled(events, "Extra")->color == QColor(0x11, 0x22, 0x33);
    }));

    QVERIFY(SourceRegistry::write("extra", localSource("Extra", "#00cc00")));
    QVERIFY(showsAfterChanges(store, changes, [](const QList<Event>& events) {
        const auto extra = calendarTitled(events, "Extra");
        return extra && extra->color == QColor(0x00, 0xcc, 0x00);
    }));

    QVERIFY(SourceRegistry::write("extra", localSource("Extra", "#00cc00", false)));
    QVERIFY(showsAfterChanges(store, changes, [](const QList<Event>& events) {
        return eventsOf(events, "Extra").isEmpty() && !eventsOf(events, "Work").isEmpty();
    }));
}

void CalendarServiceTest::eventsChangedThroughTheServiceShowWithoutRestart() {
    CalendarServiceStore store(serviceOptions());
    store.setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    QCOMPARE(sorted(eventsOf(fetch(store, kFrom, kTo), "Work")), kWorkSeen);

    ServiceCalendar work("work");
    QVERIFY2(work.isOpen(), qPrintable(work.error()));
    QVERIFY2(work.create("BEGIN:VEVENT\r\nUID:planning\r\nSUMMARY:Planning\r\n"
                         "DTSTART:20240304T150000Z\r\nDTEND:20240304T160000Z\r\nEND:VEVENT\r\n"),
             qPrintable(work.error()));
    QVERIFY(showsAfterChanges(store, changes, [](const QList<Event>& events) {
        return sorted(eventsOf(events, "Work")) ==
               sorted(kWorkSeen + QStringList{"Planning@2024-03-04T15:00:00Z"});
    }));

    // Moved out of the window, it goes.
    QVERIFY2(work.modify("BEGIN:VEVENT\r\nUID:planning\r\nSUMMARY:Planning\r\n"
                         "DTSTART:20240310T150000Z\r\nDTEND:20240310T160000Z\r\nEND:VEVENT\r\n"),
             qPrintable(work.error()));
    QVERIFY(showsAfterChanges(store, changes, [](const QList<Event>& events) {
        return sorted(eventsOf(events, "Work")) == kWorkSeen;
    }));
}

void CalendarServiceTest::serviceAndFilesMergeWithoutDoubles() {
    DesktopCalendarStore store(serviceOptions());
    QSignalSpy changes(&store, &CalendarStore::changed);
    // The files answer at once; the service's calendars join with a change.
    QVERIFY(!eventsOf(fetch(store, kFrom, kTo), "Home").isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(store.service().isServing(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), 30000);
    const QList<Event> events = fetch(store, kFrom, kTo);
    // Handed over by the service, Evolution's calendars are not read as files.
    QVERIFY(store.files().leftOutEvolutionCalendars().contains(QSet<QString>{"work", "hidden"}));
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::fullAccess);
    // Evolution's own calendar comes once, from the service; the vdir from the files.
    QCOMPARE(sorted(eventsOf(events, "Work")), kWorkSeen);
    QCOMPARE(eventsOf(events, "Home"), QStringList{"Dentist@2024-03-05T09:30:00Z"});
    QCOMPARE(calendarTitled(events, "Work")->keeper, Keeper::desktopService);
    QCOMPARE(calendarTitled(events, "Home")->keeper, Keeper::files);
    QCOMPARE(eventsOf(events, "Hidden"), QStringList{});
}

void CalendarServiceTest::calendarDeletedInTheServiceIsNotReadFromItsFolder() {
    // Two local calendars of the service, each with an event.
    const QString syncFolder = dataHome() + "/evolution/calendar/sync";
    QVERIFY(addLocalCalendar("sync", "Sync", "#aa0000",
                             "UID:sync1\nSUMMARY:Team Sync\nDTSTART:20240304T120000Z\n"
                             "DTEND:20240304T130000Z"));
    QVERIFY(addLocalCalendar("family", "Family", "#00aa00",
                             "UID:family1\nSUMMARY:Piano lesson\nDTSTART:20240304T170000Z\n"
                             "DTEND:20240304T180000Z"));
    auto tidy = qScopeGuard([&] {
        SourceRegistry::remove("family");
        QDir(syncFolder).removeRecursively();
    });

    DesktopCalendarStore store(serviceOptions());
    store.service().setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    QVERIFY(showsAfterChanges(
        store, changes,
        [](const QList<Event>& events) {
            return eventsOf(events, "Sync") == QStringList{"Team Sync@2024-03-04T12:00:00Z"} &&
                   eventsOf(events, "Family") == QStringList{"Piano lesson@2024-03-04T17:00:00Z"} &&
                   keepersOf(events, "Sync") == QSet<Keeper>{Keeper::desktopService};
        },
        30000, true));

    // Deleted as calendar applications delete it: the service forgets its
    // description and keeps its folder until it next starts. Its event goes
    // within a few seconds, under no title, and stays gone.
    QVERIFY(SourceRegistry::remove("sync"));
    const auto withoutSync = [](const QList<Event>& events) {
        for (const Event& event : events) {
            if (event.title == QStringLiteral("Team Sync"))
                return false;
        }
        return eventsOf(events, "Family") == QStringList{"Piano lesson@2024-03-04T17:00:00Z"};
    };
    QVERIFY(showsAfterChanges(store, changes, withoutSync, 5000));
    QVERIFY(QFile::exists(syncFolder + "/calendar.ics"));
    QTest::qWait(300);
    QVERIFY(withoutSync(fetch(store, kFrom, kTo)));
}

void CalendarServiceTest::unreachableCalendarHoldsUpNoLaterAnswer() {
    // A web calendar whose server is gone: the service does not get it open.
    quint16 port = 0;
    {
        LocalHttpServer gone;
        QVERIFY(gone.listen());
        port = gone.port();
    }
    QVERIFY(SourceRegistry::create("gone", webSource("Gone", port, "/gone.ics")));
    CalendarServiceStore store(serviceOptions());
    QCOMPARE(sorted(eventsOf(fetch(store, kFrom, kTo, kLongAnswerDeadlineMs + 30000), "Work")),
             kWorkSeen);
    // The next answer does not wait for it again: waiting would take longer
    // than it may.
    QCOMPARE(sorted(eventsOf(fetch(store, kFrom, kTo, kLongAnswerDeadlineMs - 3000), "Work")),
             kWorkSeen);
    QVERIFY(SourceRegistry::remove("gone"));
}

void CalendarServiceTest::calendarSlowerThanEveryAnswerStillShows() {
    // No calendar answers within a millisecond: each answer leaves them all
    // out, and each calendar reports a change once it has been gathered. The
    // answer after that change is given from what was gathered, rather than
    // from a new view that would again come too late.
    CalendarServiceStore::Options options = serviceOptions();
    options.timing.answerDeadlineMs = 1;
    CalendarServiceStore store(options);
    store.setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    QVERIFY(showsAfterChanges(
        store, changes,
        [](const QList<Event>& events) { return sorted(eventsOf(events, "Work")) == kWorkSeen; },
        30000, true));
}

void CalendarServiceTest::calendarStillOpeningShowsOnceTheServiceHasOpenedIt() {
    // The service reads a local calendar's file when it opens it: a pipe in
    // its place holds the opening until the test writes the events.
    const QString pipe = dataHome() + "/evolution/calendar/held/calendar.ics";
    QVERIFY(QDir().mkpath(QFileInfo(pipe).path()));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(SourceRegistry::create("held", localSource("Held", "#884400")));

    CalendarServiceStore::Options options = serviceOptions();
    options.timing.firstRetryMs = 100;
    options.timing.longestRetryMs = 600;
    LogCapture log;
    DesktopCalendarStore store(options);
    store.service().setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    // While it opens, the other calendars show: the service's first answer
    // leaves it out once its wait is over (before the service serves, the
    // files answer without asking it) ...
    const auto othersOnly = [](const QList<Event>& events) {
        return sorted(eventsOf(events, "Work")) == kWorkSeen &&
               eventsOf(events, "Home") == QStringList{"Dentist@2024-03-05T09:30:00Z"} &&
               eventsOf(events, "Held").isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(store.service().isServing(), 30000);
    const QList<Event> first = fetch(store, kFrom, kTo, kLongAnswerDeadlineMs + 30000);
    QVERIFY(othersOnly(first));
    QCOMPARE(calendarTitled(first, "Work")->keeper, Keeper::desktopService);
    // ... and later answers do not wait for it: waiting again would take
    // longer than they may.
    QVERIFY(othersOnly(fetch(store, kFrom, kTo, kLongAnswerDeadlineMs - 3000)));
    // Asked again and again (each try joins the opening under way), it is
    // said to be slow once.
    QTest::qWait(3 * options.timing.longestRetryMs);
    QCOMPARE(saidTimes(log, "The calendar \"Held\" is slow to open"), 1);

    QFile file(pipe);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(calendar("BEGIN:VEVENT\nUID:held1\nSUMMARY:Quarterly plan\n"
                        "DTSTART:20240304T090000Z\nDTEND:20240304T100000Z\nEND:VEVENT"));
    file.close();
    QVERIFY(showsAfterChanges(store, changes, [](const QList<Event>& events) {
        return eventsOf(events, "Held") == QStringList{"Quarterly plan@2024-03-04T09:00:00Z"} &&
               sorted(eventsOf(events, "Work")) == kWorkSeen;
    }));
    QCOMPARE(saidTimes(log, "\"Held\""), 1);
    QVERIFY(SourceRegistry::remove("held"));
}

void CalendarServiceTest::calendarsComeBackAfterTheCalendarFactoryRestarts() {
    CalendarServiceStore store(serviceOptions());
    store.setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    QCOMPARE(sorted(eventsOf(fetch(store, kFrom, kTo), "Work")), kWorkSeen);

    // The part of the service that opens calendars ends, as when it crashes.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QString factory = QStringLiteral("org.gnome.evolution.dataserver.Calendar8");
    const QDBusReply<uint> pid = bus->servicePid(factory);
    QVERIFY2(pid.isValid(), qPrintable(pid.error().message()));
    // The store may start the factory again as soon as it is gone, so its
    // going is seen on the bus's own record of owners, not by asking later.
    QDBusServiceWatcher watcher(factory, QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForUnregistration);
    QSignalSpy gone(&watcher, &QDBusServiceWatcher::serviceUnregistered);
    QCOMPARE(::kill(pid_t(pid.value()), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty(), 10000);

    // An application adds an event, which starts it again.
    ServiceCalendar work("work");
    QVERIFY2(work.isOpen(), qPrintable(work.error()));
    QVERIFY2(work.create("BEGIN:VEVENT\r\nUID:retro\r\nSUMMARY:Retro\r\n"
                         "DTSTART:20240305T140000Z\r\nDTEND:20240305T150000Z\r\nEND:VEVENT\r\n"),
             qPrintable(work.error()));
    QVERIFY(showsAfterChanges(store, changes, [](const QList<Event>& events) {
        return sorted(eventsOf(events, "Work")) ==
               sorted(kWorkSeen + QStringList{"Retro@2024-03-05T14:00:00Z"});
    }));
    // Changes after that show as well.
    QVERIFY2(work.modify("BEGIN:VEVENT\r\nUID:retro\r\nSUMMARY:Retro\r\n"
                         "DTSTART:20240310T140000Z\r\nDTEND:20240310T150000Z\r\nEND:VEVENT\r\n"),
             qPrintable(work.error()));
    QVERIFY(showsAfterChanges(store, changes, [](const QList<Event>& events) {
        return sorted(eventsOf(events, "Work")) == kWorkSeen;
    }));
}

void CalendarServiceTest::calendarsAreFollowedAgainAfterTheWholeServiceRestarts() {
    // Two local calendars of the service, each with an event.
    const QString choresFolder = dataHome() + "/evolution/calendar/chores";
    QVERIFY(addLocalCalendar("chores", "Chores", "#0000aa",
                             "UID:chores1\nSUMMARY:Laundry\nDTSTART:20240304T080000Z\n"
                             "DTEND:20240304T090000Z"));
    QVERIFY(addLocalCalendar("garden", "Garden", "#00aaaa",
                             "UID:garden1\nSUMMARY:Planting\nDTSTART:20240305T150000Z\n"
                             "DTEND:20240305T160000Z"));
    auto tidy = qScopeGuard([&] {
        SourceRegistry::remove("garden");
        SourceRegistry::remove("chores");
        QDir(choresFolder).removeRecursively();
    });

    LogCapture log;
    DesktopCalendarStore store(serviceOptions());
    store.service().setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    const auto gardenFromService = [](const QList<Event>& events) {
        return eventsOf(events, "Garden") == QStringList{"Planting@2024-03-05T15:00:00Z"} &&
               keepersOf(events, "Garden") == QSet<Keeper>{Keeper::desktopService};
    };
    QVERIFY(showsAfterChanges(
        store, changes,
        [&](const QList<Event>& events) {
            return gardenFromService(events) &&
                   eventsOf(events, "Chores") == QStringList{"Laundry@2024-03-04T08:00:00Z"} &&
                   keepersOf(events, "Chores") == QSet<Keeper>{Keeper::desktopService};
        },
        30000, true));

    // Every part of the service ends at once, as in an upgrade or with
    // `evolution --force-shutdown`, and the bus starts it again.
    const QStringList names = serviceNamesOnTheBus();
    QVERIFY2(names.contains(kRegistry) && names.contains(kFactory), qPrintable(names.join(", ")));
    QVERIFY(killService(names, SIGTERM));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(kRegistry), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(saidTimes(log, "The desktop's calendar service is back"), 1, 15000);

    // Followed again: a calendar deleted now goes, and the other stays.
    QVERIFY(SourceRegistry::remove("chores"));
    QVERIFY(showsAfterChanges(
        store, changes,
        [&](const QList<Event>& events) {
            for (const Event& event : events) {
                if (event.title == QStringLiteral("Laundry"))
                    return false;
            }
            return gardenFromService(events);
        },
        15000, true));
    QCOMPARE(saidTimes(log, "The desktop's calendar service has stopped"), 1);
}

void CalendarServiceTest::withoutTheServiceTheFilesAloneServe_data() {
    QTest::addColumn<CalendarServiceStore::Options>("options");
    QTest::addColumn<CalendarServiceStore::State>("state");
    CalendarServiceStore::Options missingModule = serviceOptions();
    missingModule.modulePath = testEnvironment().root() + "/no-such-module.so";
    QTest::newRow("module missing") << missingModule << CalendarServiceStore::State::absent;
    // Until it appears on the bus.
    CalendarServiceStore::Options absentService = serviceOptions();
    absentService.serviceName = "org.example.NoCalendarService";
    QTest::newRow("service absent") << absentService << CalendarServiceStore::State::waiting;
}

void CalendarServiceTest::withoutTheServiceTheFilesAloneServe() {
    QFETCH(CalendarServiceStore::Options, options);
    QFETCH(CalendarServiceStore::State, state);
    DesktopCalendarStore store(options);
    QSignalSpy changes(&store, &CalendarStore::changed);
    QTRY_COMPARE_WITH_TIMEOUT(store.service().state(), state, 30000);
    const QList<Event> events = fetch(store, kFrom, kTo);
    QVERIFY(store.files().leftOutEvolutionCalendars().isEmpty());
    // Evolution's calendars are read from its folders, as files.
    QCOMPARE(sorted(eventsOf(events, "Work")), kWorkSeen);
    QCOMPARE(eventsOf(events, "Home"), QStringList{"Dentist@2024-03-05T09:30:00Z"});
    QCOMPARE(calendarTitled(events, "Work")->keeper, Keeper::files);
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::fullAccess);
}

void CalendarServiceTest::offlineSubscriptionShowsFromTheServicesCopy() {
    // A web calendar the service has read once, and keeps a copy of.
    auto server = std::make_unique<LocalHttpServer>();
    QVERIFY(server->listen());
    LocalHttpServer::Response response;
    response.headers = {{"Content-Type", "text/calendar"}};
    response.body = calendar("BEGIN:VEVENT\nUID:trip\nSUMMARY:Field trip\n"
                             "DTSTART:20240304T080000Z\nDTEND:20240304T170000Z\nEND:VEVENT");
    server->setResponse("/trips.ics", response);
    QVERIFY(SourceRegistry::create("trips", webSource("Trips", server->port(), "/trips.ics")));
    const auto tripShows = [](const QList<Event>& events) {
        return eventsOf(events, "Trips") == QStringList{"Field trip@2024-03-04T08:00:00Z"};
    };
    {
        CalendarServiceStore store(serviceOptions());
        store.setChangeDelay(50);
        QSignalSpy changes(&store, &CalendarStore::changed);
        QVERIFY(showsAfterChanges(store, changes, tripShows, 60000, true));
    }

    // Offline at the next login: the server cannot be reached, and the
    // service opens the calendar anew. Its copy answers at once; the
    // calendar never reports itself connected.
    server.reset();
    QVERIFY(killService({kFactory}));
    CalendarServiceStore::Options options = serviceOptions();
    options.timing.answerDeadlineMs = 30000;
    CalendarServiceStore store(options);
    QElapsedTimer answered;
    answered.start();
    QVERIFY(tripShows(fetch(store, kFrom, kTo)));
    QVERIFY2(answered.elapsed() < options.timing.answerDeadlineMs,
             "the answer waited for the calendar to connect");
    QVERIFY(SourceRegistry::remove("trips"));
}

void CalendarServiceTest::localCalendarShowsFromItsFileUntilTheSlowServiceHasIt() {
    // A connection to the service begins once those let go of before it
    // have ended, and letting go talks to the service: one that serves
    // shows that nothing of an earlier test is waiting on it any more.
    CalendarServiceStore earlier(serviceOptions());
    QVERIFY(!fetch(earlier, kFrom, kTo).isEmpty());
    QVERIFY(earlier.isServing());

    // A loaded login: the part of the service that opens calendars is
    // there but does not answer yet.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QDBusReply<uint> factory = bus->servicePid(kFactory);
    QVERIFY2(factory.isValid(), qPrintable(factory.error().message()));
    QCOMPARE(::kill(pid_t(factory.value()), SIGSTOP), 0);
    auto resume = qScopeGuard([&] { ::kill(pid_t(factory.value()), SIGCONT); });

    CalendarServiceStore::Options options = serviceOptions();
    options.timing.answerDeadlineMs = 300;
    DesktopCalendarStore store(options);
    store.service().setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    // Each answer shows Evolution's calendar once, from its file while the
    // service holds it back ...
    const auto fromFile = [](const QList<Event>& events) {
        return sorted(eventsOf(events, "Work")) == kWorkSeen &&
               keepersOf(events, "Work") == QSet<Keeper>{Keeper::files};
    };
    QVERIFY(fromFile(fetch(store, kFrom, kTo)));
    QTRY_VERIFY_WITH_TIMEOUT(store.service().isServing(), 30000);
    for (int answer = 0; answer < 3; ++answer)
        QVERIFY(fromFile(fetch(store, kFrom, kTo)));

    // ... and from the service once it has opened and read it, with no
    // answer in between that misses it or shows it twice.
    resume.dismiss();
    QCOMPARE(::kill(pid_t(factory.value()), SIGCONT), 0);
    bool alwaysOnce = true;
    QVERIFY(showsAfterChanges(store, changes, [&](const QList<Event>& events) {
        alwaysOnce = alwaysOnce && sorted(eventsOf(events, "Work")) == kWorkSeen;
        return keepersOf(events, "Work") == QSet<Keeper>{Keeper::desktopService};
    }));
    QVERIFY(alwaysOnce);
    QVERIFY(store.files().leftOutEvolutionCalendars().contains("work"));
}

void CalendarServiceTest::serviceThatCannotStartAgainLeavesItsFilesShowing() {
    CalendarServiceStore::Options options = serviceOptions();
    options.timing.firstRetryMs = 100;
    options.timing.longestRetryMs = 400;
    LogCapture log;
    DesktopCalendarStore store(options);
    store.service().setChangeDelay(50);
    QSignalSpy changes(&store, &CalendarStore::changed);
    const auto from = [](Keeper keeper) {
        return [keeper](const QList<Event>& events) {
            return sorted(eventsOf(events, "Work")) == kWorkSeen &&
                   keepersOf(events, "Work") == QSet<Keeper>{keeper};
        };
    };
    QVERIFY(showsAfterChanges(store, changes, from(Keeper::desktopService), 30000, true));

    // The service ends, and cannot be started again: its libraries are
    // broken for whatever the bus starts.
    const QString brokenLibraries = testEnvironment().root() + "/broken-libraries";
    QVERIFY(QDir().mkpath(brokenLibraries));
    QFile library(brokenLibraries + "/libedataserver-1.2.so.27");
    QVERIFY(library.open(QIODevice::WriteOnly));
    library.write(QByteArray(4096, 'x'));
    library.close();
    QVERIFY(setActivationEnvironment("LD_LIBRARY_PATH", brokenLibraries));
    auto mend = qScopeGuard([] { setActivationEnvironment("LD_LIBRARY_PATH", QString()); });
    QVERIFY(killService({kRegistry, kFactory}));

    // Evolution's calendar is read from its file again, at once.
    QVERIFY(showsAfterChanges(store, changes, from(Keeper::files), 10000));
    QTest::qWait(3 * options.timing.longestRetryMs);
    QCOMPARE(saidTimes(log, "The desktop's calendar service has stopped"), 1);
    QCOMPARE(saidTimes(log, "The desktop's calendar service cannot be started again"), 1);
    QVERIFY(from(Keeper::files)(fetch(store, kFrom, kTo)));

    // Once it can start, it is started again, and serves again.
    mend.dismiss();
    QVERIFY(setActivationEnvironment("LD_LIBRARY_PATH", QString()));
    QVERIFY(showsAfterChanges(store, changes, from(Keeper::desktopService), 30000));
    QCOMPARE(saidTimes(log, "The desktop's calendar service is back"), 1);
}

void CalendarServiceTest::lettingGoClosesTheServiceAndAComebackReadsAfresh() {
    DesktopCalendarStore store(serviceOptions());
    store.service().setChangeDelay(50);
    QObject listener;
    QSignalSpy changes(&store, &CalendarStore::changed);
    connect(&store, &CalendarStore::changed, &listener, [] {});
    const auto fromService = [](const QList<Event>& events) {
        return keepersOf(events, "Work") == QSet<Keeper>{Keeper::desktopService};
    };
    QVERIFY(showsAfterChanges(store, changes, fromService, 30000, true));

    // Nobody follows the calendars any more (switched off): the service's
    // calendars are let go, and nothing of it is asked meanwhile.
    changes.clear();
    listener.disconnect();
    disconnect(&store, &CalendarStore::changed, nullptr, nullptr);
    QTRY_COMPARE(store.service().state(), CalendarServiceStore::State::unused);
    QVERIFY(store.files().leftOutEvolutionCalendars().isEmpty());
    const QByteArray offsite = "BEGIN:VEVENT\r\nUID:offsite\r\nSUMMARY:Offsite\r\n"
                               "DTSTART:20240305T160000Z\r\nDTEND:20240305T170000Z\r\n"
                               "END:VEVENT\r\n";
    ServiceCalendar work("work");
    QVERIFY2(work.isOpen(), qPrintable(work.error()));
    QVERIFY2(work.create(offsite), qPrintable(work.error()));

    // Followed again, it is found out afresh and read as it is now.
    QSignalSpy again(&store, &CalendarStore::changed);
    QVERIFY(showsAfterChanges(
        store, again,
        [](const QList<Event>& events) {
            return eventsOf(events, "Work").contains("Offsite@2024-03-05T16:00:00Z") &&
                   keepersOf(events, "Work") == QSet<Keeper>{Keeper::desktopService};
        },
        30000, true));
    QCOMPARE(store.service().state(), CalendarServiceStore::State::serving);
    // Out of the window again, for the tests after this one.
    QVERIFY2(work.modify(QByteArray(offsite).replace("20240305", "20240310")),
             qPrintable(work.error()));
}

TARVELO_TEST_MAIN(CalendarServiceTest)
#include "tst_dbus_calendarservice.moc"
