/*
 * Fades a widget in and raises it into place, after an optional delay that starts when the widget
 * is first shown. FadeIn moves through the phases WaitingForShow, Delaying, Appearing and Done.
 * The Show event, or a widget already visible at construction, starts the delay. Then either the
 * timer or advance() ends the delay and animates a two-part spring from (opacity 0, offset
 * riseDistance) to (1, 0). FadeInEffect reads that spring on each draw, and finish removes the
 * effect once the spring has come to rest.
 */
#include "ui/FadeIn.h"

#include "support/SafeNumber.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Draws the widget at the fade-in's opacity, moved down by its offset.
class FadeInEffect final : public QGraphicsEffect {
public:
    FadeInEffect(const FadeIn* fadeIn, QObject* parent)
        : QGraphicsEffect(parent), m_fadeIn(fadeIn) {}

    // The drawn area reaches riseDistance further down, so the lowered pixmap is not clipped.
    QRectF boundingRectFor(const QRectF& rect) const override {
        return rect.adjusted(0, 0, 0, FadeIn::riseDistance);
    }

protected:
    void draw(QPainter* painter) override {
        // The spring may overshoot; clamping keeps the opacity within 0...1 and the offset within
        // 0...riseDistance.
        const double opacity = SafeNumber::clamp(m_fadeIn->opacity(), 0, 1, 0);
        const double offset = SafeNumber::clamp(m_fadeIn->offset(), 0, FadeIn::riseDistance, 0);
        // A fully transparent frame needs no source pixmap.
        if (opacity <= 0)
            return;
        QPoint origin;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, NoPad);
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawPixmap(QPointF(origin) + QPointF(0, offset), pixmap);
        painter->restore();
    }

private:
    const FadeIn* m_fadeIn;
};

// Whole milliseconds, rounded up, of a finite positive delay.
int delayMilliseconds(double seconds) {
    // Rounded up so the timer never fires early: 0.0012 seconds gives 2 ms.
    return SafeNumber::toInt(std::ceil(seconds * 1000), std::numeric_limits<int>::max());
}

} // namespace

FadeIn* FadeIn::apply(QWidget* widget, double delay) {
    if (!widget)
        return nullptr;
    return new FadeIn(widget, delay);
}

// Any delay that is not finite and positive becomes 0, which makes the widget appear as soon as it
// is shown.
FadeIn::FadeIn(QWidget* widget, double delay)
    : QObject(widget), m_widget(widget), m_delay(std::isfinite(delay) && delay > 0 ? delay : 0),
      m_delayTimer(this), m_animation(SpringAnimator::Vector{0.0, riseDistance}) {
    m_delayTimer.setSingleShot(true);
    connect(&m_delayTimer, &QTimer::timeout, this, [this] {
        m_delayRemaining = 0;
        appear();
    });
    connect(&m_animation, &SpringAnimator::valueChanged, this, [this] {
        if (m_effect)
            m_effect->update();
    });
    connect(&m_animation, &SpringAnimator::finished, this, &FadeIn::finish);

    auto* effect = new FadeInEffect(this, widget);
    m_effect = effect;
    widget->setGraphicsEffect(effect);
    widget->installEventFilter(this);
    // A widget already showing gets no Show event, so its delay starts here.
    if (widget->isVisible())
        startDelay();
}

void FadeIn::advance(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return;
    if (m_phase == Phase::Delaying) {
        m_delayRemaining -= seconds;
        if (m_delayRemaining > 0) {
            m_delayTimer.start(delayMilliseconds(m_delayRemaining));
            return;
        }
        seconds = -m_delayRemaining;
        m_delayRemaining = 0;
        appear();
    }
    if (m_phase == Phase::Appearing)
        m_animation.advance(seconds);
}

bool FadeIn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget && event->type() == QEvent::Show && m_phase == Phase::WaitingForShow)
        startDelay();
    // Returns false so the widget still gets every event it receives.
    return false;
}

void FadeIn::startDelay() {
    m_phase = Phase::Delaying;
    m_delayRemaining = m_delay;
    if (m_delayRemaining <= 0)
        appear();
    else
        m_delayTimer.start(delayMilliseconds(m_delayRemaining));
}

void FadeIn::appear() {
    // Stops the timer, since advance may have ended the delay while the timer was still running.
    m_delayTimer.stop();
    m_phase = Phase::Appearing;
    m_animation.animateTo(SpringAnimator::Vector{1.0, 0.0}, spring);
}

void FadeIn::finish() {
    // Reacts only to the end of the appearing spring, and only once.
    if (m_phase != Phase::Appearing)
        return;
    m_phase = Phase::Done;
    // At rest the widget draws as it is; the effect only costs from here on.
    if (m_widget && m_effect && m_widget->graphicsEffect() == m_effect)
        m_widget->setGraphicsEffect(nullptr);
}
