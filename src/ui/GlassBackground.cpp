/*
 * Paints a translucent white rounded rectangle, with an optional white hairline, either into the
 * widget on each paint event or into any painter through the static paint(). The setters store the
 * radius or border flag and ask for a repaint only when the value changes.
 */
#include "ui/GlassBackground.h"

#include "support/SafeNumber.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    // The radius is capped at half the shorter side, and at zero for an empty or inverted rect,
    // because a rounded rect cannot round more than that.
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const double r = std::clamp(radius, 0.0, std::max(0.0, limit));
    path.addRoundedRect(rect, r, r);
    return path;
}

} // namespace

GlassBackground::GlassBackground(QWidget* parent) : QWidget(parent) {}

GlassBackground::GlassBackground(double cornerRadius, double opacity, bool showBorder,
                                 QWidget* parent)
    : QWidget(parent), m_opacity(opacity), m_showBorder(showBorder) {
    setCornerRadius(cornerRadius);
}

void GlassBackground::setCornerRadius(double radius) {
    // Negative radii, and those finiteOr does not pass, become 0 before the equality check.
    const double sane = std::max(0.0, SafeNumber::finiteOr(radius, 0));
    if (sane == m_cornerRadius)
        return;
    m_cornerRadius = sane;
    update();
}

void GlassBackground::setShowBorder(bool show) {
    if (show == m_showBorder)
        return;
    m_showBorder = show;
    update();
}

void GlassBackground::paint(QPainter& painter, const QRectF& rect, double cornerRadius,
                            bool showBorder) {
    const double radius = std::max(0.0, SafeNumber::finiteOr(cornerRadius, 0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    QColor fill(Qt::white);
    fill.setAlphaF(fillOpacity);
    painter.fillPath(roundedRect(rect, radius), fill);
    if (showBorder) {
        QColor line(Qt::white);
        line.setAlphaF(borderOpacity);
        QPen pen(line, borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so insetting by half its width keeps the hairline inside
        // rect, and shrinking the radius by the same half keeps it concentric with the fill:
        // radius 10 with width 0.5 strokes at 9.75.
        const double half = borderWidth / 2;
        painter.drawPath(
            roundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
    }
    painter.restore();
}

void GlassBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_cornerRadius, m_showBorder);
}
