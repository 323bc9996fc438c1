#pragma once

#include "models/MediaInfo.h"

class MediaManager;

#include <QString>

#include <optional>

// The menu entries the now-playing views offer.
namespace MediaMenus {

// "Open in " and the playing application's name, as a menu shows it
// literally ("&" is no shortcut marker, a tab starts no shortcut column);
// nothing unless both the title and the application name are non-empty.
std::optional<QString> openInAppText(const MediaInfo& media);
// The same for what the manager shows, and only while the playing
// application can be brought forward: an item that does nothing is not offered.
std::optional<QString> openInAppText(const MediaManager& media);

} // namespace MediaMenus
