/*
 * Checks that a SpringValue driven by setTarget() and step() lands exactly on its target, and that
 * it moves the same however its time is sliced. It must also overshoot only when under-damped,
 * keep value and velocity across a retarget, and never produce a non-finite number. SpringAnimator
 * is tested as the timer-driven form of the same motion over a vector of components. Its frame
 * QTimer, found as a child, must run only while motion remains, and each frame must step by the
 * injected clock. Each _data slot fills the columns its paired test fetches, one row per case.
 */
#include "core/SpringAnimation.h"
#include "harness/TestEnvironment.h"

#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <limits>

// Registering Spring as a metatype lets it serve as a QTest column type and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Spring)

namespace {

// One 60 Hz frame in seconds, the default step size throughout.
constexpr double frame = 1.0 / 60.0;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// findChild returns the first QTimer child, so the timer tests depend on the animator owning its
// frame timer as a child.
QTimer* frameTimer(SpringAnimator& animator) {
    return animator.findChild<QTimer*>();
}

} // namespace

class SpringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reachesAndSettlesOnTarget_data();
    void reachesAndSettlesOnTarget();
    void stepSizeDoesNotChangeTheMotion_data();
    void stepSizeDoesNotChangeTheMotion();
    void overshootFollowsDamping_data();
    void overshootFollowsDamping();
    void retargetKeepsValueAndVelocity();
    void animatorMovesEveryComponent();
    void timerRunsOnlyWhileMoving();
    void framesStepByTheClock();
    void badInputNeverGivesNaN_data();
    void badInputNeverGivesNaN();
};

void SpringTest::reachesAndSettlesOnTarget_data() {
    QTest::addColumn<Spring>("spring");
    QTest::addColumn<double>("settleWithin");
    // Each row gives the spring, then the longest time in seconds it may take to settle on a move
    // from 0 to 300.
    QTest::newRow("panel switch") << Spring{0.3, 0.92, 0} << 1.0;
    QTest::newRow("slider fill") << Spring{0.3, 0.8, 0} << 1.0;
    QTest::newRow("thumb scale") << Spring{0.2, 0.825, 0} << 1.0;
    QTest::newRow("fade in") << Spring{0.35, 1.0, 0} << 1.0;
    QTest::newRow("fast size") << Spring{0.15, 1.0, 0} << 0.5;
    QTest::newRow("slow size") << Spring{0.4, 1.0, 0} << 1.5;
    QTest::newRow("over-damped") << Spring{0.3, 2.0, 0} << 3.0;
}

void SpringTest::reachesAndSettlesOnTarget() {
    QFETCH(Spring, spring);
    QFETCH(double, settleWithin);
    SpringValue value(0);
    value.setTarget(300, spring);
    QVERIFY(!value.isSettled());
    double elapsed = 0;
    // The 10-second cap keeps a spring that never settles from looping forever; the check below
    // then fails instead.
    while (!value.isSettled() && elapsed < 10) {
        value.step(frame);
        elapsed += frame;
    }
    QVERIFY(value.isSettled());
    // Settling must snap exactly onto the target with zero velocity, so exact comparison is used
    // rather than a tolerance.
    QCOMPARE(value.value(), 300.0);
    QCOMPARE(value.velocity(), 0.0);
    QVERIFY2(elapsed <= settleWithin, qPrintable(QString::number(elapsed)));
    // Not before its time either: a spring this slow is still moving after a tenth of its response.
    SpringValue early(0);
    early.setTarget(300, spring);
    // The step is a tenth of the response, for example 0.03 s for a 0.3 response, and it must
    // leave the value strictly between start and target.
    early.step(spring.response / 10);
    QVERIFY(!early.isSettled());
    QVERIFY(early.value() > 0 && early.value() < 300);
}

void SpringTest::stepSizeDoesNotChangeTheMotion_data() {
    QTest::addColumn<Spring>("spring");
    QTest::newRow("under-damped") << Spring{0.3, 0.8, 0};
    QTest::newRow("critical") << Spring{0.35, 1.0, 0};
    QTest::newRow("over-damped") << Spring{0.3, 1.6, 0};
}

void SpringTest::stepSizeDoesNotChangeTheMotion() {
    QFETCH(Spring, spring);
    SpringValue once(10);
    SpringValue inFrames(10);
    once.setTarget(-40, spring);
    inFrames.setTarget(-40, spring);
    // One 0.12 s step is compared with twelve 0.01 s steps. Agreement to 1e-9 in value and 1e-7 in
    // velocity requires that slicing the time differently does not change the result.
    once.step(0.12);
    for (int i = 0; i < 12; ++i)
        inFrames.step(0.01);
    QVERIFY(std::abs(once.value() - inFrames.value()) < 1e-9);
    QVERIFY(std::abs(once.velocity() - inFrames.velocity()) < 1e-7);
    // After 0.12 s the value must be under way from 10 yet not past -40.
    QVERIFY(once.value() < 10 && once.value() > -40);
}

void SpringTest::overshootFollowsDamping_data() {
    QTest::addColumn<double>("dampingFraction");
    QTest::addColumn<bool>("overshoots");
    QTest::newRow("critical") << 1.0 << false;
    QTest::newRow("over-damped") << 1.5 << false;
    // Damping below 1 must overshoot a move of 100 by more than 0.01, while 1 and above must never
    // exceed the target.
    QTest::newRow("0.92") << 0.92 << true;
    QTest::newRow("0.8") << 0.8 << true;
}

void SpringTest::overshootFollowsDamping() {
    QFETCH(double, dampingFraction);
    QFETCH(bool, overshoots);
    SpringValue value(0);
    value.setTarget(100, Spring{0.3, dampingFraction, 0});
    double highest = 0;
    // The loop allows 600 steps of 5 ms, three seconds in all, to settle, while highest records
    // the peak reached on the way.
    for (int i = 0; i < 600 && !value.isSettled(); ++i) {
        value.step(0.005);
        highest = std::max(highest, value.value());
    }
    QVERIFY(value.isSettled());
    if (overshoots)
        QVERIFY2(highest > 100.01, qPrintable(QString::number(highest)));
    else
        QVERIFY2(highest <= 100.0, qPrintable(QString::number(highest)));
}

void SpringTest::retargetKeepsValueAndVelocity() {
    SpringValue value(0);
    value.setTarget(100, Spring{0.3, 0.8, 0});
    value.step(0.08);
    const double midValue = value.value();
    const double midVelocity = value.velocity();
    // After 0.08 s of a 0.3 s spring towards 100, the velocity is expected to exceed 100 units per
    // second.
    QVERIFY(midVelocity > 100); // well under way towards 100

    // The new target comes with a different spring, yet the retarget alone must leave value and
    // velocity untouched.
    value.setTarget(-50, Spring{0.35, 1.0, 0});
    QCOMPARE(value.value(), midValue);
    QCOMPARE(value.velocity(), midVelocity);
    // It keeps going up for a moment before it turns towards -50: no jump.
    value.step(0.002);
    QVERIFY(value.value() > midValue);
    // The rise over 2 ms cannot exceed what the old velocity alone carries (midVelocity × 0.002),
    // since the pull now points down towards -50.
    QVERIFY(value.value() - midValue < midVelocity * 0.002 + 1e-9);

    // The same continuity is checked through the animator, using a one-component vector read back
    // with scalar().
    SpringAnimator animator(SpringAnimator::Vector{0.0});
    animator.animateTo(100, Spring{0.3, 0.8, 0});
    animator.advance(0.08);
    const double before = animator.scalar();
    animator.animateTo(-50, Spring{0.3, 0.8, 0});
    QCOMPARE(animator.scalar(), before);
    animator.advance(0.002);
    QVERIFY(animator.scalar() > before);
}

void SpringTest::animatorMovesEveryComponent() {
    SpringAnimator animator;
    animator.setImmediately(QSizeF(200, 38));
    animator.animateTo(QSizeF(566, 220), Spring{0.28, 1.0, 0});
    QCOMPARE(animator.size(), QSizeF(200, 38)); // nothing moves until time passes
    animator.advance(0.05);
    QVERIFY(animator.size().width() > 200 && animator.size().width() < 566);
    QVERIFY(animator.size().height() > 38 && animator.size().height() < 220);
    // Five seconds is far past settling, so both components must sit exactly on the target and the
    // animation must have stopped.
    animator.advance(5);
    QCOMPARE(animator.size(), QSizeF(566, 220));
    QVERIFY(!animator.isAnimating());

    // Another number of components is taken at once.
    animator.animateTo(SpringAnimator::Vector{1, 2, 3}, Spring{0.3, 1.0, 0});
    QCOMPARE(animator.value(), (SpringAnimator::Vector{1, 2, 3}));
    QVERIFY(!animator.isAnimating());
}

void SpringTest::timerRunsOnlyWhileMoving() {
    SpringAnimator animator;
    QTimer* timer = frameTimer(animator);
    QVERIFY(timer);
    QSignalSpy finished(&animator, &SpringAnimator::finished);
    QSignalSpy changed(&animator, &SpringAnimator::valueChanged);

    animator.animateTo(0, Spring{0.3, 1.0, 0}); // already there
    QVERIFY(!animator.isAnimating());
    QVERIFY(!timer->isActive());
    // No motion ran, so no finished() is expected either.
    QCOMPARE(finished.count(), 0);

    // A 0.05 s response settles well inside the 2000 ms QTRY timeout, which keeps the event loop
    // turning so the timer can fire.
    animator.animateTo(10, Spring{0.05, 1.0, 0});
    QVERIFY(animator.isAnimating());
    QVERIFY(timer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!animator.isAnimating(), 2000);
    QVERIFY(!timer->isActive());
    QCOMPARE(animator.scalar(), 10.0);
    QCOMPARE(finished.count(), 1);
    // At least two valueChanged() emissions show that more than one frame was delivered.
    QVERIFY(changed.count() >= 2);

    // Stepped by hand, it stops the same way.
    animator.animateTo(20, Spring{0.3, 0.8, 0});
    QVERIFY(timer->isActive());
    // advance(3) runs the motion to rest by hand. The timer must stop and finished() must fire a
    // second time.
    animator.advance(3);
    QVERIFY(!timer->isActive());
    QCOMPARE(finished.count(), 2);

    // Setting a value stops the motion without a finish.
    animator.animateTo(40, Spring{0.3, 0.8, 0});
    animator.setImmediately(5.0);
    QVERIFY(!timer->isActive());
    QCOMPARE(animator.scalar(), 5.0);
    // The count stays at 2 because an interrupted motion is not reported as finished.
    QCOMPARE(finished.count(), 2);
}

void SpringTest::framesStepByTheClock() {
    SpringAnimator animator;
    double now = 100;
    // The injected clock returns now. Frames are triggered by invoking the timeout signal
    // directly, so the elapsed time comes only from the values frameAt sets.
    animator.setClock([&now] { return now; });
    const Spring spring{0.3, 1.0, 0};
    animator.animateTo(10, spring);
    QTimer* timer = frameTimer(animator);
    const auto frameAt = [&](double seconds) {
        now = 100 + seconds;
        // Invoking the timeout signal by name makes the animator run one frame, as if the timer
        // had fired.
        QMetaObject::invokeMethod(timer, "timeout");
    };
    // The reference is a fresh SpringValue stepped once by the same total time. The animator must
    // match it because step size does not change the motion.
    const auto springAt = [&](double seconds) {
        SpringValue value(0);
        value.setTarget(10, spring);
        value.step(seconds);
        return value.value();
    };

    // Times are offsets from the clock's 100 at animateTo(), so this first frame covers 16 ms of
    // motion.
    frameAt(0.016);
    QVERIFY(std::abs(animator.scalar() - springAt(0.016)) < 1e-9);
    // A frame that comes before any time has passed moves nothing; a late
    // one shows the motion where it is by then, not one frame on.
    frameAt(0.016);
    QVERIFY(std::abs(animator.scalar() - springAt(0.016)) < 1e-9);
    frameAt(0.1);
    QVERIFY(std::abs(animator.scalar() - springAt(0.1)) < 1e-9);
    frameAt(0.1005); // half a millisecond counts too
    QVERIFY(std::abs(animator.scalar() - springAt(0.1005)) < 1e-9);
    // At five seconds the spring is long settled, so it must stop exactly on 10.
    frameAt(5);
    QVERIFY(!animator.isAnimating());
    QCOMPARE(animator.scalar(), 10.0);
}

void SpringTest::badInputNeverGivesNaN_data() {
    QTest::addColumn<double>("target");
    QTest::addColumn<Spring>("spring");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("expected");
    // expected: the value after the first step, NaN where it only has to stay finite.
    const Spring good{0.3, 1.0, 0};
    // Rows whose target or step is ignored leave the value at its start of 7. Rows with an
    // unusable spring must jump straight to the target of 20, which is checked after a zero step.
    QTest::newRow("NaN target ignored") << notANumber << good << frame << 7.0;
    QTest::newRow("infinite target ignored") << infinity << good << frame << 7.0;
    QTest::newRow("zero response jumps") << 20.0 << Spring{0, 1.0, 0} << 0.0 << 20.0;
    QTest::newRow("negative response jumps") << 20.0 << Spring{-1, 1.0, 0} << 0.0 << 20.0;
    QTest::newRow("NaN response jumps") << 20.0 << Spring{notANumber, 1.0, 0} << 0.0 << 20.0;
    QTest::newRow("infinite response jumps") << 20.0 << Spring{infinity, 1.0, 0} << 0.0 << 20.0;
    QTest::newRow("NaN damping jumps") << 20.0 << Spring{0.3, notANumber, 0} << 0.0 << 20.0;
    QTest::newRow("no damping jumps") << 20.0 << Spring{0.3, 0, 0} << 0.0 << 20.0;
    QTest::newRow("NaN step ignored") << 20.0 << good << notANumber << 7.0;
    QTest::newRow("negative step ignored") << 20.0 << good << -1.0 << 7.0;
    QTest::newRow("infinite step ignored") << 20.0 << good << infinity << 7.0;
    // A target of -1e308 from 7 pushes the arithmetic close to the double limit, so only
    // finiteness is required.
    QTest::newRow("huge distance") << -1e308 << good << frame << notANumber;
}

void SpringTest::badInputNeverGivesNaN() {
    QFETCH(double, target);
    QFETCH(Spring, spring);
    QFETCH(double, step);
    QFETCH(double, expected);

    SpringValue value(7);
    value.setTarget(target, spring);
    value.step(step);
    QVERIFY(std::isfinite(value.value()));
    QVERIFY(std::isfinite(value.velocity()));
    if (!std::isnan(expected))
        QCOMPARE(value.value(), expected);
    // Stepping continues for up to ten seconds of frames, and every intermediate value must stay
    // finite as well.
    for (int i = 0; i < 600 && !value.isSettled(); ++i) {
        value.step(frame);
        QVERIFY(std::isfinite(value.value()));
    }

    // The second component starts at 1e308. Against a target of -1e308, the distance of 2e308 is
    // itself beyond the double range, so overflow is exercised inside the animator.
    SpringAnimator animator(SpringAnimator::Vector{7.0, 1e308});
    animator.animateTo(SpringAnimator::Vector{target, target}, spring);
    animator.advance(step);
    animator.advance(frame);
    for (double component : animator.value())
        QVERIFY(std::isfinite(component));
    // Sixty more seconds must bring every row to rest, bad input included.
    animator.advance(60);
    QVERIFY(!animator.isAnimating());
}

TARVELO_TEST_MAIN(SpringTest)
#include "tst_spring.moc"
