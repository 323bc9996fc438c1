/*
 * Tests CalendarManager, which fetches events from a CalendarStore over a window starting at its
 * clock's now, keeps them as sorted CalendarEventModel lists and plans its own refreshes. The
 * Fixture wires a FakeCalendarStore and a FakeSleepMonitor into a manager whose clock reads the
 * fixture's `now`, so a test moves time by assigning that field. Tests drive the manager through
 * start, stop, fetchEvents, store change posts, status announcements, wake-ups and the refresh
 * timer's timeout. They check the fetch ranges the store records, the listed ids, emitted signals
 * and the timer settings. With holdFetches set, fetches stay pending until answerFetch or
 * answerLatest supplies a result, which lets tests choose the order in which answers arrive.
 */
#include "fakes/FakeCalendarStore.h"
#include "fakes/FakeSleepMonitor.h"
#include "features/calendar/CalendarManager.h"
#include "harness/TestEnvironment.h"

#include <QSignalSpy>
#include <QTimer>

namespace {

using Event = CalendarStore::Event;
using Status = CalendarStore::AuthorizationStatus;

// The fixed UTC instant that all event offsets and fetch ranges in these tests are measured from.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);

// Offsets are in minutes from kNow. Every event is put in the same red "Work" calendar, so model
// colour and calendar title checks have known values.
Event storeEvent(const QString& id, const QString& title, int startMinutes, int endMinutes) {
    Event e;
    e.identifier = id;
    e.title = title;
    e.startDate = kNow.addSecs(startMinutes * 60);
    e.endDate = kNow.addSecs(endMinutes * 60);
    e.calendar = CalendarStore::Calendar{QStringLiteral("Work"), QColor(Qt::red)};
    return e;
}

struct Fixture {
    FakeCalendarStore store;
    FakeSleepMonitor sleep;
    std::unique_ptr<CalendarManager> manager;
    QDateTime now = kNow;

    // The status is set before the manager exists, so the manager sees it from the first start.
    // The clock lambda reads this->now on every call, so reassigning `now` moves the manager's
    // time.
    explicit Fixture(Status status = Status::fullAccess) {
        store.setStatus(status);
        manager = std::make_unique<CalendarManager>(&store, &sleep);
        manager->setClock([this] { return now; });
    }
    QStringList ids() const {
        QStringList out;
        for (const CalendarEventModel& e : manager->events())
            out.append(e.id);
        return out;
    }
    // Finds the timer by its object name and returns null if the manager has no child with that
    // name.
    QTimer* refreshTimer() const {
        return manager->findChild<QTimer*>(QStringLiteral("refreshTimer"));
    }
    // Answers the latest held fetch as a store does: with the events that
    // overlap the range asked for.
    void answerLatest(const QList<Event>& all) {
        // Precondition: at least one fetch has been recorded; only the latest one is answered.
        const FakeCalendarStore::Fetch& fetch = store.fetches.last();
        QList<Event> overlapping;
        for (const Event& e : all) {
            // Both bounds are strict. An event ending exactly at the fetch start, or starting
            // exactly at its end, is left out; later tests rely on this.
            if (e.startDate < fetch.end && e.endDate > fetch.start)
                overlapping.append(e);
        }
        // The latest fetch's index is its position in the recorded list.
        store.answerFetch(int(store.fetches.size()) - 1, overlapping);
    }
};

} // namespace

class CalendarManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fetchAsksForTheNextDayAndSortsStably();
    void storeEventsBecomeModels();
    void nextUpcomingEventAtTheEdges_data();
    void nextUpcomingEventAtTheEdges();
    void startObservesOnceAndStopEndsRefreshes();
    void withoutAccessTheListWaitsForAChangeOrALaterStart();
    void statusFollowsWhatTheStoreLearns_data();
    void statusFollowsWhatTheStoreLearns();
    void calendarOffLeavesTheStatusUnfollowed();
    void answersOfOlderFetchesAreDropped();
    void refreshIsPlannedForWhenTheListChanges_data();
    void refreshIsPlannedForWhenTheListChanges();
    void theWindowMovesWhenItsTimerFires();
    void aWakeFetchesAgainWhileStarted();
};

void CalendarManagerTest::fetchAsksForTheNextDayAndSortsStably() {
    Fixture f;
    f.store.setEvents({storeEvent("c", "C", 60, 90), storeEvent("a", "A", 30, 40),
                       storeEvent("b", "B", 60, 70), storeEvent("all-day", "D", -600, 800),
                       storeEvent("day after", "E", 24 * 60, 25 * 60)});
    QSignalSpy changed(f.manager.get(), &CalendarManager::eventsChanged);
    f.manager->start();
    QCOMPARE(f.store.fetches.size(), 1);
    QCOMPARE(f.store.fetches[0].start, kNow);
    // The day after the window too, to know when its first event comes in.
    QCOMPARE(f.store.fetches[0].end, kNow.addSecs(2 * 86400));
    // The answer is delivered later, not inside start, so the test waits for the signal.
    QTRY_COMPARE(changed.count(), 1);
    // Equal starts keep the store's order; the window ends before the day after.
    QCOMPARE(f.ids(), (QStringList{"all-day", "a", "c", "b"}));

    // The same answer again changes nothing.
    f.manager->fetchEvents();
    QTest::qWait(20);
    // Fetching again with an identical answer must not emit eventsChanged a second time.
    QCOMPARE(changed.count(), 1);
}

void CalendarManagerTest::storeEventsBecomeModels() {
    // `bare` gets no title, while `empty` gets an empty one. The first becomes "Untitled"; the
    // empty one is kept as it is.
    Event bare;
    bare.startDate = kNow;
    bare.endDate = kNow.addSecs(60);
    Event empty = bare;
    empty.title = QString();
    const CalendarEventModel untitled = CalendarEventModel::fromStoreEvent(bare);
    QCOMPARE(untitled.title, QString("Untitled"));
    QCOMPARE(CalendarEventModel::fromStoreEvent(empty).title, QString(""));
    // With no calendar on the event, the model takes the default colour, an empty calendar title
    // and no location.
    QCOMPARE(untitled.calendarColor, CalendarEventModel::defaultCalendarColor());
    QCOMPARE(untitled.calendarTitle, QString(""));
    QVERIFY(!untitled.location);
    // A fresh identifier each time, in the upper-case 36-character form.
    QCOMPARE(untitled.id.size(), 36);
    QCOMPARE(untitled.id, untitled.id.toUpper());
    QVERIFY(CalendarEventModel::fromStoreEvent(bare).id != untitled.id);

    // With every field set, each one carries over, and the store identifier becomes the id.
    Event full = storeEvent("x", "Review", 0, 30);
    full.location = QStringLiteral("Room 1");
    full.isAllDay = true;
    full.url = QUrl("https://example.org");
    const CalendarEventModel model = CalendarEventModel::fromStoreEvent(full);
    QCOMPARE(model.id, QString("x"));
    QCOMPARE(model.calendarColor, QColor(Qt::red));
    QCOMPARE(model.calendarTitle, QString("Work"));
    QCOMPARE(model.location, std::optional<QString>("Room 1"));
    QVERIFY(model.isAllDay);
    QCOMPARE(model.url, std::optional<QUrl>(QUrl("https://example.org")));
}

void CalendarManagerTest::nextUpcomingEventAtTheEdges_data() {
    // Pairs of start and end minutes. In "ends now", event 1 ends exactly at now and still counts.
    // In "in progress before later", event 0 runs from -10 to +120 and wins over event 1 at +1,
    // although event 1 ends first.
    QTest::addColumn<QList<int>>("spans"); // start and end minutes from now, per event
    QTest::addColumn<QString>("next");
    QTest::newRow("empty") << QList<int>{} << "";
    QTest::newRow("all ended") << QList<int>{-60, -30, -20, -1} << "";
    QTest::newRow("ends now") << QList<int>{-60, -30, -30, 0, 10, 20} << "1";
    QTest::newRow("starts now") << QList<int>{-60, -1, 0, 15} << "1";
    QTest::newRow("ended ones skipped") << QList<int>{-90, -60, 5, 10, 6, 8} << "1";
    QTest::newRow("in progress before later") << QList<int>{-10, 120, 1, 2} << "0";
}

void CalendarManagerTest::nextUpcomingEventAtTheEdges() {
    QFETCH(QList<int>, spans);
    QFETCH(QString, next);
    Fixture f;
    QList<Event> events;
    // Each pair becomes one event whose id is the pair's index; a trailing odd value is ignored.
    for (int i = 0; i + 1 < spans.size(); i += 2)
        events.append(storeEvent(QString::number(i / 2), "E", spans[i], spans[i + 1]));
    f.store.setEvents(events);
    f.manager->start();
    // Ended events stay in the list, so its size matches the input; only nextUpcomingEvent skips
    // them.
    QTRY_COMPARE(f.manager->events().size(), events.size());
    const std::optional<CalendarEventModel> found = f.manager->nextUpcomingEvent();
    QCOMPARE(found ? found->id : QString(), next);
}

void CalendarManagerTest::startObservesOnceAndStopEndsRefreshes() {
    Fixture f;
    f.store.setEvents({storeEvent("a", "A", 10, 20)});
    f.manager->start();
    f.manager->start();
    QVERIFY(f.manager->isObserving());
    QTRY_COMPARE(f.manager->events().size(), 1);
    // Each start fetches, so two starts give two fetches, while observation is set up only once.
    QCOMPARE(f.store.fetches.size(), 2);

    // One change, one fetch, done later rather than inside the notification.
    f.store.setEvents({storeEvent("a", "A", 10, 20), storeEvent("b", "B", 30, 40)});
    f.store.postChange();
    // A posted change does not fetch inside the notification. The fetch count only rises on a
    // later turn of the event loop.
    QCOMPARE(f.store.fetches.size(), 2);
    QTRY_COMPARE(f.store.fetches.size(), 3);
    QTRY_COMPARE(f.manager->events().size(), 2);

    // Stopped, the list nobody keeps up to date any more goes at once, and
    // nothing is fetched.
    QSignalSpy emptied(f.manager.get(), &CalendarManager::eventsChanged);
    f.manager->stop();
    QVERIFY(!f.manager->isObserving());
    QVERIFY(!f.store.hasObservers());
    QCOMPARE(emptied.count(), 1);
    QVERIFY(f.manager->events().isEmpty());
    QVERIFY(!f.manager->nextUpcomingEvent());
    f.store.setEvents({storeEvent("c", "C", 50, 60)});
    f.store.postChange();
    QTest::qWait(20);
    // After stop, a change notice triggers no fetch and the list stays empty.
    QCOMPARE(f.store.fetches.size(), 3);
    QVERIFY(f.manager->events().isEmpty());

    // Started again, it reads afresh.
    f.manager->start();
    // A new start fetches again and lists only what the store holds now.
    QTRY_COMPARE(f.ids(), QStringList{"c"});
}

void CalendarManagerTest::withoutAccessTheListWaitsForAChangeOrALaterStart() {
    Fixture f(Status::notDetermined);
    QCOMPARE(f.manager->authorizationStatus(), Status::notDetermined);
    f.store.setEvents({storeEvent("a", "A", 10, 20)});
    f.manager->start();
    QTest::qWait(20);
    // Without full access, start fetches nothing, even after waiting.
    QVERIFY(f.store.fetches.isEmpty());
    QVERIFY(f.manager->events().isEmpty());

    // Access granted elsewhere: a store change fetches whatever the status...
    f.store.setStatus(Status::fullAccess);
    f.store.postChange();
    QTRY_COMPARE(f.manager->events().size(), 1);
    // The change-driven fetch does not touch the published status, which keeps its old value until
    // the next start.
    QCOMPARE(f.manager->authorizationStatus(), Status::notDetermined);

    // ...and the next start publishes the new status and fetches.
    QSignalSpy status(f.manager.get(), &CalendarManager::authorizationStatusChanged);
    f.manager->start();
    // The second start reads the store's status again, announces the change once, and fetches
    // because access is now full.
    QCOMPARE(status.count(), 1);
    QCOMPARE(f.manager->authorizationStatus(), Status::fullAccess);
    QCOMPARE(f.store.fetches.size(), 2);
}

void CalendarManagerTest::statusFollowsWhatTheStoreLearns_data() {
    // Rows: denied after full access shows the problem text and does not fetch. Full access learnt
    // from notDetermined fetches once. Full access learnt again neither signals nor fetches. A
    // stopped manager fetches nothing.
    QTest::addColumn<int>("runs"); // 0 never started, 1 started, 2 started and stopped
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("learnt");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("fetches"); // whether what was learnt fetched
    const QString reader = "The calendar reader is damaged.";
    QTest::newRow("started: denied")
        << 1 << int(Status::fullAccess) << int(Status::denied) << reader << false;
    QTest::newRow("started: full access")
        << 1 << int(Status::notDetermined) << int(Status::fullAccess) << QString() << true;
    QTest::newRow("started: still full access")
        << 1 << int(Status::fullAccess) << int(Status::fullAccess) << QString() << false;
    QTest::newRow("stopped: full access")
        << 2 << int(Status::notDetermined) << int(Status::fullAccess) << QString() << false;
}

void CalendarManagerTest::statusFollowsWhatTheStoreLearns() {
    QFETCH(int, runs);
    QFETCH(int, before);
    QFETCH(int, learnt);
    QFETCH(QString, problem);
    QFETCH(bool, fetches);
    Fixture f{Status(before)};
    QString shownProblem;
    // The problem text is read through this callback. Because shownProblem is only filled in just
    // before the announcement, the manager must read it when the status arrives, not at start.
    f.manager->setAccessProblem([&shownProblem] { return shownProblem; });
    f.manager->start();
    if (runs == 2)
        f.manager->stop();
    // Start fetches once only if the status was already full access.
    QTRY_COMPARE(f.store.fetches.size(), Status(before) == Status::fullAccess ? 1 : 0);
    const qsizetype fetched = f.store.fetches.size();

    QSignalSpy published(f.manager.get(), &CalendarManager::authorizationStatusChanged);
    shownProblem = problem;
    f.store.announceStatus(Status(learnt));
    // The published status and problem are checked only for a manager still started; for a stopped
    // one, only the fetch count is checked.
    if (runs == 1) {
        QCOMPARE(f.manager->authorizationStatus(), Status(learnt));
        QCOMPARE(f.manager->accessProblem(), problem);
        // The signal is emitted only when the learnt status differs from the previous one.
        QCOMPARE(published.count(), before == learnt ? 0 : 1);
    }
    // Compared without waiting: any fetch the announcement causes is recorded at once.
    QCOMPARE(f.store.fetches.size(), fetched + (fetches ? 1 : 0));
}

void CalendarManagerTest::calendarOffLeavesTheStatusUnfollowed() {
    // A calendar switched off never starts: the store is not asked to find
    // out its status (which may load what it reads the calendars with).
    Fixture f;
    // A disabled manager's start registers nothing with the store. Enabling it and starting again
    // registers a status follower.
    f.manager->setIsEnabled(false);
    f.manager->start();
    QVERIFY(!f.store.hasStatusFollowers());
    f.manager->setIsEnabled(true);
    f.manager->start();
    QVERIFY(f.store.hasStatusFollowers());
}

void CalendarManagerTest::answersOfOlderFetchesAreDropped() {
    Fixture f;
    f.store.holdFetches = true;
    f.manager->start();
    f.manager->fetchEvents();
    // Fetch 1 is the newer one. Its answer is kept, and the later-arriving answer to fetch 0 is
    // dropped.
    f.store.answerFetch(1, {storeEvent("new", "New", 10, 20)});
    f.store.answerFetch(0, {storeEvent("old", "Old", 10, 20)});
    QCOMPARE(f.ids(), QStringList{"new"});

    f.manager->fetchEvents();
    f.manager->stop();
    // An answer arriving after stop is dropped too, so the list stays empty.
    f.store.answerFetch(2, {storeEvent("late", "Late", 10, 20)});
    QCOMPARE(f.ids(), QStringList{});
}

void CalendarManagerTest::refreshIsPlannedForWhenTheListChanges_data() {
    // Expected delays: no events gives a full day of milliseconds. For ends at 7200, 1800 and 3600
    // s, the earliest end, 1800 s, is used. An event starting a day plus 3000 s out enters the
    // one-day window 3000 s from now, and the timer fires 1 ms later, since the window's end
    // excludes a start exactly on it. Ends at 2, 4 and 6 s give one minute.
    QTest::addColumn<QList<qint64>>("spans"); // start and end seconds from now, per event
    QTest::addColumn<qint64>("refresh");      // milliseconds from now
    const qint64 day = 86400;
    QTest::newRow("nothing: a day later") << QList<qint64>{} << day * 1000;
    QTest::newRow("the earliest end of a listed event")
        << QList<qint64>{-600, 7200, 600, 1800, 900, 3600} << qint64(1800'000);
    QTest::newRow("the next event comes into the window")
        << QList<qint64>{600, 7200, day + 3000, day + 4000} << qint64(3000'001);
    QTest::newRow("events ending every two seconds: once a minute")
        << QList<qint64>{-day + 2, 2, -day + 4, 4, -day + 6, 6} << qint64(60'000);
}

void CalendarManagerTest::refreshIsPlannedForWhenTheListChanges() {
    QFETCH(QList<qint64>, spans);
    QFETCH(qint64, refresh);
    Fixture f;
    QList<Event> events;
    for (int i = 0; i + 1 < spans.size(); i += 2) {
        // The minute offsets passed here are replaced at once by the second-based start and end
        // below.
        Event e = storeEvent(QString::number(i / 2), "E", 0, 0);
        e.startDate = kNow.addSecs(spans[i]);
        e.endDate = kNow.addSecs(spans[i + 1]);
        events.append(e);
    }
    f.store.holdFetches = true;
    f.manager->start();
    QVERIFY(f.refreshTimer());
    // The timer stays idle until an answer arrives; answering arms it as a single shot.
    QVERIFY(!f.refreshTimer()->isActive());
    f.answerLatest(events);
    QVERIFY(f.refreshTimer()->isActive());
    QVERIFY(f.refreshTimer()->isSingleShot());
    QCOMPARE(f.refreshTimer()->interval(), refresh);
    // nextRefresh reports the same instant as the timer interval, measured from the clock's now.
    QCOMPARE(f.manager->nextRefresh(), std::optional(kNow.addMSecs(refresh)));

    f.manager->stop();
    // Stopping also stops the pending refresh.
    QVERIFY(!f.refreshTimer()->isActive());
}

void CalendarManagerTest::theWindowMovesWhenItsTimerFires() {
    Fixture f;
    // An event in progress until 10:30, and one that starts at 11:00 the
    // next day, an hour beyond the window of a fetch at 10:00.
    const QList<Event> events{storeEvent("now", "Now", -30, 30),
                              storeEvent("tomorrow", "Tomorrow", 25 * 60, 26 * 60)};
    f.store.holdFetches = true;
    f.manager->start();
    f.answerLatest(events);
    // "tomorrow" starts an hour beyond the day-long window, so only "now" is listed.
    QCOMPARE(f.ids(), QStringList{"now"});

    // 10:30: the event has ended.
    f.now = kNow.addSecs(30 * 60);
    // The planned refresh is the 10:30 end of "now", which equals the moved clock.
    QCOMPARE(f.manager->nextRefresh(), std::optional(f.now));
    // Emits the timer's timeout directly instead of waiting for the interval; the new fetch starts
    // at the moved now.
    QVERIFY(QMetaObject::invokeMethod(f.refreshTimer(), "timeout"));
    QCOMPARE(f.store.fetches.size(), 2);
    QCOMPARE(f.store.fetches.last().start, f.now);
    f.answerLatest(events);
    // "now" ends exactly at the new fetch start, so the strict overlap test drops it.
    QVERIFY(f.ids().isEmpty());

    // Just after 11:00 the next day's event comes into the window, with no
    // file changed.
    f.now = kNow.addSecs(60 * 60).addMSecs(1);
    // Starting 25 h after 10:00, "tomorrow" comes into the day window an hour after 10:00, and the
    // refresh is planned 1 ms after that.
    QCOMPARE(f.manager->nextRefresh(), std::optional(f.now));
    QVERIFY(QMetaObject::invokeMethod(f.refreshTimer(), "timeout"));
    f.answerLatest(events);
    QCOMPARE(f.ids(), QStringList{"tomorrow"});
}

void CalendarManagerTest::aWakeFetchesAgainWhileStarted() {
    Fixture f;
    f.store.holdFetches = true;
    f.sleep.postResume(); // not started: nothing to refresh
    QVERIFY(f.store.fetches.isEmpty());
    f.manager->start();
    f.answerLatest({storeEvent("a", "A", 10, 20)});
    QCOMPARE(f.ids(), QStringList{"a"});

    // The machine slept through the night: the list is of the morning.
    f.now = kNow.addSecs(20 * 3600);
    f.sleep.postResume();
    // A wake while started fetches at once from the current clock.
    QCOMPARE(f.store.fetches.size(), 2);
    QCOMPARE(f.store.fetches.last().start, f.now);
    f.answerLatest({storeEvent("a", "A", 10, 20), storeEvent("morning", "M", 21 * 60, 22 * 60)});
    QCOMPARE(f.ids(), QStringList{"morning"});

    f.manager->stop();
    f.sleep.postResume();
    // After stop, a wake fetches nothing.
    QCOMPARE(f.store.fetches.size(), 2);
}

TARVELO_TEST_MAIN(CalendarManagerTest)
#include "tst_calendarmanager.moc"
