/*
 * Paints the four timer faces and animates the progress they show. setState stores the state and,
 * when the target progress changes, starts a linear tween from the currently shown progress. A 16
 * ms QTimer calls frame, which feeds the real time since the last frame into advanceAnimations
 * until the tween reaches its target and stops the timer. paintEvent dispatches on m_style; every
 * painter centres its content, and the ring and analog faces take their diameter from dialSize.
 * The accessible name is computed on demand from the stored state.
 */
#include "features/pomodoro/PomodoroFaceView.h"

#include "extensions/NotchColors.h"
#include "support/SafeNumber.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// About sixty frames a second.
constexpr int kFrameMs = 16;

using Fonts::monoFont;
using Fonts::systemFont;

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

// One line of text centred on `centre`.
void drawLine(QPainter& painter, const QPointF& centre, const QString& text, const QFont& font,
              const QColor& colour) {
    const QFontMetricsF metrics(font);
    // The box is two pixels wider than the measured advance; AlignCenter keeps the text centred
    // inside it.
    const double width = metrics.horizontalAdvance(text) + 2;
    const QRectF box(centre.x() - width / 2, centre.y() - metrics.height() / 2, width,
                     metrics.height());
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

QColor withAlpha(QColor colour, double alpha) {
    // Multiplies the existing alpha instead of replacing it: a colour at 0.5 with alpha 0.5 ends
    // at 0.25.
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

} // namespace

PomodoroFaceView::PomodoroFaceView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pomodoroFace"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_phaseColor = NotchColors::secondary();
    m_animation.setInterval(kFrameMs);
    connect(&m_animation, &QTimer::timeout, this, &PomodoroFaceView::frame);
    // Every face shows the phase and the time left.
    Accessibility::describe(this, {.role = QAccessible::StaticText, .name = [this] {
                                       return QStringLiteral("%1, %2").arg(
                                           PomodoroPhases::label(m_state.phase),
                                           m_state.formattedTimeRemaining());
                                   }});
}

void PomodoroFaceView::setStyle(PomodoroTimerStyle style) {
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void PomodoroFaceView::setPhaseColor(const QColor& color) {
    if (color == m_phaseColor)
        return;
    m_phaseColor = color;
    update();
}

void PomodoroFaceView::setMaxSize(double side) {
    // Negative sides become 0, and a non-finite side means "no limit" beyond faceCap: -10 gives 0,
    // NaN gives 80.
    const double usable = std::isfinite(side) ? std::max(0.0, side) : faceCap;
    if (usable == m_maxSize)
        return;
    m_maxSize = usable;
    update();
}

void PomodoroFaceView::setState(const PomodoroState& state) {
    // Tracks only the two things the accessible name shows, so most ticks announce a change only
    // when the time text actually changes.
    const bool renamed = state.phase != m_state.phase ||
                         state.formattedTimeRemaining() != m_state.formattedTimeRemaining();
    m_state = state;
    if (renamed)
        Accessibility::nameChanged(this);
    const double target = state.progress();
    if (target != m_targetProgress) {
        // The tween starts from what is on screen, not from the old target, so a new state
        // arriving mid-tween carries on without a jump.
        m_fromProgress = m_shownProgress;
        m_targetProgress = target;
        m_elapsed = 0;
        // On the ring at dialSize 80 the arc travels π·80 ≈ 251 px: a step of 0.001 (0.25 px)
        // snaps, while 0.01 (2.5 px) animates. The minimal face travels 0, so every change snaps.
        if (std::abs(target - m_shownProgress) * progressTravel() < 0.5) {
            // Less than half a pixel to go: nothing to animate.
            m_shownProgress = target;
            m_animation.stop();
        } else {
            // Restarting the clock makes the first frame measure only the time since now.
            m_frameClock.start();
            m_animation.start();
        }
    }
    update();
}

double PomodoroFaceView::dialSize() const {
    return std::min(m_maxSize, faceCap);
}

double PomodoroFaceView::progressTravel() const {
    switch (m_style) {
    case PomodoroTimerStyle::digital:
        // The same bar width that paintDigital draws.
        return std::min(barMaxWidth, double(width()));
    case PomodoroTimerStyle::ring:
        return M_PI * dialSize();
    case PomodoroTimerStyle::analog:
        // The hand is s/2 - 10 long, so its tip travels π·(s - 20) around a full turn.
        return M_PI * std::max(0.0, dialSize() - 20);
    case PomodoroTimerStyle::minimal:
        break;
    }
    return 0;
}

int PomodoroFaceView::timeTextSize() const {
    switch (m_style) {
    case PomodoroTimerStyle::digital:
        return 36;
    case PomodoroTimerStyle::ring:
        // At dialSize 80 the ring's time is 18 px; at 60 or less it is 14 px.
        return dialSize() > 60 ? 18 : 14;
    case PomodoroTimerStyle::analog:
        return 10;
    case PomodoroTimerStyle::minimal:
        break;
    }
    return 44;
}

QFont PomodoroFaceView::timeFont() const {
    switch (m_style) {
    case PomodoroTimerStyle::digital:
        return monoFont(timeTextSize(), QFont::Light);
    case PomodoroTimerStyle::ring:
    case PomodoroTimerStyle::analog:
        return monoFont(timeTextSize(), QFont::Medium);
    case PomodoroTimerStyle::minimal:
        break;
    }
    return monoFont(timeTextSize(), QFont::ExtraLight);
}

void PomodoroFaceView::advanceAnimations(double seconds) {
    // Calls made while no tween runs leave the shown value alone, and negative or non-finite steps
    // are rejected.
    if (!m_animation.isActive() || !std::isfinite(seconds) || seconds < 0)
        return;
    m_elapsed += seconds;
    // From 0.2 to 0.4, after 0.25 s t is 0.5 and 0.3 is shown; at 0.5 s or later t clamps to 1,
    // the target is set exactly and the timer stops.
    const double t = std::min(1.0, m_elapsed / progressSeconds);
    m_shownProgress = m_fromProgress + (m_targetProgress - m_fromProgress) * t;
    if (t >= 1) {
        m_shownProgress = m_targetProgress;
        m_animation.stop();
    }
    update();
}

void PomodoroFaceView::frame() {
    // restart returns the milliseconds since the previous start, so a late frame advances by the
    // real gap rather than the nominal 16 ms.
    const double seconds = double(m_frameClock.restart()) / 1000.0;
    advanceAnimations(seconds);
}

void PomodoroFaceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    switch (m_style) {
    case PomodoroTimerStyle::digital:
        paintDigital(painter);
        break;
    case PomodoroTimerStyle::ring:
        paintRing(painter);
        break;
    case PomodoroTimerStyle::analog:
        paintAnalog(painter);
        break;
    case PomodoroTimerStyle::minimal:
        paintMinimal(painter);
        break;
    }
}

void PomodoroFaceView::paintDigital(QPainter& painter) const {
    const QFont figures = timeFont();
    const QFont labelFont = systemFont(12, QFont::Medium);
    constexpr double spacing = 4;
    const double timeHeight = lineHeight(figures);
    const double labelHeight = lineHeight(labelFont);
    const double barBlock = barHeight + 4; // 4 of padding above the bar
    const double total = timeHeight + spacing + labelHeight + spacing + barBlock;
    const double cx = width() / 2.0;
    // Time, label and bar are stacked as one block centred vertically; y walks down through it.
    double y = (height() - total) / 2;

    drawLine(painter, QPointF(cx, y + timeHeight / 2), m_state.formattedTimeRemaining(), figures,
             Qt::white);
    y += timeHeight + spacing;
    drawLine(painter, QPointF(cx, y + labelHeight / 2),
             PomodoroPhases::label(m_state.phase).toUpper(), labelFont, m_phaseColor);
    // The extra 4 is the padding above the bar counted in barBlock.
    y += labelHeight + spacing + 4;

    const double barWidth = std::min(barMaxWidth, double(width()));
    const QRectF track(cx - barWidth / 2, y, barWidth, barHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(NotchColors::surface());
    painter.drawRoundedRect(track, barHeight / 2, barHeight / 2);
    // Negative progress draws no fill.
    const double filled = barWidth * std::max(0.0, m_shownProgress);
    if (filled > 0) {
        painter.setBrush(m_phaseColor);
        // While the fill is narrower than barHeight, the x radius shrinks to half the fill: a 2-px
        // fill gets a radius of 1.
        painter.drawRoundedRect(QRectF(track.left(), y, filled, barHeight),
                                std::min(barHeight, filled) / 2, barHeight / 2);
    }
}

void PomodoroFaceView::paintRing(QPainter& painter) const {
    const double s = dialSize();
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF circle(centre.x() - s / 2, centre.y() - s / 2, s, s);

    // The full circle in the surface colour forms the track beneath the arc.
    QPen track(NotchColors::surface(), ringLineWidth, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);

    const double progress = std::clamp(m_shownProgress, 0.0, 1.0);
    if (progress > 0) {
        QPen arc(m_phaseColor, ringLineWidth, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // From the top, clockwise.
        painter.drawArc(circle, 90 * 16, -SafeNumber::roundToInt(progress * 360 * 16, 0));
    }

    const QFont figures = timeFont();
    const QFont labelFont = systemFont(9, QFont::Normal);
    constexpr double spacing = 2;
    const double timeHeight = lineHeight(figures);
    const double labelHeight = lineHeight(labelFont);
    // Time and label form one block centred on the dial's centre.
    const double top = centre.y() - (timeHeight + spacing + labelHeight) / 2;
    drawLine(painter, QPointF(centre.x(), top + timeHeight / 2), m_state.formattedTimeRemaining(),
             figures, Qt::white);
    drawLine(painter, QPointF(centre.x(), top + timeHeight + spacing + labelHeight / 2),
             PomodoroPhases::label(m_state.phase), labelFont, NotchColors::secondary());
}

void PomodoroFaceView::paintAnalog(QPainter& painter) const {
    const double s = dialSize();
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF circle(centre.x() - s / 2, centre.y() - s / 2, s, s);

    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(NotchColors::surface(), 0.5));
    painter.drawEllipse(circle);

    // Twelve ticks, 30° apart, sit 8 px inside the rim; every third one (top, right, bottom, left)
    // is 6 tall, and the rest are 3.
    for (int i = 0; i < 12; ++i) {
        const double tickHeight = i % 3 == 0 ? 6 : 3;
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30.0);
        painter.fillRect(QRectF(-0.5, (8 - s / 2) - tickHeight / 2, 1, tickHeight),
                         NotchColors::tertiary());
        painter.restore();
    }

    // The elapsed part: the arc from the top, closed by its chord.
    const double elapsed = m_state.progress();
    if (elapsed > 0) {
        QPainterPath part;
        part.arcMoveTo(circle, 90);
        // QPainterPath angles are in whole degrees, unlike drawArc; the negative sweep runs
        // clockwise from the top.
        part.arcTo(circle, 90, -elapsed * 360);
        part.closeSubpath();
        painter.setBrush(withAlpha(m_phaseColor, 0.2));
        // The pen is still NoPen from the dial fill, so only the tinted fill is drawn.
        painter.drawPath(part);
    }

    const double handLength = std::max(0.0, s / 2 - 10);
    painter.save();
    painter.translate(centre);
    // Rotation runs clockwise in Qt's y-down coordinates; the hand is drawn upward from the
    // centre, so 0 points to the top.
    painter.rotate(std::clamp(m_shownProgress, 0.0, 1.0) * 360);
    painter.fillRect(QRectF(-1, -handLength, 2, handLength), m_phaseColor);
    painter.restore();

    painter.setBrush(m_phaseColor);
    painter.drawEllipse(centre, 3, 3);

    // The time sits in the lower half, a quarter of the diameter plus 2 below the centre.
    drawLine(painter, QPointF(centre.x(), centre.y() + s / 4 + 2), m_state.formattedTimeRemaining(),
             timeFont(), Qt::white);
}

void PomodoroFaceView::paintMinimal(QPainter& painter) const {
    const QFont figures = timeFont();
    QFont labelFont = systemFont(10, QFont::DemiBold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    constexpr double spacing = 8;
    const double timeHeight = lineHeight(figures);
    const double labelHeight = lineHeight(labelFont);
    const double cx = width() / 2.0;
    // Time and label form one block centred vertically.
    const double top = (height() - (timeHeight + spacing + labelHeight)) / 2;
    drawLine(painter, QPointF(cx, top + timeHeight / 2), m_state.formattedTimeRemaining(), figures,
             Qt::white);
    drawLine(painter, QPointF(cx, top + timeHeight + spacing + labelHeight / 2),
             PomodoroPhases::label(m_state.phase).toUpper(), labelFont, m_phaseColor);
}
