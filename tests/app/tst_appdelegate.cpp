/*
 * Drives the application delegate end to end against a fake desktop and fake platform services,
 * checking first-run onboarding, normal launch, the status menu, the settings window, gestures and
 * each feature's start and stop. The Fixture fills a Platform with fakes, builds the AppDelegate
 * on the fixture's settings store and swaps the onboarding view, the no-screen alert and
 * termination for hooks that record what happened; launch() then runs the delegate's launch and
 * waits until it reports itself finished. Tests observe results through managers(), the settings
 * store, the fakes' counters and widgets found by type or object name, often by sending real
 * mouse, wheel, drag and context-menu events. Order matters: settings written through the
 * constructor's `stored` callback reach the managers at construction, while settings written
 * between construction and launch() are read at launch. Many tests build two fixtures to compare a
 * feature switched on with the same feature switched off.
 */
#include "app/AppDelegate.h"
#include "core/HoverLayoutManager.h"
#include "fakes/FakeAudioOutput.h"
#include "fakes/FakeBacklight.h"
#include "fakes/FakeCalendarStore.h"
#include "fakes/FakeCameraDevice.h"
#include "fakes/FakeFileTypes.h"
#include "fakes/FakeGeocoder.h"
#include "fakes/FakeHostStatistics.h"
#include "fakes/FakeLocationProvider.h"
#include "fakes/FakeLoginItem.h"
#include "fakes/FakeNotifier.h"
#include "fakes/FakeNowPlayingService.h"
#include "fakes/FakePowerSource.h"
#include "fakes/FakeSmcConnection.h"
#include "fakes/FakeSoundPlayer.h"
#include "fakes/FakeSystemActions.h"
#include "features/battery/BatteryManager.h"
#include "features/calendar/CalendarExpandedView.h"
#include "features/calendar/CalendarManager.h"
#include "features/clipboard/ClipboardManager.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/hud/HUDManager.h"
#include "features/media/MarqueeText.h"
#include "features/media/MediaManager.h"
#include "features/notes/NotesManager.h"
#include "features/pomodoro/PomodoroManager.h"
#include "features/stockticker/StockTickerManager.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "features/time/TimeManager.h"
#include "features/updatechecker/UpdateChecker.h"
#include "features/weather/WeatherManager.h"
#include "harness/FakeDesktop.h"
#include "harness/LocalHttpServer.h"
#include "harness/TestEnvironment.h"
#include "harness/WheelInput.h"
#include "harness/WidgetProbes.h"
#include "models/NotchState.h"
#include "onboarding/OnboardingView.h"
#include "shell/ExpandedPanelView.h"
#include "shell/GestureManager.h"
#include "shell/HoverWidgetVisibility.h"
#include "shell/NotchCollapsedView.h"
#include "shell/NotchContentView.h"
#include "shell/NotchDropContainerView.h"
#include "shell/NotchPanel.h"
#include "shell/NotchWindowController.h"
#include "support/BuildConfig.h"
#include "support/UserDefaults.h"
#include "support/WebServices.h"
#include "ui/ElidedLabel.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

namespace {
// An event that starts this many seconds from now and lasts as long.
CalendarStore::Event upcomingEvent(const QString& title, int inSeconds) {
    CalendarStore::Event event;
    event.title = title;
    // Both offsets use inSeconds: upcomingEvent("Review", 600) starts ten minutes from now, so it
    // stays upcoming for the whole test.
    event.startDate = QDateTime::currentDateTime().addSecs(inSeconds);
    // The end is counted from the start, so the event lasts inSeconds as well: with 600 it ends
    // twenty minutes from now.
    event.endDate = event.startDate.addSecs(inSeconds);
    return event;
}

// Fields are destroyed in reverse order of declaration, so `delegate`, declared after every fake
// and after calendarProblem, is destroyed before any of them and never outlives what its Platform
// points at.
struct Fixture : FakeDesktop {
    FakeCalendarStore calendarStore;
    FakeNotifier notifier;
    FakeSoundPlayer sounds;
    FakeLocationProvider location;
    FakeGeocoder geocoder;
    FakeHostStatistics hostStatistics;
    FakeSmcConnection smc;
    FakeAudioOutput audio;
    FakeBacklight backlight;
    FakePowerSource power;
    FakeSystemActions systemActions;
    // What keeps the calendars from being read, as the platform says it.
    QString calendarProblem;
    // What the delegate was given.
    Platform wired;
    std::unique_ptr<AppDelegate> delegate;
    // Empty until the delegate asks the onboarding factory for a view; calling it before then
    // throws std::bad_function_call, so tests call it only after launch.
    std::function<void()> onComplete;
    int alerts = 0;
    int terminations = 0;
    // Every no-screen alert is answered with quit unless a test replaces this before launch to
    // script retries.
    std::function<AppDelegate::AlertResponse()> alertAnswer = [] {
        return AppDelegate::AlertResponse::quit;
    };

    // `stored`: what earlier runs left in the settings, before the managers read them.
    explicit Fixture(bool onboarded, const std::function<void(UserDefaults&)>& stored = {}) {
        // Stored before the delegate exists, so launch takes the normal path with the notch window
        // instead of showing onboarding.
        if (onboarded)
            defaults.setBool("hasCompletedOnboarding", true);
        // Runs before the delegate and its managers are built, so these values are what they find
        // at their first read.
        if (stored)
            stored(defaults);
        Platform platform = this->platform();
        // Full access by default, so the calendar reads events unless a test announces another
        // status.
        calendarStore.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
        platform.calendarStore = &calendarStore;
        // The lambda reads calendarProblem each time it is called, so a test that changes the
        // field after launch is seen at the next query.
        platform.calendarAccessProblem = [this] { return calendarProblem; };
        platform.notifier = &notifier;
        platform.sounds = &sounds;
        platform.location = &location;
        platform.geocoder = &geocoder;
        // No web request leaves the machine: every service is a closed local port.
        for (const auto service :
             {WebServices::Service::forecast, WebServices::Service::geocoding,
              WebServices::Service::quotes, WebServices::Service::reverseGeocoding})
            defaults.setString(WebServices::addressKey(service), "http://127.0.0.1:9");
        platform.hostStatistics = &hostStatistics;
        platform.smc = &smc;
        platform.audioOutput = &audio;
        platform.backlight = &backlight;
        platform.powerSource = &power;
        platform.systemActions = &systemActions;
        // Kept so a test can build a second delegate on the same fakes with extra services added
        // to it.
        wired = platform;
        // Built here rather than in launch(), so tests can reach the managers and change settings
        // before applicationDidFinishLaunching runs.
        delegate = std::make_unique<AppDelegate>(&defaults, platform);
        // No request leaves the machine: the update site is a closed local port.
        delegate->managers().updateChecker->setUpdateSite("http://127.0.0.1:9");
        // Returns a plain button in place of the onboarding view and keeps the completion
        // callback, so a test finishes onboarding by calling onComplete without clicking through
        // pages.
        delegate->setOnboardingFactory([this](std::function<void()> complete) {
            onComplete = complete;
            return new QPushButton("Finish Setup");
        });
        // The count is raised before alertAnswer runs, so inside a scripted answer `alerts`
        // already includes the alert being answered.
        delegate->setNoScreenAlert([this] {
            ++alerts;
            return alertAnswer();
        });
        // Counts quit requests instead of ending the test process, so a test can check that
        // quitting was asked for and keep running.
        delegate->setTerminate([this] { ++terminations; });
    }
    // Null while no notch window controller exists, as on a first run before onboarding is
    // finished.
    NotchWindowController* controller() const { return delegate->notchWindowController(); }
    // Expands the notch on `panel`, its opening animation run to the end.
    NotchContentView* expandOn(ActivePanel panel) const {
        NotchState* state = delegate->managers().notchState;
        // The panel is chosen before the state turns expanded, so the expanded view opens straight
        // on that panel.
        state->setActivePanel(panel);
        state->setExpandedState(NotchExpandedState::expanded);
        auto* content = controller()->window()->findChild<NotchContentView*>();
        // Advances the content view's animations with the argument 10, after which the caller
        // finds the panel's page laid out and visible without waiting on the event loop.
        content->advanceAnimations(10);
        return content;
    }
    QStringList menuTitles(const QMenu* menu) const {
        QStringList titles;
        // Separators appear as "-", so a whole menu compares as one QStringList, as in the
        // expected lists below.
        for (const QAction* a : menu->actions())
            titles << (a->isSeparator() ? "-" : a->text());
        return titles;
    }
};
// Launches as the program does and waits for the part after the notch's
// first frame.
void launch(AppDelegate& delegate) {
    // Starts the launch the way the program does; parts of it finish later in the event loop.
    delegate.applicationDidFinishLaunching();
    // Polls, with events processed between tries, up to QTest's default timeout of five seconds.
    QTRY_VERIFY(delegate.hasFinishedLaunching());
}

} // namespace

// QtTest runs each private slot as one test case in declaration order, initTestCase first; a slot
// ending in _data supplies the rows for the slot of the same name without it.
class AppDelegateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Texts the program formats through the default locale then match the English strings compared
    // below, whatever the machine's own locale is.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void firstRunShowsOnlyOnboarding();
    void finishingOnboardingCompletesSetupOnce();
    void closingOnboardingCountsAsFinishing();
    void setupWizardAgainCreatesNoSecondWindow();
    void normalLaunchCreatesWindowAndAppliesSwitches();
    void switchOfWrongTypeReadsAsDefault();
    void featuresStartOnceAndStopAtTermination();
    void calendarStartsWhateverItsSwitchSays();
    void calendarPanelSaysWhatKeepsTheCalendarsFromBeingRead();
    void weatherSwitchedOffSendsNothing();
    void stockTickerStartsThroughItsSwitchOnly();
    void onlineFeaturesShareOneNetworkManager();
    void overlayAndBatteryJoinTheLaunch();
    void overlayAndBatteryStaySwitchedOff();
    void statusFeaturesWakeOnlyAsOftenAsNeeded_data();
    void statusFeaturesWakeOnlyAsOftenAsNeeded();
    void noScreenAlertRetriesAndQuits();
    void storedRequireRealNotchIsIgnored();
    void statusMenuHasItsItems();
    void showNotchExpands();
    void settingsWindowIsReusedUntilClosed();
    void everyHoverWidgetKeepsItsTextReadable_data();
    void everyHoverWidgetKeepsItsTextReadable();
    void settingsOpensBelowTheCollapsedNotch_data();
    void settingsOpensBelowTheCollapsedNotch();
    void notchRightClickOffersTheStatusMenuWithoutATray_data();
    void notchRightClickOffersTheStatusMenuWithoutATray();
    void onboardingNamesWhereTheStatusMenuIs_data();
    void onboardingNamesWhereTheStatusMenuIs();
    void fileDragOverTheNotchOpensTheShelf();
    void clocksAndFocusTimerJoinTheLaunch();
    void systemMonitorJoinsTheLaunchAndTheMenu();
    void hoverSwipesSkipTracks();
    void weatherPanelSwipesCycleCities();
    void panelSwipesStepThroughTheTabs();
    void bugReportCarriesVersionAndSystem();
    void checkForUpdatesRetitlesAndOpensDownload();
};

// Without the onboarding flag the launch shows only onboarding: the status menu and a pending
// update check exist, but no notch controller, the app runs under the regular policy, and no
// switch default has been written to the settings yet.
void AppDelegateTest::firstRunShowsOnlyOnboarding() {
    Fixture f(false);
    launch(*f.delegate);
    QVERIFY(f.delegate->statusMenu());
    // The first update check waits a while after launch.
    QVERIFY(f.delegate->managers().updateChecker->isFirstCheckPending());
    QVERIFY(!f.controller());
    QVERIFY(f.delegate->onboardingWindow());
    QVERIFY(f.delegate->onboardingWindow()->isVisible());
    QCOMPARE(f.delegate->onboardingWindow()->windowTitle(), QString("Welcome to Tarvelo"));
    QCOMPARE(f.delegate->onboardingWindow()->size(), QSize(480, 380));
    QCOMPARE(f.activation.policy(), AppActivation::Policy::regular);
    QVERIFY(!f.defaults.contains("clickWidgetNavigatesToPanel")); // switches not applied yet
}

void AppDelegateTest::finishingOnboardingCompletesSetupOnce() {
    Fixture f(false);
    launch(*f.delegate);
    QPointer<QWidget> window = f.delegate->onboardingWindow();
    QSignalSpy closed(f.delegate.get(), &AppDelegate::windowClosed);
    // The captured completion runs synchronously: the flag is stored, the controller exists and
    // the policy is accessory before any event loop runs.
    f.onComplete();
    QCOMPARE(f.defaults.boolValue("hasCompletedOnboarding"), std::optional<bool>(true));
    QVERIFY(f.controller());
    NotchWindowController* first = f.controller();
    QCOMPARE(f.activation.policy(), AppActivation::Policy::accessory);
    QVERIFY(!f.delegate->onboardingWindow());
    QCOMPARE(f.defaults.boolValue("clickWidgetNavigatesToPanel"), std::optional<bool>(true));
    // The deferred close handling finds no onboarding window and runs nothing twice.
    QVERIFY(closed.wait(1000));
    QCOMPARE(f.controller(), first);
    // The onboarding window is deleted later, so the guarded pointer is polled until it turns
    // null.
    QTRY_VERIFY(!window);
}

void AppDelegateTest::closingOnboardingCountsAsFinishing() {
    Fixture f(false);
    launch(*f.delegate);
    QSignalSpy closed(f.delegate.get(), &AppDelegate::windowClosed);
    // Closing the window is the user's route rather than onComplete; completion then comes through
    // the delegate's deferred close handling, hence the wait on windowClosed before any check.
    f.delegate->onboardingWindow()->close();
    QVERIFY(closed.wait(1000));
    QCOMPARE(f.defaults.boolValue("hasCompletedOnboarding"), std::optional<bool>(true));
    QVERIFY(f.controller());
    QVERIFY(f.controller()->window()->isVisible());
    QCOMPARE(f.activation.policy(), AppActivation::Policy::accessory);
}

void AppDelegateTest::setupWizardAgainCreatesNoSecondWindow() {
    Fixture f(true);
    launch(*f.delegate);
    NotchWindowController* first = f.controller();
    QVERIFY(first);
    // Running the wizard again clears the stored flag and switches back to the regular policy
    // while the existing notch controller stays in place.
    f.delegate->runSetupWizard();
    QCOMPARE(f.defaults.boolValue("hasCompletedOnboarding"), std::optional<bool>(false));
    QVERIFY(f.delegate->onboardingWindow()->isVisible());
    QCOMPARE(f.activation.policy(), AppActivation::Policy::regular);
    // Asking again only brings the same window to the front.
    QWidget* window = f.delegate->onboardingWindow();
    f.delegate->runSetupWizard();
    QCOMPARE(f.delegate->onboardingWindow(), window);

    QSignalSpy closed(f.delegate.get(), &AppDelegate::windowClosed);
    // Closing restores the flag and the accessory policy but keeps the first controller, as the
    // pointer comparison shows.
    window->close();
    QVERIFY(closed.wait(1000));
    QCOMPARE(f.controller(), first);
    QCOMPARE(f.defaults.boolValue("hasCompletedOnboarding"), std::optional<bool>(true));
    QCOMPARE(f.activation.policy(), AppActivation::Policy::accessory);
}

void AppDelegateTest::normalLaunchCreatesWindowAndAppliesSwitches() {
    // Created before the fixture, so messages logged while the delegate is built are captured as
    // well.
    LogCapture log;
    Fixture f(true);
    launch(*f.delegate);
    QVERIFY(f.controller());
    QVERIFY(!f.delegate->onboardingWindow());
    QCOMPARE(f.activation.policy(), AppActivation::Policy::accessory);
    NotchState* state = f.delegate->managers().notchState;
    // These values come from the fake desktop's default screen; the notch state reports no
    // hardware notch on it.
    QCOMPARE(state->notchSize(), QSizeF(180, 25));
    QVERIFY(!state->hasNotch());
    QCOMPARE(state->currentScreen()->id, QString("DP-1"));
    QCOMPARE(f.defaults.boolValue("clickWidgetNavigatesToPanel"), std::optional<bool>(true));
    // Only messages under the "AppDelegate" category are compared, so wording changes elsewhere do
    // not affect these checks.
    const QStringList lines = log.messages("AppDelegate");
    QVERIFY(lines.contains("Normal launch — onboarding completed previously"));
    QVERIFY(lines.contains("Launch complete — all features started"));
    QVERIFY(lines.contains("Setting up tray icon (before activation policy change)"));
    QVERIFY(lines.contains("Screens: 1, main=true"));
    // The start names what Linux really uses: no Mac status bar, menu bar,
    // activation-policy constant or framework.
    for (const LogCapture::Line& line : log.lines()) {
        // Every captured line, from any category, is searched for each word; QVERIFY2 prints the
        // offending message on failure.
        for (const char* word : {"status bar", "menu bar", ".accessory", "MediaRemote", "framework",
                                 "AppleScript", "System Settings"})
            QVERIFY2(!line.message.contains(QLatin1String(word)), qPrintable(line.message));
    }
}

void AppDelegateTest::switchOfWrongTypeReadsAsDefault() {
    Fixture f(true);
    // A string stored under a boolean key; the launch must read the switch's default and rewrite
    // the key as a real boolean true.
    f.defaults.setString("clickWidgetNavigatesToPanel", "no");
    launch(*f.delegate);
    QVERIFY(f.delegate->managers().notchState->clickWidgetNavigatesToPanel());
    QCOMPARE(f.defaults.boolValue("clickWidgetNavigatesToPanel"), std::optional<bool>(true));

    // A second, independent fixture shows a stored boolean false is kept as it is, not replaced by
    // the default.
    Fixture g(true);
    g.defaults.setBool("clickWidgetNavigatesToPanel", false);
    launch(*g.delegate);
    QVERIFY(!g.delegate->managers().notchState->clickWidgetNavigatesToPanel());
}

void AppDelegateTest::featuresStartOnceAndStopAtTermination() {
    Fixture off(true);
    launch(*off.delegate);
    const Managers& m = off.delegate->managers();
    // The clipboard is off unless its switch says otherwise, and off means no listening either.
    QVERIFY(!m.clipboardManager->isEnabled()); // off by default
    QVERIFY(!m.clipboardManager->isListening());

    Fixture on(true);
    // Set after construction and before launch, which is when the switch is read.
    on.defaults.setBool("clipboardEnabled", true);
    launch(*on.delegate);
    const Managers& n = on.delegate->managers();
    QVERIFY(n.clipboardManager->isEnabled());
    QVERIFY(n.clipboardManager->isListening());
    // Termination stops the listening that launch started.
    on.delegate->applicationWillTerminate();
    QVERIFY(!n.clipboardManager->isListening());
}

void AppDelegateTest::calendarStartsWhateverItsSwitchSays() {
    Fixture on(true);
    // One event due in ten minutes, so the calendar has a next event to show.
    on.calendarStore.setEvents({upcomingEvent(QStringLiteral("Review"), 600)});
    launch(*on.delegate);
    CalendarManager* calendar = on.delegate->managers().calendarManager;
    QVERIFY(calendar->isEnabled());
    QVERIFY(calendar->isObserving());
    // Fetching runs asynchronously, so the event count is polled.
    QTRY_COMPARE(calendar->events().size(), 1);
    // The hover bar counts the calendar widget once there is a next event.
    QVERIFY(on.controller()->visibleWidgetIDs().contains("calendar"));
    on.delegate->applicationWillTerminate();
    QVERIFY(!calendar->isObserving());

    // Switched off, it is started all the same, but asks the store nothing:
    // neither a watch nor a fetch.
    Fixture off(true);
    off.defaults.setBool("calendarEnabled", false);
    off.calendarStore.setEvents({upcomingEvent(QStringLiteral("Review"), 600)});
    launch(*off.delegate);
    CalendarManager* offCalendar = off.delegate->managers().calendarManager;
    QVERIFY(!offCalendar->isEnabled());
    // The manager is started, but neither observes the store nor fetches from it, as the two store
    // checks below confirm.
    QVERIFY(!offCalendar->isObserving());
    QVERIFY(!off.calendarStore.hasObservers());
    QVERIFY(off.calendarStore.fetches.isEmpty());
    QVERIFY(!off.controller()->visibleWidgetIDs().contains("calendar"));

    // Switched on in the settings window, it starts.
    off.delegate->openSettings();
    // The settings window names each switch's checkbox after its settings key.
    auto* toggle = off.delegate->settingsWindow()->findChild<QCheckBox*>("calendarEnabled");
    QVERIFY(toggle);
    QVERIFY(!toggle->isChecked());
    // Clicks near the box's left edge at half its height; the change takes effect at once, as the
    // unpolled checks after it show.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(6, toggle->height() / 2));
    QVERIFY(offCalendar->isEnabled());
    QVERIFY(offCalendar->isObserving());
    QTRY_COMPARE(offCalendar->events().size(), 1);
    QVERIFY(off.controller()->visibleWidgetIDs().contains("calendar"));

    // Switched off again with the event shown: it goes at once, as at a
    // launch with the calendar off, and stays gone whatever changes meanwhile.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(6, toggle->height() / 2));
    // Switching off clears the events and hides the widget synchronously; only the store
    // observer's removal is polled.
    QVERIFY(!offCalendar->isEnabled());
    QVERIFY(offCalendar->events().isEmpty());
    QVERIFY(!off.controller()->visibleWidgetIDs().contains("calendar"));
    QTRY_VERIFY(!off.calendarStore.hasObservers());
    // A new event and a change notice arrive while the calendar is off.
    off.calendarStore.setEvents({upcomingEvent(QStringLiteral("Stand-up"), 300)});
    off.calendarStore.postChange();
    // Gives queued handling time to run, so an event list that stays empty means the notice was
    // ignored.
    QTest::qWait(20);
    QVERIFY(offCalendar->events().isEmpty());

    // On again, it reads afresh: what was added while it was off shows.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(6, toggle->height() / 2));
    // Switching back on fetches afresh, so the event added while off, "Stand-up", is now the next
    // one.
    QTRY_COMPARE(offCalendar->events().size(), 1);
    QCOMPARE(offCalendar->nextUpcomingEvent()->title, QStringLiteral("Stand-up"));
    QVERIFY(off.controller()->visibleWidgetIDs().contains("calendar"));
}

void AppDelegateTest::calendarPanelSaysWhatKeepsTheCalendarsFromBeingRead() {
    Fixture f(true);
    launch(*f.delegate);
    // Expanding on the calendar panel makes its page current; it must be the calendar view and
    // visible.
    QWidget* page = f.expandOn(ActivePanel::calendar)->expandedPanel()->currentPage();
    auto* panel = qobject_cast<CalendarExpandedView*>(page);
    QVERIFY(panel && panel->isVisible());
    // With full access and no events the panel shows the plain empty text.
    QCOMPARE(panel->noEventsText(), QStringLiteral("No upcoming events"));
    // The store learns, after the launch, that nothing can be read.
    f.calendarProblem = QStringLiteral("Calendar files cannot be read.");
    // The problem text is set before the status is announced; the panel shows it right after the
    // announcement with no wait.
    f.calendarStore.announceStatus(CalendarStore::AuthorizationStatus::denied);
    QCOMPARE(panel->noEventsText(), f.calendarProblem);
    QVERIFY(panel->showsNoEventsView());
}

// Switched off, the weather sends nothing, whatever the user does in the
// notch: no position is asked for and no request carries the cached one. The
// cached record stays stored and on show. The settings switch starts it as
// before.
void AppDelegateTest::weatherSwitchedOffSendsNothing() {
    LocalHttpServer server;
    QVERIFY(server.listen());
    // Any forecast request would get this reply; the test expects none until the weather is
    // switched on.
    server.setResponse("/v1/forecast", LocalHttpServer::Response::json(
                                           R"({"current":{"temperature_2m":20,)"
                                           R"("apparent_temperature":19,"relative_humidity_2m":40,)"
                                           R"("wind_speed_10m":3,"weather_code":1,"is_day":1}})"));
    // What a run with the weather on left behind: a reading at the own
    // position, and a saved city.
    Fixture f(true, [](UserDefaults& d) {
        // A cached reading of 12 degrees named "Berlin" at 52.52, 13.4, plus one saved city, all
        // written before the managers first read the settings.
        d.setDouble("weather_temperature", 12);
        d.setString("weather_locationName", "Berlin");
        d.setDouble("weather_cachedLatitude", 52.52);
        d.setDouble("weather_cachedLongitude", 13.4);
        d.setData(WeatherManager::savedLocationsKey,
                  SavedLocation::encodeList({{QUuid::createUuid(), "Oslo", 59.9, 10.7}}));
    });
    // Repointed from the closed port to the local server after the delegate exists; the single
    // request the server records at the end shows the address is taken when a request is made.
    for (const auto service :
         {WebServices::Service::forecast, WebServices::Service::reverseGeocoding})
        f.defaults.setString(WebServices::addressKey(service), server.baseAddress());
    WeatherManager* weather = f.delegate->managers().weatherManager;
    // Every request starts by setting the loading flag.
    QSignalSpy fetches(weather, &WeatherManager::isLoadingChanged);
    launch(*f.delegate);
    // No weatherEnabled value was stored, and the weather reports itself off.
    QVERIFY(!weather->isEnabled());

    // The hover bar and the weather panel show the cached record.
    QVERIFY(f.controller()->visibleWidgetIDs().contains("weather"));
    // The weather panel opens on its page even with the feature off.
    QWidget* page = f.expandOn(ActivePanel::weather)->expandedPanel()->currentPage();
    QVERIFY(page && page->isVisible());
    // Its buttons, a swipe, a new unit, a permission granted and a late fix.
    for (const char* button : {"refreshButton", "nextLocation", "previousLocation"}) {
        auto* control = page->findChild<QAbstractButton*>(button);
        QVERIFY2(control && control->isVisible(), button);
        // Each button is clicked; none of them may start a request, as checked after all inputs
        // are given.
        QTest::mouseClick(control, Qt::LeftButton);
    }
    // A sideways wheel swipe near the page's bottom, the gesture that elsewhere moves to the next
    // city.
    WheelInput::send(page, QPoint(page->width() / 2, page->height() - 10),
                     QPoint(-WheelInput::notch, 0));
    // A new temperature unit, a granted location permission and a delivered fix follow; each could
    // otherwise set off a fetch.
    f.defaults.setString("temperatureUnit", "celsius");
    f.location.answer(LocationProvider::AuthorizationStatus::authorizedAlways);
    f.location.deliverLocation(48.14, 11.58);
    // Lets queued handlers run, so any request they would start is counted before the checks.
    QCoreApplication::processEvents();

    QCOMPARE(fetches.size(), 0);
    QCOMPARE(f.location.locationRequests(), 0);
    QCOMPARE(f.location.updateStarts(), 0);
    QVERIFY(f.geocoder.asked.isEmpty());
    // Index 0 is still current, so the swipe did not move to the saved city, and the cached record
    // keeps its name and temperature.
    QCOMPARE(weather->currentLocationIndex(), qint64(0));
    QCOMPARE(weather->weather().locationName, QString("Berlin"));
    QCOMPARE(weather->weather().temperature, 12.0);
    // The cached latitude is still stored unchanged after all the inputs.
    QCOMPARE(f.defaults.numberValue("weather_cachedLatitude"), std::optional<double>(52.52));

    // On through the settings: the cached position's weather and a position
    // are asked for.
    f.delegate->openSettings();
    auto* tabs = f.delegate->settingsWindow()->findChild<QTabWidget*>();
    QVERIFY(tabs);
    // Clicks the third tab, at index 2; the next line checks by its title that it is the features
    // page.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("Features"));
    auto* toggle = tabs->currentWidget()->findChild<QCheckBox*>("weatherEnabled");
    QVERIFY(toggle && toggle->isVisible());
    // Switching on starts location updates once, asks for one position and sends one forecast
    // request.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(6, toggle->height() / 2));
    QVERIFY(weather->isEnabled());
    QCOMPARE(f.location.updateStarts(), 1);
    QCOMPARE(f.location.locationRequests(), 1);
    QTRY_COMPARE(server.requests().size(), 1);
    // The request carries the cached coordinates 52.52 and 13.4 from the stored settings, not the
    // fix delivered while the weather was off.
    QVERIFY(server.requests().first().target.startsWith(
        "/v1/forecast?latitude=52.52&longitude=13.4&current="));
}

void AppDelegateTest::stockTickerStartsThroughItsSwitchOnly() {
    LocalHttpServer server;
    QVERIFY(server.listen());
    Fixture off(true);
    off.defaults.setString(WebServices::addressKey(WebServices::Service::quotes),
                           server.baseAddress());
    // A symbol on the list, its own first quote asked for when it was added.
    off.delegate->managers().stockTickerManager->addTicker("AAPL");
    QTRY_COMPARE(server.requests().size(), 1);
    // That request is awaited and then cleared, so the checks after launch start from an empty
    // request list.
    server.clearRequests();
    launch(*off.delegate);
    StockTickerManager* stocks = off.delegate->managers().stockTickerManager;
    QVERIFY(!stocks->isEnabled());
    QCOMPARE(stocks->tickers().size(), 1);
    // Off: no refresh runs, nothing is requested, the hover bar has no ticker.
    QVERIFY(!stocks->isStarted());
    // Waits 200 ms; with the ticker off no refresh may reach the server in that time.
    QTest::qWait(200);
    QVERIFY(server.requests().isEmpty());
    QVERIFY(!off.controller()->visibleWidgetIDs().contains("stockTicker"));
    // Termination leaves a never-started ticker unstarted.
    off.delegate->applicationWillTerminate();
    QVERIFY(!stocks->isStarted());

    Fixture on(true);
    // Switched on, the ticker starts and its widget is listed for the hover bar.
    on.defaults.setBool("stockTickerEnabled", true);
    launch(*on.delegate);
    StockTickerManager* running = on.delegate->managers().stockTickerManager;
    QVERIFY(running->isEnabled());
    QVERIFY(running->isStarted());
    QVERIFY(!running->isRefreshing()); // nothing shows the quotes yet
    QVERIFY(on.controller()->visibleWidgetIDs().contains("stockTicker"));
    // Termination stops the running ticker.
    on.delegate->applicationWillTerminate();
    QVERIFY(!running->isStarted());
}

void AppDelegateTest::onlineFeaturesShareOneNetworkManager() {
    Fixture f(true);
    const Managers& m = f.delegate->managers();
    // The shared web services own the one network manager the online features use.
    QVERIFY(m.webServices && m.webServices->network());
    // findChildren searches all descendants by default, so this counts every network manager under
    // the delegate, however deep.
    QCOMPARE(f.delegate->findChildren<QNetworkAccessManager*>().size(), 1);
    // A positive transfer timeout, in milliseconds; zero would mean requests never time out.
    QVERIFY(m.webServices->network()->transferTimeout() > 0);
    launch(*f.delegate);
    // Nothing made a network manager of its own.
    QCOMPARE(f.delegate->findChildren<QNetworkAccessManager*>().size(), 1);
}
void AppDelegateTest::overlayAndBatteryJoinTheLaunch() {
    Fixture f(true);
    f.power.setSources(
        PowerSource::Descriptions{FakePowerSource::battery(57, false, false, 95, -1)});
    // One output device, made the default, at volume 0.4.
    f.audio.setDevices({{1, "speakers", "Speakers"}});
    f.audio.setDefault(1);
    f.audio.setCurrentVolume(0.4);
    launch(*f.delegate);
    const Managers& m = f.delegate->managers();
    QVERIFY(m.hudManager->isEnabled());
    QVERIFY(m.hudManager->isMonitoring());
    QVERIFY(m.batteryManager->isEnabled());
    QVERIFY(!m.batteryManager->isPolling()); // collapsed: nothing shows it
    // The battery was read once during launch, though nothing polls it while the notch is
    // collapsed.
    QCOMPARE(f.power.reads, 1);
    QVERIFY(f.controller()->visibleWidgetIDs().contains("battery"));

    // The tray's battery row is titled when its submenu opens, not before,
    // and follows each reading while it is open.
    QAction* row = f.delegate->sysInfoBatteryItem();
    // Until the submenu opens the row keeps its placeholder.
    QCOMPARE(row->text(), QString("Battery: --"));
    // Index 2 is "System Info": the first entry, a separator, then the submenu's action.
    QMenu* info = f.delegate->statusMenu()->actions().at(2)->menu();
    // Opening the submenu titles the row from the current reading at once.
    info->popup(QPoint(10, 10));
    QCOMPARE(row->text(), QString("Battery: 57% — On Battery"));
    f.power.setSources(PowerSource::Descriptions{FakePowerSource::battery(58, true, true, -1, 40)});
    // Readings are driven by hand here; the row follows each one while the submenu is open.
    m.batteryManager->updateBatteryInfo();
    QCOMPARE(row->text(), QString("Battery: 58% — Charging"));
    f.power.setSources(PowerSource::Descriptions{});
    m.batteryManager->updateBatteryInfo();
    // No power sources at all titles the row as AC power without a battery.
    QCOMPARE(row->text(), QString("Power: AC (no battery)"));
    // Closed, the row waits for the next opening.
    info->hide();
    f.power.setSources(
        PowerSource::Descriptions{FakePowerSource::battery(57, false, false, 95, -1)});
    m.batteryManager->updateBatteryInfo();
    // The new reading arrives while the submenu is closed, so the row keeps the last title it had.
    QCOMPARE(row->text(), QString("Power: AC (no battery)"));

    // A volume change shows the overlay through the shared state.
    f.audio.setCurrentVolume(0.7);
    // The volume change reaches the notch state synchronously, with the new level as the overlay's
    // value.
    QVERIFY(m.notchState->isHUDVisible());
    QCOMPARE(m.notchState->hudValue(), 0.7);

    // Termination stops monitoring and volume listening, hides the overlay and leaves battery
    // polling off.
    f.delegate->applicationWillTerminate();
    QVERIFY(!m.hudManager->isMonitoring());
    QVERIFY(!m.hudManager->isListeningForVolume());
    QVERIFY(!m.notchState->isHUDVisible());
    QVERIFY(!m.batteryManager->isPolling());
    // After termination a volume change no longer shows the overlay.
    f.audio.setCurrentVolume(0.2);
    QVERIFY(!m.notchState->isHUDVisible());
}

void AppDelegateTest::overlayAndBatteryStaySwitchedOff() {
    Fixture f(true);
    f.defaults.setBool("hudEnabled", false);
    f.defaults.setBool("batteryEnabled", false);
    launch(*f.delegate);
    const Managers& m = f.delegate->managers();
    QVERIFY(!m.hudManager->isEnabled());
    QVERIFY(!m.hudManager->isMonitoring());
    // Switched off, the overlay never starts the audio fake, and the battery is never read.
    QCOMPARE(f.audio.starts, 0);
    QVERIFY(!m.batteryManager->isPolling());
    QCOMPARE(f.power.reads, 0);
    // Nothing was read: the row keeps its placeholder.
    QCOMPARE(f.delegate->sysInfoBatteryItem()->text(), QString("Battery: --"));
    // The battery widget is there on every machine.
    QVERIFY(f.controller()->visibleWidgetIDs().contains("battery"));
}

void AppDelegateTest::statusFeaturesWakeOnlyAsOftenAsNeeded_data() {
    QTest::addColumn<bool>("monitorOn");
    QTest::addColumn<bool>("backlight");
    QTest::addColumn<bool>("announcing");
    // Expected intervals of the running timers, sorted ascending to match the sorted list the test
    // builds.
    QTest::addColumn<QList<int>>("collapsed");
    QTest::addColumn<QList<int>>("hovering");
    // Collapsed, nothing shows the battery or the monitor: only a backlight
    // that cannot announce its changes is polled. The hover bar's widgets
    // have theirs polled while it is open.
    QTest::newRow("defaults, no backlight")
        << false << false << false << QList<int>{} << QList<int>{30000};
    QTest::newRow("backlight that announces")
        << false << true << true << QList<int>{} << QList<int>{30000};
    // Only a backlight that cannot announce changes leaves a timer running while collapsed, and
    // its interval stays in the hovering list too.
    QTest::newRow("backlight to poll")
        << false << true << false << QList<int>{300} << QList<int>{300, 30000};
    // The monitor adds its interval only while hovering; collapsed it runs no timer.
    QTest::newRow("monitor on") << true << false << false << QList<int>{}
                                << QList<int>{2000, 30000};
}

// The repeating timers the status features leave running while the program
// idles: each one is a wake-up of the whole process.
void AppDelegateTest::statusFeaturesWakeOnlyAsOftenAsNeeded() {
    QFETCH(bool, monitorOn);
    QFETCH(bool, backlight);
    QFETCH(bool, announcing);
    QFETCH(QList<int>, collapsed);
    QFETCH(QList<int>, hovering);
    Fixture f(true);
    if (monitorOn) {
        // Both changes come before launch; the widget must also be visible for the monitor to have
        // anything to sample for.
        f.defaults.setBool("systemMonitorEnabled", true);
        // Its widget is shown in the hover bar (the default layout hides it).
        f.delegate->managers().hoverLayoutManager->setVisible(QStringLiteral("systemStats"), true);
    }
    // Whether the fake has a backlight device, and whether it announces changes itself.
    f.backlight.device = backlight;
    f.backlight.announcing = announcing;
    f.power.setSources(
        PowerSource::Descriptions{FakePowerSource::battery(57, false, false, 95, -1)});
    launch(*f.delegate);
    const Managers& m = f.delegate->managers();
    // Gathers the intervals of active timers among each manager's descendants and sorts them;
    // equal intervals stay as duplicates, so two timers of 300 ms would give {300, 300}.
    const auto running = [&m] {
        QList<int> found;
        for (QObject* manager :
             QList<QObject*>{m.hudManager, m.batteryManager, m.systemMonitorManager}) {
            for (const QTimer* timer : manager->findChildren<QTimer*>()) {
                if (timer->isActive())
                    found.append(timer->interval());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    QCOMPARE(running(), collapsed);
    // The backlight is watched exactly when there is a device that announces its changes.
    QCOMPARE(f.backlight.watching, backlight && announcing);

    // The pointer comes onto the notch, and goes.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(f.controller()->window(), &enter);
    QCOMPARE(m.notchState->expandedState(), NotchExpandedState::hovering);
    QCOMPARE(running(), hovering);
    // Collapsing may stop timers after a delay, hence the polled comparison.
    m.notchState->setExpandedState(NotchExpandedState::collapsed);
    QTRY_COMPARE(running(), collapsed);

    f.delegate->applicationWillTerminate();
    // Termination leaves no timer running in any of the three managers.
    QCOMPARE(running(), QList<int>{});
    QVERIFY(!f.backlight.watching);
}

void AppDelegateTest::noScreenAlertRetriesAndQuits() {
    LogCapture log;
    Fixture f(true);
    // No screens at all, so the notch window cannot be created at launch.
    f.screens.setScreens({});
    // Retry twice while the condition holds, then a screen appears.
    f.alertAnswer = [&f] {
        if (f.alerts == 3)
            f.screens.setScreens({FakeScreenProvider::screen("DP-1", {0, 0, 1920, 1080}, 25)});
        return AppDelegate::AlertResponse::retry;
    };
    launch(*f.delegate);
    QCOMPARE(f.alerts, 3);
    QVERIFY(f.controller());
    QCOMPARE(f.terminations, 0);
    // The alert's log message names the missing screen.
    QVERIFY(log.contains("No screen available — cannot create notch window. Showing alert."));
    QCOMPARE(f.activation.policy(), AppActivation::Policy::accessory);
    // The switches are applied once the window finally exists.
    QCOMPARE(f.defaults.boolValue("clickWidgetNavigatesToPanel"), std::optional<bool>(true));

    Fixture g(true);
    g.screens.setScreens({});
    // Called directly: the fixture's default answer is quit, so this run is expected to end at the
    // first alert, not to finish launching.
    g.delegate->applicationDidFinishLaunching();
    QCOMPARE(g.alerts, 1);
    QCOMPARE(g.terminations, 1);
    QVERIFY(!g.controller());
    // Ending at the alert leaves no controller and writes no switch defaults.
    QVERIFY(!g.defaults.contains("clickWidgetNavigatesToPanel"));
}

void AppDelegateTest::storedRequireRealNotchIsIgnored() {
    // Linux screens report no notch: a stored "requireRealNotch" must neither
    // stop the launch nor hide the panel.
    Fixture f(true);
    // Stored before launch; the launch must neither raise an alert nor hide the panel.
    f.defaults.setBool("requireRealNotch", true);
    launch(*f.delegate);
    QCOMPARE(f.alerts, 0);
    QVERIFY(f.controller());
    NotchPanel* panel = f.controller()->window();
    QVERIFY(panel->isVisible());
    const QRect frame = panel->geometry();
    // Turning the setting off and on again sends change notices while the app runs; the panel must
    // keep its visibility and frame.
    f.defaults.setBool("requireRealNotch", false);
    f.defaults.setBool("requireRealNotch", true);
    QTest::qWait(20); // the settings observer runs queued
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->geometry(), frame);
}

void AppDelegateTest::statusMenuHasItsItems() {
    Fixture f(false);
    // Builds only the status menu, without launch, so its layout can be checked on its own.
    f.delegate->setupStatusBar();
    QMenu* menu = f.delegate->statusMenu();
    QCOMPARE(
        f.menuTitles(menu),
        (QStringList{"Show Tarvelo", "-", "System Info", "-", "Settings...", "Run Setup Wizard...",
                     "Report a Bug...", "Check for Updates...", "-", "Quit Tarvelo"}));
    QMenu* info = menu->actions().at(2)->menu();
    QVERIFY(info);
    // Each row shows "--" until a sample titles it; separators split processor, network,
    // temperature and battery rows.
    const QStringList placeholders{"CPU: --", "Memory: --",   "-", "Upload: --", "Download: --",
                                   "-",       "CPU Temp: --", "-", "Battery: --"};
    QCOMPARE(f.menuTitles(info), placeholders);
    // System Monitor is off: while the submenu is open the menu reads the
    // machine itself. Its first reading measures no interval yet, so no row
    // shows a 0 nobody measured; the next one titles them.
    f.hostStatistics.ticks = HostStatistics::ProcessorTicks{100, 100, 800, 0};
    // 8 << 30 bytes is 8 GiB with 2 GiB used, which the memory row shows as "25.0% (2.0 GB / 8.0
    // GB)".
    f.hostStatistics.totalMemory = 8ull << 30;
    f.hostStatistics.usedMemory = 2ull << 30;
    f.hostStatistics.interfaces = QList<HostStatistics::InterfaceBytes>{{"eth0", 0, 0}};
    info->popup(QPoint(10, 10));
    // Opening takes a first reading but still shows placeholders, since no interval has been
    // measured yet.
    QCOMPARE(f.menuTitles(info), placeholders);
    QVERIFY(f.delegate->sysInfoMonitor()->isSampling());
    // Each tick field grows, by 50, 50, 100 and 0, 200 in all, and the processor row then expects
    // 50.0%.
    f.hostStatistics.ticks = HostStatistics::ProcessorTicks{150, 150, 900, 0};
    QTest::qWait(600); // the interval must be long enough to measure
    f.delegate->sysInfoMonitor()->updateMetrics();
    // The interface counters stay at 0, so both rates read 0 bytes/s; the temperature reads
    // unavailable, as no key was given to the fake connection here.
    QCOMPARE(f.menuTitles(info), (QStringList{"CPU: 50.0%", "Memory: 25.0% (2.0 GB / 8.0 GB)", "-",
                                              "Upload: 0 bytes/s", "Download: 0 bytes/s", "-",
                                              "CPU Temp: unavailable", "-", "Battery: --"}));
    info->hide();
    // Closing the submenu stops its sampling, and the system monitor never started any.
    QVERIFY(!f.delegate->sysInfoMonitor()->isSampling());
    QVERIFY(!f.delegate->managers().systemMonitorManager->isSampling());
    // The last entry quits; the terminate hook counts it.
    menu->actions().last()->trigger();
    QCOMPARE(f.terminations, 1);
}

void AppDelegateTest::showNotchExpands() {
    Fixture f(true);
    launch(*f.delegate);
    // The first entry expands the notch and activates nothing.
    f.delegate->statusMenu()->actions().first()->trigger();
    QCOMPARE(f.delegate->managers().notchState->expandedState(), NotchExpandedState::expanded);
    QCOMPARE(f.activation.activated.size(), 0);
}

void AppDelegateTest::settingsWindowIsReusedUntilClosed() {
    Fixture f(true);
    launch(*f.delegate);
    f.delegate->openSettings();
    QPointer<QWidget> window = f.delegate->settingsWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QString("Tarvelo Settings"));
    QCOMPARE(f.activation.policy(), AppActivation::Policy::regular);
    // A second request returns the same window while it is open.
    f.delegate->openSettings();
    QCOMPARE(f.delegate->settingsWindow(), window.data());

    QSignalSpy closed(f.delegate.get(), &AppDelegate::windowClosed);
    window->close();
    // Closing clears the reference and returns the policy to accessory; the next request builds a
    // new window.
    QVERIFY(closed.wait(1000));
    QVERIFY(!f.delegate->settingsWindow());
    QCOMPARE(f.activation.policy(), AppActivation::Policy::accessory);
    f.delegate->openSettings();
    QVERIFY(f.delegate->settingsWindow());
    QVERIFY(f.delegate->settingsWindow() != window.data());
}

void AppDelegateTest::everyHoverWidgetKeepsItsTextReadable_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("allFit");

    QTest::newRow("1512 x 982") << QSize(1512, 982) << true;
    QTest::newRow("1280 x 720") << QSize(1280, 720) << true;
    // 1512 / 1.5 = 1008 and 982 / 1.5 ≈ 654.7, rounded to 655: the logical size of that screen at
    // that scale.
    QTest::newRow("1512 x 982 at scale 1.5") << QSize(1008, 655) << true;
    // Too narrow for all widgets, so some must give way.
    QTest::newRow("a narrow screen") << QSize(520, 400) << false;
}

void AppDelegateTest::everyHoverWidgetKeepsItsTextReadable() {
    QFETCH(QSize, screen);
    QFETCH(bool, allFit);
    Fixture f(true);
    // One screen of the row's size; the third argument, 25, matches the top-bar height used in the
    // settings test below.
    f.screens.setScreens(
        {FakeScreenProvider::screen("eDP-1", QRectF(QPointF(0, 0), QSizeF(screen)), 25)});
    // Switches on five features so their widgets compete for space in the hover bar.
    for (const char* key : {"systemMonitorEnabled", "pomodoroEnabled", "notesEnabled",
                            "stockTickerEnabled", "mirrorEnabled"})
        f.defaults.setBool(key, true);
    // A long title, due in thirty minutes, so the calendar widget must fit or elide it.
    const CalendarStore::Event event =
        upcomingEvent(QStringLiteral("Design review with the platform team"), 1800);
    f.calendarStore.setEvents({event});
    launch(*f.delegate);
    const Managers& m = f.delegate->managers();
    // Every defined hover widget is made visible.
    for (const HoverLayoutManager::WidgetDefinition& widget :
         HoverLayoutManager::widgetDefinitions())
        m.hoverLayoutManager->setVisible(widget.id, true);
    // Fetching is asynchronous, so the next event is awaited before the layout is measured.
    QTRY_VERIFY(m.calendarManager->nextUpcomingEvent().has_value());
    using S = NowPlayingService;
    m.mediaManager->fetchNowPlayingInfo();
    // Answers the most recent info request, the one fetchNowPlayingInfo just made, with a long
    // title.
    f.nowPlaying.answerInfo({{S::titleKey, QStringLiteral("Midnight City (Extended Version)")},
                             {S::artistKey, QStringLiteral("M83")},
                             {S::durationKey, 243.0},
                             {S::elapsedTimeKey, 12.0},
                             {S::playbackRateKey, 1.0}},
                            int(f.nowPlaying.infoRequests.size()) - 1);
    QVERIFY(!m.mediaManager->currentMedia().title.isEmpty());

    m.notchState->setExpandedState(NotchExpandedState::hovering);
    auto* content = f.controller()->window()->findChild<NotchContentView*>();
    QVERIFY(content);
    // Animations are stepped, posted events run, then stepped again, before the hover bar is
    // measured.
    content->advanceAnimations(10);
    QCoreApplication::processEvents();
    content->advanceAnimations(10);
    NotchCollapsedView* bar = content->collapsedView();

    // The window, the notch view and its zones agree on one layout.
    const QSet<QString> visible = f.controller()->visibleWidgetIDs();
    const HoverLayoutManager::HoverBarLayout layout =
        HoverWidgetVisibility::hoverBarLayout(m, visible);
    QCOMPARE(content->dynamicHoverPadding(), layout.wing);
    QCOMPARE(f.controller()->window()->coreFrame().width(), content->targetSize().width());
    QCOMPARE(bar->width(), qRound(content->hoveringWidth()));
    // The notch window never grows wider than the screen.
    QVERIFY(f.controller()->window()->coreFrame().width() <= screen.width());

    // Every widget with something to show is shown, unless the screen is too
    // narrow: then those at the end of their zone give way, and only they.
    QStringList gaveWay;
    for (HoverWidgetPosition zone : {HoverWidgetPosition::leftWing, HoverWidgetPosition::rightWing,
                                     HoverWidgetPosition::bottomRow}) {
        // Set once a widget in this zone gives way; any shown widget after it in the same zone
        // fails the check below.
        bool dropping = false;
        for (const HoverWidgetPlacement& p : m.hoverLayoutManager->widgetsFor(zone)) {
            if (!visible.contains(p.id))
                continue;
            QWidget* view = bar->widgetView(p.id);
            // A view exists exactly when the layout gave the widget a width.
            QCOMPARE(view != nullptr, layout.widths.contains(p.id));
            if (!view) {
                dropping = true;
                gaveWay << p.id;
                continue;
            }
            QVERIFY2(!dropping, qPrintable(p.id + " is shown after one that gave way"));
            QVERIFY(view->isVisible());
            // A shown widget is at least as wide as the lesser of its layout width and its size
            // hint, floored: with 84.6 and 90 it must be 84 or more.
            QVERIFY2(view->width() >= qFloor(std::min(layout.widths.value(p.id),
                                                      double(view->sizeHint().width()))),
                     qPrintable(p.id));
        }
    }
    // Widgets gave way only on the row marked as not fitting.
    QCOMPARE(gaveWay.isEmpty(), allFit);

    // The texts keep their readable widths and are not cut to nothing.
    if (QWidget* media = bar->widgetView("media")) {
        auto* title = media->findChild<MarqueeText*>("title");
        QVERIFY(title);
        // The media title keeps at least its hint or 120 pixels, whichever is less.
        QVERIFY2(title->width() >= std::min(title->sizeHint().width(), 120),
                 qPrintable(QString::number(title->width())));
    } else {
        QVERIFY(!allFit);
    }
    // The title on the left and the texts on the right share one baseline.
    if (QWidget* media = bar->widgetView("media"); media && bar->widgetView("battery")) {
        auto* title = media->findChild<MarqueeText*>("title");
        auto* level = bar->widgetView("battery")->findChild<QLabel*>("batteryText");
        QVERIFY(level && !level->text().isEmpty());
        // The title's line starts at the top of its frame; a label centres its line.
        const double titleBaseline =
            title->mapTo(bar, QPoint(0, 0)).y() + QFontMetricsF(title->font()).ascent();
        const QFontMetricsF metrics(level->font());
        const double levelBaseline = level->mapTo(bar, QPoint(0, 0)).y() +
                                     (level->height() - metrics.height()) / 2 + metrics.ascent();
        QVERIFY2(std::abs(titleBaseline - levelBaseline) <= 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(titleBaseline).arg(levelBaseline)));
    }
    if (QWidget* calendar = bar->widgetView("calendar")) {
        auto* title = calendar->findChild<ElidedLabel*>("calendarTitle");
        QVERIFY(title);
        // The calendar title stays at least 110 pixels wide and shows one line.
        QVERIFY2(title->width() >= 110, qPrintable(QString::number(title->width())));
        const QStringList lines = title->visibleLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().size() > 8, qPrintable(lines.first()));
        // The last character is dropped before the prefix check, so whatever ends a cut line is
        // not compared with the title.
        QVERIFY(event.title->startsWith(lines.first().chopped(1)));
    } else {
        QVERIFY(!allFit);
    }
}

void AppDelegateTest::settingsOpensBelowTheCollapsedNotch_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1280 x 720") << QSize(1280, 720);
    QTest::newRow("1512 x 982 at scale 1.5") << QSize(1008, 655);
    // The last row is a screen wider than the others, so centring is checked with room on both
    // sides.
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
}

void AppDelegateTest::settingsOpensBelowTheCollapsedNotch() {
    QFETCH(QSize, screen);
    Fixture f(true);
    f.screens.setScreens(
        {FakeScreenProvider::screen("eDP-1", QRectF(QPointF(0, 0), QSizeF(screen)), 25)});
    // A desktop with a tray: the panel's menu is the notch's own.
    f.delegate->setTrayAvailable([] { return true; });
    launch(*f.delegate);
    NotchState* state = f.delegate->managers().notchState;
    // The fully expanded panel, so the panel's own context menu is the one that opens.
    state->setExpandedState(NotchExpandedState::fullExpanded);
    auto* content = f.controller()->window()->findChild<NotchContentView*>();
    ExpandedPanelView* panel = content->expandedPanel();
    QVERIFY(panel);

    // "Settings..." from the panel's own menu.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(40, 40),
                              panel->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(panel, &request);
    // The menu is a child of the panel; its first entry is "Settings...".
    auto* menu = panel->findChild<QMenu*>();
    QVERIFY(menu);
    menu->actions().first()->trigger();

    // Choosing settings collapses the notch first.
    QCOMPARE(state->expandedState(), NotchExpandedState::collapsed);
    QWidget* settings = f.delegate->settingsWindow();
    QVERIFY(settings);
    // Below the hover bar, the tallest the notch gets short of expanding,
    // and within the screen's free area (all of it below the top bar).
    const QRect frame = settings->frameGeometry();
    // With a 25-pixel top bar the frame's top must be at 61 or lower on screen.
    QVERIFY2(frame.top() >= 25 + 36, qPrintable(QString::number(frame.top())));
    // The free area is the whole screen below the 25-pixel top bar.
    const QRect available(0, 25, screen.width(), screen.height() - 25);
    QVERIFY(available.contains(frame.topLeft()));
    QVERIFY(frame.right() < available.right());
    // Centred across, to the window manager's side borders.
    QVERIFY(std::abs(frame.center().x() - available.center().x()) <= 4);
}

void AppDelegateTest::notchRightClickOffersTheStatusMenuWithoutATray_data() {
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("iconShown");
    QTest::addColumn<NotchExpandedState>("state");
    QTest::newRow("no tray, closed notch") << false << true << NotchExpandedState::collapsed;
    QTest::newRow("no tray, hover bar") << false << true << NotchExpandedState::hovering;
    QTest::newRow("no tray, expanded panel") << false << true << NotchExpandedState::expanded;
    QTest::newRow("tray, closed notch") << true << true << NotchExpandedState::collapsed;
    QTest::newRow("tray, expanded panel") << true << true << NotchExpandedState::expanded;
    // "Show Tray Icon" off: the tray runs, but shows nothing of Tarvelo.
    QTest::newRow("tray, icon off, closed notch") << true << false << NotchExpandedState::collapsed;
    QTest::newRow("tray, icon off, expanded panel")
        << true << false << NotchExpandedState::expanded;
}

// Where no tray shows the status menu (none runs, or the icon is switched
// off), the notch's right-click opens it, so that "Quit Tarvelo" and the rest
// stay within reach; where a tray shows it, the notch offers "Settings..."
// alone.
void AppDelegateTest::notchRightClickOffersTheStatusMenuWithoutATray() {
    QFETCH(bool, tray);
    QFETCH(bool, iconShown);
    QFETCH(NotchExpandedState, state);
    Fixture f(true);
    // The setting decides whether the tray icon is shown.
    f.defaults.setBool("showInMenuBar", iconShown);
    f.delegate->setTrayAvailable([tray] { return tray; });
    launch(*f.delegate);
    NotchState* notch = f.delegate->managers().notchState;
    NotchPanel* window = f.controller()->window();
    // Clicks go to the window's native handle, so the window must be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    notch->setExpandedState(state);
    auto* content = window->findChild<NotchContentView*>();
    content->advanceAnimations(10);
    if (ExpandedPanelView* panel = content->expandedPanel())
        panel->advanceAnimations(10);
    content->collapsedView()->advanceAnimations(10);
    // Objects whose deletion was posted are deleted now, so views from the previous state cannot
    // take the click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // In the middle of the closed notch or the hover bar; on the expanded
    // panel, above its page.
    const QPoint at =
        content->expandedPanel()
            ? content->expandedPanel()->panelArea()->mapTo(window, QPoint(20, 4))
            : content->mapTo(window, content->surfaceRect().center().toPoint());
    // Returns the popup the click opened, or null when none is open or it is not a QMenu.
    const auto rightClick = [&] {
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };

    // A guarded pointer, so a menu deleted on closing reads as null instead of dangling.
    QPointer<QMenu> menu = rightClick();
    QVERIFY(menu);
    // With a tray showing the icon, the notch's menu offers only settings, and the row ends here.
    if (tray && iconShown) {
        QCOMPARE(WidgetProbes::menuTexts(menu), QStringList{"Settings..."});
        menu->close();
        return;
    }
    QMenu* statusMenu = f.delegate->statusBarItem()->contextMenu();
    // Otherwise the right-click opens the very menu the tray item holds.
    QCOMPARE(menu.data(), statusMenu);
    const QStringList items{"Show Tarvelo",
                            "-",
                            "System Info",
                            "-",
                            "Settings...",
                            "Run Setup Wizard...",
                            "Report a Bug...",
                            "Check for Updates...",
                            "-",
                            "Quit Tarvelo"};
    QCOMPARE(WidgetProbes::menuTexts(menu), items);
    QCOMPARE(f.terminations, 0);
    // With no active entry, Up wraps to the last one, the quit entry.
    QTest::keyClick(menu, Qt::Key_Up);
    QCOMPARE(menu->activeAction()->text(), QStringLiteral("Quit Tarvelo"));
    // Return triggers it, which the terminate hook counts.
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(f.terminations, 1);
    QTRY_VERIFY(!menu->isVisible());

    // The menu stays the tray's: the next right-click opens it again.
    QCOMPARE(f.delegate->statusBarItem()->contextMenu(), statusMenu);
    // The same menu opens again; Escape closes it without quitting.
    QCOMPARE(rightClick(), statusMenu);
    QTest::keyClick(statusMenu, Qt::Key_Escape);
    QTRY_VERIFY(!statusMenu->isVisible());
    QCOMPARE(f.terminations, 1);
}

void AppDelegateTest::onboardingNamesWhereTheStatusMenuIs_data() {
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("iconShown");
    QTest::addColumn<QString>("tip");
    QTest::newRow("tray, icon shown") << true << true << "Right-click the tray icon for settings";
    QTest::newRow("tray, icon off")
        << true << false << "Right-click the notch for settings and to quit";
    QTest::newRow("no tray") << false << true << "Right-click the notch for settings and to quit";
}

// The last page of the first run names the place of the status menu as it is.
void AppDelegateTest::onboardingNamesWhereTheStatusMenuIs() {
    QFETCH(bool, tray);
    QFETCH(bool, iconShown);
    QFETCH(QString, tip);
    Fixture f(false);
    // Decides, together with tray availability, which tip the last page shows.
    f.defaults.setBool("showInMenuBar", iconShown);
    // The onboarding the program shows, not the fixture's stand-in.
    FakeCameraDevice camera;
    FakeLoginItem loginItem;
    Platform platform = f.wired;
    platform.camera = &camera;
    platform.loginItem = &loginItem;
    // A second delegate without the fixture's factory, so the real onboarding view is shown; the
    // fixture's own delegate is never launched.
    AppDelegate delegate(&f.defaults, platform);
    delegate.setTrayAvailable([tray] { return tray; });
    // Quitting does nothing here.
    delegate.setTerminate([] {});
    launch(delegate);
    auto* view = delegate.onboardingWindow()->findChild<OnboardingView*>();
    QVERIFY(view);
    auto* next = view->findChild<QPushButton*>(QStringLiteral("mainButton"));
    // Clicks the main button until the last step, index stepCount - 1, is current.
    while (view->currentStep() < OnboardingView::stepCount - 1)
        QTest::mouseClick(next, Qt::LeftButton);
    QStringList tips;
    for (const QLabel* label :
         view->findChild<QWidget*>("tips")->findChildren<QLabel*>(QStringLiteral("tipText")))
        tips << label->text();
    // value(2) is the third tip, or an empty string when fewer than three exist, so the comparison
    // fails rather than reading out of range.
    QCOMPARE(tips.value(2), tip);
}

void AppDelegateTest::fileDragOverTheNotchOpensTheShelf() {
    Fixture f(true);
    launch(*f.delegate);
    auto* container = f.controller()->window()->findChild<NotchDropContainerView*>();
    QVERIFY(container);
    // Removed with its contents when it goes out of scope at the end of the test.
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath("report.txt");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("hello");
    out.close();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // A drag carrying one local file entering the drop container.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(container, &enter);
    NotchState* state = f.delegate->managers().notchState;
    QCOMPARE(state->expandedState(), NotchExpandedState::expanded);
    QCOMPARE(state->activePanel(), ActivePanel::fileShelf);
    // Entering expands the notch on the file shelf and opens a drag session.
    QVERIFY(state->isDragSessionActive());

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(container, &drop);
    // The drop ends the session and keeps the panel expanded.
    QVERIFY(!state->isDragSessionActive());
    QCOMPARE(state->expandedState(), NotchExpandedState::expanded);
    FileShelfManager* shelf = f.delegate->managers().fileShelfManager;
    // The shelf's item is added asynchronously, hence the polled count.
    QTRY_COMPARE(shelf->items().size(), 1);
    QCOMPARE(shelf->items().first().name, QString("report.txt"));
    QVERIFY(QFile::exists(file)); // the original stays where it was
}

void AppDelegateTest::hoverSwipesSkipTracks() {
    Fixture f(true);
    launch(*f.delegate);
    QVERIFY(f.delegate->managers().mediaManager->isEnabled()); // on by default, started once
    // Media is on by default and registers with the now-playing service exactly once.
    QCOMPARE(f.nowPlaying.registrations, 1);
    f.delegate->managers().notchState->setExpandedState(NotchExpandedState::hovering);
    GestureManager* gestures = f.controller()->gestureManager();
    ScrollEvent swipe;
    // A leftward swipe of 30 asks for the next track.
    swipe.deltaX = -30;
    gestures->handleScrollWheel(swipe);
    // Ends the track cooldown, so the opposite swipe right after it is not ignored.
    gestures->endCooldown(GestureManager::Cooldown::track);
    swipe.deltaX = 30;
    gestures->handleScrollWheel(swipe);
    // The two commands arrive in swipe order.
    QCOMPARE(f.nowPlaying.commands,
             (QList<NowPlayingService::Command>{NowPlayingService::Command::nextTrack,
                                                NowPlayingService::Command::previousTrack}));
}

// Below the tab bar, a sideways swipe on the weather panel steps through the
// places, both ways, with a cooldown between city swipes.
void AppDelegateTest::weatherPanelSwipesCycleCities() {
    // Weather is switched on in the stored settings before the managers read them.
    Fixture f(true, [](UserDefaults& d) { d.setBool("weatherEnabled", true); });
    launch(*f.delegate);
    WeatherManager* weather = f.delegate->managers().weatherManager;
    // Two saved cities make three places: index 0 is the current position, 1 Oslo, 2 Lima.
    weather->appendSavedLocation({QUuid::createUuid(), "Oslo", 59.9, 10.7});
    weather->appendSavedLocation({QUuid::createUuid(), "Lima", -12.05, -77.04});
    QWidget* page = f.expandOn(ActivePanel::weather)->expandedPanel()->currentPage();
    QVERIFY(page);
    NotchState* state = f.delegate->managers().notchState;
    const QPoint below(page->width() / 2, page->height() - 10);
    GestureManager* gestures = f.controller()->gestureManager();
    // A leftward swipe below the tab bar moves from index 0 to 1, Oslo.
    WheelInput::send(page, below, QPoint(-WheelInput::notch, 0));
    QCOMPARE(weather->currentLocationIndex(), qint64(1));
    QCOMPARE(weather->weather().locationName, QString("Oslo"));
    WheelInput::send(page, below, QPoint(-WheelInput::notch, 0)); // within the cooldown
    QCOMPARE(weather->currentLocationIndex(), qint64(1));
    gestures->endCooldown(GestureManager::Cooldown::weather);
    // With the cooldown over, a rightward swipe steps back from 1 to 0.
    WheelInput::send(page, below, QPoint(WheelInput::notch, 0));
    QCOMPARE(weather->currentLocationIndex(), qint64(0));
    gestures->endCooldown(GestureManager::Cooldown::weather);
    // Stepping back from 0 wraps to the last place, index 2.
    WheelInput::send(page, below, QPoint(WheelInput::notch, 0));
    QCOMPARE(weather->currentLocationIndex(), qint64(2));
    // Swiping cities never changes the active panel.
    QCOMPARE(state->activePanel(), ActivePanel::weather);
}

// A swipe along the top of the expanded panel shows the next tab, never a
// panel the tab bar does not offer.
void AppDelegateTest::panelSwipesStepThroughTheTabs() {
    Fixture f(true);
    launch(*f.delegate);
    ExpandedPanelView* panel = f.expandOn(ActivePanel::media)->expandedPanel();
    NotchState* state = f.delegate->managers().notchState;
    QVERIFY(panel);
    // The tabs the bar offers, in order; media comes first.
    const QList<ActivePanel> tabs = panel->tabPanels();
    QCOMPARE(tabs.first(), ActivePanel::media);
    QWidget* tabBar = panel->tabBar();
    // With four tabs the swipes expect tabs 1, 2, 3 and then tabs[4 % 4], wrapping back to media;
    // the cooldown is ended before each swipe.
    for (int i = 1; i <= tabs.size(); ++i) {
        f.controller()->gestureManager()->endCooldown(GestureManager::Cooldown::tab);
        WheelInput::send(tabBar, tabBar->rect().center(), QPoint(-WheelInput::notch, 0));
        QCOMPARE(state->activePanel(), tabs[i % tabs.size()]);
    }
}

void AppDelegateTest::clocksAndFocusTimerJoinTheLaunch() {
    Fixture off(true);
    launch(*off.delegate);
    const Managers& m = off.delegate->managers();
    QVERIFY(m.timeManager->isEnabled());
    QVERIFY(m.timeManager->isStarted());
    // The clock is started but ticks only while something shows it.
    QVERIFY(!m.timeManager->isTicking()); // collapsed: nothing shows the time
    // The hover bar shows the clock: it ticks while the bar is open.
    m.notchState->setExpandedState(NotchExpandedState::hovering);
    // The hover bar shows the clock, so it ticks at once; collapsing stops it after a delay.
    QVERIFY(m.timeManager->isTicking());
    m.notchState->setExpandedState(NotchExpandedState::collapsed);
    QTRY_VERIFY(!m.timeManager->isTicking());
    // The focus timer is off by default.
    QVERIFY(!m.pomodoroManager->isEnabled());
    // The focus timer asks for notifications at every launch, switched on or not.
    QCOMPARE(off.notifier.requestedOptions.size(), 1);

    Fixture on(true);
    // Focus timer on, clock off: the clock neither runs nor appears in the hover bar.
    on.defaults.setBool("pomodoroEnabled", true);
    on.defaults.setBool("timeEnabled", false);
    launch(*on.delegate);
    const Managers& n = on.delegate->managers();
    QVERIFY(n.pomodoroManager->isEnabled());
    QVERIFY(!n.timeManager->isEnabled());
    QVERIFY(!n.timeManager->isTicking());

    // Collapsed, the running timer checks its end once a second; the hover
    // bar showing its widget quickens it, and collapsing slows it again.
    n.pomodoroManager->startTimer();
    // Collapsed, the running timer ticks every 1000 ms.
    QCOMPARE(n.pomodoroManager->tickInterval(), 1000);
    n.notchState->setExpandedState(NotchExpandedState::hovering);
    auto* bar = on.controller()->window()->findChild<NotchCollapsedView*>();
    QVERIFY(bar);
    QVERIFY(bar->widgetView("pomodoro"));
    QVERIFY(!bar->widgetView("time")); // switched off
    // With its widget in the hover bar the interval drops to 500 ms.
    QCOMPARE(n.pomodoroManager->tickInterval(), 500);
    n.notchState->setExpandedState(NotchExpandedState::collapsed);
    // Collapsing returns it to 1000 ms, polled for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(n.pomodoroManager->tickInterval(), 1000, 5000);

    // Termination stops the timer and resets it to a stopped work phase.
    on.delegate->applicationWillTerminate();
    QVERIFY(!n.pomodoroManager->isTicking());
    QVERIFY(!n.pomodoroManager->state().isRunning);
    QCOMPARE(n.pomodoroManager->state().phase, PomodoroPhase::work);
    off.delegate->applicationWillTerminate();
    // Termination also stops the clock of the first fixture.
    QVERIFY(!m.timeManager->isStarted());
}

void AppDelegateTest::systemMonitorJoinsTheLaunchAndTheMenu() {
    // Off by default: no sampling at all.
    Fixture off(true);
    launch(*off.delegate);
    SystemMonitorManager* idle = off.delegate->managers().systemMonitorManager;
    QVERIFY(!idle->isEnabled());
    QVERIFY(!idle->isSampling());
    // Switched off, the monitor never reads host statistics and never opens the connection.
    QCOMPARE(off.hostStatistics.reads, 0);
    QCOMPARE(off.smc.opens, 0);
    off.delegate->managers().notchState->setExpandedState(NotchExpandedState::hovering);
    auto* bar = off.controller()->window()->findChild<NotchCollapsedView*>();
    // Its widget is absent from the hover bar.
    QVERIFY(!bar->widgetView("systemStats"));

    Fixture on(true);
    on.defaults.setBool("systemMonitorEnabled", true);
    // Made visible before launch; the default layout hides it.
    on.delegate->managers().hoverLayoutManager->setVisible(QStringLiteral("systemStats"), true);
    on.hostStatistics.ticks = HostStatistics::ProcessorTicks{100, 100, 800, 0};
    on.hostStatistics.totalMemory = 8ull << 30;
    on.hostStatistics.usedMemory = 2ull << 30;
    on.hostStatistics.interfaces = QList<HostStatistics::InterfaceBytes>{{"eth0", 0, 0}};
    // One temperature key on the fake connection; the temperature row below expects 46°C from it.
    on.smc.setKey("TC0P", {2, "sp78", {0x2D, 0x80}});
    int batteryReads = 0;
    bool charging = true;
    // The stub counts its calls and reads `charging` by reference, so changing that local changes
    // the next answer.
    on.delegate->setBatteryInfo([&] {
        ++batteryReads;
        return SystemInfoRows::Battery{true, 80, charging ? "Charging" : "Battery",
                                       charging ? "battery.100.bolt" : "battery.75"};
    });
    launch(*on.delegate);
    SystemMonitorManager* monitor = on.delegate->managers().systemMonitorManager;
    QVERIFY(monitor->isEnabled());
    // Collapsed, nothing shows the figures, so the monitor does not sample; hovering with its
    // widget starts it.
    QVERIFY(!monitor->isSampling()); // collapsed: nothing shows the figures
    on.delegate->managers().notchState->setExpandedState(NotchExpandedState::hovering);
    bar = on.controller()->window()->findChild<NotchCollapsedView*>();
    QVERIFY(bar->widgetView("systemStats"));
    QVERIFY(monitor->isSampling());

    // A sample while the submenu is closed leaves the rows untitled; while
    // it is open every sample retitles them, the battery row with them.
    QMenu* info = on.delegate->statusMenu()->actions().at(2)->menu();
    // A sample taken while the submenu is closed leaves the rows untitled.
    monitor->updateMetrics();
    QCOMPARE(on.menuTitles(info).first(), QString("CPU: --"));
    info->popup(QPoint(10, 10));
    on.hostStatistics.ticks = HostStatistics::ProcessorTicks{150, 150, 900, 0};
    // Both counters grow; the rates depend on the measured time, so only their units are checked.
    on.hostStatistics.interfaces = QList<HostStatistics::InterfaceBytes>{{"eth0", 3000, 2097152}};
    QTest::qWait(600); // the interval must be long enough to measure
    monitor->updateMetrics();
    QStringList titles = on.menuTitles(info);
    QCOMPARE(titles.mid(0, 2), (QStringList{"CPU: 50.0%", "Memory: 25.0% (2.0 GB / 8.0 GB)"}));
    QVERIFY(titles[3].startsWith("Upload: ") && titles[3].endsWith(" kB/s"));
    QVERIFY(titles[4].startsWith("Download: ") && titles[4].endsWith(" MB/s"));
    // The temperature, then the battery row retitled along with the sample.
    QCOMPARE(titles.mid(6), (QStringList{"CPU Temp: 46°C", "-", "Battery: 80% — Charging"}));

    // Opening the submenu reads the battery again, also while no sample comes.
    charging = false;
    const int reads = batteryReads;
    // Emitted by hand: opening reads the battery again without any sample.
    Q_EMIT info->aboutToShow();
    QCOMPARE(batteryReads, reads + 1);
    QCOMPARE(info->actions().last()->text(), QString("Battery: 80% — Battery"));
    // A default-constructed battery titles the row as AC power without a battery.
    on.delegate->setBatteryInfo([] { return SystemInfoRows::Battery{}; });
    Q_EMIT info->aboutToShow();
    QCOMPARE(info->actions().last()->text(), QString("Power: AC (no battery)"));
    info->hide();

    // Collapsed, the monitor samples while the submenu is open, and only then.
    on.delegate->managers().notchState->setExpandedState(NotchExpandedState::collapsed);
    // Collapsed, the monitor stops sampling, polled since the stop may come later, and samples
    // again only while the submenu is open.
    QTRY_VERIFY(!monitor->isSampling());
    info->popup(QPoint(10, 10));
    QVERIFY(monitor->isSampling());
    titles = on.menuTitles(info);
    info->hide();
    QVERIFY(!monitor->isSampling());

    // The stop step ends the sampling; the rows keep the last sample.
    on.delegate->applicationWillTerminate();
    QVERIFY(!monitor->isSampling());
    // After termination the rows keep the titles of the last sample.
    QCOMPARE(on.menuTitles(info), titles);
}

void AppDelegateTest::bugReportCarriesVersionAndSystem() {
    Fixture f(false);
    // Works without launch: it builds a mail link and hands it to the workspace.
    f.delegate->reportBug();
    QCOMPARE(f.workspace.openedUrls().size(), 1);
    const QUrl url = f.workspace.openedUrls().first();
    QCOMPARE(url.scheme(), QString("mailto"));
    QCOMPARE(url.path(), QString(TARVELO_SUPPORT_ADDRESS));
    const QUrlQuery query(url);
    // The subject carries the app version, decoded from the query.
    QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded),
             QString("Tarvelo Bug Report — v1.0.6"));
    const QString body = query.queryItemValue("body", QUrl::FullyDecoded);
    // The body opens with version, OS name and architecture, and closes with the
    // expected-behaviour section.
    QVERIFY(body.startsWith("--- System Info ---\nApp Version: 1.0.6\nOS: " +
                            QSysInfo::prettyProductName() + "\nArchitecture: "));
    QVERIFY(body.endsWith("--- Expected behavior ---\n[What you expected to happen]"));
    // The user's login name must not appear; if USER is unset, "@@" is searched for instead and
    // the second clause passes.
    QVERIFY(!body.contains(qEnvironmentVariable("USER", "@@")) ||
            qEnvironmentVariable("USER").isEmpty());
}

void AppDelegateTest::checkForUpdatesRetitlesAndOpensDownload() {
    LocalHttpServer server;
    QVERIFY(server.listen());
    Fixture f(false);
    f.delegate->setupStatusBar();
    UpdateChecker* checker = f.delegate->managers().updateChecker;
    // Checks go to the local server.
    checker->setUpdateSite(server.baseAddress());

    // The same version as the app's own, so the menu title stays and nothing is opened.
    server.setResponse("/tarvelo.json",
                       LocalHttpServer::Response::json(
                           R"({"version":"1.0.6","build":"1","url":"a.zip","notes":""})"));
    f.delegate->checkForUpdates();
    QTRY_VERIFY(!checker->isChecking());
    // Leaves time for any queued retitling after the check has ended.
    QTest::qWait(20);
    QCOMPARE(f.delegate->updateMenuItem()->text(), QString("Check for Updates..."));
    QVERIFY(f.workspace.openedUrls().isEmpty());

    // A newer version with a relative download path.
    server.setResponse("/tarvelo.json",
                       LocalHttpServer::Response::json(
                           R"({"version":"1.1","build":"2","url":"files/t.zip","notes":"n"})"));
    f.delegate->checkForUpdates();
    // The title names the new version once the reply is handled.
    QTRY_COMPARE(f.delegate->updateMenuItem()->text(), QString("Update Available: v1.1"));
    // The relative "files/t.zip" is resolved against the site address and opened.
    QCOMPARE(f.workspace.openedUrls(), QList<QUrl>{QUrl(server.baseAddress() + "/files/t.zip")});
}

TARVELO_TEST_MAIN(AppDelegateTest)
#include "tst_appdelegate.moc"
