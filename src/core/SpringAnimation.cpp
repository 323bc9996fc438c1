/*
 * Moves numbers along spring motion in closed form. Each SpringValue keeps a value, a velocity and
 * a target, and step() evaluates the exact damped-oscillator solution for under-, critically or
 * over-damped springs, with the displacement from the target as the variable. SpringAnimator holds
 * one SpringValue per component and runs its timer only while some component is unsettled. Each
 * tick advances every component by the clock time since the previous frame. animateTo() retargets
 * without resetting velocity, setImmediately() stops everything at a value, and valueChanged() and
 * finished() fire only when the vector actually moved or came to rest.
 */
#include "core/SpringAnimation.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace {

// Damping fractions this close to 1 use the critically damped solution; the
// over-damped one divides by a number that vanishes at 1.
constexpr double criticalBand = 1e-6;

} // namespace

bool Spring::isValid() const {
    return std::isfinite(response) && response > 0 && std::isfinite(dampingFraction) &&
           dampingFraction > 0;
}

SpringValue::SpringValue(double value) {
    setImmediately(value);
}

// A non-finite target leaves the old target and spring untouched. A valid spring is also checked
// for rest, so retargeting onto the resting value settles at once.
void SpringValue::setTarget(double target, const Spring& spring) {
    if (!std::isfinite(target))
        return;
    m_target = target;
    m_spring = spring;
    if (!m_spring.isValid())
        snapToTarget();
    else
        settleIfAtRest();
}

void SpringValue::setImmediately(double value) {
    if (!std::isfinite(value))
        return;
    m_value = value;
    m_target = value;
    m_velocity = 0;
}

// isSettled() needs exact equality, which only snapToTarget() or setImmediately() produce, so a
// moving component is never skipped here.
void SpringValue::step(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0 || isSettled())
        return;
    if (!m_spring.isValid()) {
        snapToTarget();
        return;
    }

    // omega is the natural angular frequency, for example 2π/0.3 ≈ 20.94 rad/s for the default
    // response. The motion is solved for x = value − target, so the target is the origin.
    const double omega = 2 * std::numbers::pi / m_spring.response;
    const double zeta = m_spring.dampingFraction;
    const double x0 = m_value - m_target;
    const double v0 = m_velocity;
    const double t = seconds;
    double x = 0;
    double v = 0;

    // Under-damped: a and b fit x(0) = x0 and x'(0) = v0. With damping 0.92, omegaD = 20.94·√(1 −
    // 0.8464) ≈ 8.21 rad/s.
    if (zeta < 1 - criticalBand) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double a = x0;
        const double b = (v0 + zeta * omega * x0) / omegaD;
        const double decay = std::exp(-zeta * omega * t);
        const double c = std::cos(omegaD * t);
        const double s = std::sin(omegaD * t);
        x = decay * (a * c + b * s);
        // Derivative of the x above, by the product rule.
        v = decay * ((b * omegaD - zeta * omega * a) * c - (a * omegaD + zeta * omega * b) * s);
    } else if (zeta > 1 + criticalBand) {
        // Over-damped: two real negative rates, r1 the slow one and r2 the fast one. r2 − r1 =
        // −2·omega·root, which goes to 0 as zeta nears 1, hence criticalBand.
        const double root = std::sqrt(zeta * zeta - 1);
        const double r1 = -omega * (zeta - root);
        const double r2 = -omega * (zeta + root);
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        const double e1 = std::exp(r1 * t);
        const double e2 = std::exp(r2 * t);
        x = c1 * e1 + c2 * e2;
        v = r1 * c1 * e1 + r2 * c2 * e2;
    } else {
        // Critically damped: x = (x0 + b·t)·e^(−omega·t), where b = v0 + omega·x0 gives x'(0) =
        // v0.
        const double b = v0 + omega * x0;
        const double decay = std::exp(-omega * t);
        x = (x0 + b * t) * decay;
        v = (b - omega * (x0 + b * t)) * decay;
    }

    // A huge displacement can overflow exp() or the sum. The motion then ends on the target
    // instead of storing an infinity.
    if (!std::isfinite(x) || !std::isfinite(v) || !std::isfinite(m_target + x)) {
        snapToTarget();
        return;
    }
    m_value = m_target + x;
    m_velocity = v;
    // Exponential decay never reaches zero exactly; without this snap the component would never
    // count as settled and the timer would never stop.
    settleIfAtRest();
}

void SpringValue::settleIfAtRest() {
    // Both tolerances must hold. A value crossing its target at 0.5 per second keeps moving even
    // though it is within the position tolerance.
    if (std::abs(m_value - m_target) < positionTolerance &&
        std::abs(m_velocity) < velocityTolerance)
        snapToTarget();
}

void SpringValue::snapToTarget() {
    m_value = m_target;
    m_velocity = 0;
}

SpringAnimator::SpringAnimator(QObject* parent) : SpringAnimator(Vector{0.0}, parent) {}

SpringAnimator::SpringAnimator(const Vector& initial, QObject* parent)
    : QObject(parent), m_timer(this), m_clock(steadySeconds) {
    m_timer.setInterval(frameIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SpringAnimator::tick);
    m_components.reserve(initial.size());
    // A non-finite initial component starts at 0.
    for (double value : initial)
        m_components.append(SpringValue(std::isfinite(value) ? value : 0.0));
}

void SpringAnimator::animateTo(const Vector& target, const Spring& spring) {
    // Components cannot be paired when the counts differ, so the new vector is shown at once and
    // any running motion stops.
    if (target.size() != m_components.size()) {
        setImmediately(target);
        return;
    }
    // Taken before retargeting because setTarget() may snap at once, for an invalid spring or a
    // value already at rest.
    const Vector before = value();
    for (qsizetype i = 0; i < target.size(); ++i)
        m_components[i].setTarget(target[i], spring);
    const bool moved = value() != before;
    if (moved)
        Q_EMIT valueChanged();

    if (allSettled()) {
        // Retargeting an idle animator onto the value it already shows emits no finished(). A
        // running motion that the retarget settles still reports finished().
        const bool hadWork = m_animating || moved;
        stopRunning();
        if (hadWork)
            Q_EMIT finished();
    } else if (!m_animating) {
        // Only an idle animator starts, so a running one keeps m_lastFrame and its next tick
        // measures the full interval.
        startRunning();
    }
}

void SpringAnimator::animateTo(double target, const Spring& spring) {
    animateTo(Vector{target}, spring);
}

void SpringAnimator::animateTo(const QSizeF& target, const Spring& spring) {
    animateTo(Vector{target.width(), target.height()}, spring);
}

void SpringAnimator::animateTo(const QPointF& target, const Spring& spring) {
    animateTo(Vector{target.x(), target.y()}, spring);
}

void SpringAnimator::setImmediately(const Vector& value) {
    const Vector before = this->value();
    // Shrinking drops trailing components; growing appends components at rest on 0.
    m_components.resize(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // When value[i] is not finite, the next call ignores it, and this call has already left
        // the component at rest where it was.
        m_components[i].setImmediately(m_components[i].value()); // stop where it is
        m_components[i].setImmediately(value[i]);
    }
    // Stops the timer without emitting finished().
    stopRunning();
    if (this->value() != before)
        Q_EMIT valueChanged();
}

void SpringAnimator::setImmediately(double value) {
    setImmediately(Vector{value});
}

void SpringAnimator::setImmediately(const QSizeF& value) {
    setImmediately(Vector{value.width(), value.height()});
}

void SpringAnimator::setImmediately(const QPointF& value) {
    setImmediately(Vector{value.x(), value.y()});
}

SpringAnimator::Vector SpringAnimator::value() const {
    Vector result;
    result.reserve(m_components.size());
    for (const SpringValue& component : m_components)
        result.append(component.value());
    return result;
}

SpringAnimator::Vector SpringAnimator::target() const {
    Vector result;
    result.reserve(m_components.size());
    for (const SpringValue& component : m_components)
        result.append(component.target());
    return result;
}

double SpringAnimator::component(qsizetype index) const {
    // An out-of-range index reads as 0, so size() or point() on a one-component animator have
    // height or y of 0.
    return index >= 0 && index < m_components.size() ? m_components[index].value() : 0.0;
}

void SpringAnimator::advance(double seconds) {
    // Idle calls do nothing, so stepping a resting animator emits neither signal.
    if (!m_animating)
        return;
    const Vector before = value();
    for (SpringValue& component : m_components)
        component.step(seconds);
    if (value() != before)
        Q_EMIT valueChanged();
    if (allSettled()) {
        // stopRunning() clears m_animating, so later advance() calls return early and finished()
        // fires once per run.
        stopRunning();
        Q_EMIT finished();
    }
}

void SpringAnimator::setClock(Clock clock) {
    // A null clock falls back to the steady clock. The frame reference is read again so the next
    // tick never subtracts readings of two different clocks.
    m_clock = clock ? std::move(clock) : Clock(steadySeconds);
    m_lastFrame = m_clock();
}

double SpringAnimator::steadySeconds() {
    using namespace std::chrono;
    // Only differences are used, so the steady clock's epoch does not matter.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SpringAnimator::tick() {
    // By the clock, not by the count of frames: however late this frame
    // comes, it shows the motion where it is now.
    const double now = m_clock();
    // A zero or negative interval from a clock that did not move is ignored by step().
    const double seconds = now - m_lastFrame;
    m_lastFrame = now;
    advance(seconds);
}

void SpringAnimator::startRunning() {
    m_animating = true;
    // The reference is taken at the start, so the first tick measures from now and not from the
    // end of the previous run.
    m_lastFrame = m_clock();
    m_timer.start();
}

void SpringAnimator::stopRunning() {
    m_animating = false;
    m_timer.stop();
}

bool SpringAnimator::allSettled() const {
    for (const SpringValue& component : m_components) {
        if (!component.isSettled())
            return false;
    }
    return true;
}
