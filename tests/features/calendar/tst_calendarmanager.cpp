#include "fakes/FakeCalendarStore.h"
#include "features/calendar/CalendarManager.h"
#include "harness/TestEnvironment.h"

#include <QSignalSpy>

namespace {

using Event = CalendarStore::Event;
using Status = CalendarStore::AuthorizationStatus;

const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);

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
    std::unique_ptr<CalendarManager> manager;
    QDateTime now = kNow;

    explicit Fixture(Status status = Status::fullAccess) {
        store.setStatus(status);
        manager = std::make_unique<CalendarManager>(&store);
        manager->setClock([this] { return now; });
    }
    QStringList ids() const {
        QStringList out;
        for (const CalendarEventModel& e : manager->events())
            out.append(e.id);
        return out;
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
    void answersOfOlderFetchesAreDropped();
};

void CalendarManagerTest::fetchAsksForTheNextDayAndSortsStably() {
    Fixture f;
    f.store.setEvents({storeEvent("c", "C", 60, 90), storeEvent("a", "A", 30, 40),
                       storeEvent("b", "B", 60, 70), storeEvent("all-day", "D", -600, 800)});
    QSignalSpy changed(f.manager.get(), &CalendarManager::eventsChanged);
    f.manager->start();
    QCOMPARE(f.store.fetches.size(), 1);
    QCOMPARE(f.store.fetches[0].start, kNow);
    QCOMPARE(f.store.fetches[0].end, kNow.addSecs(86400));
    QTRY_COMPARE(changed.count(), 1);
    // Equal starts keep the store's order.
    QCOMPARE(f.ids(), (QStringList{"all-day", "a", "c", "b"}));

    // The same answer again changes nothing.
    f.manager->fetchEvents();
    QTest::qWait(20);
    QCOMPARE(changed.count(), 1);
}

void CalendarManagerTest::storeEventsBecomeModels() {
    Event bare;
    bare.startDate = kNow;
    bare.endDate = kNow.addSecs(60);
    Event empty = bare;
    empty.title = QString();
    const CalendarEventModel untitled = CalendarEventModel::fromStoreEvent(bare);
    QCOMPARE(untitled.title, QString("Untitled"));
    QCOMPARE(CalendarEventModel::fromStoreEvent(empty).title, QString(""));
    QCOMPARE(untitled.calendarColor, CalendarEventModel::defaultCalendarColor());
    QCOMPARE(untitled.calendarTitle, QString(""));
    QVERIFY(!untitled.location);
    // A fresh identifier each time, in the upper-case 36-character form.
    QCOMPARE(untitled.id.size(), 36);
    QCOMPARE(untitled.id, untitled.id.toUpper());
    QVERIFY(CalendarEventModel::fromStoreEvent(bare).id != untitled.id);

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
    for (int i = 0; i + 1 < spans.size(); i += 2)
        events.append(storeEvent(QString::number(i / 2), "E", spans[i], spans[i + 1]));
    f.store.setEvents(events);
    f.manager->start();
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
    QCOMPARE(f.store.fetches.size(), 2);

    // One change, one fetch, done later rather than inside the notification.
    f.store.setEvents({storeEvent("a", "A", 10, 20), storeEvent("b", "B", 30, 40)});
    f.store.postChange();
    QCOMPARE(f.store.fetches.size(), 2);
    QTRY_COMPARE(f.store.fetches.size(), 3);
    QTRY_COMPARE(f.manager->events().size(), 2);

    f.manager->stop();
    QVERIFY(!f.manager->isObserving());
    QVERIFY(!f.store.hasObservers());
    f.store.setEvents({});
    f.store.postChange();
    QTest::qWait(20);
    QCOMPARE(f.store.fetches.size(), 3);
    QCOMPARE(f.manager->events().size(), 2); // the old list stays
}

void CalendarManagerTest::withoutAccessTheListWaitsForAChangeOrALaterStart() {
    Fixture f(Status::notDetermined);
    QCOMPARE(f.manager->authorizationStatus(), Status::notDetermined);
    f.store.setEvents({storeEvent("a", "A", 10, 20)});
    f.manager->start();
    QTest::qWait(20);
    QVERIFY(f.store.fetches.isEmpty());
    QVERIFY(f.manager->events().isEmpty());

    // Access granted elsewhere: a store change fetches whatever the status...
    f.store.setStatus(Status::fullAccess);
    f.store.postChange();
    QTRY_COMPARE(f.manager->events().size(), 1);
    QCOMPARE(f.manager->authorizationStatus(), Status::notDetermined);

    // ...and the next start publishes the new status and fetches.
    QSignalSpy status(f.manager.get(), &CalendarManager::authorizationStatusChanged);
    f.manager->start();
    QCOMPARE(status.count(), 1);
    QCOMPARE(f.manager->authorizationStatus(), Status::fullAccess);
    QCOMPARE(f.store.fetches.size(), 2);
}

void CalendarManagerTest::answersOfOlderFetchesAreDropped() {
    Fixture f;
    f.store.holdFetches = true;
    f.manager->start();
    f.manager->fetchEvents();
    f.store.answerFetch(1, {storeEvent("new", "New", 10, 20)});
    f.store.answerFetch(0, {storeEvent("old", "Old", 10, 20)});
    QCOMPARE(f.ids(), QStringList{"new"});

    f.manager->fetchEvents();
    f.manager->stop();
    f.store.answerFetch(2, {storeEvent("late", "Late", 10, 20)});
    QCOMPARE(f.ids(), QStringList{"new"});
}

TARVELO_TEST_MAIN(CalendarManagerTest)
#include "tst_calendarmanager.moc"
