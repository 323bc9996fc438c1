#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// What the program uses of the MPRIS D-Bus protocol of media players.
namespace Mpris {

inline const QString busNamePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// How long a call to a player may take before it counts as failed.
constexpr int callTimeoutMs = 2000;

// A player's Metadata, as far as it is read.
struct Metadata {
    QString title;                            // xesam:title
    QString artist;                           // xesam:artist, the names joined by ", "
    QString album;                            // xesam:album
    std::optional<qint64> lengthMicroseconds; // mpris:length
    QString artUrl;                           // mpris:artUrl

    bool operator==(const Metadata&) const = default;

    // From the value of the Metadata property (a{sv}, as it arrives).
    static Metadata fromVariant(const QVariant& value);
};

// An a{sv} value as a map, whether it arrives demarshalled or as a
// QDBusArgument (or wrapped in a QDBusVariant); empty for anything else.
QVariantMap variantMap(const QVariant& value);
// The value inside a QDBusVariant, or the value itself.
QVariant unwrapped(const QVariant& value);
// An integer of any D-Bus width; none for anything else, and for a double
// that is not finite or does not fit.
std::optional<qint64> integer(const QVariant& value);

} // namespace Mpris
