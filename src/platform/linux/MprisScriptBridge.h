#pragma once

#include "platform/ScriptBridge.h"
#include "platform/linux/LazyBus.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>

class QDBusError;
class QDBusMessage;
class Throttle;

// Answers the media scripts the way the players would, from Spotify's MPRIS
// service (org.mpris.MediaPlayer2.spotify). Music does not exist here: it is
// never running, and scripts to it fail as they do when it is not running.
// Spotify's playback notification ("com.spotify.client.PlaybackStateChanged")
// is posted whenever its player reports a new playback status or track (a
// burst of changes is read once per short interval).
// Every answer arrives later on the GUI thread; nothing waits on the bus.
// Spotify is followed from the first use on (a script run, or something
// connecting to the notification); until then it counts as not running.
class MprisScriptBridge final : public ScriptBridge {
    Q_OBJECT
public:
    static inline const QString spotifyBusName = QStringLiteral("org.mpris.MediaPlayer2.spotify");
    // AppleScript's number for "application isn't running".
    static constexpr qint64 notRunningError = -600;
    // Spotify's changes within this interval lead to one more reading.
    static constexpr int changeReadIntervalMs = 250;

    explicit MprisScriptBridge(LazyBus bus = LazyBus(QDBusConnection::SessionBus),
                               QObject* parent = nullptr);

    bool isApplicationRunning(const QString& bundleIdentifier) const override;
    void run(const QString& source, ResultHandler done) override;

protected:
    void connectNotify(const QMetaMethod& signal) override;

private Q_SLOTS:
    void onSpotifyPropertiesChanged(const QDBusMessage& message);

private:
    using PropertiesHandler =
        std::function<void(const std::optional<QVariantMap>& properties, const QString& error)>;

    // Starts following Spotify, on the first use.
    void begin();
    void setSpotifyRunning(bool running);
    void answerLater(const ResultHandler& done, const Result& result);
    // The player properties of Spotify, or the error of reading them.
    void readSpotify(PropertiesHandler done);
    void callSpotify(const QString& method, ResultHandler done);
    void answerNowPlaying(ResultHandler done);
    void answerArtworkURL(ResultHandler done);
    void postNotification();
    static QString nowPlayingText(const QVariantMap& properties);

    LazyBus m_bus;
    bool m_begun = false;
    bool m_spotifyRunning = false;
    bool m_spotifyStateKnown = false;
    // Scripts run before Spotify's state was known, answered once it is.
    QList<std::pair<QString, ResultHandler>> m_waitingRuns;
    quint64 m_notificationRequests = 0;
    Throttle* m_changeReads;
};
