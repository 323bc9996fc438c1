/*
 * Runs the pomodoro countdown through idle, work, short-break and long-break phases, reading each
 * phase's length from UserDefaults when the phase begins. While running, time is kept as a target
 * end date; a single-shot QTimer repeatedly calls tick, which derives the time remaining from the
 * clock. At zero it plays a sound, notifies, counts work sessions and moves to the next phase,
 * stopped. Each public action snapshots the state and emits stateChanged only when it differs.
 * addViewer and removeViewer switch the timer between a short coarse interval and a check aligned
 * to each second.
 */
#include "features/pomodoro/PomodoroManager.h"

#include "platform/Notifier.h"
#include "platform/SoundPlayer.h"
#include "support/SafeNumber.h"
#include "support/UserDefaults.h"

#include <QTimer>
#include <QUuid>

#include <cmath>

namespace {

struct NotificationText {
    QString title;
    QString body;
};

// Idle yields nothing, so no notification is sent for it.
std::optional<NotificationText> notificationFor(PomodoroPhase ended) {
    switch (ended) {
    case PomodoroPhase::work:
        return NotificationText{QStringLiteral("Work Session Complete"),
                                QStringLiteral("Time for a break!")};
    case PomodoroPhase::shortBreak:
        return NotificationText{QStringLiteral("Break Over"),
                                QStringLiteral("Ready to focus again?")};
    case PomodoroPhase::longBreak:
        return NotificationText{QStringLiteral("Long Break Over"),
                                QStringLiteral("Let's get back to work!")};
    case PomodoroPhase::idle:
        break;
    }
    return std::nullopt;
}

} // namespace

PomodoroManager::PomodoroManager(UserDefaults* defaults, Notifier* notifier, SoundPlayer* sounds,
                                 Clock clock, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_notifier(notifier), m_sounds(sounds),
      m_clock(std::move(clock)) {}

PomodoroManager::~PomodoroManager() {
    // Deleting the child timer also takes it out of this object's children, so it is not deleted a
    // second time.
    delete m_timer;
}

void PomodoroManager::setIsEnabled(bool enabled) {
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

void PomodoroManager::start() {
    // Asks for alert and sound permission when the feature starts; the answer is ignored.
    if (m_notifier)
        m_notifier->requestAuthorization(Notifier::Option::alert | Notifier::Option::sound,
                                         [](bool) {});
}

void PomodoroManager::stop() {
    // Stopping the feature pauses rather than resets, so the phase and the time left survive.
    pauseTimer();
}

double PomodoroManager::minutesSetting(const QString& key, double fallback) const {
    // Returns the stored value unbounded; only phaseSeconds clamps it to the phase limits.
    return m_defaults->numberValue(key).value_or(fallback);
}

double PomodoroManager::workDuration() const {
    return minutesSetting(workMinutesKey, defaultWorkMinutes);
}

void PomodoroManager::setWorkDuration(double minutes) {
    m_defaults->setDouble(workMinutesKey, minutes);
}

double PomodoroManager::shortBreakDuration() const {
    return minutesSetting(shortBreakMinutesKey, defaultShortBreakMinutes);
}

void PomodoroManager::setShortBreakDuration(double minutes) {
    m_defaults->setDouble(shortBreakMinutesKey, minutes);
}

double PomodoroManager::longBreakDuration() const {
    return minutesSetting(longBreakMinutesKey, defaultLongBreakMinutes);
}

void PomodoroManager::setLongBreakDuration(double minutes) {
    m_defaults->setDouble(longBreakMinutesKey, minutes);
}

double PomodoroManager::sessionsBeforeLongBreak() const {
    return minutesSetting(sessionsBeforeLongBreakKey, defaultSessionsBeforeLongBreak);
}

void PomodoroManager::setSessionsBeforeLongBreak(double sessions) {
    m_defaults->setDouble(sessionsBeforeLongBreakKey, sessions);
}

bool PomodoroManager::soundEnabled() const {
    return m_defaults->boolValue(soundEnabledKey).value_or(true);
}

int PomodoroManager::sessionsPerCycle() const {
    // Anything that does not give a whole number of at least 1 falls back to the default count.
    const std::optional<int> sessions = SafeNumber::toInt(
        SafeNumber::clamp(sessionsBeforeLongBreak(), -1, maximumSessionsPerCycle, -1));
    if (!sessions || *sessions < 1)
        return static_cast<int>(defaultSessionsBeforeLongBreak);
    return *sessions;
}

double PomodoroManager::phaseSeconds(PomodoroPhase phase) const {
    const auto seconds = [this](const QString& key, double lower, double upper, double fallback) {
        // Stored minutes are bounded and turned into seconds: a stored 25 gives 1500.
        return 60 * SafeNumber::setting(m_defaults->numberValue(key), lower, upper, fallback);
    };
    switch (phase) {
    case PomodoroPhase::work:
        return seconds(workMinutesKey, minimumWorkMinutes, maximumWorkMinutes, defaultWorkMinutes);
    case PomodoroPhase::shortBreak:
        return seconds(shortBreakMinutesKey, minimumShortBreakMinutes, maximumShortBreakMinutes,
                       defaultShortBreakMinutes);
    case PomodoroPhase::longBreak:
        return seconds(longBreakMinutesKey, minimumLongBreakMinutes, maximumLongBreakMinutes,
                       defaultLongBreakMinutes);
    case PomodoroPhase::idle:
        break;
    }
    // Idle has no length.
    return 0;
}

int PomodoroManager::tickInterval() const {
    return m_viewers > 0 ? tickIntervalMs : unwatchedTickIntervalMs;
}

QDateTime PomodoroManager::now() const {
    // An empty clock falls back to the current UTC time.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void PomodoroManager::publish(const PomodoroState& before) {
    // Compares the whole state, so calls that change nothing emit nothing.
    if (m_state != before)
        Q_EMIT stateChanged(m_state);
}

void PomodoroManager::startTimer() {
    const PomodoroState before = m_state;
    // From idle a fresh work phase begins; a paused phase resumes with the time it had left.
    if (m_state.phase == PomodoroPhase::idle) {
        m_state.phase = PomodoroPhase::work;
        m_state.totalTime = phaseSeconds(PomodoroPhase::work);
        m_state.timeRemaining = m_state.totalTime;
    }
    // Phase lengths are bounded, so the milliseconds always fit.
    const qint64 remainingMs =
        SafeNumber::toInt64(std::round(m_state.timeRemaining * 1000)).value_or(0);
    // With 90.4 s left this is 90400 ms, so the end date lies 90.4 s from now.
    m_targetEndDate = now().addMSecs(remainingMs);
    m_state.isRunning = true;

    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        // The timer is single-shot and re-armed after each tick, so its interval can follow the
        // viewer count; when a tick ends the phase, halt has nulled m_timer and armTimer returns
        // at once.
        connect(m_timer, &QTimer::timeout, this, [this] {
            tick();
            armTimer(); // unless the tick ended the phase
        });
    }
    armTimer();
    publish(before);
}

void PomodoroManager::armTimer() {
    if (!m_timer)
        return;
    if (m_viewers > 0) {
        // While watched, a coarse short interval keeps the shown seconds fresh.
        m_timer->setTimerType(Qt::CoarseTimer);
        m_timer->start(tickIntervalMs);
        return;
    }
    // Unwatched, the check lands just after the turn of each second, where the
    // clock's own tick wakes the program anyway while the time is on show.
    m_timer->setTimerType(Qt::PreciseTimer);
    // At 300 ms past a second the wait is unwatchedTickIntervalMs - 300 + secondTurnLagMs.
    m_timer->start(unwatchedTickIntervalMs - int(now().time().msec()) + secondTurnLagMs);
}

void PomodoroManager::pauseTimer() {
    const PomodoroState before = m_state;
    halt();
    publish(before);
}

void PomodoroManager::halt() {
    if (m_timer) {
        // The phase may end inside the timer's own timeout: let it go later.
        m_timer->stop();
        m_timer->setParent(nullptr);
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    // With no end date, a tick that is already due returns early.
    m_targetEndDate.reset();
    m_state.isRunning = false;
}

void PomodoroManager::tick() {
    if (!m_targetEndDate)
        return; // paused since this tick was due
    const PomodoroState before = m_state;
    const QDateTime current = now();
    // Positive while the end date is still ahead.
    const double remaining = double(current.msecsTo(*m_targetEndDate)) / 1000.0;
    // Pins the time at 0 before completing; phaseCompleted leaves the timer halted, so the next
    // phase waits for a start.
    if (remaining <= 0) {
        m_state.timeRemaining = 0;
        phaseCompleted();
    } else if (remaining > m_state.timeRemaining) {
        // The clock was set back: keep the time shown and count on from now,
        // rather than standing still until the clock catches up.
        const qint64 remainingMs =
            SafeNumber::toInt64(std::round(m_state.timeRemaining * 1000)).value_or(0);
        m_targetEndDate = current.addMSecs(remainingMs);
    } else {
        m_state.timeRemaining = remaining;
    }
    publish(before);
}

void PomodoroManager::phaseCompleted() {
    const PomodoroPhase ended = m_state.phase;
    // Halting first leaves the next phase paused and releases the timer.
    halt();
    if (soundEnabled() && m_sounds)
        m_sounds->play(phaseEndSound);
    sendNotification(ended);
    // The count rises before advancePhase reads it: with a cycle of 4, the 4th work session gives
    // 4 % 4 == 0 and a long break, while the 5th gives a short one.
    if (ended == PomodoroPhase::work)
        ++m_state.sessionsCompleted;
    advancePhase();
}

void PomodoroManager::advancePhase() {
    // Any break, or idle, leads to work.
    PomodoroPhase next = PomodoroPhase::work;
    if (m_state.phase == PomodoroPhase::work) {
        const std::int64_t cycle = sessionsPerCycle();
        const bool longBreak =
            m_state.sessionsCompleted > 0 && m_state.sessionsCompleted % cycle == 0;
        next = longBreak ? PomodoroPhase::longBreak : PomodoroPhase::shortBreak;
    }
    m_state.phase = next;
    m_state.totalTime = phaseSeconds(next);
    m_state.timeRemaining = m_state.totalTime;
}

void PomodoroManager::skipPhase() {
    const PomodoroState before = m_state;
    halt();
    // A skip counts no session and sends no notification, and the new phase starts paused.
    advancePhase();
    publish(before);
}

void PomodoroManager::resetTimer() {
    const PomodoroState before = m_state;
    halt();
    // Back to PomodoroState::initial(), stopped.
    m_state = PomodoroState::initial();
    publish(before);
}

void PomodoroManager::sendNotification(PomodoroPhase endedPhase) {
    const std::optional<NotificationText> text = notificationFor(endedPhase);
    if (!text || !m_notifier)
        return;
    Notifier::Request request;
    // A fresh UUID gives each request its own identifier.
    request.identifier =
        QStringLiteral("pomodoro-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.title = text->title;
    request.body = text->body;
    // Sound follows the setting.
    request.playsSound = soundEnabled();
    m_notifier->add(request);
}

void PomodoroManager::addViewer() {
    const bool first = m_viewers == 0;
    ++m_viewers;
    if (first) {
        // The first viewer switches to the short interval; armTimer does nothing while stopped,
        // and tick returns at once when paused.
        armTimer();
        // The countdown may have run on at the slower pace: show it as it is now.
        tick();
    }
}

void PomodoroManager::removeViewer() {
    // Unbalanced removals are ignored, so the count never goes below zero.
    if (m_viewers == 0)
        return;
    --m_viewers;
    // With the last viewer gone, the timer returns to the check aligned to each second.
    if (m_viewers == 0)
        armTimer();
}
