#include "core/HoverLayoutManager.h"
#include "fakes/FakeCalendarStore.h"
#include "fakes/FakeScriptBridge.h"
#include "features/calendar/CalendarCollapsedView.h"
#include "features/calendar/CalendarExpandedView.h"
#include "features/calendar/CalendarHoverIndicator.h"
#include "features/calendar/CalendarManager.h"
#include "features/calendar/EventRow.h"
#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "shell/HoverWidgetViews.h"
#include "shell/HoverWidgetVisibility.h"
#include "shell/Managers.h"
#include "shell/NotchCollapsedView.h"
#include "shell/PanelRoutes.h"
#include "support/UserDefaults.h"
#include "ui/ElidedLabel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

namespace {

using Event = CalendarStore::Event;

const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));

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
    FakeScriptBridge scripts;

    Calendar() {
        store.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
        manager.setClock([] { return kNow; });
        manager.start();
    }
    void show(const QList<Event>& events) {
        store.setEvents(events);
        manager.fetchEvents();
        QTRY_COMPARE(manager.events().size(), events.size());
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
    for (const EventRow* row : view.rows())
        titles.append(row->calendarEvent().title);
    return titles;
}

QMenu* openContextMenu(QWidget* target) {
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                target->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(target, &menuEvent);
    return target->findChild<QMenu*>();
}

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
    void collapsedViewShowsTheNextEvent();
    void hoverWidgetShowsTheNextTitleAndOpensThePanel();
    void longTitleIsCutInANarrowZone();
};

void CalendarViewsTest::initTestCase() {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void CalendarViewsTest::panelSplitsNowAndUpcoming() {
    Calendar c;
    c.show({storeEvent("Ended", -120, -60), storeEvent("Holiday", -600, 800, std::nullopt, true),
            storeEvent("Stand-up", -10, 0), storeEvent("Review", 30, 60)});
    CalendarExpandedView view(&c.manager, &c.scripts);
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
    QVERIFY(now.pixelColor(now.width() / 2, 1) != later.pixelColor(later.width() / 2, 1));
}

void CalendarViewsTest::upcomingShowsTheFirstFive() {
    Calendar c;
    QList<Event> events;
    for (int i = 7; i >= 1; --i)
        events.append(storeEvent(QString("E%1").arg(i), i * 10, i * 10 + 5));
    c.show(events);
    CalendarExpandedView view(&c.manager, &c.scripts);
    QCOMPARE(view.sectionTitles(), QStringList{"UPCOMING"});
    QCOMPARE(rowTitles(view), (QStringList{"E1", "E2", "E3", "E4", "E5"}));

    // Only ended events: nothing to list, so the notice.
    c.show({storeEvent("Ended", -120, -60)});
    QVERIFY(view.showsNoEventsView());
    QVERIFY(view.rows().isEmpty());
}

void CalendarViewsTest::rowsShowTimeLocationAndRelativeStart() {
    Calendar c;
    c.show({storeEvent("Lunch", 150, 210, QString("Canteen")),
            storeEvent("Call", 45, 60, QString("")), storeEvent("Stand-up", -25, 5)});
    CalendarExpandedView view(&c.manager, &c.scripts);
    const QList<EventRow*> rows = view.rows();
    QCOMPARE(rowTitles(view), (QStringList{"Stand-up", "Call", "Lunch"}));
    QCOMPARE(textOf(rows[2], "time"), QString("12:30 PM"));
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
    CalendarExpandedView german(&c.manager, &c.scripts);
    const QList<EventRow*> germanRows = german.rows();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(rowTitles(german), (QStringList{"Walk", "Review"}));
    QCOMPARE(textOf(germanRows[1], "time"), QString("12:59"));
    QCOMPARE(textOf(germanRows[1], "relativeStart"), QString("in 3 h"));
    QCOMPARE(textOf(germanRows[0], "relativeStart"), QString("20 min ago"));
}

void CalendarViewsTest::emptyPanelOffersANewEvent() {
    Calendar c;
    CalendarExpandedView view(&c.manager, &c.scripts);
    view.resize(500, 200);
    view.show();
    QVERIFY(view.showsNoEventsView());
    QCOMPARE(view.findChild<QLabel*>("emptyText")->text(), QString("No upcoming events"));
    openContextMenu(view.findChild<QWidget*>("noEventsView"));
    QMenu* menu = view.contextMenu();
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), QStringList{"Create New Event..."});
    menu->actions().first()->trigger();
    QCOMPARE(c.scripts.sources.size(), 1);
    QVERIFY(c.scripts.sources[0].contains("keystroke \"n\" using command down"));
}

void CalendarViewsTest::rowMenuHandsTheDayOver() {
    Calendar c;
    c.show({storeEvent("Review", 30, 60)});
    CalendarExpandedView view(&c.manager, &c.scripts);
    view.resize(500, 200);
    view.show();
    QMenu* menu = openContextMenu(view.rows().first());
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), (QStringList{"Open in Calendar", "-", "Create New Event..."}));
    menu->actions().at(0)->trigger();
    QCOMPARE(c.scripts.sources.size(), 1);
    QVERIFY(c.scripts.sources[0].contains("view calendar at date \"Tuesday, March 5, 2024\""));
    menu->actions().at(2)->trigger();
    QCOMPARE(c.scripts.sources.size(), 3); // the day, then the new event
    QVERIFY(c.scripts.sources[2].contains("keystroke"));
}

void CalendarViewsTest::panelFollowsTheManager() {
    Calendar c;
    Managers managers;
    managers.calendarManager = &c.manager;
    managers.calendarScripts = &c.scripts;
    QWidget host;
    std::unique_ptr<QWidget> page(
        PanelRoutes::production().makePage(ActivePanel::calendar, managers, &host));
    auto* view = qobject_cast<CalendarExpandedView*>(page.get());
    QVERIFY(view);
    QVERIFY(view->showsNoEventsView());
    c.show({storeEvent("Review", 30, 60)});
    QVERIFY(!view->showsNoEventsView());
    QCOMPARE(rowTitles(*view), QStringList{"Review"});
}

void CalendarViewsTest::collapsedViewShowsTheNextEvent() {
    Calendar c;
    CalendarCollapsedView view(&c.manager);
    view.show();
    QVERIFY(!view.findChild<QWidget*>("title")->isVisible());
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
    layout.toggleVisibility(QStringLiteral("calendar")); // hidden until the user shows it
    Managers managers;
    managers.defaults = &defaults;
    managers.notchState = &state;
    managers.hoverLayoutManager = &layout;
    managers.calendarManager = &c.manager;
    NotchCollapsedView bar(managers, HoverWidgetViews::production(),
                           [](const QString& id) { return id == QLatin1String("calendar"); });
    bar.resize(900, 68);
    bar.show();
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
    HoverWidgetVisibility::observe(managers, &context, [&changes] { ++changes; });
    c.show({storeEvent("Ended", -60, -30), storeEvent("Design review", 20, 60)});
    QCOMPARE(findIndicator()->title(), QString("Design review"));
    QVERIFY(HoverWidgetVisibility::isVisible(managers, QStringLiteral("calendar")));
    QCOMPARE(changes, 1);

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
            Managers m;
            m.calendarManager = &c.manager;
            return m;
        }(),
        &zone));
    zone.resize(90, 20);
    zone.show();
    QCoreApplication::processEvents();
    auto* label = zone.findChild<ElidedLabel*>("calendarTitle");
    QCOMPARE(label->visibleLines().size(), 1);
    QVERIFY(label->visibleLines().first().endsWith(QChar(0x2026)));
    QVERIFY(label->visibleLines().first().startsWith("Quarterly"));
    QVERIFY(zone.findChild<CalendarHoverIndicator*>()->width() <= 90);
}

TARVELO_TEST_MAIN(CalendarViewsTest)
#include "tst_calendarviews.moc"
