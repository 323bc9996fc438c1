/*
 * Fades the left and right ends of what a painter has already drawn into an area. It does this by
 * masking with DestinationIn, which keeps the destination only as far as the drawn source is
 * opaque. Each ramp runs from transparent at the edge to opaque black inside it.
 */
#include "ui/EdgeFade.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

void EdgeFade::apply(QPainter& painter, const QRectF& area, double fadeWidth) {
    if (!std::isfinite(fadeWidth) || fadeWidth <= 0 || area.isEmpty())
        return;
    // Each ramp is at most half the width: an area 16 wide with a fade of 10 gets two ramps of 8
    // that meet in the middle.
    const double stretch = std::min(fadeWidth, area.width() / 2);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.setPen(Qt::NoPen);
    const auto fade = [&painter, &area](double outer, double inner) {
        QLinearGradient ramp(outer, 0, inner, 0);
        ramp.setColorAt(0, Qt::transparent);
        ramp.setColorAt(1, Qt::black);
        const double left = std::min(outer, inner);
        painter.fillRect(QRectF(left, area.top(), std::abs(inner - outer), area.height()), ramp);
    };
    fade(area.left(), area.left() + stretch);
    fade(area.right(), area.right() - stretch);
    painter.restore();
}
