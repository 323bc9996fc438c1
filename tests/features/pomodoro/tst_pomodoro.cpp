#include "features/pomodoro/PomodoroManager.h"
#include "harness/PomodoroFixture.h"
#include "harness/TestEnvironment.h"
#include "support/UserDefaults.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

using Phase = PomodoroPhase;

// Adds two read helpers to the fixture: state() reads the manager's current state, and titles()
// lists the titles of the recorded notification requests in the order they were added.
struct Timer : PomodoroFixture {
    const PomodoroState& state() const { return manager.state(); }
    QStringList titles() const {
        QStringList list;
        for (const Notifier::Request& request : notifier.added)
            list.append(request.title);
        return list;
    }
};

} // namespace

class PomodoroTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startCountsDownFromAFullWorkPhase();
    void phasesCycleWithLongBreaks();
    void skipMovesOnWithoutCounting_data();
    void skipMovesOnWithoutCounting();
    void resetReturnsToIdle();
    void pauseKeepsTheTimeShown();
    void cycleLengthChangeAppliesAtTheNextEnd();
    void endedPhaseSoundsAndNotifies_data();
    void endedPhaseSoundsAndNotifies();
    void silentWhenSoundIsOff();
    void suspendPastTheEndCompletesOnce();
    void clockSetBackDoesNotStallTheCountdown();
    void unusableSettingsNeverBreakTheTimer_data();
    void unusableSettingsNeverBreakTheTimer();
    void startAsksForNotificationsAndStopPauses();
    void tickPaceFollowsTheViews();
    void realTimerEndsAPhase();
    void formattedTime_data();
    void formattedTime();
};

// A fresh manager is idle, and one startTimer() emits a single stateChanged. After half a second
// the remaining time is 1499.5 but still shows 24:59, because the display drops the fraction.
// Progress is the elapsed share: 0.5 / 1500.
void PomodoroTest::startCountsDownFromAFullWorkPhase() {
    Timer t;
    QCOMPARE(t.state(), PomodoroState::initial());
    QSignalSpy changes(&t.manager, &PomodoroManager::stateChanged);
    t.manager.startTimer();
    QCOMPARE(t.state().phase, Phase::work);
    QCOMPARE(t.state().totalTime, 1500.0);
    QCOMPARE(t.state().formattedTimeRemaining(), QString("25:00"));
    QVERIFY(t.state().isRunning);
    QVERIFY(t.manager.isTicking());
    QCOMPARE(t.manager.targetEndDate(), std::optional<QDateTime>(t.now.addSecs(1500)));
    QCOMPARE(changes.size(), 1);

    t.advance(0.5);
    t.manager.tick();
    QCOMPARE(t.state().timeRemaining, 1499.5);
    QCOMPARE(t.state().formattedTimeRemaining(), QString("24:59"));
    QCOMPARE(t.state().progress(), 0.5 / 1500);
}

// Sixteen completions are eight work phases and their eight breaks, so sessionsCompleted ends at
// 8. With the default cycle of four, the 4th and 8th work phases are followed by a long break,
// which is why longBreak sits at indexes 6 and 14. The lengths checked are 300 s for a short
// break, 1500 s for work and 900 s for a long break.
void PomodoroTest::phasesCycleWithLongBreaks() {
    Timer t;
    QList<Phase> phases;
    QList<double> lengths;
    for (int i = 0; i < 16; ++i) {
        t.completePhase();
        phases.append(t.state().phase);
        lengths.append(t.state().totalTime);
        // The next phase waits at its full length.
        QVERIFY(!t.state().isRunning);
        QVERIFY(!t.manager.isTicking());
        QCOMPARE(t.state().timeRemaining, t.state().totalTime);
    }
    const QList<Phase> expected = {Phase::shortBreak, Phase::work, Phase::shortBreak, Phase::work,
                                   Phase::shortBreak, Phase::work, Phase::longBreak,  Phase::work,
                                   Phase::shortBreak, Phase::work, Phase::shortBreak, Phase::work,
                                   Phase::shortBreak, Phase::work, Phase::longBreak,  Phase::work};
    QCOMPARE(phases, expected);
    QCOMPARE(lengths[6], 900.0);
    QCOMPARE(lengths[0], 300.0);
    QCOMPARE(lengths[1], 1500.0);
    QCOMPARE(t.state().sessionsCompleted, std::int64_t(8));
    QCOMPARE(t.sounds.played.size(), 16);
    QCOMPARE(t.sounds.played.first(), QString("Glass"));
}

// The completed column is how many work phases run out. Each one's break also runs out except the
// last, so the last break is left pending. A value of -1 means a work phase has been started but
// not finished.
void PomodoroTest::skipMovesOnWithoutCounting_data() {
    QTest::addColumn<int>("completed"); // work phases run out first
    QTest::addColumn<bool>("skipTheBreak");
    QTest::addColumn<int>("expected");
    QTest::newRow("idle gives work") << 0 << false << int(Phase::work);
    QTest::newRow("work gives a short break") << -1 << false << int(Phase::shortBreak);
    QTest::newRow("a break gives work") << 1 << false << int(Phase::work);
    // Four work phases complete and the long break is skipped into work. Skipping that work then
    // gives a long break again, because a skip leaves sessionsCompleted at 4, which is still a
    // multiple of the cycle.
    QTest::newRow("work after a full cycle gives another long break")
        << 4 << true << int(Phase::longBreak);
}

void PomodoroTest::skipMovesOnWithoutCounting() {
    QFETCH(int, completed);
    QFETCH(bool, skipTheBreak);
    QFETCH(int, expected);
    Timer t;
    if (completed < 0)
        t.manager.startTimer(); // a running work phase
    for (int i = 0; i < completed; ++i) {
        t.completePhase(); // work
        if (i + 1 < completed)
            t.completePhase(); // its break
    }
    if (skipTheBreak)
        t.manager.skipPhase(); // from the break into work
    // The session count and sound count are taken before the skip so the test can prove that
    // skipPhase adds neither.
    const std::int64_t counted = t.state().sessionsCompleted;
    const int sounds = int(t.sounds.played.size());
    t.manager.skipPhase();
    QCOMPARE(int(t.state().phase), expected);
    QCOMPARE(t.state().sessionsCompleted, counted);
    QCOMPARE(t.sounds.played.size(), sounds);
    QVERIFY(!t.state().isRunning);
    QVERIFY(!t.manager.isTicking());
    QCOMPARE(t.state().timeRemaining, t.state().totalTime);
}

// A reset after a finished phase and ten seconds of a running one must compare equal to
// PomodoroState::initial(). It must also drop the target end date, so the next start begins a full
// 1500 s work phase.
void PomodoroTest::resetReturnsToIdle() {
    Timer t;
    t.completePhase();
    t.manager.startTimer();
    t.advance(10);
    t.manager.tick();
    t.manager.resetTimer();
    QCOMPARE(t.state(), PomodoroState::initial());
    QVERIFY(!t.manager.isTicking());
    QVERIFY(!t.manager.targetEndDate());
    t.manager.startTimer();
    QCOMPARE(t.state().phase, Phase::work);
    QCOMPARE(t.state().timeRemaining, 1500.0);
}

// After a tick at 60.25 s the state shows 1439.75. The further 0.2 s that was never ticked is not
// subtracted on pause, so the value shown is the one that is kept.
void PomodoroTest::pauseKeepsTheTimeShown() {
    Timer t;
    t.manager.startTimer();
    t.advance(60.25);
    t.manager.tick();
    t.advance(0.2); // not ticked yet
    t.manager.pauseTimer();
    QVERIFY(!t.state().isRunning);
    QVERIFY(!t.manager.isTicking());
    QCOMPARE(t.state().timeRemaining, 1439.75);
    // A tick that was already due finds nothing to do.
    t.manager.tick();
    QCOMPARE(t.state().timeRemaining, 1439.75);

    // Ten paused minutes must not count against the phase. Starting twice must not create a second
    // QTimer child.
    t.advance(600); // paused time does not count
    t.manager.startTimer();
    QCOMPARE(t.state().timeRemaining, 1439.75);
    t.manager.startTimer(); // twice: still one timer
    QCOMPARE(t.manager.findChildren<QTimer*>().size(), 1);
    t.advance(1);
    t.manager.tick();
    QCOMPARE(t.state().timeRemaining, 1438.75);
}

// After four work phases the cycle is cut to 3 and saved to defaults. The 5th session ends in a
// short break (5 is not a multiple of 3) and the 6th in a long break (6 is).
void PomodoroTest::cycleLengthChangeAppliesAtTheNextEnd() {
    Timer t;
    for (int i = 0; i < 8; ++i) // four work phases and their breaks
        t.completePhase();
    QCOMPARE(t.state().sessionsCompleted, std::int64_t(4));
    t.manager.setSessionsBeforeLongBreak(3);
    QCOMPARE(t.defaults.numberValue("pomodoroSessionsBeforeLongBreak"), std::optional<double>(3));
    t.completePhase(); // 5th
    QCOMPARE(t.state().phase, Phase::shortBreak);
    t.completePhase();
    t.completePhase(); // 6th
    QCOMPARE(t.state().phase, Phase::longBreak);
}

void PomodoroTest::endedPhaseSoundsAndNotifies_data() {
    QTest::addColumn<int>("works"); // work phases that run out first
    QTest::addColumn<int>("skips"); // then skips
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    // The works and skips columns select which phase ends: 0/0 ends the first work phase, and 0/2
    // skips idle to work and then work to a short break.
    QTest::newRow("work") << 0 << 0 << "Work Session Complete"
                          << "Time for a break!";
    QTest::newRow("short break") << 0 << 2 << "Break Over"
                                 << "Ready to focus again?";
    // Four work phases run out with their first three breaks skipped, so the phase that then ends
    // is the 4th work phase's long break.
    QTest::newRow("long break") << 4 << 0 << "Long Break Over"
                                << "Let's get back to work!";
}

void PomodoroTest::endedPhaseSoundsAndNotifies() {
    QFETCH(int, works);
    QFETCH(int, skips);
    QFETCH(QString, title);
    QFETCH(QString, body);
    Timer t;
    for (int i = 0; i < works; ++i) {
        t.completePhase();
        if (i + 1 < works)
            t.manager.skipPhase(); // its break
    }
    for (int i = 0; i < skips; ++i)
        t.manager.skipPhase();
    // Earlier requests are kept aside so the new identifier can be checked for uniqueness against
    // them. The new identifier must be "pomodoro-" followed by an uppercase UUID.
    const QList<Notifier::Request> before = t.notifier.added;
    t.notifier.added.clear();
    t.sounds.played.clear();

    t.completePhase();
    QCOMPARE(t.sounds.played, QStringList{"Glass"});
    QCOMPARE(t.notifier.added.size(), 1);
    const Notifier::Request request = t.notifier.added.first();
    QCOMPARE(request.title, title);
    QCOMPARE(request.body, body);
    QVERIFY(request.playsSound);
    static const QRegularExpression id(
        "^pomodoro-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    QVERIFY2(id.match(request.identifier).hasMatch(), qPrintable(request.identifier));
    for (const Notifier::Request& earlier : before)
        QVERIFY(earlier.identifier != request.identifier);
}

void PomodoroTest::silentWhenSoundIsOff() {
    Timer t;
    t.defaults.setBool("pomodoroSoundEnabled", false);
    t.completePhase();
    QVERIFY(t.sounds.played.isEmpty());
    QCOMPARE(t.notifier.added.size(), 1);
    QVERIFY(!t.notifier.added.first().playsSound);
}

// Five ticks after three hours asleep must finish the work phase once, with one session, one
// notification and one sound. The manager then waits in a stopped short break at its full 300 s.
void PomodoroTest::suspendPastTheEndCompletesOnce() {
    Timer t;
    t.manager.startTimer();
    t.advance(100);
    t.manager.tick();
    // The machine sleeps through the end; on waking several ticks run at once.
    t.advance(3 * 3600);
    for (int i = 0; i < 5; ++i)
        t.manager.tick();
    QCOMPARE(t.state().sessionsCompleted, std::int64_t(1));
    QCOMPARE(t.titles(), QStringList{"Work Session Complete"});
    QCOMPARE(t.sounds.played.size(), 1);
    QCOMPARE(t.state().phase, Phase::shortBreak);
    QCOMPARE(t.state().timeRemaining, 300.0);
    QVERIFY(!t.state().isRunning);

    // A busy thread that ticks late loses no time either.
    t.manager.startTimer();
    t.advance(299.5);
    t.manager.tick();
    QCOMPARE(t.state().timeRemaining, 0.5);
}

// Setting the wall clock back an hour neither adds time back nor freezes the countdown: the next 5
// s still take 1490 down to 1485.
void PomodoroTest::clockSetBackDoesNotStallTheCountdown() {
    Timer t;
    t.manager.startTimer();
    t.advance(10);
    t.manager.tick();
    QCOMPARE(t.state().timeRemaining, 1490.0);
    t.advance(-3600); // the wall clock is set back an hour
    t.manager.tick();
    QCOMPARE(t.state().timeRemaining, 1490.0);
    t.advance(5);
    t.manager.tick();
    QCOMPARE(t.state().timeRemaining, 1485.0);
}

// In these rows a zero or negative work length falls back to 25 minutes (1500 s), but a small
// positive one rises to 5 minutes (300 s). A cycle below one falls back to 4. A huge cycle caps at
// 12, and 3.9 truncates to 3.
void PomodoroTest::unusableSettingsNeverBreakTheTimer_data() {
    QTest::addColumn<double>("workMinutes");
    QTest::addColumn<double>("sessions");
    QTest::addColumn<double>("expectedWorkSeconds");
    QTest::addColumn<int>("expectedCycle");
    // Work lengths are kept to the settings slider's 5...60 minutes.
    QTest::newRow("zero") << 0.0 << 0.0 << 1500.0 << 4;
    QTest::newRow("negative") << -5.0 << -3.0 << 1500.0 << 4;
    QTest::newRow("below one session") << 25.0 << 0.5 << 1500.0 << 4;
    QTest::newRow("huge") << 1e300 << 1e300 << 3600.0 << 12;
    QTest::newRow("fraction of a cycle") << 0.5 << 3.9 << 300.0 << 3;
    QTest::newRow("a billionth of a minute") << 1e-9 << 4.0 << 300.0 << 4;
}

void PomodoroTest::unusableSettingsNeverBreakTheTimer() {
    QFETCH(double, workMinutes);
    QFETCH(double, sessions);
    QFETCH(double, expectedWorkSeconds);
    QFETCH(int, expectedCycle);
    Timer t;
    t.manager.setWorkDuration(workMinutes);
    t.manager.setSessionsBeforeLongBreak(sessions);
    QCOMPARE(t.manager.sessionsPerCycle(), expectedCycle);

    // Whatever the inputs, one full work phase must end in a single completion with one sound and
    // a non-empty time string.
    t.manager.startTimer();
    QCOMPARE(t.state().totalTime, expectedWorkSeconds);
    QVERIFY(std::isfinite(t.state().timeRemaining));
    t.advance(expectedWorkSeconds);
    t.manager.tick();
    QCOMPARE(t.state().sessionsCompleted, std::int64_t(1));
    QCOMPARE(t.state().phase, expectedCycle == 1 ? Phase::longBreak : Phase::shortBreak);
    QCOMPARE(t.sounds.played.size(), 1);
    QVERIFY(!t.state().formattedTimeRemaining().isEmpty());
}

// start() requests alert and sound permission. A refusal leaves the state initial. stop() pauses a
// running phase without resetting it: 5 s in, 1495 s remain.
void PomodoroTest::startAsksForNotificationsAndStopPauses() {
    Timer t;
    t.manager.start();
    QCOMPARE(t.notifier.requestedOptions,
             QList<Notifier::Options>{Notifier::Option::alert | Notifier::Option::sound});
    t.notifier.answer(false); // the answer changes nothing
    QCOMPARE(t.state(), PomodoroState::initial());

    t.manager.startTimer();
    t.advance(5);
    t.manager.tick();
    t.manager.stop();
    QVERIFY(!t.state().isRunning);
    QVERIFY(!t.manager.isTicking());
    QCOMPARE(t.state().phase, Phase::work);
    QCOMPARE(t.state().timeRemaining, 1495.0);
}

void PomodoroTest::tickPaceFollowsTheViews() {
    Timer t;
    // With the clock 250 ms past a whole second, the first interval is 1000 - 250 +
    // secondTurnLagMs, so the tick lands just after the next second turns.
    t.now = t.now.addMSecs(250);
    t.manager.startTimer();
    // Unwatched: once a second, just after the second turns.
    QTimer* timer = t.manager.findChild<QTimer*>();
    QCOMPARE(t.manager.tickInterval(), 1000);
    QCOMPARE(timer->interval(), 1000 - 250 + PomodoroManager::secondTurnLagMs);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    t.advance(3);
    // A view appearing shows the time as it is now and checks twice a second.
    t.manager.addViewer();
    QCOMPARE(t.state().timeRemaining, 1497.0);
    QCOMPARE(t.manager.tickInterval(), 500);
    QCOMPARE(timer->interval(), 500);
    t.manager.addViewer();
    t.manager.removeViewer();
    QCOMPARE(timer->interval(), 500);
    t.manager.removeViewer();
    QCOMPARE(t.manager.tickInterval(), 1000);
    QCOMPARE(timer->interval(), 1000 - 250 + PomodoroManager::secondTurnLagMs);
    t.manager.removeViewer(); // one too many changes nothing
    QCOMPARE(t.manager.viewerCount(), 0);
    QCOMPARE(t.manager.findChildren<QTimer*>().size(), 1);
}

// A viewer sets the 500 ms pace. QTRY_COMPARE_WITH_TIMEOUT runs the event loop for up to 3000 ms,
// so the manager's own QTimer, not a manual tick(), must complete the phase and then stop ticking.
void PomodoroTest::realTimerEndsAPhase() {
    Timer t;
    t.manager.addViewer();
    t.manager.startTimer();
    // The clock passes the end; the timer's own next check notices.
    t.advance(PomodoroManager::defaultWorkMinutes * 60);
    QTRY_COMPARE_WITH_TIMEOUT(t.state().sessionsCompleted, std::int64_t(1), 3000);
    QCOMPARE(t.notifier.added.size(), 1);
    QVERIFY(!t.manager.isTicking());
}

void PomodoroTest::formattedTime_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // Whole minutes and seconds are shown with the fraction dropped: 1499.5 gives 24:59 and 59.9
    // gives 00:59. Minutes are not capped at two digits (6000 s is 100:00). NaN and values too
    // large to format show 00:00.
    QTest::newRow("full") << 1500.0 << "25:00";
    QTest::newRow("fraction") << 1499.5 << "24:59";
    QTest::newRow("under a minute") << 59.9 << "00:59";
    QTest::newRow("three digits") << 6000.0 << "100:00";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "00:00";
    QTest::newRow("too large") << 1e300 << "00:00";
}

void PomodoroTest::formattedTime() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    PomodoroState state;
    state.timeRemaining = seconds;
    QCOMPARE(state.formattedTimeRemaining(), text);
}

// The moc output is included after this because PomodoroTest is declared with Q_OBJECT inside this
// .cpp file.
TARVELO_TEST_MAIN(PomodoroTest)
#include "tst_pomodoro.moc"
