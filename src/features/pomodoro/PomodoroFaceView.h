#pragma once

#include "models/PomodoroState.h"

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// One face of the focus-timer panel, painted centred in the widget: digital
// (time, phase and a progress bar), ring (an arc around the time), analog (a
// dial with a hand and the elapsed part) or minimal (large thin time and
// phase). The bar, the arc and the hand move linearly over half a second to
// each new progress; a timer runs only while they move, and a step of less
// than half a pixel is taken at once.
class PomodoroFaceView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double progressSeconds = 0.5;
    static constexpr double faceCap = 80;
    static constexpr double ringLineWidth = 4;
    static constexpr double barMaxWidth = 120;
    static constexpr double barHeight = 4;

    explicit PomodoroFaceView(QWidget* parent = nullptr);

    PomodoroTimerStyle style() const { return m_style; }
    void setStyle(PomodoroTimerStyle style);
    // The phase's colour: the bar, the arc, the hand, the labels of the digital
    // and minimal faces.
    void setPhaseColor(const QColor& color);
    QColor phaseColor() const { return m_phaseColor; }
    // The room the ring and the dial may take; they are at most faceCap across.
    void setMaxSize(double side);
    // The time text and phase label shown, and the progress the moving parts
    // head for.
    void setState(const PomodoroState& state);

    // The ring's or the dial's diameter.
    double dialSize() const;
    // The pixel size of the time text on the current face.
    int timeTextSize() const;
    // The face of the time text on the current face: light on the digital
    // face, extra-light on the minimal one, medium on the others.
    QFont timeFont() const;
    // The progress the bar, arc and hand show now.
    double shownProgress() const { return m_shownProgress; }
    bool isAnimating() const { return m_animation.isActive(); }
    // Moves the progress animation on (its timer does this on screen).
    void advanceAnimations(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintDigital(QPainter& painter) const;
    void paintRing(QPainter& painter) const;
    void paintAnalog(QPainter& painter) const;
    void paintMinimal(QPainter& painter) const;
    void frame();
    // How far, in pixels, the moving part of the face travels over a whole phase.
    double progressTravel() const;

    PomodoroTimerStyle m_style = PomodoroTimerStyle::ring;
    QColor m_phaseColor;
    double m_maxSize = faceCap;
    PomodoroState m_state;
    double m_fromProgress = 0;
    double m_targetProgress = 0;
    double m_shownProgress = 0;
    double m_elapsed = 0;
    QTimer m_animation;
    QElapsedTimer m_frameClock;
};
