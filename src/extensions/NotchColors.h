#pragma once

#include <QColor>

class QImage;

// The fixed palette of the notch panel, shared by every feature view.
namespace NotchColors {

QColor surface();   // grey, white level 0.12
QColor accent();    // white
QColor secondary(); // grey, white level 0.6 (secondary texts, inactive symbols)
QColor tertiary();  // grey, white level 0.35 (tertiary texts and symbols)

// The system colours as they look on the dark notch.
QColor systemRed();
QColor systemGreen();
QColor systemYellow();
QColor systemOrange();
QColor systemBlue();
QColor systemCyan();
QColor systemGray();

// The colour of the image's centre pixel, e.g. the tint taken from album
// artwork; accent() when there is no image or it has no pixels.
QColor adaptiveAccent(const QImage* image);

} // namespace NotchColors
