/*
 * Gives the focus-timer phases and timer styles their stored and shown text, and works out the
 * clock text and progress of a PomodoroState. Raw values round-trip because fromRawValue tries
 * each case and compares it with rawValue. A new case must therefore appear both in the switch and
 * in the searched list. The timing helpers treat non-finite or non-positive seconds as nothing
 * elapsed rather than trusting the stored doubles.
 */
#include "models/PomodoroState.h"

#include "support/SafeNumber.h"

#include <algorithm>
#include <cmath>

namespace PomodoroPhases {

QString rawValue(PomodoroPhase phase) {
    switch (phase) {
    case PomodoroPhase::work:
        return QStringLiteral("work");
    case PomodoroPhase::shortBreak:
        return QStringLiteral("shortBreak");
    case PomodoroPhase::longBreak:
        return QStringLiteral("longBreak");
    case PomodoroPhase::idle:
        // idle breaks out to the final return, which also covers a value outside the enum; the
        // same pattern is used in the other switches here.
        break;
    }
    return QStringLiteral("idle");
}

std::optional<PomodoroPhase> fromRawValue(const QString& raw) {
    // This list must name every phase, or a phase missing from it could never be read back.
    for (PomodoroPhase phase : {PomodoroPhase::work, PomodoroPhase::shortBreak,
                                PomodoroPhase::longBreak, PomodoroPhase::idle}) {
        if (rawValue(phase) == raw)
            return phase;
    }
    return std::nullopt;
}

QString label(PomodoroPhase phase) {
    switch (phase) {
    case PomodoroPhase::work:
        return QStringLiteral("Work");
    case PomodoroPhase::shortBreak:
        return QStringLiteral("Break");
    case PomodoroPhase::longBreak:
        return QStringLiteral("Long Break");
    case PomodoroPhase::idle:
        break;
    }
    return QStringLiteral("Ready");
}

} // namespace PomodoroPhases

QString PomodoroState::formattedTimeRemaining() const {
    // A value the conversion cannot handle reads as 0, and negatives are raised to 0. For example,
    // 125 seconds gives "02:05" and 6000 gives "100:00".
    const std::int64_t seconds =
        std::max<std::int64_t>(0, SafeNumber::toInt64(timeRemaining).value_or(0));
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

double PomodoroState::progress() const {
    // Written as !(totalTime > 0) so that a NaN total also returns 0. For example, a total of 300
    // with 120 left gives 1 - 0.4 = 0.6.
    if (!(totalTime > 0) || !std::isfinite(totalTime) || !std::isfinite(timeRemaining))
        return 0;
    // The clamp keeps a remaining time above the total, or below zero, inside 0...1.
    return std::clamp(1 - timeRemaining / totalTime, 0.0, 1.0);
}

namespace PomodoroTimerStyles {

const QList<PomodoroTimerStyle>& allCases() {
    // A function-local static, built on the first call and then shared. Its order is the order
    // that fromRawValue searches.
    static const QList<PomodoroTimerStyle> cases = {
        PomodoroTimerStyle::digital, PomodoroTimerStyle::ring, PomodoroTimerStyle::analog,
        PomodoroTimerStyle::minimal};
    return cases;
}

QString rawValue(PomodoroTimerStyle style) {
    switch (style) {
    case PomodoroTimerStyle::digital:
        return QStringLiteral("digital");
    case PomodoroTimerStyle::ring:
        return QStringLiteral("ring");
    case PomodoroTimerStyle::analog:
        return QStringLiteral("analog");
    case PomodoroTimerStyle::minimal:
        break;
    }
    return QStringLiteral("minimal");
}

std::optional<PomodoroTimerStyle> fromRawValue(const QString& raw) {
    for (PomodoroTimerStyle style : allCases()) {
        if (rawValue(style) == raw)
            return style;
    }
    return std::nullopt;
}

PomodoroTimerStyle fromSetting(const QString& raw) {
    return fromRawValue(raw).value_or(PomodoroTimerStyle::ring);
}

QString title(PomodoroTimerStyle style) {
    switch (style) {
    case PomodoroTimerStyle::digital:
        return QStringLiteral("Digital");
    case PomodoroTimerStyle::ring:
        return QStringLiteral("Ring");
    case PomodoroTimerStyle::analog:
        return QStringLiteral("Analog");
    case PomodoroTimerStyle::minimal:
        break;
    }
    return QStringLiteral("Minimal");
}

} // namespace PomodoroTimerStyles
