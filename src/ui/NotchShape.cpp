#include "ui/NotchShape.h"

#include "support/SafeNumber.h"

#include <QLineF>

#include <cmath>
#include <numbers>

namespace {

double lengthOf(QPointF vector) {
    return std::hypot(vector.x(), vector.y());
}

// Angle of `point` seen from `centre`, in degrees as QPainterPath::arcTo
// counts them (anticlockwise on screen, 0 at three o'clock).
double screenAngle(QPointF centre, QPointF point) {
    return std::atan2(-(point.y() - centre.y()), point.x() - centre.x()) * 180 / std::numbers::pi;
}

// An arc of `radius` tangent to the line from the current point to `corner`
// and to the line from `corner` to `next`, joined to the current point by a
// straight line. Without a usable radius or angle it is a line to `corner`.
void arcToTangents(QPainterPath& path, QPointF corner, QPointF next, double radius) {
    const QPointF back = path.currentPosition() - corner;
    const QPointF ahead = next - corner;
    const double backLength = lengthOf(back);
    const double aheadLength = lengthOf(ahead);
    if (!(radius > 0) || backLength == 0 || aheadLength == 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF u1 = back / backLength;
    const QPointF u2 = ahead / aheadLength;
    const double cosine = std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0);
    const double angle = std::acos(cosine);
    const double halfSine = std::sin(angle / 2);
    const double halfTangent = std::tan(angle / 2);
    if (halfSine < 1e-9 || halfTangent < 1e-9 || std::abs(std::sin(angle)) < 1e-9) {
        path.lineTo(corner); // the lines are parallel: no arc fits
        return;
    }
    const double tangentDistance = radius / halfTangent;
    const QPointF start = corner + u1 * tangentDistance;
    const QPointF end = corner + u2 * tangentDistance;
    const QPointF bisector = (u1 + u2) / lengthOf(u1 + u2);
    const QPointF centre = corner + bisector * (radius / halfSine);

    const double startAngle = screenAngle(centre, start);
    double sweep = screenAngle(centre, end) - startAngle;
    while (sweep > 180)
        sweep -= 360;
    while (sweep <= -180)
        sweep += 360;
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startAngle,
               sweep);
}

double finiteOrZero(double value) {
    return SafeNumber::finiteOr(value, 0);
}

} // namespace

QPainterPath NotchShape::path(const QRectF& rect) const {
    const double r = std::max(0.0, finiteOrZero(bottomCornerRadius));
    const double f = finiteOrZero(topFlare);
    const double i = finiteOrZero(bodyInset);
    const double minX = rect.left();
    const double minY = rect.top();
    const double maxX = rect.right();
    const double maxY = rect.bottom();
    const bool curved = i > straightFlareLimit;

    QPainterPath path;
    path.moveTo(minX, minY);
    path.lineTo(maxX, minY);
    if (curved)
        path.quadTo(QPointF(maxX - i, minY), QPointF(maxX - i, minY + f));
    else
        path.lineTo(maxX, minY + f);
    path.lineTo(maxX - i, maxY - r);
    arcToTangents(path, QPointF(maxX - i, maxY), QPointF(maxX - i - r, maxY), r);
    path.lineTo(minX + i + r, maxY);
    arcToTangents(path, QPointF(minX + i, maxY), QPointF(minX + i, maxY - r), r);
    path.lineTo(minX + i, minY + f);
    if (curved)
        path.quadTo(QPointF(minX + i, minY), QPointF(minX, minY));
    else
        path.lineTo(minX, minY);
    path.closeSubpath();
    return path;
}

void NotchShape::setAnimatableData(const QList<double>& data) {
    if (data.size() != 2)
        return;
    topFlare = data[0];
    bodyInset = data[1];
}
