/*
 * A widget that animates a row of bars. m_barHeights holds the heights the bars are stepping to,
 * while m_from, m_to and m_progress hold what is on screen. Steps come from the widget's own timer
 * or from a shared FrameTimer. Each step computes new heights with nextHeights and shows them at
 * once; only the sink to rest is eased, by m_barAnimation, over 300 ms. Heights are rounded to
 * device pixels before drawing, and updateIfMoved compares them with m_drawn so that a change too
 * small to see causes no repaint.
 */
#include "features/media/AudioVisualizer.h"

#include "features/media/FrameTimer.h"
#include "support/SafeNumber.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

AudioVisualizer::AudioVisualizer(bool isPlaying, bool isCompact, std::optional<QColor> tintColor,
                                 QWidget* parent)
    : QWidget(parent), m_isPlaying(isPlaying), m_isCompact(isCompact),
      m_tintColor(std::move(tintColor)), m_random(systemRandom()) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Clicks pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);

    m_timer.setInterval(tickIntervalMs);
    // The interval is 33 ms, from integer division of 1000 by 30.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AudioVisualizer::tick);

    m_barAnimation.setStartValue(0.0);
    m_barAnimation.setEndValue(1.0);
    // Each animation value moves the eased mix; a repaint follows only when a rounded bar height
    // changes.
    connect(&m_barAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        updateIfMoved();
    });
}

void AudioVisualizer::setIsPlaying(bool playing) {
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    // While hidden only the flag changes; showEvent starts the steps if the flag is still set.
    if (!isVisible())
        return;
    if (playing)
        startAnimating();
    else
        stopAnimating(true);
}

void AudioVisualizer::setIsCompact(bool compact) {
    if (compact == m_isCompact)
        return;
    m_isCompact = compact;
    // The bar count and maximum height change, so the layout must ask for the size hint again.
    updateGeometry();
    update();
}

void AudioVisualizer::setTintColor(const std::optional<QColor>& color) {
    if (color == m_tintColor)
        return;
    m_tintColor = color;
    update();
}

QColor AudioVisualizer::barColor() const {
    return m_tintColor.value_or(palette().color(QPalette::Highlight));
}

double AudioVisualizer::displayedHeight(int index) const {
    const Geometry bars = geometry(m_isCompact);
    const double from = heightAt(m_from, index, bars);
    const double to = heightAt(m_to, index, bars);
    // A linear mix: from 3 to 13 at progress 0.5 gives 8.
    return from + (to - from) * m_progress;
}

void AudioVisualizer::setBackdrop(const std::optional<QColor>& color) {
    // Only a valid, fully opaque colour is kept; a translucent fill would not cover what lies
    // beneath, so it counts as no backdrop.
    const std::optional<QColor> solid =
        color && color->isValid() && color->alpha() == 255 ? color : std::nullopt;
    if (solid == m_backdrop)
        return;
    m_backdrop = solid;
    // The opaque-paint attribute lets Qt skip repainting the parent under the widget, which holds
    // only while the backdrop fills every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop.has_value());
    update();
}

void AudioVisualizer::setRandomSource(RandomSource source) {
    // An empty function puts the system generator back.
    m_random = source ? std::move(source) : systemRandom();
}

AudioVisualizer::Geometry AudioVisualizer::geometry(bool compact) {
    return compact ? Geometry{5, 2, 2.5, 2, 16} : Geometry{10, 2.5, 3, 3, 32};
}

QList<double> AudioVisualizer::restingHeights(const Geometry& geometry) {
    // A negative bar count gives an empty list instead of failing.
    return QList<double>(std::max(0, geometry.barCount), geometry.restingHeight);
}

double AudioVisualizer::heightAt(const QList<double>& heights, int index,
                                 const Geometry& geometry) {
    // An index outside the list reads the resting height, so a list of the wrong length still
    // draws a full row.
    return index >= 0 && index < heights.size() ? heights[index] : geometry.restingHeight;
}

QList<double> AudioVisualizer::nextHeights(const QList<double>& current, const Geometry& geometry,
                                           const RandomSource& random) {
    QList<double> next;
    next.reserve(std::max(0, geometry.barCount));
    for (int i = 0; i < geometry.barCount; ++i) {
        const double now = heightAt(current, i, geometry);
        // A source that strays outside the range (or gives no number) is held to it.
        const double target =
            SafeNumber::clamp(random(geometry.restingHeight, geometry.maximumHeight),
                              geometry.restingHeight, geometry.maximumHeight, now);
        // Worked step: a bar at 3 with a target of 13 moves to 3 + 10 × 0.35 = 6.5.
        next.append(now + (target - now) * stepFraction);
    }
    return next;
}

AudioVisualizer::RandomSource AudioVisualizer::systemRandom() {
    return [](double lower, double upper) {
        return lower + QRandomGenerator::global()->generateDouble() * (upper - lower);
    };
}

QList<QRectF> AudioVisualizer::barRects(const QList<double>& heights, const Geometry& geometry,
                                        const QSizeF& frame) {
    QList<QRectF> rects;
    if (geometry.barCount <= 0)
        return rects;
    // The group is as tall as its tallest bar, and bottom centres that height: with a frame 32
    // tall and a tallest bar of 16, the bars rest on y = 24 and the group spans 8 to 24.
    double tallest = 0;
    for (int i = 0; i < geometry.barCount; ++i)
        tallest = std::max(tallest, heightAt(heights, i, geometry));
    // The compact row is 5 × 2.5 + 4 × 2 = 20.5 points wide; in a 24-point frame it starts at x =
    // 1.75.
    const double groupWidth =
        geometry.barCount * geometry.barWidth + (geometry.barCount - 1) * geometry.spacing;
    const double left = (frame.width() - groupWidth) / 2;
    const double bottom = (frame.height() + tallest) / 2;
    for (int i = 0; i < geometry.barCount; ++i) {
        // A negative height becomes an empty rectangle, which paintEvent skips.
        const double height = std::max(0.0, heightAt(heights, i, geometry));
        rects.append(QRectF(left + i * (geometry.barWidth + geometry.spacing), bottom - height,
                            geometry.barWidth, height));
    }
    return rects;
}

QList<double> AudioVisualizer::pixelHeights(const QList<double>& heights, double pixelRatio) {
    const double ratio = SafeNumber::clamp(pixelRatio, 1, 8, 1);
    QList<double> rounded;
    rounded.reserve(heights.size());
    for (double height : heights)
        rounded.append(SafeNumber::roundToInt(height * ratio, 0) / ratio);
    return rounded;
}

QSize AudioVisualizer::sizeHint() const {
    const Geometry bars = geometry(m_isCompact);
    // The full row gives 10 × 3 + 9 × 2.5 = 52.5, rounded up to 53 × 32; the compact row gives 21
    // × 16.
    const double width = bars.barCount * bars.barWidth + (bars.barCount - 1) * bars.spacing;
    return QSize(SafeNumber::toInt(std::ceil(width), 0),
                 SafeNumber::toInt(std::ceil(bars.maximumHeight), 0));
}

void AudioVisualizer::paintEvent(QPaintEvent*) {
    const Geometry bars = geometry(m_isCompact);
    QPainter painter(this);
    if (m_backdrop)
        painter.fillRect(rect(), *m_backdrop);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    QColor top = barColor();
    QColor bottom = top;
    // The fade scales the colour's own alpha, so a translucent tint stays proportionally
    // translucent at both ends.
    top.setAlphaF(static_cast<float>(topOpacity * top.alphaF()));
    bottom.setAlphaF(static_cast<float>(bottomOpacity * bottom.alphaF()));
    // Records what is painted, so that updateIfMoved compares later steps against it.
    m_drawn = drawnHeights();
    for (const QRectF& bar : barRects(m_drawn, bars, QSizeF(size()))) {
        if (bar.height() <= 0)
            continue;
        QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        // A radius of half the narrower side gives each bar fully rounded ends.
        const double radius = std::min(bar.width(), bar.height()) / 2;
        QPainterPath path;
        path.addRoundedRect(bar, radius, radius);
        painter.fillPath(path, fill);
    }
}

void AudioVisualizer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every appearance starts from the resting row.
    m_barHeights = restingHeights(geometry(m_isCompact));
    // The resting row is shown at once, not eased in.
    showHeights(m_barHeights);
    if (m_isPlaying)
        startAnimating();
}

void AudioVisualizer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing is on screen, so the bars drop to rest without the eased sink.
    stopAnimating(false);
}

void AudioVisualizer::tick() {
    // The step runs in the timer's own event: a frame takes one pass of the
    // event loop for the step and one for the repaint, no more.
    updateBars();
}

bool AudioVisualizer::isAnimating() const {
    return m_timer.isActive() || (m_sharedTimer && m_sharedTimer->hasJoined(this));
}

void AudioVisualizer::setFrameTimer(FrameTimer* timer) {
    if (timer == m_sharedTimer)
        return;
    // The running state is carried across the switch: the old shared timer is left through hand,
    // and startAnimating joins the new one or restarts the widget's own timer.
    const bool animating = isAnimating();
    m_timer.stop();
    FrameTimer::hand(m_sharedTimer, timer, this, [this] { sharedFrame(); });
    if (animating)
        startAnimating();
}

void AudioVisualizer::sharedFrame() {
    // The frame signal reaches every connected widget; one that has not joined ignores it.
    if (!isAnimating())
        return;
    // A shared timer that runs faster steps the bars on every frame that
    // comes a step's time, less half a frame, after the last step.
    const qint64 due = tickIntervalMs - m_sharedTimer->interval() / 2;
    if (m_sinceStep.isValid() && m_sinceStep.elapsed() < due)
        return;
    m_sinceStep.start();
    tick();
}

void AudioVisualizer::updateBars() {
    // Checked again, because a frame already queued can arrive after a stop.
    if (!m_isPlaying || !isAnimating())
        return;
    m_barHeights = nextHeights(m_barHeights, geometry(m_isCompact), m_random);
    showHeights(m_barHeights);
}

void AudioVisualizer::startAnimating() {
    if (m_sharedTimer) {
        // Starting the clock here makes the first shared step come one step's time after joining.
        m_sinceStep.start();
        m_sharedTimer->join(this, tickIntervalMs);
        return;
    }
    m_timer.start(); // restarts a running timer: never two
}

void AudioVisualizer::stopAnimating(bool animated) {
    m_timer.stop();
    if (m_sharedTimer)
        m_sharedTimer->leave(this);
    // The target becomes the resting row; the sink eases to it from whatever is on screen.
    m_barHeights = restingHeights(geometry(m_isCompact));
    if (animated)
        moveTo(m_barHeights, restAnimationMs, QEasingCurve::OutQuad);
    else
        showHeights(m_barHeights);
}

void AudioVisualizer::moveTo(const QList<double>& target, int durationMs,
                             QEasingCurve::Type curve) {
    // Starting from the heights on screen lets a sink that interrupts another motion continue
    // without a jump.
    m_from = displayedHeights();
    m_to = target;
    m_progress = 0;
    m_barAnimation.stop();
    m_barAnimation.setDuration(durationMs);
    m_barAnimation.setEasingCurve(curve);
    m_barAnimation.start();
}

void AudioVisualizer::showHeights(const QList<double>& heights) {
    // Showing heights ends any running sink, for example when playback resumes during it.
    m_barAnimation.stop();
    m_from = heights;
    m_to = heights;
    m_progress = 1;
    updateIfMoved();
}

QList<double> AudioVisualizer::drawnHeights() const {
    return pixelHeights(displayedHeights(), devicePixelRatioF());
}

void AudioVisualizer::updateIfMoved() {
    const QList<double> drawn = drawnHeights();
    if (drawn == m_drawn)
        return;
    // Marked as drawn now: steps that come before the paint compare with it.
    m_drawn = drawn;
    update();
}

QList<double> AudioVisualizer::displayedHeights() const {
    // The count follows the current geometry, so after a compact switch missing entries read as
    // resting.
    const int count = geometry(m_isCompact).barCount;
    QList<double> heights;
    heights.reserve(count);
    for (int i = 0; i < count; ++i)
        heights.append(displayedHeight(i));
    return heights;
}
