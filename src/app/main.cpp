#include "app/AppDelegate.h"
#include "app/Platform.h"
#include "platform/linux/DesktopCalendarBridge.h"
#include "platform/linux/DesktopSharingServices.h"
#include "platform/linux/DesktopWorkspace.h"
#include "platform/linux/LocalCalendarStore.h"
#include "platform/linux/MimeFileTypes.h"
#include "platform/linux/MprisNowPlayingService.h"
#include "platform/linux/MprisScriptBridge.h"
#include "platform/linux/QtAppActivation.h"
#include "platform/linux/QtCameraDevice.h"
#include "platform/linux/QtLocationProvider.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/QtScreenProvider.h"
#include "platform/linux/X11InputMonitor.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "support/Log.h"
#include "support/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

namespace {
// One Tarvelo per user: the lock lives in the runtime folder (the temporary
// folder when there is none) and is released when the process ends.
QString lockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("tarvelo.lock"));
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QApplication::setApplicationVersion(QStringLiteral(TARVELO_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    QLockFile instanceLock(lockPath());
    instanceLock.setStaleLockTime(0);
    if (!instanceLock.tryLock(0)) {
        qint64 pid = 0;
        instanceLock.getLockInfo(&pid, nullptr, nullptr);
        Log(QStringLiteral("AppDelegate"))
            .info("Tarvelo is already running (process %lld) — exiting", pid);
        return 0;
    }

    UserDefaults defaults;
    QtScreenProvider screens;
    X11InputMonitor inputMonitor;
    DesktopWorkspace workspace;
    QtAppActivation activation;
    XdgAutostartLoginItem loginItem;
    QtLocationProvider location;
    LocalCalendarStore calendarStore;
    QtCameraDevice camera;
    QtPasteboard pasteboard;
    MimeFileTypes fileTypes;
    DesktopSharingServices sharing;
    MprisNowPlayingService nowPlaying;
    MprisScriptBridge scripts;
    DesktopCalendarBridge calendarScripts;

    Platform platform;
    platform.screens = &screens;
    platform.inputMonitor = &inputMonitor;
    platform.workspace = &workspace;
    platform.activation = &activation;
    platform.loginItem = &loginItem;
    platform.location = &location;
    platform.calendarStore = &calendarStore;
    platform.camera = &camera;
    platform.pasteboard = &pasteboard;
    platform.fileTypes = &fileTypes;
    platform.sharing = &sharing;
    platform.nowPlaying = &nowPlaying;
    platform.scripts = &scripts;
    platform.calendarScripts = &calendarScripts;

    AppDelegate delegate(&defaults, platform);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
