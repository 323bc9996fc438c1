#pragma once

#include "models/PomodoroState.h"
#include "protocols/FeatureModule.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Notifier;
class QTimer;
class SoundPlayer;
class UserDefaults;

// The focus timer: work phases and breaks in turn, a long break after every
// N-th completed work phase. A running phase counts down against its end
// date on the wall clock, so time that passes while the machine sleeps or
// the program is busy still counts. When a phase ends the timer plays a
// sound, posts a notification and moves to the next phase, which waits,
// paused, until the user starts it. Nothing is stored: every launch begins
// idle.
//
// The lengths come from the user defaults at the moment a phase begins, kept
// to the ranges the settings' sliders offer: a stored length that is absent,
// not finite, or 0 or less counts as its default, any other outside its range
// as the nearer bound. A cycle length that is not finite or below 1 counts as
// its default, and is at most maximumSessionsPerCycle.
class PomodoroManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(PomodoroState state READ state NOTIFY stateChanged)

public:
    static inline const QString workMinutesKey = QStringLiteral("pomodoroWorkMinutes");
    static inline const QString shortBreakMinutesKey = QStringLiteral("pomodoroShortBreakMinutes");
    static inline const QString longBreakMinutesKey = QStringLiteral("pomodoroLongBreakMinutes");
    static inline const QString sessionsBeforeLongBreakKey =
        QStringLiteral("pomodoroSessionsBeforeLongBreak");
    static inline const QString soundEnabledKey = QStringLiteral("pomodoroSoundEnabled");
    static constexpr double defaultWorkMinutes = 25;
    static constexpr double defaultShortBreakMinutes = 5;
    static constexpr double defaultLongBreakMinutes = 15;
    static constexpr double defaultSessionsBeforeLongBreak = 4;
    static constexpr double minimumWorkMinutes = 5;
    static constexpr double maximumWorkMinutes = 60;
    static constexpr double minimumShortBreakMinutes = 1;
    static constexpr double maximumShortBreakMinutes = 15;
    static constexpr double minimumLongBreakMinutes = 5;
    static constexpr double maximumLongBreakMinutes = 30;
    static constexpr int maximumSessionsPerCycle = 12;

    // The system sound that ends a phase.
    static inline const QString phaseEndSound = QStringLiteral("Glass");

    // While a view shows the countdown the end date is checked twice a
    // second; with none on screen once a second is enough, just after the
    // second turns (as the clock ticks while a view shows the time), so the
    // two share one wake-up.
    static constexpr int tickIntervalMs = 500;
    static constexpr int unwatchedTickIntervalMs = 1000;
    static constexpr int secondTurnLagMs = 5;

    using Clock = std::function<QDateTime()>;

    // Without a clock, the system's wall clock.
    PomodoroManager(UserDefaults* defaults, Notifier* notifier, SoundPlayer* sounds,
                    Clock clock = {}, QObject* parent = nullptr);
    ~PomodoroManager() override;

    QString featureID() const override { return QStringLiteral("pomodoro"); }
    QString featureName() const override { return QStringLiteral("Focus Timer"); }
    QString iconName() const override { return QStringLiteral("timer"); }
    bool isEnabled() const override { return m_isEnabled; }
    // The switch only decides whether the views offer the timer.
    void setIsEnabled(bool enabled) override;

    // Asks for permission to post alerts with sound; the answer is not used.
    void start() override;
    // Pauses a running phase; everything else stays.
    void stop() override;

    const PomodoroState& state() const { return m_state; }

    // The stored settings as they stand (the default while a key is absent);
    // writing one stores its key at once.
    double workDuration() const;
    void setWorkDuration(double minutes);
    double shortBreakDuration() const;
    void setShortBreakDuration(double minutes);
    double longBreakDuration() const;
    void setLongBreakDuration(double minutes);
    double sessionsBeforeLongBreak() const;
    void setSessionsBeforeLongBreak(double sessions);
    bool soundEnabled() const;

    // The cycle length in use: completed work phases per long break, 1 or more.
    int sessionsPerCycle() const;
    // The length a phase gets when it begins, in seconds (0 for idle).
    double phaseSeconds(PomodoroPhase phase) const;

    // Starts the countdown, or resumes a paused phase; from idle, a full work phase.
    void startTimer();
    // Stops the countdown and keeps the time last shown.
    void pauseTimer();
    // Ends the phase without counting it; the next one waits, paused.
    void skipPhase();
    // Stops the countdown and goes back to idle with nothing counted.
    void resetTimer();

    bool isTicking() const { return m_timer != nullptr; }
    // The pace of the checks: tickIntervalMs or unwatchedTickIntervalMs.
    int tickInterval() const;
    std::optional<QDateTime> targetEndDate() const { return m_targetEndDate; }

    // A view that shows the countdown counts itself in while it exists.
    void addViewer();
    void removeViewer();
    int viewerCount() const { return m_viewers; }

public Q_SLOTS:
    // Compares the end date with the clock; ends the phase once it is reached.
    void tick();

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void stateChanged(const PomodoroState& state);

private:
    // Stops the countdown without announcing it.
    void halt();
    // Schedules the next check at the pace the views ask for.
    void armTimer();
    void phaseCompleted();
    void advancePhase();
    void sendNotification(PomodoroPhase endedPhase);
    void publish(const PomodoroState& state);
    double minutesSetting(const QString& key, double fallback) const;
    QDateTime now() const;

    UserDefaults* m_defaults;
    Notifier* m_notifier;
    SoundPlayer* m_sounds;
    Clock m_clock;
    bool m_isEnabled = true;
    PomodoroState m_state;
    QTimer* m_timer = nullptr;
    std::optional<QDateTime> m_targetEndDate;
    int m_viewers = 0;
};
