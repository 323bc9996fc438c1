/*
 * Tests the widgets that show CalendarManager's events: the expanded panel with its NOW and
 * UPCOMING sections, event rows and context menus, the collapsed notch view, the hover indicator,
 * and the notice shown when nothing can be listed. The Calendar struct starts a manager on a
 * FakeCalendarStore with a fixed clock, next to a FakeCalendarApplication. Its show() feeds events
 * and waits until the manager lists them, and openPanel builds the page through PanelRoutes. Tests
 * read widget text by object name and right-click through the window so the real context-menu path
 * runs. They then click menu entries with the mouse and compare what the fake application
 * recorded. initTestCase fixes the Berlin zone and a US English locale, so times and relative
 * words match the expected strings.
 */
#include "core/HoverLayoutManager.h"
#include "fakes/FakeCalendarApplication.h"
#include "fakes/FakeCalendarStore.h"
#include "features/calendar/CalendarCollapsedView.h"
#include "features/calendar/CalendarExpandedView.h"
#include "features/calendar/CalendarHoverIndicator.h"
#include "features/calendar/CalendarManager.h"
#include "features/calendar/EventRow.h"
#include "harness/DamagedCalendarReader.h"
#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "platform/linux/LocalCalendarStore.h"
#include "shell/HoverWidgetViews.h"
#include "shell/HoverWidgetVisibility.h"
#include "shell/Managers.h"
#include "shell/NotchCollapsedView.h"
#include "shell/PanelRoutes.h"
#include "support/UserDefaults.h"
#include "ui/Accessibility.h"
#include "ui/ElidedLabel.h"
#include "ui/PopupStyle.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolTip>

#include <functional>

namespace {

using Event = CalendarStore::Event;

// A local time, read in the zone set by initTestCase, so 10:00 here is 10:00 on the panel.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));

// The identifier is the title, so titles passed to one show() call should differ to keep ids
// apart.
Event storeEvent(const QString& title, int startMinutes, int endMinutes,
                 const std::optional<QString>& location = std::nullopt, bool allDay = false) {
    Event e;
    e.identifier = title;
    e.title = title;
    e.startDate = kNow.addSecs(startMinutes * 60);
    e.endDate = kNow.addSecs(endMinutes * 60);
    e.location = location;
    e.isAllDay = allDay;
    e.calendar = CalendarStore::Calendar{QStringLiteral("Work"), QColor(255, 0, 0)};
    return e;
}

// The calendar manager with a fixed clock, fed by a fake store.
struct Calendar {
    FakeCalendarStore store;
    CalendarManager manager{&store};
    FakeCalendarApplication application;

    // Full access is set before start, so start fetches at once and the fetchEvents calls in
    // show() find the manager observing.
    Calendar() {
        store.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
        manager.setClock([] { return kNow; });
        manager.start();
    }
    void show(const QList<Event>& events) {
        store.setEvents(events);
        manager.fetchEvents();
        // Waits until the manager lists exactly as many events as were given. Ended events are
        // kept in the list, so every event passed in counts.
        QTRY_COMPARE(manager.events().size(), events.size());
    }
    // The calendar tab's page, built as the shell builds it when the tab opens.
    std::unique_ptr<QWidget> openPanel(QWidget* host) {
        // Only the calendar manager and application are filled in; the returned page belongs to
        // the caller.
        Managers managers;
        managers.calendarManager = &manager;
        managers.calendarApplication = &application;
        return std::unique_ptr<QWidget>(
            PanelRoutes::production().makePage(ActivePanel::calendar, managers, host));
    }
};

QString textOf(const QWidget* row, const char* name) {
    const QObject* child = row->findChild<QObject*>(QString::fromLatin1(name));
    if (auto* label = qobject_cast<const QLabel*>(child))
        return label->text();
    if (auto* elided = qobject_cast<const ElidedLabel*>(child))
        return elided->text();
    return QStringLiteral("<none>");
}

QStringList rowTitles(const CalendarExpandedView& view) {
    QStringList titles;
    // Titles come from each row's event model, not from its label, so elision cannot change them.
    for (const EventRow* row : view.rows())
        titles.append(row->calendarEvent().title);
    return titles;
}

// Right-clicks `target` as the user does, through its window (which turns
// the click into a context-menu request); the menu that opens is returned.
QMenu* rightClick(QWidget* target, std::function<QMenu*()> menuOf) {
    // Returns null when the top-level window has no native handle yet, for example before it is
    // shown.
    QWindow* window = target->window()->windowHandle();
    if (!window)
        return nullptr;
    // The click lands 5 pixels inside the target's top-left corner, mapped into window
    // coordinates.
    QTest::mouseClick(window, Qt::RightButton, {}, target->mapTo(target->window(), QPoint(5, 5)));
    QMenu* menu = menuOf();
    // Null if no menu was made, or if it never became exposed on screen.
    if (!menu || !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu;
}

QMenu* rightClick(EventRow* row) {
    return rightClick(row, [row] { return row->contextMenu(); });
}

// Clicks the menu's entry `text` with the mouse.
void clickEntry(QMenu* menu, const QString& text) {
    // Only the first entry whose text matches is clicked; if none matches, the test fails here.
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    QFAIL(qPrintable("no entry " + text));
}

using Request = FakeCalendarApplication::Request;

QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

class CalendarViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void panelSplitsNowAndUpcoming();
    void upcomingShowsTheFirstFive();
    void rowsShowTimeLocationAndRelativeStart();
    void emptyPanelOffersANewEvent();
    void rowMenuHandsTheDayOver();
    void panelFollowsTheManager();
    void panelSaysWhyNothingIsListed_data();
    void panelSaysWhyNothingIsListed();
    void withoutACalendarApplicationTheMenusSaySo();
    void entriesThatAreOffLookOffAndStayReachable();
    void manyEventsInProgressCostOnlyTheRowsShown_data();
    void manyEventsInProgressCostOnlyTheRowsShown();
    void collapsedViewShowsTheNextEvent();
    void hoverWidgetShowsTheNextTitleAndOpensThePanel();
    void longTitleIsCutInANarrowZone();
};

void CalendarViewsTest::initTestCase() {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // The US English locale gives 12-hour times such as "12:30 PM". Tests that switch locale
    // restore this one afterwards.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void CalendarViewsTest::panelSplitsNowAndUpcoming() {
    Calendar c;
    // Ended (from -120 to -60 min) is not shown. The all-day Holiday and Stand-up, which ends
    // exactly now, are in NOW; Review at +30 is in UPCOMING.
    c.show({storeEvent("Ended", -120, -60), storeEvent("Holiday", -600, 800, std::nullopt, true),
            storeEvent("Stand-up", -10, 0), storeEvent("Review", 30, 60)});
    CalendarExpandedView view(&c.manager, &c.application);
    view.resize(500, 200);
    view.show();
    QVERIFY(!view.showsNoEventsView());
    QCOMPARE(view.sectionTitles(), (QStringList{"NOW", "UPCOMING"}));
    QCOMPARE(rowTitles(view), (QStringList{"Holiday", "Stand-up", "Review"}));
    const QList<EventRow*> rows = view.rows();
    QVERIFY(rows[0]->isHighlighted());
    QVERIFY(rows[1]->isHighlighted()); // its end is now: still in progress
    QVERIFY(!rows[2]->isHighlighted());
    QCOMPARE(textOf(rows[0], "time"), QString("All Day"));

    // The highlight lightens the row's background.
    const QImage now = rows[0]->grab().toImage();
    const QImage later = rows[2]->grab().toImage();
    // The middle pixel of the second pixel row of a highlighted row must differ from that of an
    // upcoming row.
    QVERIFY(now.pixelColor(now.width() / 2, 1) != later.pixelColor(later.width() / 2, 1));
}

void CalendarViewsTest::upcomingShowsTheFirstFive() {
    Calendar c;
    QList<Event> events;
    // E7 down to E1 are added in reverse start order. Sorting puts E1 first, and only the first
    // five upcoming rows are shown.
    for (int i = 7; i >= 1; --i)
        events.append(storeEvent(QString("E%1").arg(i), i * 10, i * 10 + 5));
    c.show(events);
    CalendarExpandedView view(&c.manager, &c.application);
    QCOMPARE(view.sectionTitles(), QStringList{"UPCOMING"});
    QCOMPARE(rowTitles(view), (QStringList{"E1", "E2", "E3", "E4", "E5"}));

    // Only ended events: nothing to list, so the notice.
    c.show({storeEvent("Ended", -120, -60)});
    QVERIFY(view.showsNoEventsView());
    QVERIFY(view.rows().isEmpty());
}

void CalendarViewsTest::rowsShowTimeLocationAndRelativeStart() {
    Calendar c;
    // Lunch at +150 min is 12:30; Call has an empty location; Stand-up, from -25 to +5, is in
    // progress.
    c.show({storeEvent("Lunch", 150, 210, QString("Canteen")),
            storeEvent("Call", 45, 60, QString("")), storeEvent("Stand-up", -25, 5)});
    CalendarExpandedView view(&c.manager, &c.application);
    const QList<EventRow*> rows = view.rows();
    QCOMPARE(rowTitles(view), (QStringList{"Stand-up", "Call", "Lunch"}));
    QCOMPARE(textOf(rows[2], "time"), QString("12:30 PM"));
    // timeText is called under the C locale to check it drops seconds; the US locale is restored
    // at once.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(EventRow::timeText(rows[2]->calendarEvent()), QString("12:30")); // no seconds
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(textOf(rows[2], "location"), QString("Canteen"));
    QCOMPARE(textOf(rows[2], "locationDot"), QString("\u00B7"));
    // An empty location shows neither the dot nor the location.
    QCOMPARE(textOf(rows[1], "location"), QString("<none>"));
    QCOMPARE(textOf(rows[1], "locationDot"), QString("<none>"));
    // Rounded to the nearest unit, in the words every panel uses.
    QCOMPARE(textOf(rows[2], "relativeStart"), QString("in 3 h"));
    QCOMPARE(textOf(rows[1], "relativeStart"), QString("in 45 min"));
    QCOMPARE(textOf(rows[0], "relativeStart"), QString("25 min ago"));

    // In German: the locale's 24-hour time, the same relative words.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    c.show({storeEvent("Review", 179, 200), storeEvent("Walk", -20, 10)});
    // The rows are built while German is the default. Their text keeps German formatting after the
    // locale is restored, so it is fixed when a row is built.
    CalendarExpandedView german(&c.manager, &c.application);
    const QList<EventRow*> germanRows = german.rows();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(rowTitles(german), (QStringList{"Walk", "Review"}));
    // Review at +179 min is 12:59 in the 24-hour form; 179 minutes rounds to "in 3 h".
    QCOMPARE(textOf(germanRows[1], "time"), QString("12:59"));
    QCOMPARE(textOf(germanRows[1], "relativeStart"), QString("in 3 h"));
    QCOMPARE(textOf(germanRows[0], "relativeStart"), QString("20 min ago"));
}

void CalendarViewsTest::emptyPanelOffersANewEvent() {
    Calendar c;
    CalendarExpandedView view(&c.manager, &c.application);
    view.resize(500, 200);
    view.show();
    QVERIFY(view.showsNoEventsView());
    QCOMPARE(view.findChild<QLabel*>("emptyText")->text(), QString("No upcoming events"));
    QMenu* menu = rightClick(view.findChild<QWidget*>("noEventsView"),
                             [&view] { return view.contextMenu(); });
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), QStringList{"Create New Event..."});
    clickEntry(menu, "Create New Event...");
    // A new event from the empty panel carries no day.
    QCOMPARE(c.application.requests,
             (QList<Request>{Request{Request::Kind::createEvent, std::nullopt}}));
}

void CalendarViewsTest::rowMenuHandsTheDayOver() {
    Calendar c;
    Event review = storeEvent("Review", 30, 60);
    // Review's calendar is kept by the desktop service, while Stand-up keeps the files keeper that
    // storeEvent leaves it.
    review.calendar->keeper = CalendarStoreCalendar::Keeper::desktopService;
    Event standUp = storeEvent("Stand-up", -10, 5);
    c.show({standUp, review});
    CalendarExpandedView view(&c.manager, &c.application);
    view.resize(500, 300);
    view.show();
    QCOMPARE(view.rows().size(), 2);
    // Rows are in start order, so Stand-up is row 0 and Review is row 1.
    QMenu* menu = rightClick(view.rows().at(1));
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), (QStringList{"Open in Calendar", "-", "Create New Event..."}));
    clickEntry(menu, "Open in Calendar");
    clickEntry(rightClick(view.rows().at(1)), "Create New Event...");
    // An event kept in files: its day in whichever application there is.
    clickEntry(rightClick(view.rows().at(0)), "Open in Calendar");
    // The day is opened where the event's calendar is kept; a new event
    // starts on the day of the row.
    const QDate day(2024, 3, 5);
    QCOMPARE(c.application.requests,
             (QList<Request>{
                 Request{Request::Kind::showDay, day, CalendarApplication::Keeper::desktopService},
                 Request{Request::Kind::createEvent, day},
                 Request{Request::Kind::showDay, day, CalendarApplication::Keeper::files}}));
}

void CalendarViewsTest::withoutACalendarApplicationTheMenusSaySo() {
    Calendar c;
    // With no application installed, every entry stays listed but disabled, with the reason as its
    // tooltip.
    c.application.installed = false;
    CalendarExpandedView view(&c.manager, &c.application);
    view.resize(500, 200);
    view.show();
    const QString why("No calendar application is installed");
    QMenu* empty = rightClick(view.findChild<QWidget*>("noEventsView"),
                              [&view] { return view.contextMenu(); });
    QVERIFY(empty);
    QCOMPARE(actionTexts(empty), QStringList{"Create New Event..."});
    QVERIFY(!empty->actions().first()->isEnabled());
    QCOMPARE(empty->actions().first()->toolTip(), why);
    // The first menu is closed before the next right-click opens another.
    empty->close();

    c.show({storeEvent("Review", 30, 60)});
    QMenu* menu = rightClick(view.rows().first());
    QVERIFY(menu);
    QVERIFY(menu->toolTipsVisible());
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        QVERIFY(!action->isEnabled());
        QCOMPARE(action->toolTip(), why);
    }
    // Resting on an entry shows why it is off.
    const QPoint entry = menu->actionGeometry(menu->actions().first()).center();
    // Sends a tooltip help event to the middle of the first entry, as resting the pointer there
    // would.
    QHelpEvent help(QEvent::ToolTip, entry, menu->mapToGlobal(entry));
    QCoreApplication::sendEvent(menu, &help);
    QTRY_COMPARE(QToolTip::text(), why);
    // A click on a disabled entry runs nothing and logs nothing.
    LogCapture log;
    QTest::mouseClick(menu, Qt::LeftButton, {}, entry);
    QTest::qWait(20);
    QVERIFY(c.application.requests.isEmpty());
    QVERIFY(log.messages("CalendarActions").isEmpty());
}

void CalendarViewsTest::entriesThatAreOffLookOffAndStayReachable() {
    Calendar c;
    c.application.installed = false;
    c.show({storeEvent("Review", 30, 60)});
    // In the notch, whose menus take its look.
    QWidget root;
    // Menus opened under root take the popup look adopted here, with its colour supplied by the
    // lambda.
    PopupStyle::adopt(&root, [] { return QColor(Qt::yellow); });
    auto* view = new CalendarExpandedView(&c.manager, &c.application, &root);
    view->resize(500, 200);
    root.resize(500, 200);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QMenu* menu = rightClick(view->rows().first());
    QVERIFY(menu);
    const QString why("No calendar application is installed");

    // Drawn dimmed: no text pixel near the bright text of an entry that is on.
    const QImage image = menu->grab().toImage();
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QRect entry = menu->actionGeometry(action);
        int brightest = 0;
        for (int y = entry.top(); y <= entry.bottom(); ++y) {
            for (int x = entry.left(); x <= entry.right(); ++x)
                brightest = std::max(brightest, qGray(image.pixel(x, y)));
        }
        // The brightest gray in each entry must lie strictly between 60 and 150; the failure
        // message names the entry and the value it found.
        QVERIFY2(brightest > 60 && brightest < 150,
                 qPrintable(action->text() + ": " + QString::number(brightest)));
    }

    // The keyboard reaches each entry, and a screen reader reads why it is off.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(menu);
    QVERIFY(tree);
    QStringList reached;
    // Two Down presses must reach both entries even though they are disabled.
    for (int step = 0; step < 2; ++step) {
        QTest::keyClick(menu, Qt::Key_Down);
        QAction* active = menu->activeAction();
        QVERIFY(active);
        reached.append(active->text());
        // Accessible children are indexed like the menu's actions, separator included.
        QAccessibleInterface* entry = tree->child(int(menu->actions().indexOf(active)));
        QVERIFY(entry);
        QCOMPARE(entry->text(QAccessible::Name), active->text());
        QCOMPARE(entry->text(QAccessible::Description), why);
        QVERIFY(entry->state().disabled);
        QVERIFY(entry->state().focusable);
        QVERIFY(entry->state().focused);
    }
    QCOMPARE(reached, (QStringList{"Open in Calendar", "Create New Event..."}));
    // Return on an entry that is off runs nothing.
    QTest::keyClick(menu, Qt::Key_Return);
    QTest::qWait(20);
    QVERIFY(c.application.requests.isEmpty());
}

void CalendarViewsTest::manyEventsInProgressCostOnlyTheRowsShown_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("spacingSeconds");
    // One event a day long repeating every two seconds since yesterday.
    QTest::newRow("43,200 repetitions") << 43200 << 2;
    QTest::newRow("10,000 at once") << 10000 << 0;
}

void CalendarViewsTest::manyEventsInProgressCostOnlyTheRowsShown() {
    QFETCH(int, count);
    QFETCH(int, spacingSeconds);
    Calendar c;
    QList<Event> events;
    events.reserve(count + 1);
    for (int i = 0; i < count; ++i) {
        Event e = storeEvent(QString("Tick %1").arg(i), -24 * 60 + 1, 1);
        e.startDate = kNow.addSecs(-86400 + 2 + qint64(i) * spacingSeconds);
        e.endDate = e.startDate.addSecs(86400);
        events.append(e);
    }
    // One upcoming event after all the ticks gives the UPCOMING section a row.
    events.append(storeEvent("Review", 30, 60));
    c.show(events);

    // Opening the tab builds the page afresh.
    QWidget host;
    std::unique_ptr<QWidget> page = c.openPanel(&host);
    auto* view = qobject_cast<CalendarExpandedView*>(page.get());
    QVERIFY(view);
    QCOMPARE(view->sectionTitles(), (QStringList{"NOW", "UPCOMING"}));
    QCOMPARE(rowTitles(*view),
             (QStringList{"Tick 0", "Tick 1", "Tick 2", "Tick 3", "Tick 4", "Review"}));
    // The in-progress rows are capped; the overflow label counts the rest, and is shown as plain
    // text so no event data is read as markup.
    QCOMPARE(view->findChild<QLabel*>("moreInProgress")->text(),
             QString("+%1 more").arg(count - CalendarExpandedView::maximumInProgressRows));
    QCOMPARE(view->findChild<QLabel*>("moreInProgress")->textFormat(), Qt::PlainText);
    // The page costs a few widgets, whatever the number of events.
    QVERIFY2(view->findChildren<QWidget*>().size() < 80,
             qPrintable(QString::number(view->findChildren<QWidget*>().size())));

    // A new answer builds it again at the same cost.
    c.store.setEvents(events.mid(0, 100));
    c.manager.fetchEvents();
    QTRY_COMPARE(c.manager.events().size(), 100);
    QCOMPARE(view->findChild<QLabel*>("moreInProgress")->text(), QString("+95 more"));
    QCOMPARE(view->rows().size(), 5);
}

void CalendarViewsTest::panelFollowsTheManager() {
    Calendar c;
    QWidget host;
    std::unique_ptr<QWidget> page = c.openPanel(&host);
    auto* view = qobject_cast<CalendarExpandedView*>(page.get());
    QVERIFY(view);
    // The page is built before any events exist, then follows the manager's later answers without
    // being rebuilt.
    QVERIFY(view->showsNoEventsView());
    c.show({storeEvent("Review", 30, 60)});
    QVERIFY(!view->showsNoEventsView());
    QCOMPARE(rowTitles(*view), QStringList{"Review"});
}

void CalendarViewsTest::panelSaysWhyNothingIsListed_data() {
    using Status = CalendarStore::AuthorizationStatus;
    QTest::addColumn<bool>("damagedReader");
    QTest::addColumn<int>("learnt");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("shown"); // empty: the event is listed
    // The calendars' own store with its reader module damaged, and an event
    // in an hour in a folder calendar.
    QTest::newRow("a damaged calendar reader")
        << true << 0 << QString() << CalendarFileReader::failureText;
    const QString folder = "The calendars folder ~/.local/share/calendars cannot be read.";
    QTest::newRow("a folder found unreadable") << false << int(Status::denied) << folder << folder;
    // With no problem text, a restricted status falls back to a generic message.
    QTest::newRow("restricted for a reason not known")
        << false << int(Status::restricted) << QString() << "Calendar access denied";
    QTest::newRow("full access learnt once started")
        << false << int(Status::fullAccess) << QString() << QString();
}

void CalendarViewsTest::panelSaysWhyNothingIsListed() {
    using Status = CalendarStore::AuthorizationStatus;
    QFETCH(bool, damagedReader);
    QFETCH(int, learnt);
    QFETCH(QString, problem);
    QFETCH(QString, shown);
    std::unique_ptr<LocalCalendarStore> files;
    FakeCalendarStore fake;
    QString fakeProblem;
    CalendarStore* store = &fake;
    if (damagedReader) {
        DamagedCalendarReader::install();
        files = std::make_unique<LocalCalendarStore>();
        store = files.get();
    }
    CalendarManager manager(store);
    if (damagedReader) {
        // With the damaged reader, the problem text comes from the real store; in the other rows
        // it comes from fakeProblem.
        manager.setAccessProblem([] { return LocalCalendarStore::accessProblem(); });
    } else {
        manager.setAccessProblem([&fakeProblem] { return fakeProblem; });
        manager.setClock([] { return kNow; });
        if (shown.isEmpty())
            fake.setEvents({storeEvent("Review", 30, 60)});
        // Started with nothing known against the calendars, or nothing known yet.
        fake.setStatus(Status(learnt) == Status::fullAccess ? Status::notDetermined
                                                            : Status::fullAccess);
    }
    manager.start();

    // The calendar tab's page, as the shell builds it when the tab opens.
    FakeCalendarApplication application;
    Managers managers;
    managers.calendarManager = &manager;
    managers.calendarApplication = &application;
    QWidget host;
    host.resize(500, 200);
    std::unique_ptr<QWidget> page(
        PanelRoutes::production().makePage(ActivePanel::calendar, managers, &host));
    auto* view = qobject_cast<CalendarExpandedView*>(page.get());
    QVERIFY(view);
    view->resize(host.size());
    host.show();
    if (!damagedReader) {
        // Started with full access, the manager fetches once; started with notDetermined, it
        // fetches nothing.
        QTRY_COMPARE(fake.fetches.size(), Status(learnt) == Status::fullAccess ? 0 : 1);
        // Until the status is announced, the notice reads as an empty list.
        QCOMPARE(view->noEventsText(), QStringLiteral("No upcoming events"));
        // The problem text is set just before the announcement, since the manager reads it when
        // the status arrives.
        fakeProblem = problem;
        fake.announceStatus(Status(learnt));
    }
    if (shown.isEmpty()) {
        // Access that comes once started reads the calendars.
        QTRY_COMPARE(rowTitles(*view), QStringList{"Review"});
        QVERIFY(!view->showsNoEventsView());
        return;
    }
    // Not "no events": what keeps the calendars from being read, all of it.
    QTRY_COMPARE(view->noEventsText(), shown);
    QVERIFY(view->showsNoEventsView());
    QWidget* notice = view->findChild<QWidget*>("noEventsView");
    QCOMPARE(Accessibility::nameOf(notice), shown);
    auto* label = notice->findChild<QLabel*>("emptyText");
    // The notice label must show all its wrapped text: it is at least as tall as its text needs at
    // its width, and it sits inside the view.
    QTRY_VERIFY(label->isVisible() && label->height() >= label->heightForWidth(label->width()));
    QVERIFY(view->rect().contains(label->geometry().translated(notice->pos())));
}

void CalendarViewsTest::collapsedViewShowsTheNextEvent() {
    Calendar c;
    CalendarCollapsedView view(&c.manager);
    view.show();
    // With no events, the title widget is hidden.
    QVERIFY(!view.findChild<QWidget*>("title")->isVisible());
    // The ended event is skipped, so Offsite is the next event, shown as all day with its
    // calendar's red dot.
    c.show({storeEvent("Ended", -60, -30), storeEvent("Offsite", 60, 600, std::nullopt, true)});
    QVERIFY(view.findChild<QWidget*>("title")->isVisible());
    QCOMPARE(textOf(&view, "title"), QString("Offsite"));
    QCOMPARE(textOf(&view, "time"), QString("All Day"));
    QCOMPARE(view.findChild<ColorDot*>("dot")->color(), QColor(255, 0, 0));
}

void CalendarViewsTest::hoverWidgetShowsTheNextTitleAndOpensThePanel() {
    Calendar c;
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    NotchState state(&defaults);
    state.setNotchSize(QSizeF(180, 32));
    HoverLayoutManager layout(&defaults);
    layout.setVisible(QStringLiteral("calendar"), true);
    Managers managers;
    managers.defaults = &defaults;
    managers.notchState = &state;
    managers.hoverLayoutManager = &layout;
    managers.calendarManager = &c.manager;
    NotchCollapsedView bar(managers, HoverWidgetViews::production(),
                           [](const QString& id) { return id == QLatin1String("calendar"); });
    bar.resize(900, 68);
    bar.show();
    // Entering the hovering state and advancing the animations builds the hover widget views.
    state.setExpandedState(NotchExpandedState::hovering);
    bar.advanceAnimations(10);
    auto findIndicator = [&bar] {
        QWidget* view = bar.widgetView(QStringLiteral("calendar"));
        return view ? view->findChild<CalendarHoverIndicator*>() : nullptr;
    };
    QVERIFY(findIndicator());
    QCOMPARE(findIndicator()->title(), QString());
    QVERIFY(!HoverWidgetVisibility::isVisible(managers, QStringLiteral("calendar")));
    int changes = 0;
    QObject context;
    // The callback counts visibility changes; listing an upcoming event causes exactly one.
    HoverWidgetVisibility::observe(managers, &context, [&changes] { ++changes; });
    c.show({storeEvent("Ended", -60, -30), storeEvent("Design review", 20, 60)});
    QCOMPARE(findIndicator()->title(), QString("Design review"));
    QVERIFY(HoverWidgetVisibility::isVisible(managers, QStringLiteral("calendar")));
    QCOMPARE(changes, 1);

    // Another panel is made active first, so the click must switch to the calendar panel and
    // expand the notch.
    state.setActivePanel(ActivePanel::media);
    QCoreApplication::processEvents();
    QWidget* target = bar.widgetView(QStringLiteral("calendar"));
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    QCOMPARE(state.activePanel(), ActivePanel::calendar);
    QCOMPARE(state.expandedState(), NotchExpandedState::expanded);
}

void CalendarViewsTest::longTitleIsCutInANarrowZone() {
    Calendar c;
    const QString title = "Quarterly planning with the whole product and engineering group";
    c.show({storeEvent(title, 20, 60)});
    QWidget zone;
    auto* row = new QHBoxLayout(&zone);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(HoverWidgetViews::production().makeWidget(
        QStringLiteral("calendar"),
        [&] {
            // The widget gets a Managers holding only the calendar manager.
            Managers m;
            m.calendarManager = &c.manager;
            return m;
        }(),
        &zone));
    // At 90 by 20 pixels, the long title must fit on one line.
    zone.resize(90, 20);
    zone.show();
    QCoreApplication::processEvents();
    auto* label = zone.findChild<ElidedLabel*>("calendarTitle");
    QCOMPARE(label->visibleLines().size(), 1);
    // The title is cut at its end with an ellipsis, keeping its first word, and the indicator
    // stays within the zone's width.
    QVERIFY(label->visibleLines().first().endsWith(QChar(0x2026)));
    QVERIFY(label->visibleLines().first().startsWith("Quarterly"));
    QVERIFY(zone.findChild<CalendarHoverIndicator*>()->width() <= 90);
}

TARVELO_TEST_MAIN(CalendarViewsTest)
#include "tst_calendarviews.moc"
