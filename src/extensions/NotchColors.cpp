/*
 * Supplies the notch panel's colours. The greys and white are built once in function-local statics
 * and returned by value, and the system colours are built anew on every call. adaptiveAccent reads
 * an image's centre pixel and falls back to accent().
 */
#include "extensions/NotchColors.h"

#include <QImage>

namespace NotchColors {

namespace {
// Equal red, green and blue at full opacity; level is a fraction from 0 to 1, e.g. 0.12 gives a
// near-black grey.
QColor grey(float level) {
    return QColor::fromRgbF(level, level, level, 1.0f);
}
} // namespace

QColor surface() {
    // Built on the first call only; every later call returns a copy of it.
    static const QColor color = grey(0.12f);
    return color;
}

QColor accent() {
    static const QColor color(Qt::white);
    return color;
}

QColor secondary() {
    static const QColor color = grey(0.6f);
    return color;
}

QColor tertiary() {
    static const QColor color = grey(0.35f);
    return color;
}

QColor adaptiveAccent(const QImage* image) {
    if (!image || image->width() < 1 || image->height() < 1)
        return accent();
    // Integer division picks the centre, e.g. pixel (2, 2) for a 5×4 image and (0, 0) for a 1×1
    // image.
    const QColor pixel = image->pixelColor(image->width() / 2, image->height() / 2);
    // An invalid colour from pixelColor falls back to the accent as well.
    if (!pixel.isValid())
        return accent();
    return pixel.toRgb();
}

QColor systemRed() {
    return QColor(255, 69, 58);
}
QColor systemGreen() {
    return QColor(48, 209, 88);
}
QColor systemYellow() {
    return QColor(255, 214, 10);
}
QColor systemOrange() {
    return QColor(255, 159, 10);
}
QColor systemBlue() {
    return QColor(10, 132, 255);
}
QColor systemCyan() {
    return QColor(100, 210, 255);
}
QColor systemGray() {
    return QColor(142, 142, 147);
}

} // namespace NotchColors
