/*
 * Checks that DesktopCalendarBridge hands "show this day" and "new event" requests to whichever
 * calendar application is installed. Fake GNOME Calendar and KOrganizer objects are exported on a
 * separate named connection to the session bus, and each appends a line for every call it receives
 * to a shared list. run() injects a finder of installed programs, a launcher that records instead
 * of starting anything, and an environment reader, then waits for the bridge's asynchronous
 * answer. The tests compare the recorded calls and the answer for application choice, failures, a
 * newer request replacing an older one, and dates written in GNOME Calendar's own locale.
 */
#include "harness/TestEnvironment.h"
#include "platform/linux/DesktopCalendarBridge.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMetaType>

#include <clocale>
#include <memory>
#include <unistd.h>

// Stand-ins for GNOME Calendar and KOrganizer on the private session bus, on
// a connection of their own. Each writes what it is asked into `calls`.
namespace {

// The fakes are registered on the connection with this name; initTestCase opens it and
// cleanupTestCase closes it.
const QString kConnection = QStringLiteral("calendar-applications");

QDBusConnection applicationsBus() {
    return QDBusConnection(kConnection);
}

// One window of GNOME Calendar: its actions.
class FakeGnomeCalendarWindow final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gtk.Actions")
public:
    // calls and failing point into the owning fake application, so windows write to the same log
    // and see failingAction changes made after construction.
    FakeGnomeCalendarWindow(int id, QStringList* calls, const bool* failing)
        : m_id(id), m_calls(calls), m_failing(failing) {}

public Q_SLOTS:
    // When failing, QDBusContext's sendErrorReply turns the call into a D-Bus error, which the
    // bridge reports as "GNOME Calendar did not answer: No such action". Otherwise it logs the
    // window id, the action and the parameter count, for example "window 7: new-event 0".
    void Activate(const QString& name, const QVariantList& parameter, const QVariantMap&) {
        if (*m_failing) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("No such action"));
            return;
        }
        m_calls->append(
            QStringLiteral("window %1: %2 %3").arg(m_id).arg(name).arg(parameter.size()));
    }

private:
    int m_id;
    QStringList* m_calls;
    const bool* m_failing;
};

class FakeGnomeCalendar final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gtk.Application")
public:
    // The application object, the window folder and each window under folder/id are registered
    // before the service name, so every object already exists once the name can be reached.
    FakeGnomeCalendar(QStringList* calls, const QList<int>& windows) : m_calls(calls) {
        applicationsBus().registerObject(DesktopCalendarBridge::gnomeCalendarPath, this,
                                         QDBusConnection::ExportAllSlots);
        // The folder of the windows, even while there is none.
        applicationsBus().registerObject(DesktopCalendarBridge::gnomeCalendarWindows,
                                         &m_windowFolder, QDBusConnection::ExportAllContents);
        for (int id : windows) {
            auto window = std::make_unique<FakeGnomeCalendarWindow>(id, calls, &failingAction);
            applicationsBus().registerObject(DesktopCalendarBridge::gnomeCalendarWindows + "/" +
                                                 QString::number(id),
                                             window.get(), QDBusConnection::ExportAllSlots);
            m_windows.push_back(std::move(window));
        }
        applicationsBus().registerService(DesktopCalendarBridge::gnomeCalendarService);
    }
    ~FakeGnomeCalendar() override {
        applicationsBus().unregisterService(DesktopCalendarBridge::gnomeCalendarService);
        applicationsBus().unregisterObject(DesktopCalendarBridge::gnomeCalendarPath,
                                           QDBusConnection::UnregisterTree);
    }

    // Windows read this through a pointer, so setting it after construction still takes effect.
    bool failingAction = false;

public Q_SLOTS:
    // The options arrive inside platformData as a D-Bus argument, which is why qdbus_cast is used.
    // When no date is passed, the line ends in "date=".
    int CommandLine(const QDBusObjectPath&, const QList<QByteArray>& arguments,
                    const QVariantMap& platformData) {
        const QVariantMap options =
            qdbus_cast<QVariantMap>(platformData.value(QStringLiteral("options")));
        m_calls->append(QStringLiteral("command line %1 date=%2")
                            .arg(QString::fromUtf8(arguments.join(' ')),
                                 options.value(QStringLiteral("date")).toString()));
        return 0;
    }

private:
    QStringList* m_calls;
    // Exported with ExportAllContents at the windows path, so the folder exists even when no
    // window is registered.
    QObject m_windowFolder;
    std::vector<std::unique_ptr<FakeGnomeCalendarWindow>> m_windows;
};

class FakeKOrganizer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.Korganizer.Calendar")
public:
    explicit FakeKOrganizer(QStringList* calls) : m_calls(calls) {
        applicationsBus().registerObject(DesktopCalendarBridge::korganizerPath, this,
                                         QDBusConnection::ExportAllSlots);
        applicationsBus().registerService(DesktopCalendarBridge::korganizerService);
    }
    ~FakeKOrganizer() override {
        applicationsBus().unregisterService(DesktopCalendarBridge::korganizerService);
        applicationsBus().unregisterObject(DesktopCalendarBridge::korganizerPath);
    }

public Q_SLOTS:
    // openEventEditor quotes its text, so an editor opened with no text is logged as ''.
    void goDate(const QDate& date) { m_calls->append("goDate " + date.toString(Qt::ISODate)); }
    void openEventEditor(const QString& text) { m_calls->append("openEventEditor '" + text + "'"); }

private:
    QStringList* m_calls;
};

using Keeper = CalendarApplication::Keeper;

} // namespace

// Lets std::optional<QDate> serve as a test data column; an empty optional means a request without
// a day.
Q_DECLARE_METATYPE(std::optional<QDate>)

class CalendarBridgeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void handsOverToTheInstalledApplication_data();
    void handsOverToTheInstalledApplication();
    void failuresAreAnswered_data();
    void failuresAreAnswered();
    void aNewerRequestOvertakesAnOlderOne();
    void gnomeCalendarIsHandedTheDayInItsOwnLocale_data();
    void gnomeCalendarIsHandedTheDayInItsOwnLocale();

private:
    // Runs one request with these programs installed; what was launched or
    // called goes into `calls`, the answer is returned.
    std::optional<QString>
    run(const QStringList& installed, bool launchWorks,
        const std::function<void(DesktopCalendarBridge&, CalendarApplication::Done)>& request);

    // Shared by run's launcher and by every fake, in the order the calls happen.
    QStringList m_calls;
    // The environment the fake GNOME Calendar runs with.
    QByteArray m_environment = "LANG=C";
};

void CalendarBridgeTest::initTestCase() {
    // GNOME Calendar is told its day in the dates of the C library's locale.
    setlocale(LC_TIME, "C");
    // Needed so CommandLine's QList<QByteArray> argument can be carried over D-Bus.
    qDBusRegisterMetaType<QList<QByteArray>>();
    QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection).isConnected());
}

void CalendarBridgeTest::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(kConnection);
}

std::optional<QString> CalendarBridgeTest::run(
    const QStringList& installed, bool launchWorks,
    const std::function<void(DesktopCalendarBridge&, CalendarApplication::Done)>& request) {
    DesktopCalendarBridge bridge;
    // The finder reports /usr/bin/<program> for installed names and an empty string for anything
    // else.
    bridge.setFinder([installed](const QString& program) {
        return installed.contains(program) ? "/usr/bin/" + program : QString();
    });
    // The fakes are served by this process, so only this process's pid gets m_environment; any
    // other pid gets an empty environment.
    bridge.setEnvironmentReader(
        [this](quint32 pid) { return pid == quint32(getpid()) ? m_environment : QByteArray(); });
    // Nothing is started. The launch is recorded as "launch <program> <arguments>" and succeeds or
    // fails according to launchWorks.
    bridge.setLauncher([this, launchWorks](const QString& program, const QStringList& arguments) {
        m_calls.append((QStringList{"launch", program} + arguments).join(' '));
        return launchWorks;
    });
    bool answered = false;
    std::optional<QString> error;
    request(bridge, [&](const std::optional<QString>& e) {
        answered = true;
        error = e;
    });
    // Never inside the call.
    if (answered)
        return QStringLiteral("answered inside the call");
    // A missing answer or one given synchronously becomes an error string, so QCOMPARE prints what
    // went wrong. An empty optional means success.
    if (!QTest::qWaitFor([&] { return answered; }, 5000))
        return QStringLiteral("no answer");
    return error;
}

void CalendarBridgeTest::handsOverToTheInstalledApplication_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("newEvent");
    QTest::addColumn<int>("keeper");
    QTest::addColumn<std::optional<QDate>>("day");
    QTest::addColumn<QStringList>("calls");
    const QStringList all{"korganizer", "evolution", "gnome-calendar"};
    const std::optional<QDate> day = QDate(2024, 3, 5);
    const std::optional<QDate> none;
    const int files = int(Keeper::files);
    const int service = int(Keeper::desktopService);

    // With every application installed and the day kept in files, GNOME Calendar is chosen. In the
    // C locale, 5 March 2024 is written as 03/05/24.
    QTest::newRow("day: GNOME Calendar first")
        << all << false << files << day
        << QStringList{"launch /usr/bin/gnome-calendar --date 03/05/24"};
    // When the day belongs to the calendar service, Evolution wins over KOrganizer and receives
    // the day as yyyyMMdd.
    QTest::newRow("day of the calendar service: Evolution before KOrganizer")
        << QStringList{"korganizer", "evolution"} << false << service << day
        << QStringList{"launch /usr/bin/evolution calendar:///?startdate=20240305"};
    QTest::newRow("day of the calendar service, shown by none: the first installed")
        << QStringList{"korganizer"} << false << service << day << QStringList{"goDate 2024-03-05"};
    QTest::newRow("day from files: KOrganizer")
        << QStringList{"korganizer"} << false << files << day << QStringList{"goDate 2024-03-05"};

    // GNOME Calendar is shown the day, and only then asked for the new event,
    // in its newest window.
    QTest::newRow("new event on a day: GNOME Calendar")
        << all << true << files << day
        << QStringList{"command line gnome-calendar date=03/05/24", "window 7: new-event 0"};
    QTest::newRow("new event: GNOME Calendar")
        << all << true << files << none
        << QStringList{"command line gnome-calendar date=", "window 7: new-event 0"};
    // Evolution offers no new-event hand-over for a given day, so it is only shown the day;
    // without a day it opens its calendar component.
    QTest::newRow("new event on a day: Evolution has none, the day")
        << QStringList{"evolution"} << true << files << day
        << QStringList{"launch /usr/bin/evolution calendar:///?startdate=20240305"};
    QTest::newRow("new event: Evolution's calendar")
        << QStringList{"evolution"} << true << files << none
        << QStringList{"launch /usr/bin/evolution --component=calendar"};
    QTest::newRow("new event on a day: KOrganizer's editor starts today, the day")
        << QStringList{"korganizer"} << true << files << day << QStringList{"goDate 2024-03-05"};
    QTest::newRow("new event: KOrganizer's editor")
        << QStringList{"korganizer"} << true << files << none << QStringList{"openEventEditor ''"};
}

void CalendarBridgeTest::handsOverToTheInstalledApplication() {
    QFETCH(QStringList, installed);
    QFETCH(bool, newEvent);
    QFETCH(int, keeper);
    QFETCH(std::optional<QDate>, day);
    QFETCH(QStringList, calls);
    m_calls.clear();
    // Windows 2, 7 and 3 are registered in that order. The rows expect window 7, so the highest id
    // counts as newest, not the last one registered.
    FakeGnomeCalendar gnomeCalendar(&m_calls, {2, 7, 3});
    FakeKOrganizer korganizer(&m_calls);
    const std::optional<QString> error =
        run(installed, true, [&](DesktopCalendarBridge& bridge, CalendarApplication::Done done) {
            if (newEvent)
                bridge.createEvent(day, done);
            else
                bridge.showDay(*day, Keeper(keeper), done);
        });
    QCOMPARE(error, std::optional<QString>());
    QCOMPARE(m_calls, calls);
}

void CalendarBridgeTest::failuresAreAnswered_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("launchWorks");
    QTest::addColumn<QList<int>>("windows");
    QTest::addColumn<bool>("failingAction");
    QTest::addColumn<QString>("error");
    // A window exists, but with nothing installed no application is tried.
    QTest::newRow("nothing installed") << QStringList{} << true << QList<int>{1} << false
                                       << "No calendar application is installed.";
    QTest::newRow("does not start") << QStringList{"evolution"} << false << QList<int>{1} << false
                                    << "evolution could not be started.";
    // No windows at all, while the window folder is still registered, gives this answer.
    QTest::newRow("GNOME Calendar without a window")
        << QStringList{"gnome-calendar"} << true << QList<int>{} << false
        << "GNOME Calendar shows no window.";
    QTest::newRow("GNOME Calendar refuses the action")
        << QStringList{"gnome-calendar"} << true << QList<int>{1} << true
        << "GNOME Calendar did not answer: No such action";
}

void CalendarBridgeTest::failuresAreAnswered() {
    QFETCH(QStringList, installed);
    QFETCH(bool, launchWorks);
    QFETCH(QList<int>, windows);
    QFETCH(bool, failingAction);
    QFETCH(QString, error);
    m_calls.clear();
    FakeGnomeCalendar gnomeCalendar(&m_calls, windows);
    gnomeCalendar.failingAction = failingAction;
    const std::optional<QString> answer = run(
        installed, launchWorks, [](DesktopCalendarBridge& bridge, CalendarApplication::Done done) {
            bridge.createEvent(QDate(2024, 3, 5), done);
        });
    // A success shows up as "(none)", so a missing error is easy to read in the failure message.
    QCOMPARE(answer.value_or("(none)"), error);
}

void CalendarBridgeTest::aNewerRequestOvertakesAnOlderOne() {
    m_calls.clear();
    FakeGnomeCalendar gnomeCalendar(&m_calls, {1});
    QStringList answers;
    const std::optional<QString> error =
        run({"gnome-calendar"}, true,
            [&](DesktopCalendarBridge& bridge, CalendarApplication::Done done) {
                // The first request's callback must never run once a newer request replaces it;
                // answers stays empty to confirm this.
                bridge.createEvent(QDate(2024, 3, 5), [&answers](const std::optional<QString>&) {
                    answers.append("first");
                });
                bridge.createEvent(QDate(2024, 3, 6), done);
            });
    QCOMPARE(error, std::optional<QString>());
    // Both days reached the application, but only the newer one gets an editor.
    QCOMPARE(m_calls,
             (QStringList{"command line gnome-calendar date=03/05/24",
                          "command line gnome-calendar date=03/06/24", "window 1: new-event 0"}));
    QVERIFY(answers.isEmpty());
}

void CalendarBridgeTest::gnomeCalendarIsHandedTheDayInItsOwnLocale_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<bool>("newEvent");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    // Ours is C ("03/05/24").
    QTest::newRow("not running: ours, for the one it starts")
        << false << QByteArray() << false << "launch /usr/bin/gnome-calendar --date 03/05/24"
        << "";
    // The explicit length keeps the NUL separators. 25 bytes are "HOME=/x", a NUL,
    // "LANG=de_DE.UTF-8" and a final NUL, and the German form of the day is 05.03.2024.
    QTest::newRow("running in German")
        << true << QByteArray("HOME=/x\0LANG=de_DE.UTF-8\0", 25) << false
        << "launch /usr/bin/gnome-calendar --date 05.03.2024"
        << "";
    QTest::newRow("running in German, told over D-Bus")
        << true << QByteArray("LANG=de_DE.UTF-8") << true
        << "command line gnome-calendar date=05.03.2024"
        << "";
    // 55 bytes hold three NUL-separated entries. LC_ALL=en_US wins over both German settings and
    // gives 03/05/2024, with a four-digit year unlike C.
    QTest::newRow("LC_ALL before LC_TIME before LANG")
        << true << QByteArray("LANG=de_DE.UTF-8\0LC_TIME=de_DE.UTF-8\0LC_ALL=en_US.UTF-8", 55)
        << false << "launch /usr/bin/gnome-calendar --date 03/05/2024"
        << "";
    // The fallback is still launched with our C date, and the answer carries the warning instead
    // of being empty.
    QTest::newRow("running in a locale not installed here: ours, and said")
        << true << QByteArray("LANG=xx_YY.UTF-8") << false
        << "launch /usr/bin/gnome-calendar --date 03/05/24"
        << "GNOME Calendar runs in the locale xx_YY.UTF-8, which is not installed here: it may "
           "not show the day.";
}

void CalendarBridgeTest::gnomeCalendarIsHandedTheDayInItsOwnLocale() {
    QFETCH(bool, running);
    QFETCH(QByteArray, environment);
    QFETCH(bool, newEvent);
    QFETCH(QString, call);
    QFETCH(QString, error);
    // When a locale named in the environment gives no result from localeDate, the row is skipped
    // because the expected date could not be produced here.
    for (const char* locale : {"de_DE.UTF-8", "en_US.UTF-8"}) {
        if (environment.contains(locale) && !DesktopCalendarBridge::localeDate({}, locale))
            QSKIP(qPrintable(QString("the locale %1 is not installed").arg(locale)));
    }
    m_calls.clear();
    m_environment = environment;
    // With no fake registered, GNOME Calendar counts as not running and is launched with our own
    // date.
    std::optional<FakeGnomeCalendar> gnomeCalendar;
    if (running)
        gnomeCalendar.emplace(&m_calls, QList<int>{1});
    const std::optional<QString> answer =
        run({"gnome-calendar"}, true,
            [newEvent](DesktopCalendarBridge& bridge, CalendarApplication::Done done) {
                if (newEvent)
                    bridge.createEvent(QDate(2024, 3, 5), done);
                else
                    bridge.showDay(QDate(2024, 3, 5), Keeper::files, done);
            });
    // Restored before the comparisons, because a failing QCOMPARE returns early and would
    // otherwise leave the next rows with this environment.
    m_environment = "LANG=C";
    QCOMPARE(answer.value_or(QString()), error);
    // value(0) gives an empty string when nothing was recorded, so the comparison fails with a
    // readable value instead of crashing.
    QCOMPARE(m_calls.value(0), call);
}

TARVELO_TEST_MAIN(CalendarBridgeTest)
#include "tst_dbus_calendarbridge.moc"
