/*
 * Tests TimeManager against a Clock helper whose time and zone stay fixed until the test changes
 * them, so every text and tick can be given exact values. The checks cover the UTC offset labels,
 * which world-clock zones are picked around the local one, the formatted time and date, and how a
 * zone is found from /etc/localtime and /etc/timezone style files when the system's zone is
 * unknown. The last tests drive the tick timer through the watcher count, start and stop: ticks
 * fall on second boundaries and run only while a view watches an enabled, started manager.
 */
#include "features/time/TimeManager.h"
#include "harness/TestEnvironment.h"
#include "support/Watchers.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A clock that stands still until the test moves it, in a zone the test picks.
struct Clock {
    QDateTime now;
    QTimeZone zone;
    // The zone name is passed as IANA id bytes; an unknown name gives an invalid QTimeZone.
    Clock(const QDateTime& at, const char* zoneId) : now(at), zone(QByteArray(zoneId)) {}
    // The returned lambdas read now and zone when called, so changing the fields later moves the
    // manager's clock without rebuilding it.
    TimeManager::Clock clock() {
        return [this] { return now; };
    }
    TimeManager::ZoneSource zoneSource() {
        return [this] { return zone; };
    }
};

// Builds instants in UTC so expected local texts depend only on the zone under test.
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

QStringList cities(const QList<WorldClockEntry>& entries) {
    QStringList names;
    for (const WorldClockEntry& entry : entries)
        names.append(entry.cityName);
    return names;
}

} // namespace

class TimeManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixes US English so 12-hour times and English month and zone names are what the rows expect.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void offsetLabels_data();
    void offsetLabels();
    void nearbyZones_data();
    void nearbyZones();
    void texts_data();
    void texts();
    void unknownZoneFallsBackToTheSystemFiles_data();
    void unknownZoneFallsBackToTheSystemFiles();
    void unknownSystemZoneKeepsTheClockShowing();
    void switchedOffStartSchedulesNothing();
    void ticksOnceASecondWhileWatched();
};

void TimeManagerTest::offsetLabels_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("label");
    QTest::newRow("UTC") << 0 << "UTC+0";
    // 5 × 3600 + 1800 = 19800 s is 5 h 30 min, written as hours and two-digit minutes.
    QTest::newRow("half hour east") << 5 * 3600 + 1800 << "UTC+5:30";
    QTest::newRow("quarter hour east") << 5 * 3600 + 2700 << "UTC+5:45";
    QTest::newRow("whole hours west") << -5 * 3600 << "UTC-5";
    QTest::newRow("half hour west") << -(3 * 3600 + 1800) << "UTC-3:30";
    // Below one hour west the sign is still shown, with zero hours.
    QTest::newRow("thirty minutes west") << -1800 << "UTC-0:30";
    QTest::newRow("far east") << 13 * 3600 << "UTC+13";
    // 3659 s is 1 h 0 min 59 s; the 59 seconds are dropped and zero minutes are not written.
    QTest::newRow("seconds are never shown") << 3600 + 59 << "UTC+1";
    // -2147483648 s is 596523 h (2147482800 s) plus 848 s, which is 14 min 8 s; the label keeps
    // hours and minutes.
    QTest::newRow("lowest int") << std::numeric_limits<int>::min() << "UTC-596523:14";
}

void TimeManagerTest::offsetLabels() {
    QFETCH(int, offset);
    QFETCH(QString, label);
    QCOMPARE(WorldClockEntry::offsetLabel(offset), label);
}

void TimeManagerTest::nearbyZones_data() {
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QStringList>("expected");
    const QDateTime winter = utc(2024, 1, 15, 12, 0);
    // Paris is left out; the distance order is London, Cairo, Azores, Istanbul, Moscow.
    QTest::newRow("Paris in winter")
        << winter << "Europe/Paris"
        << QStringList{"Azores", "London", "Cairo", "Istanbul", "Moscow"};
    // Half an hour from Kolkata on either side: Karachi comes first (table order).
    QTest::newRow("half-hour zone")
        << winter << "Asia/Kolkata"
        << QStringList{"Istanbul", "Dubai", "Karachi", "Dhaka", "Bangkok"};
    // Istanbul and Moscow share the local offset: both are left out.
    QTest::newRow("two zones at the local offset")
        << winter << "Europe/Moscow"
        << QStringList{"Paris", "Cairo", "Dubai", "Karachi", "Kolkata"};
    QTest::newRow("UTC") << winter << "UTC"
                         << QStringList{"São Paulo", "Azores", "Paris", "Cairo", "Istanbul"};
    // In summer London is an hour ahead of UTC and the Azores are on it.
    QTest::newRow("UTC in summer")
        << utc(2024, 7, 15, 12, 0) << "UTC"
        << QStringList{"Halifax", "São Paulo", "London", "Paris", "Cairo"};
}

void TimeManagerTest::nearbyZones() {
    QFETCH(QDateTime, at);
    QFETCH(QString, zone);
    QFETCH(QStringList, expected);
    Clock clock(at, zone.toLatin1().constData());
    TimeManager manager(clock.clock(), clock.zoneSource());
    const QList<WorldClockEntry> entries = manager.surroundingTimezones();
    QCOMPARE(cities(entries), expected);
    // Each entry's id must equal its QTimeZone id, so entries carry a valid, resolvable zone.
    for (const WorldClockEntry& entry : entries) {
        QVERIFY(entry.timeZone.isValid());
        QCOMPARE(entry.id, QString::fromLatin1(entry.timeZone.id()));
    }
}

void TimeManagerTest::texts_data() {
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("compact");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("zoneText");
    QTest::addColumn<QString>("firstCityTime"); // of the row's first entry
    QTest::addColumn<QString>("firstCityOffset");
    // 14:05:09 UTC in Paris, then UTC+1, is 3:05:09 PM; the first nearby entry at UTC-1 shows 1:05
    // PM.
    QTest::newRow("Paris") << utc(2024, 1, 15, 14, 5, 9) << "Europe/Paris"
                           << "3:05 PM"
                           << "3:05:09 PM"
                           << "Monday, January 15"
                           << "Central European Standard Time (UTC+1)"
                           << "1:05 PM"
                           << "UTC-1";
    // 00:10 UTC plus 5 h 45 min is 5:55 AM in Kathmandu; the first entry at UTC+4 shows 4:10 AM.
    QTest::newRow("Kathmandu") << utc(2024, 3, 1, 0, 10) << "Asia/Kathmandu"
                               << "5:55 AM"
                               << "5:55:00 AM"
                               << "Friday, March 1"
                               << "Nepal Time (UTC+5:45)"
                               << "4:10 AM"
                               << "UTC+4";
}

void TimeManagerTest::texts() {
    QFETCH(QDateTime, at);
    QFETCH(QString, zone);
    QFETCH(QString, compact);
    QFETCH(QString, local);
    QFETCH(QString, date);
    QFETCH(QString, zoneText);
    QFETCH(QString, firstCityTime);
    QFETCH(QString, firstCityOffset);
    Clock clock(at, zone.toLatin1().constData());
    TimeManager manager(clock.clock(), clock.zoneSource());
    QCOMPARE(manager.compactTimeString(), compact);
    QCOMPARE(manager.localTimeString(), local);
    QCOMPARE(manager.localDateString(), date);
    QCOMPARE(manager.localTimezoneString(), zoneText);
    const WorldClockEntry first = manager.surroundingTimezones().first();
    // The entry formats the manager's current instant in its own zone, so one instant serves every
    // city.
    QCOMPARE(first.timeString(manager.currentTime()), firstCityTime);
    QCOMPARE(first.offsetLabel(manager.currentTime()), firstCityOffset);
}

void TimeManagerTest::unknownZoneFallsBackToTheSystemFiles_data() {
    // With an empty link target the test writes a plain file that starts with the TZif bytes, so
    // no zone name can be read from a link.
    QTest::addColumn<QString>("linkTarget");      // empty: /etc/localtime is no link
    QTest::addColumn<QByteArray>("timezoneFile"); // empty: no /etc/timezone
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("from");
    // A link into zoneinfo naming a known zone is used ahead of a timezone file that names another
    // zone.
    QTest::newRow("absolute link")
        << "/usr/share/zoneinfo/Asia/Tokyo" << QByteArray("Europe/Paris\n") << "Asia/Tokyo"
        << "localtime";
    QTest::newRow("relative link")
        << "../usr/share/zoneinfo/America/Denver" << QByteArray() << "America/Denver"
        << "localtime";
    // The link names no known zone, so the timezone file's zone is used and reported as the
    // source.
    QTest::newRow("link to an unknown zone, timezone file")
        << "/usr/share/zoneinfo/Nowhere/Land" << QByteArray("Europe/Paris\n") << "Europe/Paris"
        << "timezone";
    // The link points outside zoneinfo; the file's text is trimmed of spaces and the newline
    // before lookup.
    QTest::newRow("link outside zoneinfo")
        << "/tmp/somewhere" << QByteArray(" Asia/Kolkata \n") << "Asia/Kolkata"
        << "timezone";
    // With nothing usable the result is UTC and the source is left empty.
    QTest::newRow("plain file, no timezone file")
        << QString() << QByteArray() << "UTC" << QString();
    QTest::newRow("unknown everywhere")
        << "/usr/share/zoneinfo/Nowhere/Land" << QByteArray("Nowhere/Else") << "UTC" << QString();
}

void TimeManagerTest::unknownZoneFallsBackToTheSystemFiles() {
    QFETCH(QString, linkTarget);
    QFETCH(QByteArray, timezoneFile);
    QFETCH(QString, zone);
    QFETCH(QString, from);
    QTemporaryDir dir;
    const QString localtime = dir.filePath("localtime");
    const QString timezone = dir.filePath("timezone");
    if (linkTarget.isEmpty()) {
        QFile plain(localtime);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("TZif");
    } else {
        QVERIFY(QFile::link(linkTarget, localtime));
    }
    if (!timezoneFile.isEmpty()) {
        QFile file(timezone);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(timezoneFile);
    }
    QString source;
    // The source out-parameter receives the path of whichever file gave the zone.
    const QTimeZone found = TimeManager::systemFileZone(&source, localtime, timezone);
    QCOMPARE(QString::fromLatin1(found.id()), zone);
    QCOMPARE(source, from.isEmpty() ? QString() : dir.filePath(from));
}

void TimeManagerTest::unknownSystemZoneKeepsTheClockShowing() {
    // The old TZ and whether it was set at all are kept apart, so the guard can tell an empty
    // value from an unset variable when restoring.
    const QByteArray oldTZ = qgetenv("TZ");
    const bool hadTZ = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Nowhere/Land");
    // The scope guard restores TZ on any exit, including a failed check, so later tests see the
    // host's real zone.
    const auto restore = qScopeGuard([&] {
        if (hadTZ)
            qputenv("TZ", oldTZ);
        else
            qunsetenv("TZ");
    });
    QVERIFY(!QTimeZone::systemTimeZone().isValid());

    Clock clock(utc(2024, 1, 15, 14, 5, 9), "UTC");
    LogCapture log;
    // Built without a zone source, so the manager reads the system's zone, which is invalid here
    // and has to be replaced.
    TimeManager manager(clock.clock()); // the system's zone
    const QTimeZone fallback = TimeManager::systemFileZone();
    QVERIFY(fallback.isValid());
    QCOMPARE(manager.localZone(), fallback);
    // The same texts as on the zone the system files name.
    clock.zone = fallback;
    TimeManager onFallback(clock.clock(), clock.zoneSource());
    QVERIFY(!manager.compactTimeString().isEmpty());
    QCOMPARE(manager.compactTimeString(), onFallback.compactTimeString());
    QCOMPARE(manager.localTimeString(), onFallback.localTimeString());
    QVERIFY(!manager.localDateString().isEmpty());
    QCOMPARE(manager.localDateString(), onFallback.localDateString());
    QCOMPARE(manager.localTimezoneString(), onFallback.localTimezoneString());
    QCOMPARE(manager.surroundingTimezones().size(), TimeManager::nearbyZoneCount);
    // Said once, naming the unknown zone and the one used instead.
    const QStringList lines = log.messages("TimeManager");
    // Exactly one message, so the fallback is reported once and not on every lookup.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("Nowhere/Land") &&
                 lines.first().contains(QString::fromLatin1(fallback.id())),
             qPrintable(lines.first()));
}

void TimeManagerTest::switchedOffStartSchedulesNothing() {
    Clock clock(utc(2024, 1, 15, 12, 0), "UTC");
    TimeManager manager(clock.clock(), clock.zoneSource());
    const QDateTime created = manager.currentTime();
    // Switched off before a watcher arrives and before start, so start must schedule nothing and
    // leave the time taken at construction.
    manager.setIsEnabled(false);
    manager.watchers()->add();
    clock.now = clock.now.addSecs(30);
    manager.start();
    QVERIFY(!manager.isTicking());
    QCOMPARE(manager.currentTime(), created);
}

void TimeManagerTest::ticksOnceASecondWhileWatched() {
    // Starts 10 ms before a second boundary so the tests can check that the first tick lands on
    // the turn of the second.
    Clock clock(utc(2024, 1, 15, 12, 0, 0, 990), "UTC");
    TimeManager manager(clock.clock(), clock.zoneSource());
    QSignalSpy ticks(&manager, &TimeManager::currentTimeChanged);
    clock.now = clock.now.addMSecs(1);
    manager.start();
    // A repeated start must not create a second timer, which the child count below checks.
    manager.start(); // twice: one timer
    // Started with nothing on screen: the time is taken once, nothing ticks.
    QCOMPARE(manager.currentTime(), clock.now);
    QVERIFY(!manager.isTicking());
    QCOMPARE(manager.findChildren<QTimer*>().size(), 1);

    // The first view sees the time of now at once; the next tick waits for
    // the turn of the second.
    clock.now = utc(2024, 1, 15, 12, 0, 0, 995);
    // The first watcher refreshes the time at once and arms the timer for the next second
    // boundary.
    manager.watchers()->add();
    QCOMPARE(manager.currentTime(), clock.now);
    QTimer* timer = manager.findChild<QTimer*>();
    QVERIFY(timer->isActive());
    // At 995 ms the boundary is 5 ms away; up to 5 ms more is allowed, so the interval is at most
    // 10 ms.
    QVERIFY(timer->interval() <= 1000 - 995 + 5);
    clock.now = utc(2024, 1, 15, 12, 0, 1, 3);
    const int before = int(ticks.size());
    QVERIFY(ticks.wait(1000));
    QCOMPARE(ticks.size(), before + 1);
    QCOMPARE(manager.currentTime(), clock.now);
    // 3 ms into the second: the one after is 1002 ms away.
    QCOMPARE(timer->interval(), 1002);

    // Ticking lasts while any view is on screen.
    manager.watchers()->add();
    manager.watchers()->remove();
    QVERIFY(manager.isTicking());
    manager.watchers()->remove();
    QVERIFY(!manager.isTicking());
    // The clock moves on after ticking has stopped, so an unchanged current time proves no tick
    // ran during the wait.
    clock.now = clock.now.addSecs(5);
    QTest::qWait(20);
    QCOMPARE(manager.currentTime(), utc(2024, 1, 15, 12, 0, 1, 3));

    // Stopped, a view coming ticks nothing.
    manager.stop();
    manager.watchers()->add();
    QVERIFY(!manager.isTicking());
    QCOMPARE(manager.currentTime(), utc(2024, 1, 15, 12, 0, 1, 3));
    QCOMPARE(manager.compactTimeString(), QString("12:00 PM"));
    manager.start();
    QVERIFY(manager.isTicking());
    QCOMPARE(manager.currentTime(), clock.now);
}

TARVELO_TEST_MAIN(TimeManagerTest)
#include "tst_timemanager.moc"
