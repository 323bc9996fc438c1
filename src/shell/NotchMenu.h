#pragma once

#include <QPoint>

#include <functional>

class QMenu;
class QWidget;

// The notch's own context menu, the same wherever the notch is right-clicked
// (the closed notch, the hover bar, an empty part of the expanded panel): the
// one item "Settings...", which runs `openSettings`. The menu belongs to
// `owner`, so it comes in the notch's colours, opens at `globalPosition` and
// deletes itself once closed.
//
// Where `statusMenu` gives a menu (the program's status menu, on a desktop
// with no tray to show it), that menu opens at `globalPosition` instead, as
// it is: it stays its owner's once closed.
namespace NotchMenu {

inline constexpr const char* objectName = "notchMenu";

QMenu* popup(QWidget* owner, const QPoint& globalPosition, std::function<void()> openSettings,
             const std::function<QMenu*()>& statusMenu = {});

} // namespace NotchMenu
