/*
 * Qt Test cases for the feature settings page: each test builds a FeatureSettingsView over fakes
 * for the camera, calendar store, location and other services, shows it, drives it by clicks and
 * keys, and checks the widgets, the stored defaults and the managers. Page bundles the fixture,
 * the fakes and the view; context() wires the fakes into a SettingsContext, and make() builds the
 * view from the fixture's managers with the standard rows or a given list. OnlinePage adds weather
 * and stock managers whose web services point at a local server, so the city search tests can
 * script replies by path and inspect the requests sent. The page reads permissions when it is
 * shown, so tests change a fake's status between hide() and show().
 */
#include "fakes/FakeCalendarStore.h"
#include "fakes/FakeCameraDevice.h"
#include "fakes/FakeGeocoder.h"
#include "fakes/FakeHostStatistics.h"
#include "fakes/FakeLocationProvider.h"
#include "fakes/FakeNotifier.h"
#include "fakes/FakePowerSource.h"
#include "fakes/FakeSoundPlayer.h"
#include "features/battery/BatteryManager.h"
#include "features/calendar/CalendarManager.h"
#include "features/pomodoro/PomodoroManager.h"
#include "features/stockticker/StockTickerManager.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "features/time/TimeManager.h"
#include "features/weather/CitySearch.h"
#include "features/weather/WeatherManager.h"
#include "harness/AccessibleWalk.h"
#include "harness/DamagedCalendarReader.h"
#include "harness/SettingsTestFixture.h"
#include "harness/WebTestFixture.h"
#include "platform/linux/LocalCalendarStore.h"
#include "settings/FeatureSettingsView.h"
#include "settings/SegmentedPicker.h"
#include "settings/SettingsSlider.h"
#include "settings/WeatherCitiesView.h"
#include "support/Watchers.h"
#include "ui/Accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

// The title a group box or check box shows (and a screen reader reads).
QString shownTitle(QWidget* widget) {
    // Reads the accessible name rather than the widget's own title, so the check sees the text as
    // a screen reader gets it: for the section "Time & Calendar" the group box's title() holds
    // "Time && Calendar" (see focusTimerAndClockRows), while this returns the single ampersand.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface yields an empty title, which then fails the
    // comparison instead of crashing the test.
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

using Permission = FeatureSettingsRow::Permission;

// The members are destroyed in reverse order, so the view goes first, before the fakes and the
// fixture whose addresses its context holds.
struct Page {
    SettingsTestFixture f;
    FakeCameraDevice camera;
    FakeCalendarStore calendarStore;
    FakeLocationProvider location;
    // What keeps the calendars from being read, as the platform says it.
    QString calendarProblem;
    // Declared last so that it is destroyed first, while everything context() handed it still
    // exists.
    std::unique_ptr<FeatureSettingsView> view;

    // Starts from the fixture's context and swaps in this page's own fakes, so a test sets a
    // status on camera, calendarStore or location and the view reads that status.
    SettingsContext context() {
        SettingsContext c = f.context();
        c.camera = &camera;
        c.calendarStore = &calendarStore;
        c.location = &location;
        // The lambda reads calendarProblem when it is called, not when the context is built, so a
        // test may change the text after the view exists (calendarNoticeFollowsWhatTheStoreLearns
        // does this before announcing a status). It captures this, so the Page must outlive the
        // view and must not be copied or moved once a view is made.
        c.calendarAccessProblem = [this] { return calendarProblem; };
        return c;
    }
    // Replacing the unique_ptr destroys any earlier view; this overload builds the page with its
    // standard rows.
    FeatureSettingsView& make() {
        view = std::make_unique<FeatureSettingsView>(f.managers(), context());
        return *view;
    }
    // Builds the page from only the given rows, so a test can check one switch or option without
    // the standard rows in the way.
    FeatureSettingsView& make(const QList<FeatureSettingsRow>& rows) {
        view = std::make_unique<FeatureSettingsView>(f.managers(), context(), rows);
        return *view;
    }
    // Switches are found by an object name equal to their settings key; a key with no switch on
    // the page gives null, which rowsWithoutTheirManagerAreLeftOut relies on.
    QCheckBox* toggle(const QString& key) const { return view->findChild<QCheckBox*>(key); }
    // Titles come out in findChildren order, which the tests compare as the order of the sections
    // on the page.
    QStringList sections() const {
        QStringList titles;
        for (QGroupBox* box : view->findChildren<QGroupBox*>())
            titles.append(shownTitle(box));
        return titles;
    }
};

// A switch whose action notes the key as it stood when the action ran.
struct Recorder {
    // For each call, the value passed to the action and what the defaults held for the key at that
    // moment (nullopt when the key was never stored), so a test can tell whether the write came
    // before the action.
    QList<QPair<bool, std::optional<bool>>> calls; // new value, stored key
};

// A switch row in the "Media & Files" section titled "Switch " plus the key. present decides
// whether the row counts its manager as available, and permission gates the row behind that
// permission. The recorder and the defaults are captured by reference, so both must outlive the
// view.
FeatureSettingsRow recordingSwitch(Recorder& recorder, UserDefaults& defaults, const QString& key,
                                   bool defaultValue, bool present = true,
                                   Permission permission = Permission::none) {
    return FeatureSettingsRow::featureSwitch(
        QStringLiteral("Media & Files"), key, QStringLiteral("Switch ") + key, defaultValue,
        [present](const Managers&) { return present; },
        [&recorder, &defaults, key](const Managers&, bool on) {
            // Reading the stored key inside the action is what lets switchWritesKeyThenActs see
            // the order of the write and the action.
            recorder.calls.append({on, defaults.boolValue(key)});
        },
        permission);
}

// An option row under switchKey whose widget is a label carrying name as its text and object name,
// so tests can find it and watch its visibility.
FeatureSettingsRow labelOption(const QString& section, const QString& switchKey,
                               const QString& name) {
    return FeatureSettingsRow::option(section, switchKey, {},
                                      [name](const Managers&, const SettingsContext&, QWidget* p) {
                                          auto* label = new QLabel(name, p);
                                          label->setObjectName(name);
                                          // The cast makes the lambda's deduced return type
                                          // QWidget* rather than QLabel*.
                                          return static_cast<QWidget*>(label);
                                      });
}

// Whether a screen reader hears the widget as unavailable.
bool reportsUnavailable(QWidget* widget) {
    // Reads the disabled flag of the accessible state, which is what a screen reader announces; a
    // widget with no interface counts as available.
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    return interface && interface->state().disabled;
}

} // namespace

// Each private slot is one test case, and each slot ending in _data supplies the rows for the test
// of the same name, as QtTest runs them.
class FeatureSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void standardPageHasTheModuleSwitches();
    void moduleSwitchesReadAnythingButFalseAsOn();
    void switchWritesKeyThenActs();
    void titlesShowAmpersandsAsTheyStand();
    void rowsWithoutTheirManagerAreLeftOut();
    void optionsFollowTheirSwitch();
    void deniedPermissionReplacesTheSwitch_data();
    void deniedPermissionReplacesTheSwitch();
    void calendarSwitchStartsAndStopsTheCalendar();
    void calendarNoticeFollowsWhatTheStoreLearns_data();
    void calendarNoticeFollowsWhatTheStoreLearns();
    void noCameraIsNotADenial();
    void focusTimerAndClockRows();
    void stockTickerSwitchRunsTheQuoteRefresh();
    void weatherBlockFollowsItsSwitch();
    void noPositionServiceKeepsTheWeatherSwitch();
    void savedCityRowsDeleteTheirCity();
    void savedCitiesAreRemovedByKeyboard();
    void citySearch_data();
    void citySearch();
    void citySearchAddsAMatch();
    void cityAddedByKeyboardKeepsTheField();
    void searchReplyForTextNoLongerInTheFieldIsDropped();
    void searchKeepsTheKeyboardWhileItRuns_data();
    void searchKeepsTheKeyboardWhileItRuns();
    void batterySwitchStartsAndStopsThePoll();
    void systemMonitorSwitchSamplesAfresh();
};

// With only the fixture's managers the page has a single "System" section holding the four module
// switches, in this order and visible. With exactly four check boxes there is no system-monitor
// switch above them to hide them, unlike in systemMonitorSwitchSamplesAfresh.
void FeatureSettingsTest::standardPageHasTheModuleSwitches() {
    Page page;
    page.make().show();
    QCOMPARE(page.sections(), QStringList{"System"});
    const QStringList keys = {"sysMonCPU", "sysMonMemory", "sysMonNetwork", "sysMonTemperature"};
    const QStringList titles = {"Show CPU", "Show Memory", "Show Network", "Show Temperature"};
    const QList<QCheckBox*> boxes = page.view->findChildren<QCheckBox*>();
    // Checking the count first keeps the indexing below within both lists.
    QCOMPARE(boxes.size(), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(boxes[i]->objectName(), keys[i]);
        QCOMPARE(boxes[i]->text(), titles[i]);
        QVERIFY(boxes[i]->isVisible());
    }
}

// The module switches treat an unset key, and even a stored string, as on; only a stored bool
// false turns one off.
void FeatureSettingsTest::moduleSwitchesReadAnythingButFalseAsOn() {
    Page page;
    // A string rather than a bool, so the read for the network switch must not take any non-bool
    // value as off.
    page.f.defaults.setString(QStringLiteral("sysMonNetwork"), QStringLiteral("no"));
    page.f.defaults.setBool(QStringLiteral("sysMonMemory"), false);
    page.make().show();
    QVERIFY(page.toggle(QStringLiteral("sysMonCPU"))->isChecked());
    QVERIFY(!page.toggle(QStringLiteral("sysMonMemory"))->isChecked());
    QVERIFY(page.toggle(QStringLiteral("sysMonNetwork"))->isChecked());

    // Clicking the switch that read as on writes a real bool false, replacing the string.
    clickSwitch(page.toggle(QStringLiteral("sysMonNetwork")));
    QCOMPARE(page.f.defaults.boolValue(QStringLiteral("sysMonNetwork")),
             std::optional<bool>(false));
    // The hover bar's width follows the module switches (with the system
    // stats shown and a bottom row wide enough to set the width).
    page.f.hoverLayoutManager.setVisible(QStringLiteral("systemStats"), true);
    // The shown set and the two numeric arguments stay the same for both measurements, so the
    // network switch is the only thing that differs between them.
    const QSet<QString> shown = {"time", "pomodoro", "systemStats", "mirror"};
    const double without = page.f.hoverLayoutManager.hoverBarLayout(180, 1920, shown).wing;
    clickSwitch(page.toggle(QStringLiteral("sysMonNetwork")));
    QCOMPARE(page.f.defaults.boolValue(QStringLiteral("sysMonNetwork")), std::optional<bool>(true));
    // Turning the network module on makes the hover bar's wing wider than it was with the module
    // off.
    QVERIFY(page.f.hoverLayoutManager.hoverBarLayout(180, 1920, shown).wing > without);
}

// The switch writes its key before it runs its action, and a write from elsewhere changes the box
// without running the action.
void FeatureSettingsTest::switchWritesKeyThenActs() {
    Page page;
    Recorder recorder;
    const QString key = QStringLiteral("fakeEnabled");
    // The default is true and nothing is stored, so the box must show checked from the default
    // alone, with no action run on building or showing.
    page.make({recordingSwitch(recorder, page.f.defaults, key, true)}).show();
    QCheckBox* toggle = page.toggle(key);
    QCOMPARE(toggle->text(), QStringLiteral("Switch fakeEnabled"));
    QVERIFY(toggle->isChecked());
    QVERIFY(recorder.calls.isEmpty());

    // The first click turns it off and the second on; each recorded pair shows the key already
    // stored with the new value, for example (false, false) for the first.
    clickSwitch(toggle);
    clickSwitch(toggle);
    QCOMPARE(recorder.calls.size(), 2);
    QCOMPARE(recorder.calls[0], qMakePair(false, std::optional<bool>(false)));
    QCOMPARE(recorder.calls[1], qMakePair(true, std::optional<bool>(true)));

    // A write from elsewhere shows, and switches nothing.
    page.f.defaults.setBool(key, false);
    // A direct write to the defaults unchecks the box.
    QVERIFY(!toggle->isChecked());
    // The count is still two: the external write changed the box but did not call the action.
    QCOMPARE(recorder.calls.size(), 2);
}

// Section and switch titles with an ampersand are shown as written, not as a shortcut marker.
void FeatureSettingsTest::titlesShowAmpersandsAsTheyStand() {
    Page page;
    page.make({FeatureSettingsRow::featureSwitch(
                  QStringLiteral("Time & Calendar"), QStringLiteral("rockEnabled"),
                  QStringLiteral("Rock & Roll"), true, [](const Managers&) { return true; },
                  [](const Managers&, bool) {})})
        .show();
    // Read through the accessible name, so this is the text a reader hears, a single "&".
    QCOMPARE(page.sections(), QStringList{"Time & Calendar"});
    QCOMPARE(shownTitle(page.toggle(QStringLiteral("rockEnabled"))), QStringLiteral("Rock & Roll"));
}

// A row whose manager is absent gets no switch, while an option naming that switch stays visible
// because nothing on the page can hide it.
void FeatureSettingsTest::rowsWithoutTheirManagerAreLeftOut() {
    Page page;
    Recorder recorder;
    page.make({recordingSwitch(recorder, page.f.defaults, QStringLiteral("absentEnabled"), true,
                               false),
               labelOption(QStringLiteral("Media & Files"), QStringLiteral("absentEnabled"),
                           QStringLiteral("absentOption"))})
        .show();
    // present is false, so no check box with this key exists at all.
    QVERIFY(!page.toggle(QStringLiteral("absentEnabled")));
    // Its option stays: no switch on the page governs it.
    QVERIFY(page.view->findChild<QLabel*>(QStringLiteral("absentOption"))->isVisible());
    // The section still appears because the option row keeps it populated.
    QCOMPARE(page.sections(), QStringList{"Media & Files"});
}

// An option shows only while its switch is on, and follows the stored key even when another piece
// of code writes it.
void FeatureSettingsTest::optionsFollowTheirSwitch() {
    Page page;
    Recorder recorder;
    const QString key = QStringLiteral("shelfEnabled");
    page.make({recordingSwitch(recorder, page.f.defaults, key, false),
               labelOption(QStringLiteral("Media & Files"), key, QStringLiteral("retention")),
               labelOption(QStringLiteral("System"), QStringLiteral("otherEnabled"),
                           QStringLiteral("module"))})
        .show();
    // Sections appear in the order of the rows that first name them.
    QCOMPARE(page.sections(), (QStringList{"Media & Files", "System"}));
    QLabel* option = page.view->findChild<QLabel*>(QStringLiteral("retention"));
    // The switch defaults to off, so its option starts hidden.
    QVERIFY(!option->isVisible());
    clickSwitch(page.toggle(key));
    QVERIFY(option->isVisible());
    // An external write hides the option again, with no click on the switch.
    page.f.defaults.setBool(key, false);
    QVERIFY(!option->isVisible());
    // "otherEnabled" has no switch on this page, so its option stays visible.
    QVERIFY(page.view->findChild<QLabel*>(QStringLiteral("module"))->isVisible());
}

void FeatureSettingsTest::deniedPermissionReplacesTheSwitch_data() {
    // The permission is stored as an int because the enum is not a registered test data type;
    // problem is what calendarProblem returns, and caption is the text the notice must show.
    QTest::addColumn<int>("permission");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pane"); // -1: nothing to grant, no button
    // Camera denial has a settings pane to open, so the notice carries a button.
    QTest::newRow("camera denied")
        << int(Permission::camera) << ""
        << "Camera access denied" << int(Workspace::SettingsPane::camera);
    // Nothing grants access to calendar files: the notice says what is
    // wrong with the folder and offers no button.
    const QString problem("The calendars folder ~/.local/share/calendars cannot be read.");
    // When the platform gives a reason, the notice shows that text word for word as its caption.
    QTest::newRow("calendar folder unreadable")
        << int(Permission::calendar) << problem << problem << -1;
    // With no reason given, the calendar notice falls back to a generic caption, still with no
    // button.
    QTest::newRow("calendar restricted, cause unknown") << int(Permission::calendar) << ""
                                                        << "Calendar access denied" << -1;
    // Location denial opens the location services pane.
    QTest::newRow("location denied")
        << int(Permission::location) << ""
        << "Location access denied" << int(Workspace::SettingsPane::locationServices);
}

// A camera that is absent is reported as missing, not as denied, and no settings button is
// offered; a present but denied camera gets the usual denial notice.
void FeatureSettingsTest::noCameraIsNotADenial() {
    Page page;
    page.camera.setHasCamera(false);
    // Restricted together with no camera: the test expects the missing camera to decide the
    // caption.
    page.camera.setStatus(CameraDevice::AuthorizationStatus::restricted);
    const QString key = QStringLiteral("gatedEnabled");
    Recorder recorder;
    page.make({recordingSwitch(recorder, page.f.defaults, key, false, true, Permission::camera)});
    page.view->show();
    QWidget* notice = page.view->findChild<QWidget*>(key + QStringLiteral("Denied"));
    QVERIFY(notice->isVisible());
    // The notice replaces the switch even when no camera is present.
    QVERIFY(!page.toggle(key)->isVisible());
    QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("deniedCaption"))->text(),
             QStringLiteral("No camera detected"));
    QVERIFY(!notice->findChild<QPushButton*>(QStringLiteral("openSettingsButton"))->isVisible());

    // With a camera that this user may not open, the notice is the denial's.
    page.view->hide();
    page.camera.setHasCamera(true);
    page.camera.setStatus(CameraDevice::AuthorizationStatus::denied);
    page.view->show();
    QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("deniedCaption"))->text(),
             QStringLiteral("Camera access denied"));
    // Now there is something to grant, so the button that opens the settings shows.
    QVERIFY(notice->findChild<QPushButton*>(QStringLiteral("openSettingsButton"))->isVisible());
}

// Every fake is set to refuse, so whichever permission the row carries is the one denied. When
// shown, the page hides the switch and shows a notice named after the key plus "Denied", with the
// expected caption and, where a pane exists, a button that opens it. The stored value and the
// action are untouched, and granting then reshowing brings the switch back.
void FeatureSettingsTest::deniedPermissionReplacesTheSwitch() {
    QFETCH(int, permission);
    QFETCH(QString, problem);
    QFETCH(QString, caption);
    QFETCH(int, pane);

    Page page;
    page.calendarProblem = problem;
    page.camera.setStatus(CameraDevice::AuthorizationStatus::denied);
    // For the calendar, restricted counts as a denial; compare location restricted in
    // noPositionServiceKeepsTheWeatherSwitch, which keeps the switch.
    page.calendarStore.setStatus(CalendarStore::AuthorizationStatus::restricted);
    page.location.setStatus(LocationProvider::AuthorizationStatus::denied);
    const QString key = QStringLiteral("gatedEnabled");
    // Stored true against a row default of false, so the later check proves the stored value was
    // neither reset nor rewritten.
    page.f.defaults.setBool(key, true);
    Recorder recorder;
    page.make({recordingSwitch(recorder, page.f.defaults, key, false, true,
                               static_cast<Permission>(permission))});
    QWidget* denied = page.view->findChild<QWidget*>(key + QStringLiteral("Denied"));
    // Not read before the page appears: the switch shows.
    QVERIFY(page.toggle(key)->isVisibleTo(page.view.get()));
    QVERIFY(!denied->isVisibleTo(page.view.get()));

    page.view->show();
    QVERIFY(!page.toggle(key)->isVisible());
    QVERIFY(denied->isVisible());
    QCOMPARE(denied->findChild<QLabel*>(QStringLiteral("deniedCaption"))->text(), caption);
    auto* open = denied->findChild<QPushButton*>(QStringLiteral("openSettingsButton"));
    if (pane < 0) {
        // No pane means the button is either absent or hidden.
        QVERIFY(!open || !open->isVisible());
    } else {
        QVERIFY(open && open->isVisible());
        // Clicking it records exactly one opened pane, the one the row names.
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(page.f.workspace.openedPanes(),
                 QList<Workspace::SettingsPane>{static_cast<Workspace::SettingsPane>(pane)});
    }
    // The stored switch and the feature are left as they were.
    QCOMPARE(page.f.defaults.boolValue(key), std::optional<bool>(true));
    // Showing the notice never ran the switch's action.
    QVERIFY(recorder.calls.isEmpty());

    // Read again each time the page appears.
    page.view->hide();
    // Every permission is granted while the page is hidden, so the next show reads the new
    // statuses.
    page.camera.setStatus(CameraDevice::AuthorizationStatus::authorized);
    page.calendarStore.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
    page.location.setStatus(LocationProvider::AuthorizationStatus::authorizedWhenInUse);
    page.view->show();
    QVERIFY(page.toggle(key)->isVisible());
    QVERIFY(!denied->isVisible());
}

// The calendar switch is on by default; turning it off disables the manager and stops it observing
// the store, and turning it on again restores both.
void FeatureSettingsTest::calendarSwitchStartsAndStopsTheCalendar() {
    Page page;
    page.calendarStore.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
    CalendarManager calendar(&page.calendarStore);
    Managers managers = page.f.managers();
    managers.calendarManager = &calendar;
    // Built directly rather than through make(), because the managers carry this test's own
    // CalendarManager.
    page.view = std::make_unique<FeatureSettingsView>(managers, page.context());
    page.view->show();
    QVERIFY(page.sections().contains("Calendar & Weather"));
    QCheckBox* toggle = page.toggle(QStringLiteral("calendarEnabled"));
    QCOMPARE(toggle->text(), QString("Calendar"));
    QVERIFY(toggle->isChecked()); // on by default

    clickSwitch(toggle);
    QVERIFY(!calendar.isEnabled());
    QVERIFY(!calendar.isObserving());
    QCOMPARE(page.f.defaults.boolValue(QStringLiteral("calendarEnabled")),
             std::optional<bool>(false));
    clickSwitch(toggle);
    QVERIFY(calendar.isEnabled());
    QVERIFY(calendar.isObserving());
    // By the end, exactly one fetch has been recorded on the store.
    QCOMPARE(page.calendarStore.fetches.size(), 1);
}
void FeatureSettingsTest::calendarNoticeFollowsWhatTheStoreLearns_data() {
    // damagedReader swaps the fake store for the real local one with its reader damaged; learnt is
    // the status the fake store announces once the page is showing, and problem is the reason text
    // present at that moment.
    QTest::addColumn<bool>("damagedReader");
    QTest::addColumn<int>("learnt");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("caption"); // empty: the switch stays
    // The calendars' own store with its reader module damaged, before
    // anything has read a calendar.
    QTest::newRow("a damaged calendar reader")
        << true << 0 << QString() << CalendarFileReader::failureText;
    const QString folder = "The calendars folder ~/.local/share/calendars cannot be read.";
    // A status of denied with a folder reason: the notice shows that reason.
    QTest::newRow("a folder found unreadable")
        << false << int(CalendarStore::AuthorizationStatus::denied) << folder << folder;
    // Announcing full access again leaves the switch in place, marked by an empty caption.
    QTest::newRow("still full access")
        << false << int(CalendarStore::AuthorizationStatus::fullAccess) << QString() << QString();
}

// The page must turn its switch into a notice when the store learns of a problem while the page is
// showing, with no hide and show in between, and must leave the stored switch and the feature as
// they were.
void FeatureSettingsTest::calendarNoticeFollowsWhatTheStoreLearns() {
    QFETCH(bool, damagedReader);
    QFETCH(int, learnt);
    QFETCH(QString, problem);
    QFETCH(QString, caption);
    // Declared before page, so it is destroyed after the page and its view, which points at it.
    std::unique_ptr<LocalCalendarStore> files;
    Page page;
    page.calendarStore.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
    SettingsContext context = page.context();
    if (damagedReader) {
        // Installed before the store is built, so the store uses the damaged reader.
        DamagedCalendarReader::install();
        files = std::make_unique<LocalCalendarStore>();
        context.calendarStore = files.get();
        // The real store's access problem replaces the page's lambda, so the caption comes from
        // the damaged reader.
        context.calendarAccessProblem = [] { return LocalCalendarStore::accessProblem(); };
    }
    CalendarManager calendar(context.calendarStore);
    Managers managers = page.f.managers();
    managers.calendarManager = &calendar;
    page.view = std::make_unique<FeatureSettingsView>(managers, context);
    page.view->show();
    QCheckBox* toggle = page.toggle(QStringLiteral("calendarEnabled"));
    QWidget* denied = page.view->findChild<QWidget*>(QStringLiteral("calendarEnabledDenied"));
    if (!damagedReader) {
        QVERIFY(toggle->isVisible());
        // The reason is set before the announcement so the page finds the new text when it reacts.
        page.calendarProblem = problem;
        page.calendarStore.announceStatus(CalendarStore::AuthorizationStatus(learnt));
    }
    if (caption.isEmpty()) {
        QVERIFY(toggle->isVisible());
        QVERIFY(!denied->isVisible());
        return;
    }
    // The notice in place of the switch, saying what is wrong, with no
    // button: there is nothing to grant.
    QTRY_VERIFY(denied->isVisible());
    QVERIFY(!toggle->isVisible());
    QCOMPARE(denied->findChild<QLabel*>(QStringLiteral("deniedCaption"))->text(), caption);
    auto* open = denied->findChild<QPushButton*>(QStringLiteral("openSettingsButton"));
    QVERIFY(!open || !open->isVisible());
    // The switch and the feature are left as they were.
    QVERIFY(calendar.isEnabled());
    QVERIFY(toggle->isChecked());
}

// The focus timer and clock rows: the timer is off by default with its length sliders shown only
// while it is on, its sliders write the defaults and follow outside writes, switching it off
// pauses it, and the clock switch stops and restarts the ticking.
void FeatureSettingsTest::focusTimerAndClockRows() {
    Page page;
    FakeNotifier notifier;
    FakeSoundPlayer sounds;
    PomodoroManager pomodoro(&page.f.defaults, &notifier, &sounds);
    pomodoro.setIsEnabled(false);
    TimeManager time;
    time.start();
    Managers managers = page.f.managers();
    managers.pomodoroManager = &pomodoro;
    managers.timeManager = &time;
    page.view = std::make_unique<FeatureSettingsView>(managers, page.context());
    page.view->show();
    // Adding the pomodoro and time managers adds "Productivity" and "Time & Calendar" after
    // "System", in this order.
    QCOMPARE(page.sections(), (QStringList{"System", "Productivity", "Time & Calendar"}));
    // The "&" of a section title is shown, not taken for a shortcut marker.
    QCOMPARE(page.view->findChild<QGroupBox*>("Time & Calendar")->title(),
             QString("Time && Calendar"));

    // The focus timer: off by default, its lengths shown only while it is on.
    QCheckBox* focus = page.toggle("pomodoroEnabled");
    QCOMPARE(focus->text(), QString("Focus Timer"));
    QVERIFY(!focus->isChecked());
    const QStringList keys = {"pomodoroWorkMinutes", "pomodoroShortBreakMinutes",
                              "pomodoroLongBreakMinutes", "pomodoroSessionsBeforeLongBreak"};
    QList<SettingsSlider*> sliders;
    for (const QString& key : keys) {
        sliders.append(page.view->findChild<SettingsSlider*>(key));
        QVERIFY(sliders.last());
        QVERIFY(!sliders.last()->isVisible());
    }
    clickSwitch(focus);
    QCOMPARE(page.f.defaults.boolValue("pomodoroEnabled"), std::optional<bool>(true));
    QVERIFY(pomodoro.isEnabled());
    // Turning the timer on asked the notifier for its options exactly once.
    QCOMPARE(notifier.requestedOptions.size(), 1);
    QStringList titles, values;
    for (SettingsSlider* slider : sliders) {
        QVERIFY(slider->isVisible());
        titles.append(slider->findChild<QLabel*>("titleLabel")->text());
        values.append(slider->valueLabel()->text());
    }
    QCOMPARE(titles, (QStringList{"Work", "Break", "Long Break", "Sessions"}));
    // The starting values: 25, 5 and 15 minutes and 4 sessions, the count shown without a unit.
    QCOMPARE(values, (QStringList{"25m", "5m", "15m", "4"}));
    // The tracks end together, the sessions' short value beside the minutes'.
    QTRY_COMPARE(trackEnds(page.view.get()).size(), 1);

    // A step of the work slider is five minutes, taken at the next phase.
    QTest::keyClick(sliders[0]->slider(), Qt::Key_Right);
    // One step right adds five minutes: 25 + 5 = 30, written to the defaults and taken by the
    // manager.
    QCOMPARE(page.f.defaults.numberValue("pomodoroWorkMinutes"), std::optional<double>(30));
    QCOMPARE(pomodoro.workDuration(), 30.0);
    QCOMPARE(sliders[0]->valueLabel()->text(), QString("30m"));
    // End moves the sessions slider to its maximum, which the manager takes as 8 sessions per
    // cycle.
    QTest::keyClick(sliders[3]->slider(), Qt::Key_End);
    QCOMPARE(pomodoro.sessionsPerCycle(), 8);
    pomodoro.setShortBreakDuration(12); // written elsewhere: the slider follows
    QCOMPARE(sliders[1]->valueLabel()->text(), QString("12m"));

    // Switching it off pauses a running phase.
    pomodoro.startTimer();
    // Switching off while a work phase runs stops the timer but keeps the work phase, and hides
    // the sliders.
    clickSwitch(focus);
    QVERIFY(!pomodoro.isEnabled());
    QVERIFY(!pomodoro.state().isRunning);
    QCOMPARE(pomodoro.state().phase, PomodoroPhase::work);
    QVERIFY(!sliders[0]->isVisible());

    // The clock: on by default; off stops the ticking, on starts it again
    // (while a view shows the time).
    time.watchers()->add();
    QCheckBox* clock = page.toggle("timeEnabled");
    QCOMPARE(clock->text(), QString("World Clock"));
    QVERIFY(clock->isChecked());
    clickSwitch(clock);
    QVERIFY(!time.isEnabled());
    QVERIFY(!time.isTicking());
    clickSwitch(clock);
    QVERIFY(time.isEnabled());
    QVERIFY(time.isTicking());
}

namespace {

// The page with the weather manager and the stock ticker, their web services
// pointed at a local server.
struct OnlinePage {
    // Members are built in declaration order, so the weather and stock managers are created after
    // page and web, whose members they point to.
    Page page;
    WebTestFixture web;
    FakeLocationProvider location;
    FakeGeocoder geocoder;
    // The weather manager uses this struct's own location fake, which counts position requests;
    // the permission status the page reads comes from page.location.
    WeatherManager weather{&page.f.defaults, &location, &geocoder, &web.services};
    // The stock ticker gets a fresh, uniquely named path under the test root, so test runs do not
    // share its files.
    StockTickerManager stocks{
        &web.services,
        QDir(testEnvironment().root()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)),
        {},
        {}};

    FeatureSettingsView& make() {
        // Each manager is enabled from its stored key before the view is built, defaulting to off,
        // so a test that stores "weatherEnabled" as true first starts with weather on.
        weather.setIsEnabled(page.f.defaults.boolForKey("weatherEnabled", false));
        stocks.setIsEnabled(page.f.defaults.boolForKey("stockTickerEnabled", false));
        Managers managers = page.f.managers();
        managers.weatherManager = &weather;
        managers.stockTickerManager = &stocks;
        managers.webServices = &web.services;
        page.view = std::make_unique<FeatureSettingsView>(managers, page.context());
        page.view->show();
        return *page.view;
    }
    // The first cities view in the page; make() must have run first.
    WeatherCitiesView* cities() const { return page.view->findChild<WeatherCitiesView*>(); }
    // Types into the search field and presses Return.
    void search(const QString& text) const {
        QLineEdit* field = cities()->searchField();
        // Cleared first so earlier text does not end up in front of the new search.
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

// A reply with count matches named "Place <i>", at latitude 10 + i and longitude 20, in country
// "Land". For example, matches(2) gives "Place 1" at latitude 11, which is shown as "Place 1,
// Land" and checked as 11.0 in citySearchAddsAMatch.
QByteArray matches(int count) {
    QByteArray results;
    for (int i = 0; i < count; ++i)
        results += (i ? "," : "") + QByteArray(R"({"name":"Place )") + QByteArray::number(i) +
                   R"(","latitude":)" + QByteArray::number(10 + i) +
                   R"(,"longitude":20,"country":"Land"})";
    return R"({"results":[)" + results + "]}";
}

// As many matches as fit a reply, each as short as it can be: "P<i>".
QByteArray shortMatches(int count) {
    QByteArray results;
    for (int i = 0; i < count; ++i)
        results += (i ? "," : "") + QByteArray(R"({"name":"P)") + QByteArray::number(i) +
                   R"(","latitude":1,"longitude":2})";
    return R"({"results":[)" + results + "]}";
}

} // namespace

// The stock ticker is off by default; turning it on starts its quote refresh with one timer, and
// turning it off stops it.
void FeatureSettingsTest::stockTickerSwitchRunsTheQuoteRefresh() {
    OnlinePage p;
    p.make();
    QCheckBox* toggle = p.page.toggle("stockTickerEnabled");
    QCOMPARE(toggle->text(), QString("Stock Ticker"));
    QVERIFY(!toggle->isChecked());
    QVERIFY(p.page.sections().contains("Productivity"));
    QVERIFY(!p.stocks.isStarted());
    clickSwitch(toggle);
    QCOMPARE(p.page.f.defaults.boolValue("stockTickerEnabled"), std::optional<bool>(true));
    QVERIFY(p.stocks.isEnabled());
    QVERIFY(p.stocks.isStarted());
    // Once started, the manager owns exactly one timer.
    QCOMPARE(p.stocks.findChildren<QTimer*>().size(), 1);
    clickSwitch(toggle);
    QVERIFY(!p.stocks.isEnabled());
    QVERIFY(!p.stocks.isStarted());
}

void FeatureSettingsTest::weatherBlockFollowsItsSwitch() {
    OnlinePage p;
    // Stored before make() so the slider and the refresh timer start from 5 minutes.
    p.page.f.defaults.setDouble("weatherUpdateIntervalMinutes", 5);
    p.make();
    // A watcher makes the manager refresh once it is enabled.
    p.weather.watchers()->add(); // a view shows the weather
    QCheckBox* toggle = p.page.toggle("weatherEnabled");
    QCOMPARE(toggle->text(), QString("Weather"));
    QVERIFY(!toggle->isChecked());
    auto* picker = p.page.view->findChild<SegmentedPicker*>("temperatureUnit");
    auto* refresh = p.page.view->findChild<SettingsSlider*>("weatherUpdateIntervalMinutes");
    QVERIFY(picker && refresh && p.cities());
    QVERIFY(!picker->isVisible() && !refresh->isVisible() && !p.cities()->isVisible());

    // On: the manager starts (a refresh timer, a position asked for) and the block shows.
    clickSwitch(toggle);
    QVERIFY(p.weather.isEnabled());
    QVERIFY(p.weather.isRefreshing());
    // Enabling asked this struct's location fake for a position exactly once.
    QCOMPARE(p.location.locationRequests(), 1);
    QVERIFY(picker->isVisible() && refresh->isVisible() && p.cities()->isVisible());
    // Fahrenheit is the unit with nothing stored.
    QCOMPARE(picker->selection(), QString("fahrenheit"));
    // The unit picker stands at the page's edge; the slider is indented.
    QVERIFY(picker->mapTo(p.page.view.get(), QPoint()).x() <
            refresh->mapTo(p.page.view.get(), QPoint()).x());
    QTest::mouseClick(picker->button("celsius"), Qt::LeftButton);
    QCOMPARE(p.page.f.defaults.stringValue("temperatureUnit"), std::optional<QString>("celsius"));

    // The slider reschedules the refresh at once: 5 minutes up makes 10.
    QCOMPARE(refresh->valueLabel()->text(), QString("5m"));
    // One step adds 5 minutes: 5 + 5 = 10, stored at once.
    QTest::keyClick(refresh->slider(), Qt::Key_Right);
    QCOMPARE(p.page.f.defaults.numberValue("weatherUpdateIntervalMinutes"),
             std::optional<double>(10));
    // (counted from the refresh at the switch, a moment ago)
    QVERIFY(p.weather.refreshTimer()->interval() > 590000);
    QVERIFY(p.weather.refreshTimer()->interval() <= 600000);

    // Shown also while the position is denied.
    p.page.view->hide();
    // The page's location fake controls the permission, so the denial notice shows while the city
    // list stays usable.
    p.page.location.setStatus(LocationProvider::AuthorizationStatus::denied);
    p.page.view->show();
    QVERIFY(p.page.view->findChild<QWidget*>("weatherEnabledDenied")->isVisible());
    QVERIFY(p.cities()->isVisible());

    // Off: the timer and the updates end.
    p.page.view->hide();
    // Reset before turning off, so the last check is not confused with a denial.
    p.page.location.setStatus(LocationProvider::AuthorizationStatus::notDetermined);
    p.page.view->show();
    clickSwitch(toggle);
    QVERIFY(!p.weather.isRefreshing());
    QVERIFY(!p.cities()->isVisible());
}

// When the location status is restricted, the test expects a plain line instead of a denial notice
// and a working switch, and a city can still be searched and saved.
void FeatureSettingsTest::noPositionServiceKeepsTheWeatherSwitch() {
    // No position service answered: nothing any settings could grant. The
    // weather switch stays, and cities, which need no position, can be added.
    OnlinePage p;
    QVERIFY(p.web.listening);
    p.web.server.setResponse("/v1/search", LocalHttpServer::Response::json(matches(1)));
    p.page.location.setStatus(LocationProvider::AuthorizationStatus::restricted);
    p.make();
    QCheckBox* toggle = p.page.toggle("weatherEnabled");
    QVERIFY(toggle->isVisible());
    QVERIFY(!p.page.view->findChild<QWidget*>("weatherEnabledDenied")->isVisible());
    auto* unavailable = p.page.view->findChild<QLabel*>("weatherEnabledUnavailable");
    QVERIFY(unavailable->isVisible());
    // The line reports what still works rather than offering a grant.
    QCOMPARE(unavailable->text(), QString("Position unavailable: saved cities still work"));

    clickSwitch(toggle);
    QVERIFY(p.weather.isEnabled());
    QVERIFY(p.cities()->isVisible());
    p.search("Place");
    // Polls until the search reply arrives and one row appears.
    QTRY_COMPARE(p.cities()->resultRows().size(), 1);
    QTest::mouseClick(p.cities()->resultRows().first(), Qt::LeftButton);
    QCOMPARE(p.weather.savedLocations().size(), 1);
    clickSwitch(toggle);
    QVERIFY(!p.weather.isEnabled());

    // A real refusal still shows the notice; a granted position no line.
    p.page.view->hide();
    p.page.location.setStatus(LocationProvider::AuthorizationStatus::denied);
    p.page.view->show();
    // A denial hides the unavailable line and shows the notice instead.
    QVERIFY(!unavailable->isVisible());
    QVERIFY(p.page.view->findChild<QWidget*>("weatherEnabledDenied")->isVisible());
    p.page.view->hide();
    p.page.location.setStatus(LocationProvider::AuthorizationStatus::authorizedAlways);
    p.page.view->show();
    // With position granted, neither the line nor the notice shows.
    QVERIFY(!unavailable->isVisible());
    QVERIFY(toggle->isVisible());
}

// Each saved city row has a remove button; clicking the middle one drops that city from the
// manager and from the stored list, and the rows update to match.
void FeatureSettingsTest::savedCityRowsDeleteTheirCity() {
    OnlinePage p;
    p.page.f.defaults.setBool("weatherEnabled", true);
    for (const char* name : {"Oslo", "Lima", "Pune"})
        p.weather.appendSavedLocation({QUuid::createUuid(), name, 1, 2});
    p.make();
    QList<QWidget*> rows = p.cities()->savedRows();
    QCOMPARE(rows.size(), 3);
    QTest::mouseClick(rows.at(1)->findChild<QAbstractButton*>("removeCityButton"), Qt::LeftButton);
    QCOMPARE(p.weather.savedLocations().size(), 2);
    // Removing index 1 (Lima) leaves Oslo and Pune, with Pune moving to index 1.
    QCOMPARE(p.weather.savedLocations().at(1).name, QString("Pune"));
    const auto stored =
        SavedLocation::decodeList(*p.page.f.defaults.dataValue("weather_savedLocations"));
    QCOMPARE(stored->size(), 2);
    // Polls because the rows update after the removal, not in the same call.
    QTRY_COMPARE(p.cities()->savedRows().size(), 2);
    QVERIFY(p.cities()->savedRows().first()->findChild<QAbstractButton*>()->accessibleName() ==
            QString("Remove Oslo"));
}

// Tab reaches each city's remove button, read by its city, in the order
// shown and before the search row; removing one from the keyboard leaves the
// keyboard on the next city's button, then on the field.
void FeatureSettingsTest::savedCitiesAreRemovedByKeyboard() {
    OnlinePage p;
    p.page.f.defaults.setBool("weatherEnabled", true);
    for (const char* name : {"Oslo", "Lima", "Pune"})
        p.weather.appendSavedLocation({QUuid::createUuid(), name, 1, 2});
    p.make();
    // The window must be active for focus and Tab presses to reach the widgets.
    p.page.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.page.view.get()));
    // Names the focused widget as a screen reader would, or "(none)" when nothing has focus.
    const auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? Accessibility::nameOf(focus) : QStringLiteral("(none)");
    };

    QWidget* first = p.cities()->savedRows().first()->findChild<QWidget*>("removeCityButton");
    first->setFocus(Qt::TabFocusReason);
    QStringList walked{focusName()};
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.append(focusName());
    }
    // Three Tabs from Oslo's button pass Lima's and Pune's, then reach the search field, whose
    // accessible name is "City".
    QCOMPARE(walked, (QStringList{"Remove Oslo", "Remove Lima", "Remove Pune", "City"}));
    // A screen reader finds them as buttons, by their city.
    QStringList buttons;
    // Walks the accessible tree from the cities view and collects the names of every node with the
    // button role.
    for (QAccessibleInterface* node :
         AccessibleWalk::reachable(AccessibleWalk::accessible(p.cities()))) {
        if (node->role() == QAccessible::Button)
            buttons.append(node->text(QAccessible::Name));
    }
    QVERIFY2(buttons.contains("Remove Lima"), qPrintable(buttons.join(", ")));

    // Two Backtabs from the field go back past Pune to Lima.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QString("Remove Lima"));
    // Ringed while it has the keyboard.
    auto* ring = p.cities()->findChild<QWidget*>("keyboardFocusRing");
    QWidget* lima = QApplication::focusWidget();
    QVERIFY(ring && ring->isVisible());
    // The ring must enclose Lima's button; the button's rectangle is mapped into the ring's parent
    // so both rectangles use the same coordinates.
    QVERIFY(ring->geometry().contains(
        QRect(lima->mapTo(ring->parentWidget(), QPoint()), lima->size())));

    // Space on Lima's button removes Lima, and focus moves to the next city's button, Pune's.
    QTest::keyClick(lima, Qt::Key_Space);
    QCOMPARE(p.weather.savedLocations().size(), 2);
    QCOMPARE(p.weather.savedLocations().at(1).name, QString("Pune"));
    QCOMPARE(focusName(), QString("Remove Pune"));

    // Removing the last city in the list moves focus to the search field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(p.weather.savedLocations().size(), 1);
    QCOMPARE(QApplication::focusWidget(), p.cities()->searchField());
}

void FeatureSettingsTest::citySearch_data() {
    // typed is entered key by key; name is how the query's name must appear, percent-encoded, in
    // the request, empty meaning nothing is sent; rows are the tooltips expected on the result
    // rows.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("name"); // the query's name as sent; empty: nothing sent
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("rows");
    // Spaces alone trim to nothing: the button is disabled and no request goes out.
    QTest::newRow("only spaces") << "   " << QByteArray() << QByteArray() << QStringList();
    // Surrounding spaces are trimmed before sending, and a region present in the reply joins the
    // shown name between the place and the country.
    QTest::newRow("trimmed") << "  Paris " << QByteArray("Paris")
                             << QByteArray(R"({"results":[{"name":"Paris","latitude":48.85,)"
                                           R"("longitude":2.35,"admin1":"Île-de-France",)"
                                           R"("country":"France"}]})")
                             << QStringList{QString::fromUtf8("Paris, Île-de-France, France")};
    // A space inside the name is sent as %20.
    QTest::newRow("space") << "New York" << QByteArray("New%20York") << matches(3)
                           << QStringList{"Place 0, Land", "Place 1, Land", "Place 2, Land"};
    const QStringList firstFive{"Place 0, Land", "Place 1, Land", "Place 2, Land", "Place 3, Land",
                                "Place 4, Land"};
    // Seven matches come back but only the first five are shown.
    QTest::newRow("more than five: the first five")
        << "Springfield" << QByteArray("Springfield") << matches(7) << firstFive;
    // A huge reply still yields only the first five rows.
    QTest::newRow("eighty thousand: the first five")
        << "Springfield" << QByteArray("Springfield") << shortMatches(80000)
        << QStringList{"P0", "P1", "P2", "P3", "P4"};
    // Non-ASCII text is sent as percent-encoded UTF-8, and "&", "=" and "#" are escaped so they
    // stay part of the name instead of adding query parameters. The reply is an empty object, so
    // no rows appear.
    QTest::newRow("accents and query characters")
        << QString::fromUtf8("Zürich&count=50#x") << QByteArray("Z%C3%BCrich%26count%3D50%23x")
        << QByteArray("{}") << QStringList();
    // A reply without a results member shows no rows.
    QTest::newRow("no results member")
        << "Atlantis" << QByteArray("Atlantis") << QByteArray(R"({"generationtime_ms":0.3})")
        << QStringList();
    // A reply that is not JSON shows no rows.
    QTest::newRow("error page") << "Rome" << QByteArray("Rome") << QByteArray("<html>502</html>")
                                << QStringList();
}

void FeatureSettingsTest::citySearch() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, rows);
    OnlinePage p;
    QVERIFY(p.web.listening);
    p.page.f.defaults.setBool("weatherEnabled", true);
    p.web.server.setResponse("/v1/search", LocalHttpServer::Response::json(reply, 200, 100));
    p.make();
    QLineEdit* field = p.cities()->searchField();
    QCOMPARE(field->placeholderText(), QString("Add city..."));
    // ASCII characters are typed as key presses; others are inserted directly into the field.
    for (const QChar c : typed) {
        if (c.unicode() < 0x80)
            QTest::keyClick(field, c.toLatin1());
        else
            field->insert(c); // a key the test's keyboard does not have
    }
    // The button is enabled only when the trimmed text is non-empty.
    QCOMPARE(p.cities()->searchButton()->isEnabled(), !name.isEmpty());
    QTest::keyClick(field, Qt::Key_Return);
    if (name.isEmpty()) {
        // A short wait gives any request time to arrive before checking that none did.
        QTest::qWait(50);
        QVERIFY(p.web.server.requests().isEmpty());
        return;
    }
    // While it runs the button is off.
    QVERIFY(p.cities()->search()->isSearching());
    // While the search runs, the button reads as unavailable to a screen reader.
    QVERIFY(reportsUnavailable(p.cities()->searchButton()));
    QTRY_VERIFY(!p.cities()->search()->isSearching());
    QCOMPARE(p.web.server.requests().size(), 1);
    // The name is followed by a fixed count of 5 and English as the language.
    QCOMPARE(p.web.server.requests().first().target,
             "/v1/search?name=" + name + "&count=5&language=en");
    QStringList shown;
    for (QWidget* row : p.cities()->resultRows())
        shown.append(row->toolTip());
    QCOMPARE(shown, rows);
    QCOMPARE(field->text(), typed); // the text stays after a search
    QVERIFY(p.cities()->searchButton()->isEnabled());
}

// Picking a match saves it, clears the field and the matches, and adds a saved row; picking the
// same place twice saves two separate cities. A newer search's matches are not replaced by an
// older search's late reply.
void FeatureSettingsTest::citySearchAddsAMatch() {
    OnlinePage p;
    QVERIFY(p.web.listening);
    p.page.f.defaults.setBool("weatherEnabled", true);
    p.web.server.setResponse("/v1/search", LocalHttpServer::Response::json(matches(2)));
    p.make();
    for (int round = 0; round < 2; ++round) {
        p.search("Place");
        QTRY_COMPARE(p.cities()->resultRows().size(), 2);
        // Row 1 of matches(2) is "Place 1" at latitude 11, hence the name and latitude checked
        // below.
        QTest::mouseClick(p.cities()->resultRows().at(1), Qt::LeftButton);
        QCOMPARE(p.weather.savedLocations().size(), round + 1);
        QCOMPARE(p.weather.savedLocations().last().name, QString("Place 1, Land"));
        QCOMPARE(p.weather.savedLocations().last().latitude, 11.0);
        QCOMPARE(p.cities()->searchField()->text(), QString());
        QTRY_VERIFY(p.cities()->resultRows().isEmpty());
        QTRY_COMPARE(p.cities()->savedRows().size(), round + 1);
    }
    // The same place twice: two cities with their own identities, both stored.
    QVERIFY(p.weather.savedLocations().at(0).id != p.weather.savedLocations().at(1).id);
    QCOMPARE(
        SavedLocation::decodeList(*p.page.f.defaults.dataValue("weather_savedLocations"))->size(),
        2);
    // Nothing is fetched for the new city until it is shown.
    QVERIFY(p.web.requestsFor("/v1/forecast").isEmpty());

    // A new search empties the earlier matches at once; a late reply of an
    // older search does not replace the newer one's.
    p.web.server.queueResponse("/v1/search", LocalHttpServer::Response::json(matches(4), 200, 300));
    p.web.server.queueResponse("/v1/search", LocalHttpServer::Response::json(matches(1)));
    p.search("slow");
    p.search("quick");
    QTRY_COMPARE(p.cities()->resultRows().size(), 1);
    // After 450 ms the single row is still there, so the reply for "slow" did not replace the
    // newer results.
    QTest::qWait(450);
    QCOMPARE(p.cities()->resultRows().size(), 1);
}
// Searched, picked and added without the pointer: Tab goes from the field
// to "Search" and on to the matches, and the keyboard stays in the field for
// the next city.
void FeatureSettingsTest::cityAddedByKeyboardKeepsTheField() {
    // A city is found, picked and saved from the keyboard alone, and focus stays in the search
    // field afterwards.
    OnlinePage p;
    QVERIFY(p.web.listening);
    p.page.f.defaults.setBool("weatherEnabled", true);
    p.weather.appendSavedLocation({QUuid::createUuid(), "Oslo", 1, 2});
    p.web.server.setResponse("/v1/search", LocalHttpServer::Response::json(matches(2)));
    p.make();
    p.page.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.page.view.get()));
    QLineEdit* field = p.cities()->searchField();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, "Place");
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(p.cities()->resultRows().size(), 2);

    // The first Tab goes from the field to the search button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), p.cities()->searchButton());
    // Two more Tabs pass the first match and reach the second.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), p.cities()->resultRows().at(1));
    // Space picks the second match, saving "Place 1, Land".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(p.weather.savedLocations().size(), 2);
    QCOMPARE(p.weather.savedLocations().last().name, QString("Place 1, Land"));
    QCOMPARE(QApplication::focusWidget(), field);
    // Posting the deferred deletes removes the old match rows; the check after it shows focus
    // stays in the field once they are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY(p.cities()->resultRows().isEmpty());
    // The new city's button comes before the field.
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    // The new city's remove button sits just before the field and reads with the full shown name.
    QCOMPARE(Accessibility::nameOf(QApplication::focusWidget()), QString("Remove Place 1, Land"));
}

// A reply is dropped when the field's text no longer matches the search that asked for it, whether
// the field was emptied or changed. Adding a trailing space keeps the search, since the trimmed
// text is unchanged.
void FeatureSettingsTest::searchReplyForTextNoLongerInTheFieldIsDropped() {
    OnlinePage p;
    QVERIFY(p.web.listening);
    p.page.f.defaults.setBool("weatherEnabled", true);
    p.web.server.setResponse("/v1/search", LocalHttpServer::Response::json(matches(3), 200, 200));
    p.make();
    QLineEdit* field = p.cities()->searchField();

    // Searched, then the field cleared before the reply came.
    p.search("Paris");
    QVERIFY(p.cities()->search()->isSearching());
    // Select all and delete empties the field, which ends the running search at once.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QString());
    QVERIFY(!p.cities()->search()->isSearching());
    // Waits past the reply, which must not produce any rows.
    QTest::qWait(350);
    QVERIFY(p.cities()->resultRows().isEmpty());

    // Changed to another text: the reply for the old one is dropped too.
    p.search("Paris");
    // "Paris" becomes "Pari", so the reply for "Paris" is dropped and the button is usable again.
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QString("Pari"));
    QTest::qWait(350);
    QVERIFY(p.cities()->resultRows().isEmpty());
    QVERIFY(p.cities()->searchButton()->isEnabled());

    // A space after the text leaves the search as it is.
    p.search("Paris");
    // "Paris " trims to "Paris", so the running search stands and its three rows arrive.
    QTest::keyClick(field, Qt::Key_Space);
    QTRY_COMPARE(p.cities()->resultRows().size(), 3);
}

void FeatureSettingsTest::searchKeepsTheKeyboardWhileItRuns_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("rows");
    // The status column is passed to the server with the reply; the 500 case checks that a failure
    // leaves no rows.
    QTest::newRow("a slow reply with matches") << matches(2) << 200 << 2;
    // Failed: the matches stay empty, with nothing said.
    QTest::newRow("a slow failure") << QByteArray("oops") << 500 << 0;
}

// "Search" pressed from the keyboard keeps it while the search runs and
// after: busy, it takes no second press and reads as unavailable.
void FeatureSettingsTest::searchKeepsTheKeyboardWhileItRuns() {
    // Pressed from the keyboard, the search button keeps focus while the search runs and after it
    // ends. While busy it reads as unavailable and ignores further presses, and once done it
    // searches again.
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(int, rows);
    OnlinePage p;
    QVERIFY(p.web.listening);
    p.page.f.defaults.setBool("weatherEnabled", true);
    p.web.server.setResponse("/v1/search", LocalHttpServer::Response::json(reply, status, 200));
    p.make();
    p.page.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.page.view.get()));
    QPushButton* search = p.cities()->searchButton();
    p.cities()->searchField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), "Lisbon");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), search);
    QVERIFY(!reportsUnavailable(search));

    // Space starts the search; focus stays on the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(p.cities()->search()->isSearching());
    QCOMPARE(QApplication::focusWidget(), search);
    QVERIFY(reportsUnavailable(search));
    // A second Space and a click during the search are ignored, so only one request is recorded
    // below.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::mouseClick(search, Qt::LeftButton);

    QTRY_VERIFY(!p.cities()->search()->isSearching());
    QCOMPARE(QApplication::focusWidget(), search);
    QVERIFY(!reportsUnavailable(search));
    QCOMPARE(p.cities()->resultRows().size(), rows);
    QCOMPARE(p.web.requestsFor("/v1/search").size(), 1);
    // And it searches again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(p.cities()->search()->isSearching());
    QTRY_VERIFY(!p.cities()->search()->isSearching());
    QCOMPARE(p.web.requestsFor("/v1/search").size(), 2);
    QCOMPARE(QApplication::focusWidget(), search);
}

// The battery switch is on by default and sits first in the "System" section. Turning it off stops
// polling without reading the power source; turning it on reads once and takes the level.
void FeatureSettingsTest::batterySwitchStartsAndStopsThePoll() {
    Page page;
    FakePowerSource power;
    // Only the first argument is checked here: the level 44, read back at the end.
    power.setSources(PowerSource::Descriptions{FakePowerSource::battery(44, false, false, 30, -1)});
    BatteryManager battery(&power);
    // A watcher gives the manager a reason to poll while enabled.
    battery.watchers()->add(); // a view shows the battery
    Managers managers = page.f.managers();
    managers.batteryManager = &battery;
    page.view = std::make_unique<FeatureSettingsView>(managers, page.context());
    page.view->show();
    QCheckBox* toggle = page.toggle(QStringLiteral("batteryEnabled"));
    QCOMPARE(toggle->text(), QString("Battery Monitor"));
    QVERIFY(toggle->isChecked()); // on by default
    // First in its section, before the system monitor's modules.
    QCOMPARE(page.view->findChildren<QCheckBox*>().first(), toggle);

    clickSwitch(toggle);
    QVERIFY(!battery.isEnabled());
    QVERIFY(!battery.isPolling());
    QCOMPARE(page.f.defaults.boolValue(QStringLiteral("batteryEnabled")),
             std::optional<bool>(false));
    // No read happened while the battery was being switched off.
    QCOMPARE(power.reads, 0);
    clickSwitch(toggle);
    QVERIFY(battery.isEnabled());
    QVERIFY(battery.isPolling());
    // Switching on read the source exactly once, and the level matches the fake's 44.
    QCOMPARE(power.reads, 1);
    QCOMPARE(battery.batteryLevel(), 44);
}
// The system monitor is off by default and hides its module switches until it is on. Each time it
// is switched on it takes a new baseline sample, so ticks spent while it was off are not measured.
void FeatureSettingsTest::systemMonitorSwitchSamplesAfresh() {
    Page page;
    FakeHostStatistics host;
    // The baseline ticks; steady is the clock the monitor reads, moved forward by hand.
    host.ticks = HostStatistics::ProcessorTicks{100, 100, 100, 0};
    double steady = 0;
    SystemMonitorManager monitor(&host, nullptr, {}, [&steady] { return steady; });
    monitor.setIsEnabled(false);
    monitor.watchers()->add(); // a view shows the figures
    Managers managers = page.f.managers();
    managers.systemMonitorManager = &monitor;
    page.view = std::make_unique<FeatureSettingsView>(managers, page.context());
    page.view->show();

    // Off by default, its module switches shown only while it is on.
    QCheckBox* toggle = page.toggle("systemMonitorEnabled");
    QCOMPARE(toggle->text(), QString("System Monitor"));
    QVERIFY(!toggle->isChecked());
    const QList<QCheckBox*> boxes = page.view->findChildren<QCheckBox*>();
    // The module switches follow directly after the monitor's own switch.
    QCOMPARE(boxes.indexOf(toggle) + 1, boxes.indexOf(page.toggle("sysMonCPU")));
    QVERIFY(!page.toggle("sysMonCPU")->isVisible());

    clickSwitch(toggle);
    QCOMPARE(page.f.defaults.boolValue("systemMonitorEnabled"), std::optional<bool>(true));
    QVERIFY(monitor.isEnabled());
    QVERIFY(monitor.isSampling());
    QVERIFY(page.toggle("sysMonCPU")->isVisible());
    steady += 2;
    // From the baseline the deltas are 50, 50, 100 and 0; the checked 50 percent matches counting
    // the first two as busy out of the whole: 100 of 200.
    host.ticks = HostStatistics::ProcessorTicks{150, 150, 200, 0};
    monitor.updateMetrics();
    QCOMPARE(monitor.metrics().cpuUsage, 50.0);

    // Off: no sampling; the busy pause is not measured after switching on.
    clickSwitch(toggle);
    QVERIFY(!monitor.isEnabled());
    QVERIFY(!monitor.isSampling());
    QVERIFY(!page.toggle("sysMonCPU")->isVisible());
    // Ticks move on while the monitor is off: 800 more in the first field.
    host.ticks = HostStatistics::ProcessorTicks{950, 150, 200, 0};
    steady += 60;
    clickSwitch(toggle);
    QVERIFY(monitor.isSampling());
    // Switching on resets the baseline to the current ticks, so usage starts at 0.
    QCOMPARE(monitor.metrics().cpuUsage, 0.0);
    steady += 2;
    // Deltas from the new baseline are 10, 10, 60 and 0: 20 busy of 80, or 25 percent. Had the
    // earlier baseline been kept, the first delta would have been 810, and usage would have come
    // to 820 of 880, about 93 percent.
    host.ticks = HostStatistics::ProcessorTicks{960, 160, 260, 0};
    monitor.updateMetrics();
    QCOMPARE(monitor.metrics().cpuUsage, 25.0);
}

TARVELO_TEST_MAIN(FeatureSettingsTest)
#include "tst_featuresettings.moc"
