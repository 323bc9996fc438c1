/*
 * Tests the CalendarActions helpers, which pass an event's day, or a request for a new event, to a
 * CalendarApplication. Each test calls openInCalendar or createNewEvent against a
 * FakeCalendarApplication that records requests. It then compares either that request list or the
 * lines captured under the "CalendarActions" log category. initTestCase pins the process time zone
 * before any test runs, so UTC start times fall on predictable local days. The failure test
 * repeats three setups for both actions: a desktop bridge that finds no application, a null
 * application, and the fake reporting an error or none.
 */
#include "fakes/FakeCalendarApplication.h"
#include "features/calendar/CalendarActions.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/DesktopCalendarBridge.h"

namespace {

using Request = FakeCalendarApplication::Request;
using Keeper = CalendarApplication::Keeper;

// Builds a one-hour event with a fixed id. Only the start and the keeper vary between the test
// rows.
CalendarEventModel eventAt(const QDateTime& start, Keeper keeper) {
    CalendarEventModel event;
    event.id = QStringLiteral("e");
    event.startDate = start;
    event.endDate = start.addSecs(3600);
    event.calendarKeeper = keeper;
    return event;
}

} // namespace

// These declarations let QTest columns and QFETCH carry std::optional values; without them the
// optional columns below would not compile.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<QDate>)

class CalendarActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void openInCalendarHandsOverTheDayAndItsKeeper_data();
    void openInCalendarHandsOverTheDayAndItsKeeper();
    void newEventHandsOverItsDay_data();
    void newEventHandsOverItsDay();
    void eachFailureIsLoggedOnce_data();
    void eachFailureIsLoggedOnce();
};

void CalendarActionsTest::initTestCase() {
    // TZ must be set and tzset called before any date is converted. Otherwise the expected local
    // days would depend on the machine's own zone.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void CalendarActionsTest::openInCalendarHandsOverTheDayAndItsKeeper_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("keeper");
    QTest::addColumn<QDate>("day");
    // 23:30 UTC is already the 6th in Berlin.
    QTest::newRow("late UTC, from files") << QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC)
                                          << int(Keeper::files) << QDate(2024, 3, 6);
    // A local start at 00:30 stays on its own day. This row also checks that a desktopService
    // keeper is handed over as given.
    QTest::newRow("local, of the calendar service")
        << QDateTime(QDate(2024, 3, 5), QTime(0, 30)) << int(Keeper::desktopService)
        << QDate(2024, 3, 5);
}

void CalendarActionsTest::openInCalendarHandsOverTheDayAndItsKeeper() {
    QFETCH(QDateTime, start);
    QFETCH(int, keeper);
    QFETCH(QDate, day);
    FakeCalendarApplication application;
    // The keeper travels through the table as an int and is cast back here.
    CalendarActions::openInCalendar(&application, eventAt(start, Keeper(keeper)));
    // Exactly one request is expected, so a duplicate or a missing request fails, as does a wrong
    // day or keeper.
    QCOMPARE(application.requests,
             (QList<Request>{Request{Request::Kind::showDay, day, Keeper(keeper)}}));
}

void CalendarActionsTest::newEventHandsOverItsDay_data() {
    QTest::addColumn<std::optional<QDateTime>>("date");
    QTest::addColumn<std::optional<QDate>>("day");
    // As in the first test, 23:30 UTC is already past midnight in Berlin, so the expected day is
    // the next one.
    QTest::newRow("a day") << std::optional(QDateTime(QDate(2024, 3, 9), QTime(23, 30), Qt::UTC))
                           << std::optional(QDate(2024, 3, 10));
    // No date and an invalid date both still produce a createEvent request, with no day in it.
    QTest::newRow("no day") << std::optional<QDateTime>() << std::optional<QDate>();
    QTest::newRow("an invalid date") << std::optional(QDateTime()) << std::optional<QDate>();
}

void CalendarActionsTest::newEventHandsOverItsDay() {
    QFETCH(std::optional<QDateTime>, date);
    QFETCH(std::optional<QDate>, day);
    FakeCalendarApplication application;
    CalendarActions::createNewEvent(&application, date);
    // Every row expects the files keeper on a new-event request, whatever the date.
    QCOMPARE(application.requests,
             (QList<Request>{Request{Request::Kind::createEvent, day, Keeper::files}}));
}

void CalendarActionsTest::eachFailureIsLoggedOnce_data() {
    QTest::addColumn<bool>("newEvent");
    QTest::addColumn<QString>("line");
    QTest::newRow("open") << false << "[openInCalendar] No calendar application is installed.";
    QTest::newRow("new event on a day")
        << true << "[createNewEvent] No calendar application is installed.";
}

void CalendarActionsTest::eachFailureIsLoggedOnce() {
    QFETCH(bool, newEvent);
    QFETCH(QString, line);
    const QDateTime date(QDate(2024, 3, 5), QTime(9, 0));
    // Runs whichever action the row chooses, so each scenario below covers both actions with the
    // same code.
    auto act = [&](CalendarApplication* application) {
        if (newEvent)
            CalendarActions::createNewEvent(application, date);
        else
            CalendarActions::openInCalendar(application, eventAt(date, Keeper::files));
    };

    // The desktop with no calendar application: one line per click.
    {
        LogCapture log;
        DesktopCalendarBridge bridge;
        // The finder returns an empty string for every lookup, so the bridge finds no calendar
        // application and isAvailable reports false.
        bridge.setFinder([](const QString&) { return QString(); });
        QVERIFY(!CalendarActions::isAvailable(&bridge));
        act(&bridge);
        // The short wait lets any later log line arrive, so a second line for the same click would
        // be caught.
        QTest::qWait(20);
        QCOMPARE(log.messages("CalendarActions"), QStringList{line});
    }
    // No application given at all: the same.
    {
        LogCapture log;
        // With a null application, the same single line is expected without waiting.
        act(nullptr);
        QCOMPARE(log.messages("CalendarActions"), QStringList{line});
    }
    // Whatever the application answers is logged as it says it; success is not.
    FakeCalendarApplication application;
    // The same fake is reused. The first pass sets an error text and the second clears it, so each
    // pass starts from the error it sets.
    for (const std::optional<QString>& error :
         {std::optional<QString>("GNOME Calendar did not answer."), std::optional<QString>()}) {
        LogCapture log;
        application.error = error;
        act(&application);
        QTest::qWait(20);
        const QString prefix = newEvent ? "[createNewEvent] " : "[openInCalendar] ";
        // An error is logged verbatim after the action's bracketed prefix; no error means no line
        // at all.
        QCOMPARE(log.messages("CalendarActions"),
                 error ? QStringList{prefix + *error} : QStringList());
    }
}

TARVELO_TEST_MAIN(CalendarActionsTest)
#include "tst_calendaractions.moc"
