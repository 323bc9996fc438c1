/*
 * Builds the application's managers and windows and carries them from launch to quit. The
 * constructor creates every feature manager, sharing one network manager and one notch state. At
 * launch with onboarding done, the notch window is created first and the rest of the launch waits
 * for its first frame; otherwise the launch goes straight on to onboarding. Finishing onboarding,
 * by its own callback or by closing its window, creates the notch window and starts the features.
 * Settings and onboarding windows report their close through windowWillClose, which resets the
 * activation policy. The tray's System Info submenu takes its rows from whichever system monitor
 * is running.
 */
#include "app/AppDelegate.h"

#include "app/FeatureLifecycle.h"
#include "app/HostWindow.h"
#include "core/HoverLayoutManager.h"
#include "core/NotchAnimator.h"
#include "core/NotchDetector.h"
#include "core/PanelOrderManager.h"
#include "core/PluginRegistry.h"
#include "core/ThemeManager.h"
#include "features/battery/BatteryManager.h"
#include "features/calendar/CalendarManager.h"
#include "features/clipboard/ClipboardManager.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/hud/HUDManager.h"
#include "features/media/MediaManager.h"
#include "features/mirror/MirrorManager.h"
#include "features/notes/NotesManager.h"
#include "features/pomodoro/PomodoroManager.h"
#include "features/stockticker/StockTickerManager.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "features/time/TimeManager.h"
#include "features/todo/TodoManager.h"
#include "features/updatechecker/UpdateChecker.h"
#include "features/weather/WeatherManager.h"
#include "models/NotchState.h"
#include "models/SystemMetrics.h"
#include "onboarding/OnboardingView.h"
#include "platform/AppActivation.h"
#include "platform/ScreenProvider.h"
#include "platform/Workspace.h"
#include "platform/linux/NominatimGeocoder.h"
#include "settings/GeneralSettingsView.h"
#include "settings/SettingsView.h"
#include "shell/GestureManager.h"
#include "shell/HoverWidgetViews.h"
#include "shell/NotchContentView.h"
#include "shell/NotchPanel.h"
#include "shell/NotchWindowController.h"
#include "shell/PanelRoutes.h"
#include "support/BoundedFetch.h"
#include "support/BuildConfig.h"
#include "support/Log.h"
#include "support/SafeNumber.h"
#include "support/Symbols.h"
#include "support/UserDefaults.h"
#include "support/WebServices.h"
#include "ui/CacheRelease.h"
#include "ui/ShownWatch.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

namespace {

// Runs `then` from the event loop once `window` has drawn its first frame
// (its first update request has been handled), or at once when it is not on
// screen. A window that never draws (no compositor answers) does not hold
// it up for more than half a second.
class FirstFrameWatch final : public QObject {
public:
    // Parented to context, so it is destroyed with it. The 500 ms timer runs the callback even if
    // no frame is ever drawn.
    FirstFrameWatch(QWidget* window, QObject* context, std::function<void()> then)
        : QObject(context), m_then(std::move(then)) {
        window->installEventFilter(this);
        QTimer::singleShot(500, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The first update request or paint ends the watch. Returning false still delivers the
        // event, so the window draws as usual.
        if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After the frame: the request is being handled now.
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    void fire() {
        // Both the timer and the filter can reach here; the first to arrive runs the callback and
        // the other returns at this test.
        if (!m_then)
            return;
        // A moved-from std::function is left in an unspecified state, so it is reset explicitly
        // for the test above to hold.
        const auto then = std::move(m_then);
        m_then = {};
        // Deletion waits for the event loop, so the object stays alive while the callback runs.
        deleteLater();
        then();
    }
    std::function<void()> m_then;
};

void afterFirstFrame(QWidget* window, QObject* context, std::function<void()> then) {
    // A null or hidden window never draws, so the callback is only queued to the event loop on
    // context.
    if (!window || !window->isVisible()) {
        QTimer::singleShot(0, context, std::move(then));
        return;
    }
    new FirstFrameWatch(window, context, std::move(then));
}
const Log& logger() {
    static const Log log(QStringLiteral("AppDelegate"));
    return log;
}

const QString kHasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");
const QString kVersion = QStringLiteral(TARVELO_VERSION);

// Major, minor and patch of the running kernel.
std::array<long, 3> kernelVersion() {
    // For example, "6.8.0-45-generic" gives {6, 8, 0} and "6.8" gives {6, 8, 0}: an absent group
    // captures an empty string, which reads as 0. A version the pattern does not match gives all
    // zeros.
    std::array<long, 3> parts{0, 0, 0};
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"))
            .match(QSysInfo::kernelVersion());
    for (int i = 0; i < 3; ++i)
        parts[static_cast<size_t>(i)] = match.captured(i + 1).toLong();
    return parts;
}

QString architecture() {
    const QString arch = QSysInfo::buildCpuArchitecture();
    return arch;
}

QIcon menuSymbol(const QString& name) {
    // Tinted with the palette's window text colour so the symbol matches the menu's text.
    return Symbols::icon(name, QApplication::palette().color(QPalette::WindowText));
}
} // namespace

AppDelegate::AppDelegate(UserDefaults* defaults, const Platform& platform, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_platform(platform) {
    m_managers.defaults = defaults;
    // Created first, since the HUD manager below takes it.
    m_managers.notchState = new NotchState(defaults, this);
    new CacheRelease(m_managers.notchState, {}, this);
    // Every web request of the program goes through this one manager.
    auto* network = new QNetworkAccessManager(this);
    // This timeout holds for every request through this manager, so each service shares it.
    network->setTransferTimeout(BoundedFetch::transferTimeoutMs);
    m_managers.webServices = new WebServices(defaults, network, this);
    m_managers.updateChecker = new UpdateChecker(network, this);
    m_managers.workspace = platform.workspace;
    m_managers.sharingServices = platform.sharing;
    m_managers.calendarApplication = platform.calendarApplication;
    m_managers.systemActions = platform.systemActions;
    m_managers.audioOutput = platform.audioOutput;
    m_managers.mediaManager =
        new MediaManager(platform.nowPlaying, platform.scripts, network, this);
    m_managers.fileShelfManager = new FileShelfManager(platform.fileTypes, defaults, {}, this);
    m_managers.hudManager =
        new HUDManager(m_managers.notchState, platform.audioOutput, platform.backlight, this);
    m_managers.calendarManager =
        new CalendarManager(platform.calendarStore, platform.sleepMonitor, this);
    m_managers.calendarManager->setAccessProblem(platform.calendarAccessProblem);
    m_managers.batteryManager = new BatteryManager(platform.powerSource, this);
    // Gives nothing until the battery manager has a reading, so the battery row keeps its
    // placeholder until then.
    m_batteryInfo = [battery =
                         m_managers.batteryManager]() -> std::optional<SystemInfoRows::Battery> {
        if (!battery->hasReading())
            return std::nullopt;
        return SystemInfoRows::Battery{battery->hasBattery(), battery->batteryLevel(),
                                       battery->statusString(), battery->batteryIcon()};
    };
    m_managers.clipboardManager = new ClipboardManager(defaults, platform.pasteboard, {}, this);
    m_managers.systemMonitorManager =
        new SystemMonitorManager(platform.hostStatistics, platform.smc, {}, {}, this);
    // The platform's geocoder is used when one is given; otherwise a NominatimGeocoder over the
    // shared web services.
    Geocoder* geocoder =
        platform.geocoder ? platform.geocoder : new NominatimGeocoder(m_managers.webServices, this);
    m_managers.weatherManager =
        new WeatherManager(defaults, platform.location, geocoder, m_managers.webServices, {}, this);
    m_managers.pomodoroManager =
        new PomodoroManager(defaults, platform.notifier, platform.sounds, {}, this);
    m_managers.todoManager = new TodoManager(defaults, this);
    m_managers.notesManager = new NotesManager(this);
    m_managers.stockTickerManager = new StockTickerManager(m_managers.webServices, this);
    m_managers.timeManager = new TimeManager({}, {}, this);
    m_managers.themeManager = new ThemeManager(defaults, this);
    m_managers.mirrorManager = new MirrorManager(platform.camera, this);
    m_managers.hoverLayoutManager = new HoverLayoutManager(defaults, this);
    m_managers.panelOrderManager = new PanelOrderManager(defaults, this);
    m_managers.pluginRegistry = new PluginRegistry(this);

    // Runs modal until a button is pressed. Any outcome other than the Retry button counts as
    // quit.
    m_noScreenAlert = [] {
        QMessageBox alert(QMessageBox::Warning, QStringLiteral("Tarvelo Cannot Start"),
                          QStringLiteral("Tarvelo Cannot Start"));
        alert.setInformativeText(
            QStringLiteral("No display was detected. Please ensure a screen is connected and "
                           "try again.\n\n%1")
                .arg(QSysInfo::prettyProductName()));
        QPushButton* retry = alert.addButton(QStringLiteral("Retry"), QMessageBox::AcceptRole);
        alert.addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
        alert.setDefaultButton(retry);
        alert.exec();
        return alert.clickedButton() == static_cast<QAbstractButton*>(retry) ? AlertResponse::retry
                                                                             : AlertResponse::quit;
    };
    // Ends the Qt event loop; quitApp and the start-up alert's Quit both go through it.
    m_terminate = [] { QApplication::quit(); };
    m_trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    m_notchContentFactory = [this](const Managers& managers, NotchPanel* panel) -> QWidget* {
        // Where no tray shows the status menu (none runs on this desktop, none
        // yet, or the icon is switched off), the notch's right-click opens it:
        // "Quit Tarvelo" and the rest stay within reach.
        return new NotchContentView(
            managers, PanelRoutes::production(), HoverWidgetViews::production(),
            [this] { openSettings(); },
            [this]() -> QMenu* { return trayShowsStatusMenu() ? nullptr : m_menu.get(); }, panel);
    };
    // The completion callback is passed on unchanged; the tray test lets onboarding learn whether
    // the status menu is in a tray.
    m_onboardingFactory = [this](std::function<void()> onComplete) -> QWidget* {
        return new OnboardingView(m_defaults, m_platform.location, m_platform.calendarStore,
                                  m_platform.camera, m_platform.loginItem, m_platform.workspace,
                                  std::move(onComplete), m_platform.calendarAccessProblem,
                                  [this] { return trayShowsStatusMenu(); });
    };
}

AppDelegate::~AppDelegate() {
    // Deletes whichever of the two windows is still held at destruction.
    if (m_settingsWindow)
        delete m_settingsWindow;
    if (m_onboardingWindow)
        delete m_onboardingWindow;
}

void AppDelegate::applicationDidFinishLaunching() {
    const auto kernel = kernelVersion();
    logger().info("Tarvelo launching — Linux %ld.%ld.%ld, arch %s", kernel[0], kernel[1], kernel[2],
                  architecture());
    const QList<ScreenDescription> screens = m_platform.screens->screens();
    logger().info("Screens: %ld, main=%{bool}d", screens.size(),
                  m_platform.screens->mainScreen().has_value());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        logger().info("  Screen[%ld]: %s, frame=%s, safeArea.top=%f", i, screens[i].localizedName,
                      describeRect(screens[i].frame), screens[i].safeAreaTop);
    }

    // With onboarding done, the notch window comes first and the rest of the launch runs after its
    // first frame. Otherwise finishLaunching runs at once and, with no notch controller, shows
    // onboarding.
    if (m_defaults->boolForKey(kHasCompletedOnboarding, false)) {
        logger().info("Normal launch — onboarding completed previously");
        setupNotchWindow();
        if (!m_notchWindowController)
            return; // "Quit" was chosen at the start-up alert
        // The rest once the notch has been drawn: nothing of it shows in the
        // first frame.
        afterFirstFrame(m_notchWindowController->window(), this, [this] { finishLaunching(); });
    } else {
        finishLaunching();
    }
}

void AppDelegate::finishLaunching() {
    // Runs once, however many paths call it.
    if (m_finishedLaunching)
        return;
    m_finishedLaunching = true;
    logger().info("Setting up tray icon (before activation policy change)");
    setupStatusBar();

    m_platform.activation->setPolicy(AppActivation::Policy::accessory);
    logger().info("Activation policy set to accessory (no taskbar entry)");

    // The first update check waits firstUpdateCheckDelayMs after this point.
    m_managers.updateChecker->start(firstUpdateCheckDelayMs);

    // The controller exists here only on the launch where onboarding was already done.
    if (m_notchWindowController) {
        applyFeatureDefaults();
        startAllFeatures();
        observeRequireRealNotch();
        logger().info("Launch complete — all features started");
    } else {
        logger().info("First launch — showing onboarding");
        showOnboarding();
    }
}

void AppDelegate::applicationWillTerminate() {
    stopFeatures();
}

void AppDelegate::setupNotchWindow() {
    // Only one notch window is ever made; later calls return at once.
    if (m_notchWindowController)
        return;
    const NotchScreenInfo info = NotchDetector::detectNotch(*m_platform.screens, *m_defaults);
    logger().info("NotchDetector: hasNotch=%{bool}d, size=%fx%f, pos=(%f, %f), screen=%s",
                  info.hasNotch, info.notchSize.width(), info.notchSize.height(),
                  info.notchPosition.x(), info.notchPosition.y(),
                  info.screen ? info.screen->localizedName : QStringLiteral("nil"));
    // With no screen, the alert decides: Retry calls this method again, and Quit ends the program,
    // leaving the controller null.
    if (!info.screen) {
        logger().error("No screen available — cannot create notch window. Showing alert.");
        showNoScreenAlert();
        return;
    }
    logger().info("Using screen: %s, frame=%s", info.screen->localizedName,
                  describeRect(info.screen->frame));

    // The detected geometry and screen are stored before the controller is made, so the controller
    // starts from them.
    NotchState* state = m_managers.notchState;
    state->setNotchSize(info.notchSize);
    state->setNotchPosition(info.notchPosition);
    state->setHasNotch(info.hasNotch);
    state->setCurrentScreen(info.screen);

    m_notchWindowController = std::make_unique<NotchWindowController>(
        m_managers, m_platform.screens, m_platform.inputMonitor, m_notchContentFactory);
    // Panel swipes step through the tabs the expanded panel offers.
    m_notchWindowController->gestureManager()->setTabPanels(
        [routes = PanelRoutes::production(), order = m_managers.panelOrderManager] {
            return routes.tabPanels(*order);
        });
    m_notchWindowController->showWindow();
    NotchPanel* panel = m_notchWindowController->window();
    logger().info("Notch window created and shown at frame=%s",
                  panel ? describeRect(panel->coreFrame()) : QStringLiteral("nil"));
}

void AppDelegate::showNoScreenAlert() {
    logger().error("showNoScreenAlert — screens=%ld, main=%{bool}d",
                   m_platform.screens->screens().size(),
                   m_platform.screens->mainScreen().has_value());
    // The regular policy lets the alert show as a normal window; Retry goes back to accessory
    // before detecting again.
    m_platform.activation->setPolicy(AppActivation::Policy::regular);
    if (m_noScreenAlert() == AlertResponse::retry) {
        m_platform.activation->setPolicy(AppActivation::Policy::accessory);
        setupNotchWindow();
    } else {
        m_terminate();
    }
}

HostWindow* AppDelegate::makeHostWindow(const QString& title, const QSize& size, QWidget* content) {
    auto* window = new HostWindow(title, size, content);
    // closing is handled on the next pass of the event loop, after the window's own close
    // completes.
    connect(window, &HostWindow::closing, this, [this](HostWindow* closing) {
        // Handled after the current event, as the window's own close completes.
        QTimer::singleShot(0, this, [this, closing] { windowWillClose(closing); });
    });
    return window;
}

void AppDelegate::showOnboarding() {
    // A visible onboarding window is brought forward rather than made again.
    if (m_onboardingWindow && m_onboardingWindow->isVisible()) {
        m_platform.activation->activate(m_onboardingWindow);
        return;
    }
    // Fixed when the window is made: true only when no notch window exists yet. The QPointer makes
    // a late callback do nothing once the delegate is gone.
    const bool setupNeeded = !m_notchWindowController;
    QPointer<AppDelegate> self(this);
    // Without a factory the window opens with no content.
    QWidget* view = m_onboardingFactory ? m_onboardingFactory([self, setupNeeded] {
        if (self)
            self->finishOnboarding(setupNeeded);
    })
                                        : nullptr;
    HostWindow* onboarding =
        makeHostWindow(QStringLiteral("Welcome to Tarvelo"), QSize(480, 380), view);
    m_onboardingWindow = onboarding;
    // Collapses the notch and places the window clear of it before it is activated.
    clearTheNotch(onboarding);
    m_platform.activation->setPolicy(AppActivation::Policy::regular);
    m_platform.activation->activate(m_onboardingWindow);
}

void AppDelegate::finishOnboarding(bool setupNeeded) {
    m_defaults->setBool(kHasCompletedOnboarding, true);
    if (QWidget* window = m_onboardingWindow) {
        // Cleared before the close, so the deferred windowWillClose for this window matches
        // neither branch and setup does not run twice.
        m_onboardingWindow = nullptr;
        window->close();
    }
    if (setupNeeded)
        completeSetup();
    m_platform.activation->setPolicy(AppActivation::Policy::accessory);
}

void AppDelegate::windowWillClose(QWidget* window) {
    // Closing the settings window returns the program to the accessory policy.
    if (window && window == m_settingsWindow) {
        m_settingsWindow = nullptr;
        m_platform.activation->setPolicy(AppActivation::Policy::accessory);
    } else if (window && window == m_onboardingWindow) {
        const bool setupNeeded = !m_notchWindowController;
        m_defaults->setBool(kHasCompletedOnboarding, true);
        m_onboardingWindow = nullptr;
        if (setupNeeded)
            completeSetup();
        m_platform.activation->setPolicy(AppActivation::Policy::accessory);
    }
    // Emitted for every window that closes, whichever branch ran.
    Q_EMIT windowClosed(window);
}

void AppDelegate::completeSetup() {
    logger().info("Completing post-onboarding setup");
    setupNotchWindow();
    // Stops here when no screen was found and Quit was chosen.
    if (!m_notchWindowController)
        return;
    applyFeatureDefaults();
    startAllFeatures();
    observeRequireRealNotch();
    logger().info("Post-onboarding setup complete — all features started");
}

void AppDelegate::applyFeatureDefaults() {
    FeatureLifecycle::applyFeatureDefaults(m_managers);
}

void AppDelegate::startAllFeatures() {
    FeatureLifecycle::startAllFeatures(m_managers);
}

void AppDelegate::stopFeatures() {
    FeatureLifecycle::stopFeatures(m_managers);
}

void AppDelegate::observeRequireRealNotch() {
    // Connected once. It reacts to every key change, whatever the key, and is queued, so detection
    // runs from the event loop and not inside the setter.
    if (m_observingRequireRealNotch)
        return;
    m_observingRequireRealNotch = true;
    connect(m_defaults, &UserDefaults::changed, this, &AppDelegate::requireRealNotchChanged,
            Qt::QueuedConnection);
}

void AppDelegate::requireRealNotchChanged() {
    const NotchScreenInfo info = NotchDetector::detectNotch(*m_platform.screens, *m_defaults);
    // A found screen shows and raises the existing window, or creates it. With no screen, an
    // existing window is hidden, not destroyed.
    if (info.screen) {
        if (m_notchWindowController) {
            NotchPanel* panel = m_notchWindowController->window();
            panel->show();
            panel->raise();
        } else {
            setupNotchWindow();
        }
    } else if (m_notchWindowController) {
        m_notchWindowController->window()->hide();
    }
}

void AppDelegate::setupStatusBar() {
    logger().info("Setting up tray icon");
    m_menu = std::make_unique<QMenu>();

    // No item shows a key, as none would work: a StatusNotifierItem tray
    // draws this menu itself and keeps the keys pressed in it, and in a menu
    // Qt draws (an XEmbed tray) keys only move between and choose items.
    m_menu->addAction(QStringLiteral("Show Tarvelo"), this, &AppDelegate::showNotch);
    m_menu->addSeparator();

    QMenu* info = m_menu->addMenu(QStringLiteral("System Info"));
    // Each row gets an icon tinted to the menu's text colour, and is enabled.
    auto row = [info](const QString& title, const QString& symbol) {
        QAction* action = info->addAction(menuSymbol(symbol), title);
        action->setEnabled(true);
        return action;
    };
    m_sysInfoCPUItem = row(QStringLiteral("CPU: --"), QStringLiteral("cpu"));
    m_sysInfoMemItem = row(QStringLiteral("Memory: --"), QStringLiteral("memorychip"));
    info->addSeparator();
    m_sysInfoNetUpItem = row(QStringLiteral("Upload: --"), QStringLiteral("arrow.up"));
    m_sysInfoNetDownItem = row(QStringLiteral("Download: --"), QStringLiteral("arrow.down"));
    info->addSeparator();
    m_sysInfoTempItem = row(QStringLiteral("CPU Temp: --"), QStringLiteral("thermometer.medium"));
    info->addSeparator();
    m_sysInfoBatteryItem = row(QStringLiteral("Battery: --"), QStringLiteral("battery.100"));
    // The rows are titled when the submenu opens, from the system monitor's
    // current sample and the battery as it stands, and follow the samples and
    // the battery's readings while it is open. Nothing titles them before:
    // the locale's number formats are not read at launch for a menu that may
    // never open. A row keeps its placeholder until a sample measured
    // something: with System Monitor off, the menu's own monitor reads the
    // machine while the submenu is open (and only then).
    m_sysInfoMenu = info;
    // The menu's own monitor, run only when the System Monitor feature's monitor is not started.
    m_sysInfoMonitor =
        new SystemMonitorManager(m_platform.hostStatistics, m_platform.smc, {}, {}, this);
    connect(info, &QMenu::aboutToShow, this, [this] {
        SystemMonitorManager* monitor = sysInfoSource();
        // The menu's own monitor runs only while it is the source, so two monitors never sample
        // for the menu at once.
        if (monitor == m_sysInfoMonitor)
            m_sysInfoMonitor->start();
        else
            m_sysInfoMonitor->stop();
        titleSystemInfoRows(*monitor);
    });
    for (SystemMonitorManager* monitor : {m_managers.systemMonitorManager, m_sysInfoMonitor}) {
        connect(monitor, &SystemMonitorManager::metricsChanged, this, [this, monitor] {
            // Both monitors are connected, but only the current source retitles the rows, and only
            // while the submenu is shown.
            if (m_sysInfoMenu && m_sysInfoMenu->isVisible() && monitor == sysInfoSource())
                titleSystemInfoRows(*monitor);
        });
        // While the submenu is open, the monitor samples (when started).
        ShownWatch::attach(info, monitor->watchers());
    }
    // UniqueConnection keeps a second setup from adding a duplicate connection.
    connect(m_managers.batteryManager, &BatteryManager::infoUpdated, this,
            &AppDelegate::batteryInfoUpdated, Qt::UniqueConnection);
    // While the submenu is open, the battery is read.
    ShownWatch::attach(info, m_managers.batteryManager->watchers());
    m_menu->addSeparator();

    m_menu->addAction(QStringLiteral("Settings..."), this, &AppDelegate::openSettings);
    m_menu->addAction(QStringLiteral("Run Setup Wizard..."), this, &AppDelegate::runSetupWizard);
    m_menu->addAction(QStringLiteral("Report a Bug..."), this, &AppDelegate::reportBug);
    m_updateMenuItem = m_menu->addAction(QStringLiteral("Check for Updates..."), this,
                                         &AppDelegate::checkForUpdates);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Tarvelo"), this, &AppDelegate::quitApp);

    m_statusBarItem = new QSystemTrayIcon(this);
    m_statusBarItem->setToolTip(QStringLiteral("Tarvelo"));
    // Trays are dark or light: a white glyph ringed in black reads on both.
    m_statusBarItem->setIcon(
        Symbols::haloIcon(QStringLiteral("rectangle.topthird.inset.filled"), Qt::white, Qt::black));
    m_statusBarItem->setContextMenu(m_menu.get());
    // The General page's switch shows and hides it at once.
    connect(m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        // Every settings change arrives here; only the tray key acts.
        if (key == GeneralSettingsView::showInMenuBarKey)
            applyTrayIconSetting();
    });
    applyTrayIconSetting();
}

void AppDelegate::applyTrayIconSetting() {
    // An unset key counts as shown. Nothing happens when the icon already matches.
    const bool wanted = m_defaults->boolValue(GeneralSettingsView::showInMenuBarKey).value_or(true);
    if (wanted == m_statusBarItem->isVisible())
        return;
    if (!wanted) {
        m_statusBarItem->hide();
        logger().info("Tray icon hidden (Show Tray Icon is off)");
        return;
    }
    // Shown even while no tray runs (one started after the program at login):
    // Qt docks it as soon as a tray appears.
    m_statusBarItem->show();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        logger().info("Tray icon set");
    else
        logger().error("No system tray available — tray icon will be invisible");
}

bool AppDelegate::trayShowsStatusMenu() const {
    // False when no tray runs or the icon is switched off; the notch content factory then offers
    // the menu on right-click.
    return m_trayAvailable() &&
           m_defaults->boolValue(GeneralSettingsView::showInMenuBarKey).value_or(true);
}

void AppDelegate::updateSystemInfoMenu(const SystemMetrics& metrics) {
    // Returns before setupStatusBar has made the rows.
    if (!m_sysInfoCPUItem)
        return;
    m_sysInfoCPUItem->setText(SystemInfoRows::cpu(metrics));
    m_sysInfoMemItem->setText(SystemInfoRows::memory(metrics));
    m_sysInfoNetUpItem->setText(SystemInfoRows::upload(metrics));
    m_sysInfoNetDownItem->setText(SystemInfoRows::download(metrics));
    m_sysInfoTempItem->setText(SystemInfoRows::temperature(metrics));
    updateBatteryInfoRow();
}

SystemMonitorManager* AppDelegate::sysInfoSource() const {
    SystemMonitorManager* feature = m_managers.systemMonitorManager;
    // The feature's monitor is preferred whenever it is started.
    return feature->isStarted() ? feature : m_sysInfoMonitor;
}

void AppDelegate::titleSystemInfoRows(const SystemMonitorManager& monitor) {
    // Before a sample has measured anything, only the battery row is titled.
    if (monitor.isMeasured())
        updateSystemInfoMenu(monitor.metrics());
    else
        updateBatteryInfoRow();
}

void AppDelegate::batteryInfoUpdated() {
    if (m_sysInfoMenu && m_sysInfoMenu->isVisible())
        updateBatteryInfoRow();
}

void AppDelegate::updateBatteryInfoRow() {
    if (!m_sysInfoBatteryItem || !m_batteryInfo)
        return;
    const std::optional<SystemInfoRows::Battery> battery = m_batteryInfo();
    if (!battery)
        return;
    const SystemInfoRows::Row row = SystemInfoRows::battery(*battery);
    // Compares the title and the symbol name stored on the action, so the icon is rebuilt only
    // when either changes.
    if (m_sysInfoBatteryItem->text() == row.title &&
        m_sysInfoBatteryItem->property("symbol").toString() == row.symbol)
        return;
    m_sysInfoBatteryItem->setText(row.title);
    m_sysInfoBatteryItem->setIcon(menuSymbol(row.symbol));
    // The symbol's name is stored on the action for the comparison above.
    m_sysInfoBatteryItem->setProperty("symbol", row.symbol);
}

void AppDelegate::showNotch() {
    m_managers.notchState->setExpandedState(NotchExpandedState::expanded);
}

void AppDelegate::openSettings() {
    // A visible settings window is brought forward rather than made again.
    if (m_settingsWindow && m_settingsWindow->isVisible()) {
        m_platform.activation->activate(m_settingsWindow);
        return;
    }
    SettingsContext context;
    context.loginItem = m_platform.loginItem;
    context.workspace = m_platform.workspace;
    context.location = m_platform.location;
    context.calendarStore = m_platform.calendarStore;
    context.camera = m_platform.camera;
    context.calendarAccessProblem = m_platform.calendarAccessProblem;
    // The settings pages report bugs through this delegate.
    context.reportBug = [this] { reportBug(); };
    // The window takes the tab view's fixed 500 x 500 frame, so every page
    // shows whole and the size stays the same from tab to tab.
    HostWindow* settings =
        makeHostWindow(QStringLiteral("Tarvelo Settings"), SettingsView::viewSize,
                       new SettingsView(m_managers, context));
    m_settingsWindow = settings;
    clearTheNotch(settings);
    m_platform.activation->setPolicy(AppActivation::Policy::regular);
    m_platform.activation->activate(m_settingsWindow);
}

void AppDelegate::clearTheNotch(HostWindow* window) {
    // The panel would cover the window's title bar, and a click into the
    // window would not close it: it closes as the window opens.
    NotchState* state = m_managers.notchState;
    if (state->expandedState() != NotchExpandedState::collapsed)
        state->setExpandedState(NotchExpandedState::collapsed);
    // Nothing is placed when there is no notch window, no current screen or no window.
    const std::optional<ScreenDescription>& screen = state->currentScreen();
    if (!m_notchWindowController || !screen || !window)
        return;
    // Below the tallest the notch gets short of expanding: the hover bar.
    const QRectF frame = m_platform.screens->toQt(screen->frame);
    const QRectF available = m_platform.screens->toQt(screen->visibleFrame);
    const double notchHeight =
        NotchAnimator::sizeForState(NotchExpandedState::hovering, state->notchSize()).height();
    // The smallest whole pixel below the hover bar's bottom. For example, a screen top of 0 and a
    // hover height of 38.3 give ceil(38.3) = 39.
    window->placeBelow(available.toAlignedRect(),
                       SafeNumber::toInt(std::ceil(frame.top() + notchHeight), 0));
}

void AppDelegate::runSetupWizard() {
    // Clears the flag, then shows onboarding. The notch window exists already, so finishing only
    // sets the flag again and closes the window.
    m_defaults->setBool(kHasCompletedOnboarding, false);
    showOnboarding();
}

QUrl AppDelegate::bugReportUrl() {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QStringLiteral(TARVELO_SUPPORT_ADDRESS));
    const QString body =
        QStringLiteral("--- System Info ---\nApp Version: ") + kVersion + QStringLiteral("\nOS: ") +
        QSysInfo::prettyProductName() + QStringLiteral("\nArchitecture: ") + architecture() +
        QStringLiteral("\n\n--- What happened ---\n[Describe the issue here]\n\n--- Steps to "
                       "reproduce ---\n1.\n2.\n3.\n\n--- Expected behavior ---\n[What you expected "
                       "to happen]");
    // QUrlQuery encodes the subject and the body's line breaks into the mailto link.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       QStringLiteral("Tarvelo Bug Report — v") + kVersion);
    query.addQueryItem(QStringLiteral("body"), body);
    url.setQuery(query);
    return url;
}

void AppDelegate::reportBug() {
    const QUrl url = bugReportUrl();
    if (url.isValid())
        m_platform.workspace->openUrl(url);
}

void AppDelegate::checkForUpdates() {
    QPointer<AppDelegate> self(this);
    // The reply may come after the delegate is gone; the QPointer makes it do nothing then.
    m_managers.updateChecker->check([self] {
        if (!self)
            return;
        UpdateChecker* checker = self->m_managers.updateChecker;
        // With no update, or no version given, the menu is left as it is and nothing is opened.
        if (!checker->updateAvailable() || !checker->latestVersion())
            return;
        self->m_updateMenuItem->setText(QStringLiteral("Update Available: v") +
                                        *checker->latestVersion());
        // The download page opens only when the checker gives a URL; the menu text changes either
        // way.
        if (const auto url = checker->downloadURL())
            self->m_platform.workspace->openUrl(*url);
    });
}

void AppDelegate::quitApp() {
    m_terminate();
}
