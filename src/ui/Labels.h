#pragma once

#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

// Labels of the notch's views. The small indicators (the hover bar's widgets,
// the collapsed notch's counts) show a dimmed white symbol beside white figures.
namespace Labels {

// Plain text in `font` and `colour`.
QLabel* text(const QString& objectName, const QFont& font, const QColor& colour, QWidget* parent);

// Sets the text colour, leaving the label untouched when it already has it.
void setColour(QLabel* label, const QColor& colour);

// The symbol `symbolName`, `side` points square, in white at `opacity`.
QLabel* symbol(const QString& objectName, const QString& symbolName, int side, double opacity,
               QWidget* parent);
// Plain white text in the fixed-pitch face, `pixelSize` high, of medium weight.
QLabel* figures(const QString& objectName, int pixelSize, QWidget* parent);

} // namespace Labels
