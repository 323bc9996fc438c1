#pragma once

#include <QString>

// The scripts the media feature sends to Spotify and Music, and the reading
// of their answers. The texts are the protocol with the two players and stay
// exactly as they are: lines joined by one line feed, none after the last.
namespace MediaScripts {

inline const QString spotifyBundleID = QStringLiteral("com.spotify.client");
inline const QString musicBundleID = QStringLiteral("com.apple.Music");

// "Spotify" for Spotify, "Music" for Music, the identifier itself otherwise.
QString applicationName(const QString& bundleID);

// Answer "NOT_RUNNING", "STOPPED", or the reading: title, artist, album,
// duration and position in seconds, "true"/"false" for playing, joined by
// "||"; Spotify's adds the artwork address (empty when none).
QString spotifyNowPlaying();
QString musicNowPlaying();
// Answer Spotify's artwork address, or an empty text.
QString spotifyArtworkURL();
// Answer the raw bytes of the current Music track's first artwork.
QString musicArtworkData();
// Answer whether the current Music track is loved; invert that.
QString musicLovedState();
QString musicToggleLoved();

// tell application "<name>" to playpause
QString playPause(const QString& applicationName);
// tell application "<name>" to <command>, e.g. "next track".
QString command(const QString& applicationName, const QString& command);

} // namespace MediaScripts
