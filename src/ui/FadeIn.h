#pragma once

#include "core/SpringAnimation.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QGraphicsEffect;
class QWidget;

// Appear animation of a widget: it starts invisible and a few points low and,
// `delay` seconds after it is first shown, fades in while rising into place.
// It draws through a graphics effect on the widget (replacing any other one
// for the time of the animation) and removes the effect when it is done.
class FadeIn final : public QObject {
    Q_OBJECT

public:
    static constexpr double riseDistance = 5;
    static constexpr Spring spring{0.35, 1.0, 0};

    // Applies the fade-in to `widget`, which owns it. A delay that is not a
    // finite positive number means none.
    static FadeIn* apply(QWidget* widget, double delay);

    double delay() const { return m_delay; }
    // Whether the fade-in has begun (its target is the visible state).
    bool isVisible() const { return m_phase == Phase::Appearing || m_phase == Phase::Done; }
    // What is drawn at this moment.
    double opacity() const { return m_animation.component(0); }
    double offset() const { return m_animation.component(1); }

    // Steps the delay and then the spring (the timers do this on screen).
    void advance(double seconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Phase { WaitingForShow, Delaying, Appearing, Done };

    FadeIn(QWidget* widget, double delay);
    void startDelay();
    void appear();
    void finish();

    QPointer<QWidget> m_widget;
    QPointer<QGraphicsEffect> m_effect;
    double m_delay = 0;
    double m_delayRemaining = 0;
    Phase m_phase = Phase::WaitingForShow;
    QTimer m_delayTimer;
    SpringAnimator m_animation;
};
