#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>

// The phases of the focus timer. The raw value is the case name.
enum class PomodoroPhase { work, shortBreak, longBreak, idle };

namespace PomodoroPhases {
QString rawValue(PomodoroPhase phase);
// Case-sensitive; any other text gives no phase.
std::optional<PomodoroPhase> fromRawValue(const QString& raw);
// "Work", "Break", "Long Break", "Ready".
QString label(PomodoroPhase phase);
} // namespace PomodoroPhases

// Everything the focus timer shows.
struct PomodoroState {
    PomodoroPhase phase = PomodoroPhase::idle;
    // Seconds left in the phase; fractional while the timer runs.
    double timeRemaining = 0;
    // Seconds the phase lasts, fixed when it begins.
    double totalTime = 0;
    // Work phases that ran to their end since launch or the last reset.
    std::int64_t sessionsCompleted = 0;
    bool isRunning = false;

    bool operator==(const PomodoroState&) const = default;

    // Idle, nothing counted, not running.
    static PomodoroState initial() { return {}; }

    // The whole seconds left as "MM:SS"; minutes may have more than two
    // digits. A value that is not a usable number of seconds shows as 00:00.
    QString formattedTimeRemaining() const;
    // The part of the phase gone by, 0...1; 0 while the phase has no length.
    double progress() const;
};

Q_DECLARE_METATYPE(PomodoroState)

// The four faces of the focus-timer panel, in menu order. The raw value is
// the case name and is what the "pomodoroTimerStyle" setting stores.
enum class PomodoroTimerStyle { digital, ring, analog, minimal };

namespace PomodoroTimerStyles {
inline const QString settingKey = QStringLiteral("pomodoroTimerStyle");

const QList<PomodoroTimerStyle>& allCases();
QString rawValue(PomodoroTimerStyle style);
// Case-sensitive; any other text gives no style.
std::optional<PomodoroTimerStyle> fromRawValue(const QString& raw);
// The face a stored setting selects: ring for anything that names none.
PomodoroTimerStyle fromSetting(const QString& raw);
// "Digital", "Ring", "Analog", "Minimal".
QString title(PomodoroTimerStyle style);
} // namespace PomodoroTimerStyles
