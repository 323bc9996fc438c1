/*
 * Formats playback times as minutes and seconds and defines the two equalities of a now-playing
 * snapshot.
 */
#include "models/MediaInfo.h"

#include "support/SafeNumber.h"

QString MediaInfo::formatTime(double seconds) {
    const std::optional<std::int64_t> whole = SafeNumber::toInt64(seconds);
    if (!whole || *whole < 0)
        return QStringLiteral("0:00");
    // For 125.9 seconds the whole value is 125, giving "2:05".
    return QString::asprintf("%lld:%02lld", static_cast<long long>(*whole / 60),
                             static_cast<long long>(*whole % 60));
}

bool MediaInfo::operator==(const MediaInfo& other) const {
    return title == other.title && artist == other.artist && album == other.album &&
           isPlaying == other.isPlaying && duration == other.duration && elapsed == other.elapsed &&
           appBundleIdentifier == other.appBundleIdentifier;
}

bool MediaInfo::isIdentical(const MediaInfo& other) const {
    // Artwork is compared by cache key, so two separately made images with the same pixels can
    // count as different.
    return *this == other && appName == other.appName &&
           artwork.cacheKey() == other.artwork.cacheKey();
}
