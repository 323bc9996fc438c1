#pragma once

#include "settings/SettingsContext.h"
#include "shell/Managers.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

// The "General" settings page: launch at login, the notch behaviour switches,
// the hover and gesture tuning sliders, the update status with "Download" and
// "Check Now", the bug report, the reset of this page's settings and the
// name and version line. Every control writes its key (or NotchState) at once;
// the page follows changes made elsewhere while it is open. The update row
// says "Up to date" only after a check that found no newer version, says when
// the last check failed, and says nothing of an outcome before the first
// check has ended; a found update stays shown until a check finds none.
//
// Child widgets carry object names: the switches and sliders are named after
// their keys ("launchAtLogin", "showInMenuBar", "clickWidgetNavigatesToPanel",
// ...); the update row has "updateSymbol", "updateStatusLabel",
// "releaseNotesLabel", "downloadButton" and "checkNowButton"; then
// "reportBugButton", "resetButton" and "versionLabel".
class GeneralSettingsView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString launchAtLoginKey = QStringLiteral("launchAtLogin");
    // Whether the tray icon shows (true while absent).
    static inline const QString showInMenuBarKey = QStringLiteral("showInMenuBar");
    static inline const QString todoSwipeActionsEnabledKey =
        QStringLiteral("todoSwipeActionsEnabled");
    static inline const QString hoverActivationDelayKey = QStringLiteral("hoverActivationDelay");
    static inline const QString scrollSensitivityKey = QStringLiteral("scrollSensitivity");
    static inline const QString horizontalSwipeSensitivityKey =
        QStringLiteral("horizontalSwipeSensitivity");
    static inline const QString collapseDebounceIntervalKey =
        QStringLiteral("collapseDebounceInterval");
    static inline const QString swipeCooldownKey = QStringLiteral("swipeCooldown");
    static inline const QString reverseScrollDirectionKey =
        QStringLiteral("reverseScrollDirection");
    // Seconds from the pointer entering the notch to the hover bar opening.
    static constexpr double defaultHoverActivationDelay = 0;

    GeneralSettingsView(const Managers& managers, const SettingsContext& context,
                        QWidget* parent = nullptr);

private:
    QWidget* buildStartupSection(QWidget* parent);
    QWidget* buildBehaviorSection(QWidget* parent);
    QWidget* buildTuningSection(QWidget* parent);
    QWidget* buildUpdatesSection(QWidget* parent);
    QWidget* buildBugReportSection(QWidget* parent);
    QWidget* buildResetSection(QWidget* parent);
    // A switch bound to a Boolean key: a stored Boolean, else the fallback.
    QCheckBox* keySwitch(const QString& key, const QString& title, bool fallback, QWidget* parent);

    void launchAtLoginToggled(bool on);
    // Registers or unregisters the login item; when that fails the switch
    // goes back, without asking for the opposite.
    void updateLaunchAtLogin(bool enabled);
    void resetDefaults();
    void refreshUpdateRow();

    Managers m_managers;
    SettingsContext m_context;

    QLabel* m_updateSymbol = nullptr;
    QLabel* m_updateStatus = nullptr;
    QLabel* m_releaseNotes = nullptr;
    QPushButton* m_downloadButton = nullptr;
    QPushButton* m_checkNowButton = nullptr;
};
