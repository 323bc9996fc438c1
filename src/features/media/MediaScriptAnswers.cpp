#include "features/media/MediaScriptAnswers.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace MediaScripts {

double parseSeconds(const QString& text) {
    // Digits with an optional point part and exponent, nothing around them.
    static const QRegularExpression number(
        QStringLiteral(R"(\A[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?\z)"));
    if (!number.match(text).hasMatch())
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return 0;
    return value;
}

std::optional<AppleScriptMediaInfo> parseNowPlaying(const QString& answer, const QString& bundleID,
                                                    const QString& appName) {
    if (answer.isEmpty() || answer == QLatin1String("NOT_RUNNING") ||
        answer == QLatin1String("STOPPED"))
        return std::nullopt;
    const QStringList parts = answer.split(QStringLiteral("||"));
    // A title or name holding "||" shifts every later field: such an answer
    // cannot be read reliably, so it is not read at all.
    const qsizetype expected = bundleID == spotifyBundleID ? 7 : 6;
    if (parts.size() != expected)
        return std::nullopt;
    if (parts[5] != QLatin1String("true") && parts[5] != QLatin1String("false"))
        return std::nullopt;

    AppleScriptMediaInfo reading;
    reading.title = parts[0];
    reading.artist = parts[1];
    reading.album = parts[2];
    reading.duration = parseSeconds(parts[3]);
    reading.elapsed = parseSeconds(parts[4]);
    reading.isPlaying = parts[5] == QLatin1String("true");
    if (parts.size() > 6 && !parts[6].isEmpty())
        reading.artworkURL = parts[6];
    reading.bundleID = bundleID;
    reading.appName = appName;
    return reading;
}

} // namespace MediaScripts
