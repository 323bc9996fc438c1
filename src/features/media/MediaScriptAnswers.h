#pragma once

#include "features/media/AppleScriptMediaInfo.h"
#include "platform/MediaScripts.h"

#include <QString>

#include <optional>

// The reading of the answers the players give to the media scripts.
namespace MediaScripts {

// A now-playing answer of `bundleID`'s script as a reading; none for the
// "NOT_RUNNING", "STOPPED" and empty answers and for an answer that does not
// split into that script's fields (six for Music, seven for Spotify, with
// "true" or "false" in the sixth). A number that is not written as a plain
// decimal with a point, is not finite or is negative reads as 0.
std::optional<AppleScriptMediaInfo> parseNowPlaying(const QString& answer, const QString& bundleID,
                                                    const QString& appName);

// Reads a number as the scripts write it; 0 for anything else and for values
// that are negative or not finite.
double parseSeconds(const QString& text);

} // namespace MediaScripts
