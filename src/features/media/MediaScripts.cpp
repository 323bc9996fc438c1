/*
 * Holds the AppleScript sources run against the two players named by spotifyBundleID and
 * musicBundleID, and reads their now-playing answers back. The now-playing scripts join their
 * fields with "||" into one string, or answer NOT_RUNNING or STOPPED. parseNowPlaying splits that
 * string, checks the field count for each player and reads the numbers through parseSeconds. The
 * longer scripts are built once into function-local statics by joined, while playPause and command
 * fill an application name into a one-line tell statement.
 */
#include "features/media/MediaScripts.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace MediaScripts {

namespace {

// This must match the "||" that the now-playing scripts below write between fields.
const QString kFieldSeparator = QStringLiteral("||");

// Converts each UTF-8 line to a QString and joins the lines with newlines, with none after the
// last.
QString joined(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* line : lines)
        out.append(QString::fromUtf8(line));
    return out.join(QLatin1Char('\n'));
}

} // namespace

// Any other bundle ID is returned as it stands, so a caller always gets some name.
QString applicationName(const QString& bundleID) {
    if (bundleID == spotifyBundleID)
        return QStringLiteral("Spotify");
    if (bundleID == musicBundleID)
        return QStringLiteral("Music");
    return bundleID;
}

QString spotifyNowPlaying() {
    // The process check comes first, so a player that is not running answers NOT_RUNNING instead
    // of being addressed by the tell block. The artwork is read inside try, so a track without an
    // artwork URL still yields seven fields, the last one empty. The duration is divided by 1000
    // before it is joined, which musicNowPlaying does not do.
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
    // This has the same shape as spotifyNowPlaying but only six fields: there is no artwork field
    // and the duration is not divided.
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

QString musicLovedState() {
    // Unlike the artwork scripts, this has no try block, so an error while reading loved is not
    // turned into an answer.
    static const QString text = joined({
        R"(tell application "Music")",
        R"(    return loved of current track)",
        R"(end tell)",
    });
    return text;
}

QString musicToggleLoved() {
    static const QString text = joined({
        R"(tell application "Music")",
        R"(    set loved of current track to (not loved of current track))",
        R"(end tell)",
    });
    return text;
}

QString playPause(const QString& applicationName) {
    return QStringLiteral("tell application \"%1\" to playpause").arg(applicationName);
}

QString command(const QString& applicationName, const QString& command) {
    // The two-argument arg fills %1 and %2 in one pass, so a % sequence inside the application
    // name is not substituted again.
    return QStringLiteral("tell application \"%1\" to %2").arg(applicationName, command);
}

double parseSeconds(const QString& text) {
    // Digits with an optional point part and exponent, nothing around them.
    static const QRegularExpression number(
        QStringLiteral(R"(\A[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?\z)"));
    // The pattern accepts "12", "12.", ".5" or "1.5e2" and rejects surrounding spaces, a decimal
    // comma, "inf" and "nan"; any text that does not match reads as 0.
    if (!number.match(text).hasMatch())
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that matches the pattern can still fail here: "1e999" is caught by ok or isfinite, and
    // "-3" passes the pattern but is negative; both give 0.
    if (!ok || !std::isfinite(value) || value < 0)
        return 0;
    return value;
}

std::optional<AppleScriptMediaInfo> parseNowPlaying(const QString& answer, const QString& bundleID,
                                                    const QString& appName) {
    // The two status words and an empty answer all mean there is no track to show.
    if (answer.isEmpty() || answer == QLatin1String("NOT_RUNNING") ||
        answer == QLatin1String("STOPPED"))
        return std::nullopt;
    // Empty fields are kept, so "A||||C" still gives an empty artist in the second place.
    const QStringList parts = answer.split(kFieldSeparator);
    // A title or name holding "||" shifts every later field: such an answer
    // cannot be read reliably, so it is not read at all.
    const qsizetype expected = bundleID == spotifyBundleID ? 7 : 6;
    // spotifyBundleID needs seven fields and every other bundle ID needs six; for example,
    // "T||A||L||200||30.5||true" splits into six.
    if (parts.size() != expected)
        return std::nullopt;
    // The sixth field must be exactly "true" or "false"; anything else means the fields are out of
    // place.
    if (parts[5] != QLatin1String("true") && parts[5] != QLatin1String("false"))
        return std::nullopt;

    AppleScriptMediaInfo reading;
    reading.title = parts[0];
    reading.artist = parts[1];
    reading.album = parts[2];
    // A malformed number does not reject the answer; it reads as 0.
    reading.duration = parseSeconds(parts[3]);
    reading.elapsed = parseSeconds(parts[4]);
    reading.isPlaying = parts[5] == QLatin1String("true");
    // An empty seventh field leaves artworkURL at its default.
    if (parts.size() > 6 && !parts[6].isEmpty())
        reading.artworkURL = parts[6];
    reading.bundleID = bundleID;
    reading.appName = appName;
    return reading;
}

} // namespace MediaScripts
