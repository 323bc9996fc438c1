#pragma once

#include "app/Platform.h"
#include "app/SystemInfoRows.h"
#include "shell/Managers.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class HostWindow;
class NotchPanel;
class NotchWindowController;
class QAction;
class QMenu;
class QSystemTrayIcon;
class SystemMonitorManager;
struct SystemMetrics;

// Creates the shared state and every manager once for the whole run, runs
// the launch sequence (status menu, activation policy, update check, then the
// onboarding or the notch window and the features), hosts the onboarding and
// settings windows, and stops the features at the end.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    // How the start-up alert was answered.
    enum class AlertResponse { retry, quit };

    AppDelegate(UserDefaults* defaults, const Platform& platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    const Managers& managers() const { return m_managers; }
    NotchWindowController* notchWindowController() const { return m_notchWindowController.get(); }
    QWidget* onboardingWindow() const { return m_onboardingWindow; }
    QWidget* settingsWindow() const { return m_settingsWindow; }
    QMenu* statusMenu() const { return m_menu.get(); }
    QSystemTrayIcon* statusBarItem() const { return m_statusBarItem; }
    QAction* updateMenuItem() const { return m_updateMenuItem; }
    QAction* sysInfoBatteryItem() const { return m_sysInfoBatteryItem; }
    // What samples the machine for the "System Info" rows while System
    // Monitor is off; made with the status menu.
    SystemMonitorManager* sysInfoMonitor() const { return m_sysInfoMonitor; }

    // The start-up alert; tests answer it without a modal loop.
    void setNoScreenAlert(std::function<AlertResponse()> alert) {
        m_noScreenAlert = std::move(alert);
    }
    // Whether a tray runs now; QSystemTrayIcon's answer by default.
    void setTrayAvailable(std::function<bool()> trayAvailable) {
        m_trayAvailable = std::move(trayAvailable);
    }
    // What "Quit" does; the application's quit by default.
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }
    // Makes the onboarding view for a completion action.
    using OnboardingFactory = std::function<QWidget*(std::function<void()> onComplete)>;
    void setOnboardingFactory(OnboardingFactory factory) {
        m_onboardingFactory = std::move(factory);
    }
    // Makes the root view of the notch panel.
    void setNotchContentFactory(std::function<QWidget*(const Managers&, NotchPanel*)> factory) {
        m_notchContentFactory = std::move(factory);
    }

    // Shows the notch (or onboarding) first; the rest of the start waits for
    // the notch's first frame (finishLaunching).
    void applicationDidFinishLaunching();
    // The tray, the features and the update check, once the notch is drawn.
    void finishLaunching();
    bool hasFinishedLaunching() const { return m_finishedLaunching; }
    // The first update check waits this long after launch: nothing the first
    // frames need, and its TLS set-up is not free.
    static constexpr int firstUpdateCheckDelayMs = 10000;
    void applicationWillTerminate();

    void setupNotchWindow();
    void showNoScreenAlert();
    void showOnboarding();
    void completeSetup();
    void applyFeatureDefaults();
    void startAllFeatures();
    void stopFeatures();
    void observeRequireRealNotch();

    // Status menu and its actions.
    void setupStatusBar();
    // Shows or hides the tray icon as "showInMenuBar" says.
    void applyTrayIconSetting();
    // Retitles the "System Info" rows from a sample of the system monitor
    // and from the battery as it stands.
    void updateSystemInfoMenu(const SystemMetrics& metrics);
    // Where the battery row reads the battery; while it gives nothing (the
    // battery monitor is off and has read nothing) the row keeps its title.
    // The row is read whenever the submenu opens, and while it is open with
    // every sample and every reading of the battery. By default it reads the
    // BatteryManager.
    using BatteryInfo = std::function<std::optional<SystemInfoRows::Battery>()>;
    void setBatteryInfo(BatteryInfo batteryInfo) { m_batteryInfo = std::move(batteryInfo); }
    void showNotch();
    void openSettings();
    void runSetupWizard();
    void reportBug();
    void checkForUpdates();
    void quitApp();

    // The mail address of a bug report, in full.
    static QUrl bugReportUrl();

Q_SIGNALS:
    // The settings or onboarding window has been closed and its close handled.
    void windowClosed(QWidget* window);

private:
    // Whether a tray shows the status menu now: one runs and "Show Tray Icon"
    // is on. Elsewhere the notch's right-click is the status menu.
    bool trayShowsStatusMenu() const;
    void windowWillClose(QWidget* window);
    // Collapses the notch and places a window opened from it below it.
    void clearTheNotch(HostWindow* window);
    void finishOnboarding(bool setupNeeded);
    void requireRealNotchChanged();
    // The monitor the "System Info" rows follow: System Monitor's while it
    // runs, else the menu's own.
    SystemMonitorManager* sysInfoSource() const;
    // Titles the rows from the monitor's sample when it measured something;
    // the battery row in any case.
    void titleSystemInfoRows(const SystemMonitorManager& monitor);
    void updateBatteryInfoRow();
    void batteryInfoUpdated();
    HostWindow* makeHostWindow(const QString& title, const QSize& size, QWidget* content);

    UserDefaults* m_defaults;
    Platform m_platform;
    Managers m_managers;

    std::unique_ptr<NotchWindowController> m_notchWindowController;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_statusBarItem = nullptr;
    QAction* m_updateMenuItem = nullptr;
    QAction* m_sysInfoCPUItem = nullptr;
    QAction* m_sysInfoMemItem = nullptr;
    QAction* m_sysInfoNetUpItem = nullptr;
    QAction* m_sysInfoNetDownItem = nullptr;
    QAction* m_sysInfoTempItem = nullptr;
    QAction* m_sysInfoBatteryItem = nullptr;
    QPointer<QMenu> m_sysInfoMenu;
    SystemMonitorManager* m_sysInfoMonitor = nullptr;
    BatteryInfo m_batteryInfo;
    QPointer<QWidget> m_settingsWindow;
    QPointer<QWidget> m_onboardingWindow;
    bool m_observingRequireRealNotch = false;
    bool m_finishedLaunching = false;

    std::function<AlertResponse()> m_noScreenAlert;
    std::function<void()> m_terminate;
    std::function<bool()> m_trayAvailable;
    OnboardingFactory m_onboardingFactory;
    std::function<QWidget*(const Managers&, NotchPanel*)> m_notchContentFactory;
};
