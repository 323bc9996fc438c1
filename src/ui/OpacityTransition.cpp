/*
 * Keeps one fade controller per widget, made as a direct child of the widget, that moves the
 * widget's opacity by one of three drivers: a spring animator, a timer-stepped ease-in-out curve,
 * or an outside caller through drive(). Each entry point first runs prepare(), which stops
 * whatever motion was running, pins the spring at the current opacity, and sets input blocking and
 * visibility for the new target. Every motion then writes through apply() and ends in arrive(),
 * which hides or deletes a widget that reached zero and emits finished(). While m_easing is set,
 * the spring's signals are ignored, so only the curve moves the widget.
 */
#include "ui/OpacityTransition.h"

#include "support/SafeNumber.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Only direct children are searched, so repeated calls for one widget return the same object; a
// null widget gives null.
OpacityTransition* OpacityTransition::of(QWidget* widget) {
    if (!widget)
        return nullptr;
    if (auto* existing =
            widget->findChild<OpacityTransition*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new OpacityTransition(widget);
}

// The spring starts at 1 to match the initial fully opaque m_opacity; the timer is parented to
// this object, so it dies with it.
OpacityTransition::OpacityTransition(QWidget* widget)
    : QObject(widget), m_widget(widget), m_spring(SpringAnimator::Vector{1.0}), m_easeTimer(this) {
    // The standard ease-in-out: a cubic Bézier through (0.42, 0) and (0.58, 1).
    m_curve = QEasingCurve(QEasingCurve::BezierSpline);
    // With a single segment, the curve runs implicitly from (0, 0) and ends at (1, 1).
    m_curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));

    // Each tick measures the real time since the previous one instead of assuming the interval, so
    // a late tick still moves the fade by the time that actually passed.
    m_easeTimer.setInterval(SpringAnimator::frameIntervalMs);
    m_easeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_easeTimer, &QTimer::timeout, this, [this] {
        const double now = SpringAnimator::steadySeconds();
        const double seconds = now - m_easeLastFrame;
        m_easeLastFrame = now;
        advanceEase(seconds);
    });
    // This guard keeps spring updates from overwriting the value an ease-in-out has just applied.
    connect(&m_spring, &SpringAnimator::valueChanged, this, [this] {
        if (!m_easing)
            apply(m_spring.scalar());
    });
    connect(&m_spring, &SpringAnimator::finished, this, [this] {
        if (!m_easing)
            arrive();
    });
}

bool OpacityTransition::isAnimating() const {
    return m_easing || m_spring.isAnimating();
}

// When animateTo leaves the spring idle, arrive() is called here directly rather than waiting on
// the spring's finished signal.
void OpacityTransition::fadeIn(const Spring& spring) {
    prepare(1, AtZero::Hide);
    m_spring.animateTo(1.0, spring);
    if (!m_spring.isAnimating())
        arrive();
}

void OpacityTransition::fadeIn(double easeInOutSeconds) {
    prepare(1, AtZero::Hide);
    startEase(easeInOutSeconds);
}

void OpacityTransition::fadeOut(const Spring& spring, AtZero atZero) {
    prepare(0, atZero);
    m_spring.animateTo(0.0, spring);
    if (!m_spring.isAnimating())
        arrive();
}

void OpacityTransition::fadeOut(double easeInOutSeconds, AtZero atZero) {
    prepare(0, atZero);
    startEase(easeInOutSeconds);
}

// For example, setImmediately(0.4) shows the widget, applies a 0.4 opacity effect and emits
// finished(); setImmediately(0) ends hidden.
void OpacityTransition::setImmediately(double opacity) {
    prepare(SafeNumber::clamp(opacity, 0, 1, 0), AtZero::Hide);
    m_spring.setImmediately(m_target);
    apply(m_target);
    arrive();
}

// prepare() runs only when a drive begins or its goal or AtZero changes, so repeated steps toward
// one target don't restart anything. Example: drive(0.3, 0) blocks input, then drive(0, 0) applies
// 0, matches the target and hides the widget.
void OpacityTransition::drive(double opacity, double target, AtZero atZero) {
    const double goal = SafeNumber::clamp(target, 0, 1, 0);
    if (!m_driven || goal != m_target || atZero != m_atZero) {
        prepare(goal, atZero);
        m_driven = true;
    }
    apply(opacity);
    // The spring follows the driven value, so a later spring fade starts from where the drive left
    // off.
    m_spring.setImmediately(m_opacity);
    if (m_opacity == m_target) {
        m_driven = false;
        arrive();
    }
}

// Only the ease and the spring are stepped here; a driven fade moves solely through drive().
void OpacityTransition::advance(double seconds) {
    if (m_easing)
        advanceEase(seconds);
    else
        m_spring.advance(seconds);
}

void OpacityTransition::prepare(double target, AtZero atZero) {
    m_target = target;
    m_atZero = atZero;
    // Whatever moved before stops where it is; the new motion starts there.
    m_driven = false;
    m_easing = false;
    m_easeTimer.stop();
    m_spring.setImmediately(m_opacity);
    if (!m_widget)
        return;
    // The attribute is written only when the blocking state flips, tracked in m_blocksInput.
    const bool blocks = target <= 0;
    if (blocks != m_blocksInput) {
        m_widget->setAttribute(Qt::WA_TransparentForMouseEvents, blocks);
        m_blocksInput = blocks;
    }
    if (target > 0)
        m_widget->show();
}

// A non-finite or non-positive duration jumps straight to the target and finishes.
void OpacityTransition::startEase(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        apply(m_target);
        arrive();
        return;
    }
    m_easing = true;
    m_easeFrom = m_opacity;
    m_easeDuration = seconds;
    m_easeElapsed = 0;
    // Stamping the start time makes the first tick measure from here.
    m_easeLastFrame = SpringAnimator::steadySeconds();
    m_easeTimer.start();
}

// Negative or non-finite steps are ignored. Example: a 0.5 s fade from 1 to 0 after 0.25 s has
// progress 0.5; the symmetric curve gives 0.5, so the opacity is 0.5.
void OpacityTransition::advanceEase(double seconds) {
    if (!m_easing || !std::isfinite(seconds) || seconds < 0)
        return;
    m_easeElapsed += seconds;
    const double progress = std::min(1.0, m_easeElapsed / m_easeDuration);
    apply(m_easeFrom + (m_target - m_easeFrom) * m_curve.valueForProgress(progress));
    if (progress < 1)
        return;
    m_easing = false;
    m_easeTimer.stop();
    // Pinning the spring at the target makes a later spring fade start from the eased end point.
    m_spring.setImmediately(m_target);
    arrive();
}

// At full opacity the effect is removed only if it is still ours. Below that, a fresh effect
// replaces whatever the widget carries; m_effect is a QPointer, so it reads null once Qt deletes
// the effect.
void OpacityTransition::apply(double opacity) {
    m_opacity = SafeNumber::clamp(opacity, 0, 1, 0);
    if (!m_widget)
        return;
    if (m_opacity >= 1) {
        if (m_effect && m_widget->graphicsEffect() == m_effect)
            m_widget->setGraphicsEffect(nullptr); // deletes the effect
        return;
    }
    if (!m_effect || m_widget->graphicsEffect() != m_effect) {
        auto* effect = new QGraphicsOpacityEffect;
        m_widget->setGraphicsEffect(effect);
        m_effect = effect;
    }
    m_effect->setOpacity(m_opacity);
}

void OpacityTransition::arrive() {
    // A fade-in only emits the signal; hiding needs both the target and the opacity at or below
    // zero.
    if (m_widget && m_target <= 0 && m_opacity <= 0) {
        // Hidden at once: a widget to be deleted draws nothing meanwhile.
        m_widget->hide();
        if (m_atZero == AtZero::Delete)
            m_widget->deleteLater();
    }
    Q_EMIT finished();
}
