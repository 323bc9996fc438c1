#pragma once

#include "core/SpringAnimation.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QGraphicsOpacityEffect;
class QWidget;

// Fades a widget, children included, in or out: with a spring, or along an
// ease-in-out curve of a given duration. Below full opacity the widget draws
// through an opacity effect; fully opaque it draws as it is, so a widget at
// rest costs nothing. A timer runs only while the opacity moves.
class OpacityTransition final : public QObject {
    Q_OBJECT

public:
    // What becomes of the widget once it has faded out completely.
    enum class AtZero { Hide, Delete };

    // The transition of `widget`, made on first use; the widget owns it.
    static OpacityTransition* of(QWidget* widget);

    double opacity() const { return m_opacity; }
    double targetOpacity() const { return m_target; }
    bool isAnimating() const;

    // Shows the widget and fades it from where it is to fully opaque.
    void fadeIn(const Spring& spring);
    void fadeIn(double easeInOutSeconds);
    // Fades to nothing, then hides or deletes the widget. While it fades out
    // the widget takes no pointer input.
    void fadeOut(const Spring& spring, AtZero atZero = AtZero::Hide);
    void fadeOut(double easeInOutSeconds, AtZero atZero = AtZero::Hide);
    // Stops any fade and shows the widget at `opacity` (0 hides it).
    void setImmediately(double opacity);
    // A fade that another animation steps: each call shows the widget at
    // `opacity` on its way to `target` (taking no pointer input on its way to
    // 0); on reaching the target it ends as the fades above do.
    void drive(double opacity, double target, AtZero atZero = AtZero::Hide);

    // Moves the fade on by `seconds` (the timers do this on screen).
    void advance(double seconds);

Q_SIGNALS:
    // The opacity came to rest on its target.
    void finished();

private:
    explicit OpacityTransition(QWidget* widget);
    void prepare(double target, AtZero atZero);
    void startEase(double seconds);
    void advanceEase(double seconds);
    void apply(double opacity);
    void arrive();

    QPointer<QWidget> m_widget;
    QPointer<QGraphicsOpacityEffect> m_effect;
    double m_opacity = 1;
    double m_target = 1;
    AtZero m_atZero = AtZero::Hide;
    bool m_blocksInput = false;
    bool m_driven = false;

    SpringAnimator m_spring;
    // The ease-in-out motion, when that is the one running.
    QTimer m_easeTimer;
    double m_easeLastFrame = 0; // on SpringAnimator::steadySeconds()
    QEasingCurve m_curve;
    double m_easeFrom = 0;
    double m_easeDuration = 0;
    double m_easeElapsed = 0;
    bool m_easing = false;
};
