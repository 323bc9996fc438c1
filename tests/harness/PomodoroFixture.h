#pragma once

#include "fakes/FakeNotifier.h"
#include "fakes/FakeSoundPlayer.h"
#include "features/pomodoro/PomodoroManager.h"
#include "harness/TestEnvironment.h"
#include "support/UserDefaults.h"

#include <QDateTime>

#include <cmath>

// A focus timer on a fresh settings file, with fake notifications and sounds,
// and a clock that moves only when the test moves it.
struct PomodoroFixture {
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    FakeNotifier notifier;
    FakeSoundPlayer sounds;
    QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    PomodoroManager manager{&defaults, &notifier, &sounds, [this] { return now; }};

    void advance(double seconds) { now = now.addMSecs(qint64(std::llround(seconds * 1000))); }
    // Starts the phase and lets it run out.
    void completePhase() {
        manager.startTimer();
        advance(manager.state().timeRemaining + 1);
        manager.tick();
    }
};
