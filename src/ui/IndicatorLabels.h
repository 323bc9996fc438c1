#pragma once

#include <QString>

class QLabel;
class QWidget;

// The parts of the notch's small indicators (the hover bar's widgets, the
// collapsed notch's counts): a dimmed white symbol beside white figures.
namespace IndicatorLabels {

// The symbol `symbolName`, `side` points square, in white at `opacity`.
QLabel* symbol(const QString& objectName, const QString& symbolName, int side, double opacity,
               QWidget* parent);
// Plain white text in the fixed-pitch face, `pixelSize` high, of medium weight.
QLabel* figures(const QString& objectName, int pixelSize, QWidget* parent);

} // namespace IndicatorLabels
