#pragma once

#include <QImage>
#include <QMetaType>
#include <QString>

#include <optional>

// One now-playing snapshot. An empty title means, to every reader, that
// nothing is playing; a default-made MediaInfo is that empty snapshot.
struct MediaInfo {
    QString title;
    QString artist;
    QString album;
    // Cover art; a null image when the source gives none.
    QImage artwork;
    bool isPlaying = false;
    // Seconds; 0 when the source gives none.
    double duration = 0;
    // Seconds at the time of the snapshot, moved on while playing.
    double elapsed = 0;
    std::optional<QString> appBundleIdentifier;
    // Display name of the playing application; may be empty.
    QString appName;

    // "m:ss" of elapsed and duration.
    QString elapsedText() const { return formatTime(elapsed); }
    QString durationText() const { return formatTime(duration); }

    // Whole minutes and two-digit seconds of the value truncated toward zero;
    // minutes are not folded into hours (3600 gives "60:00"). A value that is
    // negative, not finite or beyond the 64-bit range gives "0:00".
    static QString formatTime(double seconds);

    // Compares everything but artwork and appName: two snapshots that differ
    // only in those are equal.
    bool operator==(const MediaInfo& other) const;

    // Equal and also the same artwork and application name.
    bool isIdentical(const MediaInfo& other) const;
};

Q_DECLARE_METATYPE(MediaInfo)
