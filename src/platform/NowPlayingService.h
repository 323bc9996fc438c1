#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// The system's answer to "what is playing now", and the transport commands of
// the application that plays.
//
// A query never blocks: its reply runs later, on the GUI thread, and never
// inside the call that asked. The change signals are emitted only between
// registerForNotifications() and unregisterForNotifications().
//
// The info dictionary holds these keys; a key is absent when the player gives
// nothing for it:
//   titleKey, artistKey, albumKey       QString
//   durationKey, elapsedTimeKey         double, seconds
//   playbackRateKey                     double, the playback speed while playing
//                                       (1 is normal, 2 twice as fast); 0 while not
//   bundleIdentifierKey                 QString, the playing application
//   displayNameKey                      QString, its name for people
//   artworkDataKey                      QByteArray, the encoded cover image
class NowPlayingService : public QObject {
    Q_OBJECT
public:
    static inline const QString titleKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoTitle");
    static inline const QString artistKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoArtist");
    static inline const QString albumKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoAlbum");
    static inline const QString durationKey =
        QStringLiteral("kMRMediaRemoteNowPlayingInfoDuration");
    static inline const QString elapsedTimeKey =
        QStringLiteral("kMRMediaRemoteNowPlayingInfoElapsedTime");
    static inline const QString playbackRateKey =
        QStringLiteral("kMRMediaRemoteNowPlayingInfoPlaybackRate");
    static inline const QString bundleIdentifierKey =
        QStringLiteral("kMRMediaRemoteNowPlayingInfoApplicationBundleIdentifier");
    static inline const QString displayNameKey =
        QStringLiteral("kMRMediaRemoteNowPlayingInfoApplicationDisplayName");
    static inline const QString artworkDataKey =
        QStringLiteral("kMRMediaRemoteNowPlayingInfoArtworkData");

    // The service's entry points. A service may lack some of them; callers
    // skip what is missing.
    enum class Function {
        getNowPlayingInfo,
        registerForNotifications,
        unregisterForNotifications,
        sendCommand,
        getIsPlaying
    };
    Q_ENUM(Function)
    // The name each entry point is known by in the log, e.g. "getNowPlayingInfo".
    static QString functionName(Function function);

    // Transport commands, with the service's command numbers.
    enum class Command : quint32 { togglePlayPause = 2, nextTrack = 4, previousTrack = 5 };
    Q_ENUM(Command)

    using InfoReply = std::function<void(const QVariantMap& info)>;
    using PlayingReply = std::function<void(bool isPlaying)>;

    // What an info query reads. The elapsed time may cost a question to the
    // application that plays, which only a view showing it is worth.
    enum class Reading { everything, withoutElapsedTime };

    using QObject::QObject;

    // Whether the service could be reached at all; without it every entry
    // point is missing.
    virtual bool isAvailable() const = 0;
    virtual bool hasFunction(Function function) const = 0;

    // The info dictionary of the application that plays; empty when nothing
    // does. Read without the elapsed time, it has no elapsedTimeKey.
    virtual void getNowPlayingInfo(InfoReply reply, Reading reading = Reading::everything) = 0;
    virtual void registerForNotifications() = 0;
    virtual void unregisterForNotifications() = 0;
    // Sent to the application that plays; nothing happens when none does.
    virtual void sendCommand(Command command) = 0;
    // Whether the application that plays is playing (not paused or stopped).
    virtual void getIsPlaying(PlayingReply reply) = 0;

    // Whether openApplication() would bring that application forward now.
    virtual bool canOpenApplication(const QString& bundleIdentifier) const = 0;
    // Brings the application with that bundle identifier forward. False when
    // the service knows no such application, or it cannot be brought forward.
    virtual bool openApplication(const QString& bundleIdentifier) = 0;

Q_SIGNALS:
    void nowPlayingInfoDidChange();
    void nowPlayingApplicationDidChange();
    void nowPlayingApplicationIsPlayingDidChange();
};
