#pragma once

#include "models/MediaInfo.h"

#include <QString>

#include <optional>

// The menu entries the now-playing views offer.
namespace MediaMenus {

// "Open in " and the playing application's name, as a menu shows it
// literally ("&" is no shortcut marker, a tab starts no shortcut column);
// nothing unless both the title and the application name are non-empty.
std::optional<QString> openInAppText(const MediaInfo& media);

} // namespace MediaMenus
