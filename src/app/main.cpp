#include "app/AppDelegate.h"
#include "app/InstanceLock.h"
#include "app/Platform.h"
#include "app/QuitDeadline.h"
#include "app/QuitSignals.h"
#include "extensions/NotchColors.h"
#include "platform/linux/DesktopCalendarBridge.h"
#include "platform/linux/DesktopCalendarStore.h"
#include "platform/linux/DesktopSharingServices.h"
#include "platform/linux/DesktopSystemActions.h"
#include "platform/linux/DesktopWorkspace.h"
#include "platform/linux/FreedesktopNotifier.h"
#include "platform/linux/HelperCameraDevice.h"
#include "platform/linux/HwmonSmcConnection.h"
#include "platform/linux/LazyBus.h"
#include "platform/linux/LocalCalendarStore.h"
#include "platform/linux/MimeFileTypes.h"
#include "platform/linux/MprisNowPlayingService.h"
#include "platform/linux/MprisScriptBridge.h"
#include "platform/linux/OnDemandAudioOutput.h"
#include "platform/linux/OnDemandLocationProvider.h"
#include "platform/linux/OnDemandSoundPlayer.h"
#include "platform/linux/ProcHostStatistics.h"
#include "platform/linux/QtAppActivation.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/QtScreenProvider.h"
#include "platform/linux/SysfsBacklight.h"
#include "platform/linux/SystemSleepMonitor.h"
#include "platform/linux/UPowerPowerSource.h"
#include "platform/linux/X11InputMonitor.h"
#include "platform/linux/X11PixelTransport.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "support/BuildConfig.h"
#include "support/Log.h"
#include "support/UserDefaults.h"
#include "support/WebServices.h"

#include <QApplication>
#include <QTimer>

#include <optional>

int main(int argc, char** argv) {
    std::optional<X11PixelTransport> pixelTransport(std::in_place);
    QApplication app(argc, argv);
    pixelTransport.reset();
    QApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QApplication::setApplicationVersion(QStringLiteral(TARVELO_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    // The buses greet on a worker while the notch is made: nothing made
    // below asks anything of them before it is used.
    LazyBus::connectInBackground();

    // A session manager ends the session with SIGTERM: it goes through the
    // normal quit, like "Quit Tarvelo", so the termination step runs.
    QuitDeadline::start();
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app,
                     [] { QCoreApplication::quit(); });

    // Released when the process ends.
    const InstanceLock instanceLock;
    if (instanceLock.outcome() == InstanceLock::Outcome::alreadyRunning) {
        Log(QStringLiteral("AppDelegate"))
            .info("Tarvelo is already running (process %lld) — exiting",
                  instanceLock.runningProcess());
        return 0;
    }
    QuitDeadline::removeWhenEnding(instanceLock.path());

    UserDefaults defaults;
    QtScreenProvider screens;
    X11InputMonitor inputMonitor;
    DesktopWorkspace workspace;
    QtAppActivation activation;
    XdgAutostartLoginItem loginItem;
    // The position, the sounds and the audio outputs come in modules,
    // loaded when first needed; the camera runs in a helper process while
    // it is needed.
    OnDemandLocationProvider location;
    // The desktop's calendar service and the local calendar files.
    DesktopCalendarStore calendarStore;
    HelperCameraDevice camera;
    QtPasteboard pasteboard;
    MimeFileTypes fileTypes(NotchColors::secondary());
    DesktopSharingServices sharing;
    MprisNowPlayingService nowPlaying;
    MprisScriptBridge scripts;
    DesktopCalendarBridge calendarApplication;
    SystemSleepMonitor sleepMonitor;
    FreedesktopNotifier notifier;
    OnDemandSoundPlayer sounds;
    ProcHostStatistics hostStatistics;
    HwmonSmcConnection smc;
    OnDemandAudioOutput audioOutput;
    SysfsBacklight backlight;
    UPowerPowerSource powerSource;
    DesktopSystemActions systemActions(&workspace);

    Platform platform;
    platform.screens = &screens;
    platform.inputMonitor = &inputMonitor;
    platform.workspace = &workspace;
    platform.activation = &activation;
    platform.loginItem = &loginItem;
    platform.location = &location;
    platform.calendarStore = &calendarStore;
    platform.calendarAccessProblem = [] { return LocalCalendarStore::accessProblem(); };
    platform.camera = &camera;
    platform.pasteboard = &pasteboard;
    platform.fileTypes = &fileTypes;
    platform.sharing = &sharing;
    platform.nowPlaying = &nowPlaying;
    platform.scripts = &scripts;
    platform.calendarApplication = &calendarApplication;
    platform.sleepMonitor = &sleepMonitor;
    platform.notifier = &notifier;
    platform.sounds = &sounds;
    platform.hostStatistics = &hostStatistics;
    platform.smc = &smc;
    platform.audioOutput = &audioOutput;
    platform.backlight = &backlight;
    platform.powerSource = &powerSource;
    platform.systemActions = &systemActions;

    AppDelegate delegate(&defaults, platform);
    // Artwork comes through the program's one network manager too.
    nowPlaying.setNetwork(delegate.managers().webServices->network());
    // Whatever a worker is doing, a quit ends the process.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [] { QuitDeadline::arm(QuitDeadline::afterQuitMs); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
