#pragma once

#include <QRectF>

class QPainter;
class QWidget;

// Modifiers that any view can take.
namespace ViewModifiers {

inline constexpr double glassFillOpacity = 0.06;
inline constexpr double glassBorderOpacity = 0.1;
inline constexpr double glassBorderWidth = 0.5;

// The shared translucent panel background, always bordered: white at
// glassFillOpacity with a white hairline along its edge, inside `rect`.
void paintGlassBackground(QPainter& painter, const QRectF& rect, double cornerRadius);

// Puts that background behind `widget`: it is drawn under the widget's own
// painting and its children, over its whole rect, for as long as the widget
// lives. Calling it again changes the radius.
void glassBackground(QWidget* widget, double cornerRadius);

} // namespace ViewModifiers
