#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class CalendarStore;
class CameraDevice;
class LocationProvider;
class LoginItem;
class QPushButton;
class QVariantAnimation;
class UserDefaults;
class Workspace;

// The first-run flow: seven pages walked through with Back, Skip and the main
// button. It introduces the notch, asks for the location, calendar and camera
// permissions, points to the automation settings, offers launch at login and
// ends with a few tips; the last names where the status menu is, the tray
// icon or, where no tray shows it (`trayAvailable`, QSystemTrayIcon's
// answer by default, asked as the last page is made), the notch. "Finish
// Setup" calls onComplete and does nothing else; what finishing means (the
// completion flag, closing the window, the rest of start-up) is the host's.
// Closing the window never calls onComplete.
//
// Each permission page shows a status read from the platform when the view is
// made and again whenever a request of that page reports back; the calendar
// status also whenever the store says it changed. Calendar access
// that is denied or restricted is explained by `calendarAccessProblem` (what
// keeps the calendars from being read) when it knows; the page then offers no
// button, as there is nothing to grant. Every object
// passed in must outlive the view.
//
// Tab walks the page's controls, then Back, Skip and the main button, each
// ringed in the accent colour while it has the keyboard; Space and Return
// press the one that has it.
//
// Child widgets carry object names: "backButton", "skipButton", "mainButton";
// on the pages "symbolLabel", "titleLabel", "descriptionLabel",
// "requestButton", "statusLabel" and "launchAtLoginSwitch".
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int stepCount = 7;

    OnboardingView(UserDefaults* defaults, LocationProvider* location, CalendarStore* calendar,
                   CameraDevice* camera, LoginItem* loginItem, Workspace* workspace,
                   std::function<void()> onComplete,
                   std::function<QString()> calendarAccessProblem = {},
                   std::function<bool()> trayAvailable = {}, QWidget* parent = nullptr);
    ~OnboardingView() override;

    // The index of the page shown: 0 (welcome) to stepCount - 1 (done).
    int currentStep() const { return m_currentStep; }
    // The page of currentStep(); while pages change, the one coming in.
    QWidget* currentPage() const { return m_page; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void goToStep(int step);
    void setTransitionProgress(double progress);
    void endTransition();
    void placePages();
    void updateButtons();
    void updateTabOrder();

    void back();
    void skip();
    void advance();

    QWidget* buildPage(int step);
    QWidget* buildWelcomePage();
    QWidget* buildPermissionPage(int step);
    QWidget* buildLaunchAtLoginPage();
    QWidget* buildDonePage();
    // Brings the parts of a page that follow the state up to date.
    void refreshPage(QWidget* page, int step);
    void refreshPages(int step);

    void requestLocationPermission();
    void requestCalendarPermission();
    // Reads the calendar's status text, and whether a folder is to blame.
    void readCalendarStatus();
    void requestCameraPermission();
    void launchAtLoginToggled(bool on);
    void updateLaunchAtLogin(bool enabled);

    UserDefaults* m_defaults;
    LocationProvider* m_location;
    CalendarStore* m_calendar;
    CameraDevice* m_camera;
    LoginItem* m_loginItem;
    Workspace* m_workspace;
    std::function<void()> m_onComplete;
    std::function<QString()> m_calendarAccessProblem;
    std::function<bool()> m_trayAvailable;

    int m_currentStep = 0;
    QString m_locationStatusText;
    QString m_calendarStatusText;
    // The calendar status names a folder that cannot be read: there is
    // nothing to ask for.
    bool m_calendarFolderProblem = false;
    QString m_cameraStatusText;
    bool m_listeningToLocation = false;
    quint64 m_calendarRequest = 0;
    quint64 m_cameraRequest = 0;
    bool m_launchAtLogin = false;

    QWidget* m_pageArea = nullptr;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_outgoingPage;
    int m_outgoingStep = 0;
    int m_previousStep = 0; // the step the running transition started from
    double m_progress = 1;  // of the running transition; 1 when none runs
    QVariantAnimation* m_transition = nullptr;

    QPushButton* m_backButton = nullptr;
    QPushButton* m_skipButton = nullptr;
    QPushButton* m_mainButton = nullptr;
};
