#pragma once

#include "models/NotchScreenInfo.h"

class ScreenProvider;
class UserDefaults;

// Finds the screen that carries the notch panel and measures its notch. A
// screen without a physical notch gets a virtual one under its top bar, unless
// "requireRealNotch" is set.
namespace NotchDetector {

inline const QString requireRealNotchKey = QStringLiteral("requireRealNotch");

// Reads the screens and "requireRealNotch" now; its only side effect is logging.
// The empty info means that no screen can carry the panel.
NotchScreenInfo detectNotch(const ScreenProvider& screens, const UserDefaults& defaults);

} // namespace NotchDetector
