/*
 * Draws one line of text that, when wider than the widget, scrolls left in an endless loop of two
 * copies separated by a gap. The offset is computed from the clock's elapsed time, not summed per
 * frame, so late or missed frames do not slow the scroll. Frames come from the widget's own timer
 * or a shared FrameTimer, spaced at one device pixel of travel. The text is rendered once into
 * m_picture, cached per pixel ratio, and each paint copies the visible part into m_layer before
 * fading its edges. measure recomputes the shown text and its width, and updateAnimation starts or
 * stops scrolling after resize, show and hide.
 */
#include "features/media/MarqueeText.h"

#include "ui/TextBaseline.h"

#include "features/media/FrameTimer.h"
#include "support/BoundedText.h"
#include "support/SafeNumber.h"
#include "ui/Accessibility.h"
#include "ui/EdgeFade.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

double steadySeconds() {
    using namespace std::chrono;
    // A steady clock, so changes to the wall clock do not make the text jump.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Device pixels per point, held to what screens have.
double sanePixelRatio(double ratio) {
    return SafeNumber::clamp(ratio, 1, 8, 1);
}

} // namespace

MarqueeText::MarqueeText(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color), m_clock(steadySeconds) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(frameHeight);
    QWidget::setFont(font);
    // Its line's top sits at the top of the frame.
    setProperty(TextBaseline::property, QFontMetricsF(font).ascent());

    connect(&m_frameTimer, &QTimer::timeout, this, &MarqueeText::advanceFrame);

    m_restartTimer.setSingleShot(true);
    m_restartTimer.setInterval(restartDelayMs);
    connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        // Checked again because the text, the width or the visibility may change during the delay.
        if (isScrolling() && isVisible())
            startAnimation();
    });

    measure();
    // The accessible name is read from the current text each time it is asked for, bounded in
    // length.
    Accessibility::describe(this, {.role = QAccessible::StaticText,
                                   .name = [this] { return Accessibility::boundedName(m_text); }});
}

void MarqueeText::setText(const QString& text) {
    if (text == m_text)
        return;
    const bool wasScrolling = isScrolling() && isVisible();
    m_text = text;
    measure();
    // The offset returns to 0, so the new text is shown from its start and held still for the
    // restart delay.
    resetAnimation();
    if (wasScrolling) {
        // The scrolling content stays; it resumes for the new text shortly.
        m_restartTimer.start();
    } else {
        updateAnimation();
    }
    update();
    Accessibility::nameChanged(this);
}

void MarqueeText::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    // The cached picture was drawn in the old colour; it is rebuilt at the next paint.
    m_picture = QImage();
    update();
}

bool MarqueeText::shouldScroll(double textWidth, double availableWidth) {
    // Strict: a text exactly as wide as the space stays still.
    return availableWidth < textWidth;
}

double MarqueeText::cycleLength(double textWidth) {
    // The negated comparison also catches NaN, so zero, negative and non-finite widths give no
    // cycle.
    if (!(textWidth > 0) || !std::isfinite(textWidth))
        return 0;
    // After one cycle the second copy stands where the first began, so the loop joins without a
    // jump.
    return textWidth + gap;
}

double MarqueeText::cycleDuration(double textWidth) {
    return cycleLength(textWidth) / speed;
}

double MarqueeText::offsetAt(double textWidth, double seconds) {
    const double length = cycleLength(textWidth);
    if (length <= 0 || !(seconds > 0) || !std::isfinite(seconds))
        return 0;
    // fmod wraps the travel: with a cycle of 100 points, a travel of 250 points gives an offset of
    // −50.
    return -std::fmod(seconds * speed, length);
}

int MarqueeText::frameIntervalMs(double pixelRatio) {
    // One device pixel of travel per frame: 1000 / (speed × ratio) ms, so doubling the ratio
    // halves the interval, never below 1 ms.
    return std::max(1, SafeNumber::roundToInt(1000 / (speed * sanePixelRatio(pixelRatio)), 1));
}

void MarqueeText::setClock(std::function<double()> seconds) {
    // An empty function restores the steady clock; the loop restarts on the new clock so elapsed
    // times stay consistent.
    m_clock = seconds ? std::move(seconds) : std::function<double()>(steadySeconds);
    m_loopStart = m_clock();
}

bool MarqueeText::isAnimating() const {
    return m_frameTimer.isActive() || (m_sharedTimer && m_sharedTimer->hasJoined(this));
}

void MarqueeText::setFrameTimer(FrameTimer* timer) {
    if (timer == m_sharedTimer)
        return;
    // Whether it was running is carried across the switch; runFrames then joins the new timer or
    // starts the widget's own.
    const bool animating = isAnimating();
    m_frameTimer.stop();
    FrameTimer::hand(m_sharedTimer, timer, this, [this] { advanceFrame(); });
    if (animating)
        runFrames(frameIntervalMs(devicePixelRatioF()));
}

void MarqueeText::runFrames(int intervalMs) {
    if (m_sharedTimer)
        m_sharedTimer->join(this, intervalMs);
    else if (!m_frameTimer.isActive() || m_frameTimer.interval() != intervalMs)
        m_frameTimer.start(intervalMs);
}

void MarqueeText::advanceFrame() {
    if (!isAnimating())
        return;
    const double ratio = sanePixelRatio(devicePixelRatioF());
    // A move to a screen of another density changes the pixel's travel time.
    const int interval = frameIntervalMs(ratio);
    if (m_sharedTimer)
        m_sharedTimer->join(this, interval);
    else if (m_frameTimer.interval() != interval)
        m_frameTimer.setInterval(interval);
    // Taken from elapsed time: skipped frames shorten nothing.
    const double shift = offsetAt(m_textWidth, m_clock() - m_loopStart);
    // Snapped to a device pixel: at ratio 2 a shift of −10.3 becomes −20.6, which rounds to −21
    // and gives −10.5.
    const double snapped = SafeNumber::roundToInt(shift * ratio, 0) / ratio;
    if (snapped == m_offset)
        return;
    m_offset = snapped;
    update();
}

QString MarqueeText::singleLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

QSize MarqueeText::sizeHint() const {
    return QSize(SafeNumber::toInt(std::ceil(m_textWidth), 0), frameHeight);
}

QSize MarqueeText::minimumSizeHint() const {
    return QSize(0, frameHeight);
}

void MarqueeText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect());
    if (!isScrolling()) {
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font());
        painter.setPen(m_color);
        // The line's top sits at the top of the frame; a taller line is cut at the bottom.
        const QFontMetricsF metrics(font());
        if (m_stillWidth != width()) {
            m_stillWidth = width();
            // Elided only when the width changed; measure sets m_stillWidth to −1 to force a new
            // elision.
            m_stillText = metrics.elidedText(m_shownText, Qt::ElideRight, width());
        }
        painter.drawText(QPointF(0, metrics.ascent()), m_stillText);
        return;
    }
    const QImage& image = picture();
    if (image.isNull())
        return;
    // The frame's worth of the line is put together in a layer of the
    // widget's size, whose two ends then fade out: the text is not cut
    // mid-letter at the edges.
    const double ratio = image.devicePixelRatio();
    // The layer is measured in device pixels: a 100-point width at ratio 2 is 200 pixels.
    const QSize layerSize(SafeNumber::toInt(std::ceil(width() * ratio), 0),
                          SafeNumber::toInt(std::ceil(frameHeight * ratio), 0));
    if (layerSize.isEmpty())
        return;
    // Reallocated only when its size or ratio changes; otherwise cleared and reused.
    if (m_layer.size() != layerSize || m_layer.devicePixelRatio() != ratio) {
        m_layer = QImage(layerSize, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(ratio);
    }
    m_layer.fill(Qt::transparent);
    QPainter layer(&m_layer);
    // Of each copy, only the part inside the frame is drawn.
    for (const double left : {m_offset, m_offset + m_textWidth + gap}) {
        // from cuts off what lies left of the frame, to what lies right of it: in a 100-point
        // frame, a 150-point text at offset −120 draws its points 120 to 150 at x 0 to 30.
        const double from = std::max(0.0, -left);
        const double to = std::min(m_textWidth, width() - left);
        if (to <= from)
            continue;
        const QRectF target(left + from, 0, to - from, frameHeight);
        // The source is in the picture's device pixels.
        const QRectF source(from * ratio, 0, (to - from) * ratio, frameHeight * ratio);
        layer.drawImage(target, image, source);
    }
    // The fade is applied to the layer alone, so it thins the text and not what lies beneath.
    EdgeFade::apply(layer, QRectF(0, 0, width(), frameHeight));
    layer.end();
    painter.drawImage(QPointF(0, 0), m_layer);
}

const QImage& MarqueeText::picture() {
    const double ratio = devicePixelRatioF();
    // The cache holds until the ratio changes; measure and setColor clear it.
    if (!m_picture.isNull() && m_picture.devicePixelRatio() == ratio)
        return m_picture;
    const int pixelWidth = SafeNumber::toInt(std::ceil(m_textWidth * ratio), 0);
    const int pixelHeight = SafeNumber::toInt(std::ceil(frameHeight * ratio), 0);
    // A text of no width gives a null picture, and paintEvent then draws nothing.
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        m_picture = QImage();
        return m_picture;
    }
    m_picture = QImage(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font());
    painter.setPen(m_color);
    painter.drawText(QPointF(0, QFontMetricsF(font()).ascent()), m_shownText);
    return m_picture;
}

void MarqueeText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can switch between still and scrolling.
    updateAnimation();
}

void MarqueeText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateAnimation();
}

void MarqueeText::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateAnimation();
}

void MarqueeText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    const bool wasAnimating = isAnimating();
    measure();
    // The cycle length changed, so the loop restarts at offset 0 instead of jumping to a new
    // phase.
    if (wasAnimating && isScrolling())
        startAnimation(); // the loop length follows the new width
    else
        updateAnimation();
    update();
}

void MarqueeText::measure() {
    const QFontMetricsF metrics(font());
    // The text is cut to a bounded number of characters before line breaks and tabs become spaces.
    m_shownText = singleLine(BoundedText::head(m_text, BoundedText::lineCharacters));
    double width = metrics.horizontalAdvance(m_shownText);
    // Capped at maxShownWidth, which bounds the picture's width.
    if (width > maxShownWidth) {
        m_shownText = metrics.elidedText(m_shownText, Qt::ElideRight, maxShownWidth);
        width = metrics.horizontalAdvance(m_shownText);
    }
    // A non-finite or non-positive width counts as 0, which never scrolls.
    m_textWidth = std::isfinite(width) && width > 0 ? width : 0;
    m_picture = QImage();
    // Both caches are dropped: the picture and the elided still text.
    m_stillWidth = -1;
    updateGeometry();
}

void MarqueeText::updateAnimation() {
    if (!isScrolling() || !isVisible()) {
        m_restartTimer.stop();
        resetAnimation();
        return;
    }
    // A pending restart is left to start the animation itself.
    if (!isAnimating() && !m_restartTimer.isActive())
        startAnimation();
}

void MarqueeText::startAnimation() {
    const double length = cycleLength(m_textWidth);
    // A text of no width gives a cycle of 0, so there is nothing to scroll.
    if (length <= gap)
        return;
    m_offset = 0;
    m_loopStart = m_clock();
    // Stopped first, so runFrames starts the own timer afresh in step with the new loop start.
    m_frameTimer.stop();
    runFrames(frameIntervalMs(devicePixelRatioF()));
    update();
}

void MarqueeText::resetAnimation() {
    m_frameTimer.stop();
    if (m_sharedTimer)
        m_sharedTimer->leave(this);
    // At offset 0 the text is drawn from its start until scrolling resumes.
    m_offset = 0;
    update();
}
