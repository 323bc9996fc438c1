#pragma once

#include <QColor>

#include <functional>

class QWidget;

// The notch's pop-ups in the notch's own colours. Every context menu whose
// owner lies inside an adopted root, and every tooltip that such a widget
// shows, is dark with light text and rounded corners; a menu's check marks
// are in the accent colour and the item under the pointer is lit. Pop-ups of
// every other window (the Settings window, the tray) keep the desktop's look.
namespace PopupStyle {

inline constexpr double menuCornerRadius = 8;
inline constexpr double tipCornerRadius = 6;

// The pop-ups' background and text, and the text of a menu entry that is
// off. An entry that is off still takes the keyboard (so a screen reader
// reaches it) and tells assistive tools its tooltip as its description.
QColor background();
QColor text();
QColor disabledText();

// Makes `root` and everything inside it open its pop-ups in the notch's
// look; `accent` gives the accent colour each time a menu opens. Pop-ups
// follow the root's window: on a translucent window their corners are
// drawn smooth, elsewhere they are cut with a mask.
void adopt(QWidget* root, std::function<QColor()> accent);

// Whether `widget` lies inside an adopted root.
bool isAdopted(const QWidget* widget);

} // namespace PopupStyle
