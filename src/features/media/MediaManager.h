#pragma once

#include "features/media/AppleScriptMediaInfo.h"
#include "models/MediaInfo.h"
#include "platform/NowPlayingService.h"
#include "platform/ScriptBridge.h"
#include "protocols/FeatureModule.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QTimer;
class Throttle;
class Watchers;

// The one owner of the answer to "what is playing now". It reads the system's
// now-playing service when the service announces a change, keeps the elapsed
// time moving between readings and reads the position again every 3 s while
// a view shows it, sends the transport commands and opens the playing
// application. When the service answers with nothing it asks Spotify and
// Music themselves through scripts; Spotify's playback notification feeds
// the same path.
//
// Every reply is applied on the GUI thread, and only while it is still the
// latest word: a service reply is dropped once a newer fetch, a transport
// command or a stop came after it; a script reading once a newer attempt, a
// service answer with a title, a clearing or a stop came after it; cover art
// and the loved state once the track changed.
class MediaManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(MediaInfo currentMedia READ currentMedia NOTIFY currentMediaChanged)
    Q_PROPERTY(bool isLoved READ isLoved NOTIFY isLovedChanged)

public:
    static inline const QString spotifyNotificationName =
        QStringLiteral("com.spotify.client.PlaybackStateChanged");
    static constexpr int pollingIntervalMs = 3000;
    static constexpr int elapsedIntervalMs = 500;
    static constexpr int refetchDelayMs = 300;
    // Change notifications within this interval lead to one more fetch.
    static constexpr int changeFetchIntervalMs = 250;
    // Empty service answers in a row that each start one script attempt.
    static constexpr qint64 fallbackAttempts = 6;
    static constexpr qint64 artworkByteLimit = 4 * 1024 * 1024;

    // Bundle identifiers whose transport commands go out as scripts.
    static const QSet<QString>& knownMediaApps();

    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    // `service` may be null (the manager then works from the scripts alone),
    // and so may `scripts` (no fallback, transport through the service only).
    // Without a network manager it makes its own when it first downloads art.
    MediaManager(NowPlayingService* service, ScriptBridge* scripts, QNetworkAccessManager* network,
                 QObject* parent = nullptr);
    ~MediaManager() override;

    QString featureID() const override { return QStringLiteral("media"); }
    QString featureName() const override { return QStringLiteral("Now Playing"); }
    QString iconName() const override { return QStringLiteral("music.note"); }

    bool isEnabled() const override { return m_isEnabled; }
    // Stores the switch, then starts (true) or stops (false), also when the
    // value did not change.
    void setIsEnabled(bool enabled) override;
    // Registers with the service and the players' notifications and fetches
    // once. Nothing while the switch is off. A second start fetches again and
    // keeps one registration.
    void start() override;
    // Ends polling, the elapsed tick and the registrations; the current
    // snapshot and the fallback state stay as they are.
    void stop() override;
    bool isStarted() const { return m_started; }

    const MediaInfo& currentMedia() const { return m_currentMedia; }
    // Whether the current Music track is loved.
    bool isLoved() const { return m_isLoved; }

    // Transport commands: a script to Spotify or Music when one of them is
    // the source, the service's command otherwise. Play/pause shows the new
    // state at once; next and previous fetch again 0.3 s later.
    void playPause();
    void nextTrack();
    void previousTrack();
    // Brings the playing application forward; nothing without one.
    void openSourceApp();
    // Whether there is a playing application that openSourceApp() can bring
    // forward (a player may not allow it).
    bool canOpenSourceApp() const;
    // Flips the loved state of the current Music track; nothing for others.
    void toggleLove();

    // The work of the 3 s poll, and of the service's change notifications, which
    // run it at most once per changeFetchIntervalMs.
    void fetchNowPlayingInfo();
    // The work of the 0.5 s elapsed tick.
    void updateElapsedTime();
    // One attempt of the script fallback.
    void fetchViaAppleScript();
    // Reads the loved state of the current track again.
    void fetchLoveStatus();

    // The script fallback's bookkeeping.
    qint64 consecutiveEmptyResponses() const { return m_consecutiveEmptyResponses; }
    bool usingAppleScriptFallback() const { return m_usingAppleScriptFallback; }
    std::optional<QString> appleScriptSourceBundleID() const { return m_appleScriptSourceBundleID; }
    std::optional<QString> lastArtworkTrackKey() const { return m_lastArtworkTrackKey; }

    // The views that show the elapsed time count themselves in while on
    // screen. Only while one does, and the feature is started, does the
    // elapsed time tick (while playing) and the service get asked again every
    // 3 s (while a track is shown); the first one to come sees the elapsed
    // time moved on to now at once.
    Watchers* watchers() const { return m_watchers; }
    bool isPolling() const;
    bool isElapsedTimerActive() const;

    // Replaces the clock the elapsed time is measured with.
    void setClock(Clock clock);

Q_SIGNALS:
    void isEnabledChanged(bool isEnabled);
    void currentMediaChanged(const MediaInfo& media);
    void isLovedChanged(bool isLoved);

private:
    using ArtworkHandler = std::function<void(const QByteArray& bytes)>;
    using ReadingHandler = std::function<void(const std::optional<AppleScriptMediaInfo>&)>;

    bool has(NowPlayingService::Function function) const;
    void loadService();
    void nowPlayingChanged();
    // `elapsedRead`: the elapsed time was asked for (a reply without it then
    // means 0).
    void parseNowPlayingInfo(const QVariantMap& info, bool elapsedRead);
    // The elapsed time moved on from the last reading to now.
    double elapsedNow() const;
    void handleEmptyResponse();
    // Runs the poll and the elapsed tick as the state asks, and only then.
    void updateTimers();
    double now() const { return m_clock(); }

    void sendTransport(NowPlayingService::Command command, const QString& scriptCommand);
    std::optional<QString> scriptTarget() const;
    void sendAppleScriptPlayPause(const QString& bundleID);
    void sendAppleScriptCommand(const QString& command, const QString& bundleID);

    // Runs one script through the bridge; nothing happens without a bridge.
    void runScript(const QString& source, ScriptBridge::ResultHandler done);
    bool isApplicationRunning(const QString& bundleID) const;
    void runAppleScript(const QString& source, const QString& bundleID, const QString& appName,
                        ReadingHandler done);
    void applyAppleScriptInfo(const AppleScriptMediaInfo& reading);
    void clearFallback();
    void spotifyDistributedNotification(const QString& name,
                                        const std::optional<QVariantMap>& userInfo);
    void fetchAppleScriptArtwork(const AppleScriptMediaInfo& reading);
    void fetchSpotifyArtworkViaAppleScript(ArtworkHandler done);
    void fetchAppleMusicArtworkData(ArtworkHandler done);
    void downloadArtwork(const QString& address, ArtworkHandler done);

    QNetworkAccessManager* network();
    // The cover of a service answer: at once when these bytes are decoded
    // already, else decoding starts off the GUI thread and the cover follows
    // in a later snapshot (meanwhile the same track keeps what it shows).
    QImage serviceArtwork(const QByteArray& bytes, bool sameTrack);
    void forgetServiceArtwork();
    void setCurrentMedia(const MediaInfo& media);
    void setIsLoved(bool loved);

    QPointer<NowPlayingService> m_service;
    QPointer<ScriptBridge> m_scripts;
    QNetworkAccessManager* m_network;
    Clock m_clock;

    bool m_isEnabled = true;
    MediaInfo m_currentMedia;
    bool m_isLoved = false;

    quint32 m_functions = 0; // one bit per NowPlayingService::Function found
    bool m_started = false;
    bool m_registered = false;
    QList<QMetaObject::Connection> m_observers;

    QTimer* m_pollingTimer;
    QTimer* m_elapsedTimer;
    QTimer* m_refetchTimer;
    Watchers* m_watchers;
    Throttle* m_changeFetches;

    double m_lastFetchedElapsed = 0;
    double m_lastFetchTime;
    // Seconds of track per second of clock while playing.
    double m_playbackRate = 1;
    qint64 m_consecutiveEmptyResponses = 0;
    bool m_usingAppleScriptFallback = false;
    std::optional<QString> m_appleScriptSourceBundleID;
    std::optional<QString> m_lastArtworkTrackKey;
    bool m_artworkInFlight = false;

    // Each reply carries the generation it was asked in; a reply of an older
    // generation is dropped.
    quint64 m_fetchGeneration = 0;
    quint64 m_scriptGeneration = 0;
    quint64 m_artworkGeneration = 0;
    quint64 m_loveGeneration = 0;

    // The last cover bytes the service gave and their image, so that an
    // unchanged cover is not decoded again at every fetch.
    QByteArray m_artworkBytes;
    QImage m_decodedArtwork;
    bool m_artworkDecoding = false;
    quint64 m_decodeGeneration = 0;
};
