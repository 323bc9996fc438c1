/*
 * Builds the AppleScript source texts the media feature hands to a script runner, one function per
 * question or command. The fixed scripts are assembled once by joined() and kept in function-local
 * statics, so every later call returns the same text. playPause() and command() build theirs from
 * an application name, which applicationName() derives from a bundle identifier. Each now-playing
 * script first asks System Events whether the player process exists, so a player that is not
 * running answers NOT_RUNNING instead of being addressed.
 */
#include "platform/MediaScripts.h"

#include <QStringList>

namespace MediaScripts {

namespace {

// Puts one line feed between lines and none after the last; an empty list gives an empty text.
QString joined(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* line : lines)
        out.append(QString::fromUtf8(line));
    return out.join(QLatin1Char('\n'));
}

} // namespace

// An unknown identifier passes through unchanged, so the resulting tell statement names the
// identifier itself.
QString applicationName(const QString& bundleID) {
    if (bundleID == spotifyBundleID)
        return QStringLiteral("Spotify");
    if (bundleID == musicBundleID)
        return QStringLiteral("Music");
    return bundleID;
}

QString spotifyNowPlaying() {
    // Built on the first call only, and C++ runs that initialisation once even with concurrent
    // callers. The duration is divided by 1000 while Music's is passed as is, so both answers give
    // seconds. The artwork address is read inside a try block, so a track without one still yields
    // all seven fields, the last one empty.
    static const QString text = joined({
        R"(tell application "System Events")",
        R"(    if not (exists process "Spotify") then return "NOT_RUNNING")",
        R"(end tell)",
        R"(tell application "Spotify")",
        R"(    if player state is not stopped then)",
        R"(        set trackName to name of current track)",
        R"(        set trackArtist to artist of current track)",
        R"(        set trackAlbum to album of current track)",
        R"(        set trackDuration to duration of current track)",
        R"(        set trackPosition to player position)",
        R"(        set isPlaying to (player state is playing))",
        R"(        try)",
        R"(            set artURL to artwork url of current track)",
        R"(        on error)",
        R"(            set artURL to "")",
        R"(        end try)",
        R"(        return trackName & "||" & trackArtist & "||" & trackAlbum & "||" & (trackDuration / 1000) & "||" & trackPosition & "||" & isPlaying & "||" & artURL)",
        R"(    else)",
        R"(        return "STOPPED")",
        R"(    end if)",
        R"(end tell)",
    });
    return text;
}

QString musicNowPlaying() {
    // Answers six fields and no artwork address; the artwork comes separately from
    // musicArtworkData().
    static const QString text = joined({
        R"(tell application "System Events")",
        R"(    if not (exists process "Music") then return "NOT_RUNNING")",
        R"(end tell)",
        R"(tell application "Music")",
        R"(    if player state is not stopped then)",
        R"(        set trackName to name of current track)",
        R"(        set trackArtist to artist of current track)",
        R"(        set trackAlbum to album of current track)",
        R"(        set trackDuration to duration of current track)",
        R"(        set trackPosition to player position)",
        R"(        set isPlaying to (player state is playing))",
        R"(        return trackName & "||" & trackArtist & "||" & trackAlbum & "||" & trackDuration & "||" & trackPosition & "||" & isPlaying)",
        R"(    else)",
        R"(        return "STOPPED")",
        R"(    end if)",
        R"(end tell)",
    });
    return text;
}

// Any error becomes an empty answer rather than a failed script.
QString spotifyArtworkURL() {
    static const QString text = joined({
        R"(tell application "Spotify")",
        R"(    try)",
        R"(        return artwork url of current track)",
        R"(    on error)",
        R"(        return "")",
        R"(    end try)",
        R"(end tell)",
    });
    return text;
}

// Only the first artwork is asked for; a track with none, or no current track, answers an empty
// text.
QString musicArtworkData() {
    static const QString text = joined({
        R"(tell application "Music")",
        R"(    try)",
        R"(        return raw data of artwork 1 of current track)",
        R"(    on error)",
        R"(        return "")",
        R"(    end try)",
        R"(end tell)",
    });
    return text;
}

// There is no try block here, so an error such as having no current track is not caught by the
// script.
QString musicLovedState() {
    static const QString text = joined({
        R"(tell application "Music")",
        R"(    return loved of current track)",
        R"(end tell)",
    });
    return text;
}

// Reads and writes loved in one statement, so toggling needs no earlier call to musicLovedState().
QString musicToggleLoved() {
    static const QString text = joined({
        R"(tell application "Music")",
        R"(    set loved of current track to (not loved of current track))",
        R"(end tell)",
    });
    return text;
}

// For example, "Spotify" gives: tell application "Spotify" to playpause.
QString playPause(const QString& applicationName) {
    return QStringLiteral("tell application \"%1\" to playpause").arg(applicationName);
}

// Both placeholders are filled in one pass, so a "%2" inside the application name is not replaced
// by the command.
QString command(const QString& applicationName, const QString& command) {
    return QStringLiteral("tell application \"%1\" to %2").arg(applicationName, command);
}

} // namespace MediaScripts
