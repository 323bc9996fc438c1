#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;
class ThemeManager;

// Working the notch's controls from the keyboard, and the ring that shows
// which control has it.
//
// Inside a scope (install), the control holding the keyboard is ringed in
// the accent colour. The ring is drawn just outside the control, over the
// scope, so no control needs room or paint of its own for it; it is cut
// where a scrolled list hides the control. Return and Enter press a focused
// button, as Space does. Lists ring their current row themselves, with
// paintRing() in ringColor().
namespace KeyboardFocus {

inline constexpr double ringWidth = 2;
// Between the control's edge and the ring.
inline constexpr double ringGap = 1;

// Rings whatever Tab reaches inside `scope` while it has the keyboard, in
// the theme's accent colour (the application palette's highlight without a
// theme), following its changes.
void install(QWidget* scope, ThemeManager* theme = nullptr);

// The ring colour of the scope `widget` is in; the application palette's
// highlight outside any.
QColor ringColor(const QWidget* widget);

// A ring of ringWidth along the inside of `rect`.
void paintRing(QPainter& painter, const QRectF& rect, double radius, const QColor& color);

// The ring of `control` goes round `outline` instead (a text field's frame).
// `outline` contains the control, or lives as long as it.
void ringAround(QWidget* control, QWidget* outline);

// A control filled with the accent colour: a light ring between it and the
// accent ring sets the two apart.
void setFilledWithAccent(QWidget* control);

// A widget the pointer uses only through its context menu: Tab reaches it,
// and Space or Return opens the menu, as the menu key does.
void opensMenu(QWidget* widget);

// Gives `field` the keyboard a moment after its panel shows (once the panel
// itself has taken it), so typing goes straight into the field.
void takeShortlyAfterShow(QWidget* field);
inline constexpr int showFocusDelayMs = 100;

// When `leaving` holds the keyboard (itself or a widget inside it), hands it
// to `taking` before `leaving` is hidden or goes: the keyboard stays where
// the user was instead of moving on along the Tab chain. `taking` may be a
// widget Tab does not stop at (an empty state); Tab goes on from there.
void handOver(QWidget* leaving, QWidget* taking);

} // namespace KeyboardFocus
