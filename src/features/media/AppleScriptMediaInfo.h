#pragma once

#include <QString>

#include <optional>

// One reading of what a media application plays, from its now-playing script
// or from Spotify's playback notification.
struct AppleScriptMediaInfo {
    QString title;
    QString artist;
    QString album;
    double duration = 0; // seconds
    double elapsed = 0;  // seconds
    bool isPlaying = false;
    QString bundleID; // "com.spotify.client" or "com.apple.Music"
    QString appName;  // "Spotify" or "Music"
    // Spotify's cover address; none for Music and for notification readings.
    std::optional<QString> artworkURL;

    bool operator==(const AppleScriptMediaInfo&) const = default;
};
