/*
 * Formats a rectangle for the logs, for example {{0, 25}, {800, 600}}.
 */
#include "models/ScreenDescription.h"

QString describeRect(const QRectF& rect) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}
