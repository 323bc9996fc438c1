#pragma once

#include "models/NotchScreenInfo.h"

class ScreenProvider;
class UserDefaults;

// Finds the screen that carries the notch panel and measures its notch. A
// screen without a physical notch gets a virtual one under its top bar.
//
// Linux screens report no notch, so a setting that asked for a physical one
// would only hide the panel for good: a "requireRealNotch" left in the
// settings by another system is not read, and no setting changes the result.
namespace NotchDetector {

// Reads the screens now; its only side effect is logging. The empty info
// means that no screen can carry the panel (there is none). A detection that
// finds just what the previous one found logs at debug level only, so that
// callers may detect as often as they like without filling the journal.
NotchScreenInfo detectNotch(const ScreenProvider& screens, const UserDefaults& defaults);

} // namespace NotchDetector
