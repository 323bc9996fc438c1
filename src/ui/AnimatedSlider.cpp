/*
 * Draws a level bar and turns left-button presses and drags into edit requests, without ever
 * changing its own value from the pointer. setValue and setRange store the value and range, and
 * updateFill turns them into a fraction 0...1. The m_fill spring either animates toward that
 * fraction or takes it at once. Each fill step goes through fillMoved, which repaints only when
 * the fill's width, rounded to device pixels, changes. paintEvent draws the track, the fill at the
 * spring's current width, and the thumb at the stored value, scaled by the m_thumbScale spring
 * that setDragging drives.
 */
#include "ui/AnimatedSlider.h"

#include "support/SafeNumber.h"
#include "ui/Accessibility.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// A corner radius of half the shorter side gives fully round ends: a 100 × 4 rect gets radius 2.
// The max with 0 keeps an inverted rect from producing a negative radius.
QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const double radius = std::max(0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Opacity is a fraction 0...1 that becomes the colour's alpha.
QColor white(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

// The fill starts empty (fraction 0) and the thumb at its resting scale of 1.
AnimatedSlider::AnimatedSlider(QWidget* parent)
    : QWidget(parent), m_fill(SpringAnimator::Vector{0.0}),
      m_thumbScale(SpringAnimator::Vector{1.0}) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fill steps pass through fillMoved so that sub-pixel motion repaints nothing, while every
    // thumb-scale step repaints directly.
    connect(&m_fill, &SpringAnimator::valueChanged, this, &AnimatedSlider::fillMoved);
    connect(&m_thumbScale, &SpringAnimator::valueChanged, this, qOverload<>(&QWidget::update));
    // Fixes the height from the default track and thumb settings before any layout asks for it.
    updateFrame();
    // A slider for the tools while someone takes its edits, else a level
    // that only shows; its name is the owner's (setAccessibleName).
    Accessibility::describe(
        this,
        {.role = QAccessible::ProgressBar,
         .currentRole =
             [this] {
                 // Decided at each query: the slider role applies only while something is
                 // connected to valueEdited.
                 return isSignalConnected(QMetaMethod::fromSignal(&AnimatedSlider::valueEdited))
                            ? QAccessible::Slider
                            : QAccessible::ProgressBar;
             },
         .value = [this] { return shownValue(); },
         .range =
             [this] {
                 return Accessibility::Range{m_lower, m_upper};
             },
         .setValue =
             [this](double value) { Q_EMIT valueEdited(std::clamp(value, m_lower, m_upper)); }});
}

// NaN never equals itself, so the second test keeps a repeated NaN from counting as a change.
// Assistive tools hear only of a change they can see: with range 0...1, moving from 2 to 3 shows 1
// both times and sends nothing.
void AnimatedSlider::setValue(double value) {
    if (value == m_value || (std::isnan(value) && std::isnan(m_value)))
        return;
    const double before = shownValue();
    m_value = value;
    updateFill(true);
    if (shownValue() != before)
        Accessibility::valueChanged(this, shownValue());
}

double AnimatedSlider::shownValue() const {
    return m_lower + fillFraction(m_value, m_lower, m_upper) * (m_upper - m_lower);
}

void AnimatedSlider::setAnimated(bool animated) {
    if (animated == m_animated)
        return;
    m_animated = animated;
    // updateFill(false) sets the spring to its target at once.
    if (!animated)
        updateFill(false); // a spring under way lands at once
}

void AnimatedSlider::setRange(double lower, double upper) {
    // Either bound being non-finite drops the whole call, leaving both old bounds in place.
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return;
    if (lower > upper)
        std::swap(lower, upper);
    if (lower == m_lower && upper == m_upper)
        return;
    m_lower = lower;
    m_upper = upper;
    // A new range moves the fill without animation.
    updateFill(false);
}

void AnimatedSlider::setTintColor(const QColor& color) {
    if (color == m_tintColor)
        return;
    m_tintColor = color;
    update();
}

void AnimatedSlider::setTrackHeight(double height) {
    // A negative height becomes 0, so the frame and paint code never see one.
    const double sane = std::max(0.0, SafeNumber::finiteOr(height, 0));
    if (sane == m_trackHeight)
        return;
    m_trackHeight = sane;
    updateFrame();
}

void AnimatedSlider::setShowThumb(bool show) {
    if (show == m_showThumb)
        return;
    m_showThumb = show;
    updateFrame();
}

// !(span > 0) also rejects a NaN span, which a plain span <= 0 test would let through. Example:
// range 0...10 with value 2.5 gives 0.25.
double AnimatedSlider::fillFraction(double value, double lower, double upper) {
    const double span = upper - lower;
    if (!(span > 0))
        return 0;
    return SafeNumber::clamp((value - lower) / span, 0, 1, 0);
}

// x is clamped to the track before mapping, so a drag past either end reports that end: width 200
// with x 250 gives the upper bound, and x 50 on range 0...1 gives 0.25. Bounds whose difference
// overflows give no value.
std::optional<double> AnimatedSlider::valueForPosition(double x, double width, double lower,
                                                       double upper) {
    if (!std::isfinite(x) || !std::isfinite(width) || width <= 0)
        return std::nullopt;
    const double fraction = std::clamp(x / width, 0.0, 1.0);
    const double value = lower + fraction * (upper - lower);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// Track 4 without a thumb is 4 high; with a thumb it is 2.5 × 4 = 10.
double AnimatedSlider::frameHeight(double trackHeight, bool showThumb) {
    const double height = std::max(0.0, SafeNumber::finiteOr(trackHeight, 0));
    return showThumb ? thumbSizeFactor * height : height;
}

// Steps both springs by hand, with the same time for each.
void AnimatedSlider::advanceAnimations(double seconds) {
    m_fill.advance(seconds);
    m_thumbScale.advance(seconds);
}

// The zero width leaves the width to the expanding size policy; the height matches the fixed
// height set in updateFrame.
QSize AnimatedSlider::sizeHint() const {
    return QSize(0, frameHeightPixels());
}

QSize AnimatedSlider::minimumSizeHint() const {
    return QSize(0, frameHeightPixels());
}

void AnimatedSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);

    const double width = this->width();
    const double centreY = height() / 2.0;
    const double track = m_trackHeight;
    const QRectF trackRect(0, centreY - track / 2, width, track);
    // The track is centred vertically so a taller thumb frame leaves equal room above and below
    // it.
    painter.fillPath(capsule(trackRect), white(trackOpacity));

    // Records the width actually drawn, so fillMoved compares later steps against what is on
    // screen.
    m_drawnFill = drawnFillWidth();
    const double fillWidth = m_drawnFill;
    if (fillWidth > 0)
        painter.fillPath(capsule(QRectF(0, trackRect.top(), fillWidth, track)), m_tintColor);

    if (!m_showThumb)
        return;
    // The thumb sits on the value itself; only the fill behind it springs.
    const double thumbCentreX = width * fillFraction(m_value, m_lower, m_upper);
    // Track 4 at rest gives radius 2.5 × 4 / 2 × 1 = 5; while dragging the scale of 1.2 makes it
    // 6.
    const double radius = thumbSizeFactor * track / 2 * m_thumbScale.scalar();
    // Also stops on a zero track height or a NaN scale, neither of which gives a disc to draw.
    if (!(radius > 0))
        return;
    const QPointF centre(thumbCentreX, centreY);

    // Shadow: the thumb's disc blurred by shadowRadius, moved down a point.
    const QPointF shadowCentre = centre + QPointF(0, shadowOffsetY);
    const double outer = radius + shadowRadius;
    QRadialGradient shadow(shadowCentre, outer);
    QColor dark(Qt::black);
    dark.setAlphaF(static_cast<float>(shadowOpacity));
    // Three stops: full shadowOpacity out to radius − shadowRadius, half at the disc's edge, none
    // at the outer edge. Example: radius 5 gives outer 7 and stops at 3/7, 5/7 and 1.
    shadow.setColorAt(std::max(0.0, radius - shadowRadius) / outer, dark);
    dark.setAlphaF(static_cast<float>(shadowOpacity / 2));
    shadow.setColorAt(radius / outer, dark);
    dark.setAlphaF(0);
    shadow.setColorAt(1, dark);
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, outer, outer);

    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, radius, radius);
}

// Other buttons go to QWidget; the left button starts a drag and reports the value under the
// pointer at once, before any move.
void AnimatedSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    setDragging(true);
    editAt(event->position().x());
}

// Acts only while the left button is held; setDragging(true) does nothing when a press already
// started the drag.
void AnimatedSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    setDragging(true);
    editAt(event->position().x());
}

// Ends the drag, which eases the thumb back to scale 1; no value is reported on release.
void AnimatedSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    setDragging(false);
}

// A zero-width widget or a non-finite x emits nothing.
void AnimatedSlider::editAt(double x) {
    if (const auto value = valueForPosition(x, width(), m_lower, m_upper))
        Q_EMIT valueEdited(*value);
}

// Repeated calls with the same state are ignored, so isDraggingChanged is emitted only on a real
// change. A hidden slider jumps to the new scale instead of animating unseen.
void AnimatedSlider::setDragging(bool dragging) {
    if (dragging == m_isDragging)
        return;
    m_isDragging = dragging;
    const double scale = dragging ? thumbDragScale : 1.0;
    if (isVisible())
        m_thumbScale.animateTo(scale, thumbSpring);
    else
        m_thumbScale.setImmediately(scale);
    Q_EMIT isDraggingChanged(dragging);
}

// Animates only when three things hold at once: the caller asks for it, animation is turned on,
// and the widget is visible.
void AnimatedSlider::updateFill(bool animated) {
    const double fraction = fillFraction(m_value, m_lower, m_upper);
    // Off screen there is nothing to watch: show the end state at once.
    if (animated && m_animated && isVisible())
        m_fill.animateTo(fraction, fillSpring);
    else
        m_fill.setImmediately(fraction);
    // The thumb is placed from m_value, not from the spring, so it needs its own repaint.
    if (m_showThumb)
        update(); // the thumb sits on the value itself
    // Compares the new pixel-rounded width with the last one and repaints only if it changed.
    fillMoved();
}

// The device pixel ratio is held to 1...8. Example: width 101, fill 0.333, ratio 2 gives 67.266,
// rounded to 67 device pixels, which is 33.5 points.
double AnimatedSlider::drawnFillWidth() const {
    const double ratio = SafeNumber::clamp(devicePixelRatioF(), 1, 8, 1);
    return SafeNumber::roundToInt(width() * m_fill.scalar() * ratio, 0) / ratio;
}

// Steps that stay on the same device pixel do not repaint.
void AnimatedSlider::fillMoved() {
    const double drawn = drawnFillWidth();
    if (drawn == m_drawnFill)
        return;
    m_drawnFill = drawn;
    update();
}

// setFixedHeight pins the height, updateGeometry tells the layout, and update redraws at the new
// size.
void AnimatedSlider::updateFrame() {
    setFixedHeight(frameHeightPixels());
    updateGeometry();
    update();
}

// Rounded up so the thumb is never clipped: track 3 with a thumb gives 7.5 and then 8, capped at
// the largest size a widget may take.
int AnimatedSlider::frameHeightPixels() const {
    const double height = std::ceil(frameHeight(m_trackHeight, m_showThumb));
    return std::min(SafeNumber::toInt(height, 0), QWIDGETSIZE_MAX);
}
