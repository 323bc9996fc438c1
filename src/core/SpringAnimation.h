#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QTimer>

#include <functional>

// Parameters of a spring animation, in the terms designers use: the response
// (seconds for one undamped oscillation) and the damping fraction (1 is
// critically damped, below 1 overshoots).
struct Spring {
    double response = 0.3;
    double dampingFraction = 0.92;
    double blendDuration = 0;

    bool operator==(const Spring&) const = default;

    // A spring that can move at all: finite, positive response and damping.
    // Any other spring makes an animation jump straight to its target.
    bool isValid() const;
};

// One animated number: a damped harmonic oscillator of mass 1 pulled towards
// its target with stiffness (2π/response)² and damping 4π·dampingFraction/
// response. Stepping uses the exact solution of the motion, so the result
// does not depend on how time is cut into steps.
class SpringValue {
public:
    // Below both tolerances (distance to the target, speed per second) the
    // value is at rest and snaps onto its target.
    static constexpr double positionTolerance = 1e-3;
    static constexpr double velocityTolerance = 1e-2;

    SpringValue() = default;
    explicit SpringValue(double value);

    double value() const { return m_value; }
    double velocity() const { return m_velocity; }
    double target() const { return m_target; }
    const Spring& spring() const { return m_spring; }

    // Pulls towards a new target, keeping the current value and velocity.
    // A target that is not finite is ignored; an invalid spring jumps.
    void setTarget(double target, const Spring& spring);
    // Puts the value at rest on `value` (ignored when not finite).
    void setImmediately(double value);
    // Advances the motion by `seconds` (ignored when not finite or negative).
    void step(double seconds);
    bool isSettled() const { return m_value == m_target && m_velocity == 0; }

private:
    void settleIfAtRest();
    void snapToTarget();

    double m_value = 0;
    double m_velocity = 0;
    double m_target = 0;
    Spring m_spring;
};

// Animates a small vector of numbers (a single value, a size, a point, a pair
// of shape parameters) with one spring. It runs a display-rate timer only
// while something moves, so an idle program does not wake up. Each frame
// steps the motion by the time since the last one on a steady clock: a late
// frame catches up instead of showing the motion behind.
class SpringAnimator final : public QObject {
    Q_OBJECT

public:
    using Vector = QList<double>;
    // Seconds on a steady clock.
    using Clock = std::function<double()>;
    static constexpr int frameIntervalMs = 16;

    explicit SpringAnimator(QObject* parent = nullptr); // one component at 0
    explicit SpringAnimator(const Vector& initial, QObject* parent = nullptr);

    // Springs every component towards `target`, starting from the current
    // value and velocity. A target with another number of components than
    // the current value is taken at once.
    void animateTo(const Vector& target, const Spring& spring);
    void animateTo(double target, const Spring& spring);
    void animateTo(const QSizeF& target, const Spring& spring);
    void animateTo(const QPointF& target, const Spring& spring);

    // Stops any motion and shows `value` (does not emit finished()).
    void setImmediately(const Vector& value);
    void setImmediately(double value);
    void setImmediately(const QSizeF& value);
    void setImmediately(const QPointF& value);

    Vector value() const;
    Vector target() const;
    // The first component, or 0 when there is none.
    double scalar() const { return component(0); }
    // The first two components as a size or a point.
    QSizeF size() const { return QSizeF(component(0), component(1)); }
    QPointF point() const { return QPointF(component(0), component(1)); }
    double component(qsizetype index) const;

    bool isAnimating() const { return m_animating; }

    // Moves the animation on by `seconds`; the timer calls it with the real
    // time between frames, tests call it to step time.
    void advance(double seconds);
    // Replaces the clock the frames read (tests use a fake one).
    void setClock(Clock clock);
    // The steady clock animations read by default.
    static double steadySeconds();

Q_SIGNALS:
    void valueChanged();
    // The animation came to rest on its target.
    void finished();

private:
    void tick();
    void startRunning();
    void stopRunning();
    bool allSettled() const;

    QList<SpringValue> m_components;
    QTimer m_timer;
    Clock m_clock;
    double m_lastFrame = 0;
    bool m_animating = false;
};
