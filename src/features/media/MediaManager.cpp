/*
 * Keeps one now-playing snapshot filled from the now-playing service and, when the service has
 * nothing, from player scripts run through the ScriptBridge, and publishes it through
 * setCurrentMedia, which emits only on a real change. Service signals are coalesced by a throttle
 * into fetchNowPlayingInfo; the poll and elapsed timers run only while started, watched and
 * showing a track. Each asynchronous reply carries a generation captured when it was asked for and
 * is dropped once the matching counter has moved on; that is how stop, newer fetches and transport
 * commands make stale answers harmless.
 */
#include "features/media/MediaManager.h"

#include "features/media/ArtworkDecoder.h"
#include "features/media/MediaScriptAnswers.h"
#include "support/BoundedFetch.h"
#include "support/Log.h"
#include "support/Throttle.h"
#include "support/Watchers.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

// Built on first use and shared by every call.
const Log& log() {
    static const Log instance(QStringLiteral("MediaManager"));
    return instance;
}

const Log& scriptLog() {
    static const Log instance(QStringLiteral("MediaManager.PlayerBridge"));
    return instance;
}

// A monotonic clock in seconds, so a wall-clock change cannot make the elapsed time jump.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A time span as the snapshot keeps it: negative and non-finite values are 0.
double seconds(double value) {
    // -3 and NaN both become 0; 12.5 stays 12.5.
    return std::isfinite(value) && value >= 0 ? value : 0;
}

// Only numeric types count: a number sent as text, such as "3", is not one, and numberValue gives
// 0 for it.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Integer types only; a Duration sent as a floating value is not taken as milliseconds.
bool isInteger(const QVariant& value) {
    return isNumber(value) && value.typeId() != QMetaType::Double &&
           value.typeId() != QMetaType::Float;
}

// A missing key gives an invalid variant, so it yields nullopt just as a value of another type
// does.
std::optional<QString> stringValue(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

double numberValue(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return isNumber(value) ? value.toDouble() : 0;
}

// How fast the elapsed time moves: the service's rate while it plays, the
// normal speed for a rate that is no use (paused, not a number, absurd).
double playbackRate(double rate) {
    constexpr double fastest = 64;
    // A rate of 2 stays 2, 100 becomes 64, and 0, a negative rate or NaN become 1.
    return std::isfinite(rate) && rate > 0 ? std::fmin(rate, fastest) : 1;
}

// One bit per function in m_functions; has() tests it.
constexpr quint32 bit(NowPlayingService::Function function) {
    return 1u << static_cast<unsigned>(function);
}

} // namespace

const QSet<QString>& MediaManager::knownMediaApps() {
    // The players scriptTarget may drive by script when the service names one of them.
    static const QSet<QString> apps = {MediaScripts::spotifyBundleID, MediaScripts::musicBundleID};
    return apps;
}

MediaManager::MediaManager(NowPlayingService* service, ScriptBridge* scripts,
                           QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_service(service), m_scripts(scripts), m_network(network),
      m_clock(steadySeconds), m_pollingTimer(new QTimer(this)), m_elapsedTimer(new QTimer(this)),
      m_refetchTimer(new QTimer(this)), m_watchers(new Watchers(this)),
      m_changeFetches(new Throttle(
          changeFetchIntervalMs, [this] { fetchNowPlayingInfo(); }, this)),
      m_lastFetchTime(-std::numeric_limits<double>::infinity()) {
    m_pollingTimer->setInterval(pollingIntervalMs);
    connect(m_pollingTimer, &QTimer::timeout, this, &MediaManager::fetchNowPlayingInfo);
    m_elapsedTimer->setInterval(elapsedIntervalMs);
    connect(m_elapsedTimer, &QTimer::timeout, this, &MediaManager::updateElapsedTime);
    m_refetchTimer->setSingleShot(true);
    m_refetchTimer->setInterval(refetchDelayMs);
    connect(m_refetchTimer, &QTimer::timeout, this, &MediaManager::fetchNowPlayingInfo);
    // The timers follow the watchers: a view appearing or going away starts or stops them through
    // updateTimers.
    connect(m_watchers, &Watchers::watchedChanged, this, [this](bool watched) {
        // Time went by unseen: the elapsed time moves on to now at once, and
        // the player is asked where it really is.
        if (watched && m_started) {
            updateElapsedTime();
            if (!m_currentMedia.title.isEmpty())
                fetchNowPlayingInfo();
        }
        updateTimers();
    });
    // Available functions are read once, here; a function missing now stays unused for the
    // manager's lifetime.
    loadService();
}

MediaManager::~MediaManager() {
    stop();
}

void MediaManager::loadService() {
    if (!m_service || !m_service->isAvailable()) {
        log().error("Failed to reach the MPRIS now-playing service on the session bus");
        return;
    }
    log().info("MPRIS now-playing service loaded successfully");
    using F = NowPlayingService::Function;
    // Each function that is missing is logged and left out of the mask, so has() refuses it later.
    for (F function : {F::getNowPlayingInfo, F::registerForNotifications,
                       F::unregisterForNotifications, F::sendCommand, F::getIsPlaying}) {
        if (m_service->hasFunction(function))
            m_functions |= bit(function);
        else
            log().error("Failed to load function: %s", NowPlayingService::functionName(function));
    }
}

bool MediaManager::has(NowPlayingService::Function function) const {
    // A null service answers false for every function.
    return m_service && (m_functions & bit(function));
}

QNetworkAccessManager* MediaManager::network() {
    // Created on first need and owned by the manager when none was passed in.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

void MediaManager::setClock(Clock clock) {
    // An empty clock brings back the steady clock rather than leaving nothing to call.
    m_clock = clock ? std::move(clock) : Clock(steadySeconds);
}

bool MediaManager::isPolling() const {
    return m_pollingTimer->isActive();
}

bool MediaManager::isElapsedTimerActive() const {
    return m_elapsedTimer->isActive();
}

// MARK: - Switch, start and stop

void MediaManager::setIsEnabled(bool enabled) {
    // The signal fires only on a change, but start or stop runs on every call; start is safe to
    // repeat because of m_started.
    const bool changed = m_isEnabled != enabled;
    m_isEnabled = enabled;
    if (changed)
        Q_EMIT isEnabledChanged(enabled);
    if (enabled)
        start();
    else
        stop();
}

void MediaManager::start() {
    if (!m_isEnabled)
        return;
    using F = NowPlayingService::Function;
    if (!has(F::getNowPlayingInfo))
        log().error("getNowPlayingInfo not available, media info may be limited");
    // m_started keeps registration and the signal connections to one set however often start runs;
    // the fetch below still runs every time.
    if (!m_started) {
        m_started = true;
        if (has(F::registerForNotifications)) {
            m_service->registerForNotifications();
            m_registered = true;
        }
        if (m_service) {
            for (auto signal : {&NowPlayingService::nowPlayingInfoDidChange,
                                &NowPlayingService::nowPlayingApplicationDidChange,
                                &NowPlayingService::nowPlayingApplicationIsPlayingDidChange})
                m_observers.append(
                    connect(m_service.data(), signal, this, &MediaManager::nowPlayingChanged));
        }
        if (m_scripts)
            m_observers.append(connect(m_scripts.data(), &ScriptBridge::distributedNotification,
                                       this, &MediaManager::spotifyDistributedNotification));
    }
    // An immediate fetch, so a freshly started manager does not wait for the first poll or signal.
    fetchNowPlayingInfo();
    updateTimers();
    log().info("MediaManager started");
}

void MediaManager::stop() {
    m_pollingTimer->stop();
    m_elapsedTimer->stop();
    m_refetchTimer->stop();
    // Cancelling the throttle keeps a coalesced fetch from running after stop.
    m_changeFetches->cancel();
    // A cover still being decoded is decoded again after the next start.
    if (m_artworkDecoding)
        forgetServiceArtwork();
    if (m_started) {
        if (m_registered && has(NowPlayingService::Function::unregisterForNotifications))
            m_service->unregisterForNotifications();
        m_registered = false;
        // The observers are the connections made in start; clearing them lets the next start
        // connect afresh.
        for (const QMetaObject::Connection& observer : std::as_const(m_observers))
            disconnect(observer);
        m_observers.clear();
        m_started = false;
    }
    // Whatever is still under way answers a question nobody asks any more.
    ++m_fetchGeneration;
    ++m_scriptGeneration;
    ++m_artworkGeneration;
    ++m_loveGeneration;
    // Cover art that was on its way is fetched again after the next start.
    if (m_artworkInFlight) {
        m_artworkInFlight = false;
        // Clearing the key lets fetchAppleScriptArtwork ask again for the same track.
        m_lastArtworkTrackKey.reset();
    }
}

// MARK: - Timers

void MediaManager::updateTimers() {
    // Nothing ticks while the feature is off, nor while no view shows the
    // elapsed time. The players announce their tracks and states; only the
    // position goes unannounced, so the poll runs only for a track on show.
    const bool watched = m_started && m_watchers->any();
    // QTimer::start restarts a running timer, so an active one is left alone; otherwise each call
    // would push the next tick back.
    const auto run = [](QTimer* timer, bool wanted) {
        if (!wanted)
            timer->stop();
        else if (!timer->isActive())
            timer->start();
    };
    // The poll needs a track on show; the elapsed timer also needs it to be playing.
    run(m_pollingTimer, watched && !m_currentMedia.title.isEmpty());
    run(m_elapsedTimer, watched && m_currentMedia.isPlaying);
}

double MediaManager::elapsedNow() const {
    // !(duration > 0) also catches a NaN duration; paused or unbounded tracks keep the stored
    // value.
    if (!m_currentMedia.isPlaying || !(m_currentMedia.duration > 0))
        return m_currentMedia.elapsed;
    // At 1.5x or 2x the position runs faster than the clock.
    const double moved = m_lastFetchedElapsed + (now() - m_lastFetchTime) * m_playbackRate;
    return seconds(std::fmin(m_currentMedia.duration, moved));
}

// setCurrentMedia emits only when the computed time differs from the stored one.
void MediaManager::updateElapsedTime() {
    if (!m_currentMedia.isPlaying || !(m_currentMedia.duration > 0))
        return;
    MediaInfo next = m_currentMedia;
    next.elapsed = elapsedNow();
    setCurrentMedia(next);
}

// MARK: - Service

void MediaManager::nowPlayingChanged() {
    // A player that changes its properties in bursts is asked once per
    // interval, not once per change.
    m_changeFetches->request();
}

void MediaManager::fetchNowPlayingInfo() {
    using F = NowPlayingService::Function;
    // Any reply to an earlier fetch is now stale; both replies below share this generation.
    const quint64 generation = ++m_fetchGeneration;
    QPointer<MediaManager> self(this);
    if (has(F::getNowPlayingInfo)) {
        // The elapsed time is worth asking the player for only while a view
        // shows it.
        const bool readsElapsed = m_watchers->any();
        const auto reading = readsElapsed ? NowPlayingService::Reading::everything
                                          : NowPlayingService::Reading::withoutElapsedTime;
        m_service->getNowPlayingInfo(
            [self, generation, readsElapsed](const QVariantMap& info) {
                if (info.isEmpty())
                    log().debug("Now playing info returned empty dictionary");
                else
                    log().debug("Now playing info returned %ld keys", info.size());
                // self is a QPointer, so a reply arriving after the manager is destroyed is
                // dropped.
                if (!self || generation != self->m_fetchGeneration)
                    return;
                self->parseNowPlayingInfo(info, readsElapsed);
            },
            reading);
    } else {
        log().debug("getNowPlayingInfo not loaded, skipping info fetch");
    }
    if (has(F::getIsPlaying)) {
        m_service->getIsPlaying([self, generation](bool isPlaying) {
            if (!self || generation != self->m_fetchGeneration)
                return;
            // The quick playing flag is ignored while empty responses are counted or scripts feed
            // the snapshot, since it would describe a different source, and when it matches the
            // stored flag.
            if (self->m_consecutiveEmptyResponses != 0 || self->m_usingAppleScriptFallback ||
                isPlaying == self->m_currentMedia.isPlaying)
                return;
            MediaInfo next = self->m_currentMedia;
            next.isPlaying = isPlaying;
            self->setCurrentMedia(next);
        });
    }
}

void MediaManager::parseNowPlayingInfo(const QVariantMap& info, bool elapsedRead) {
    using S = NowPlayingService;
    const QString title = stringValue(info, S::titleKey).value_or(QString());
    // An answer without a title counts as an empty response, whatever else it holds.
    if (title.isEmpty()) {
        handleEmptyResponse();
        return;
    }

    // A service answer ends any script fallback and any in-flight script artwork.
    m_consecutiveEmptyResponses = 0;
    m_usingAppleScriptFallback = false;
    m_appleScriptSourceBundleID.reset();
    m_lastArtworkTrackKey.reset();
    m_artworkInFlight = false;
    // The service has spoken: what the scripts are still fetching is out of date.
    ++m_scriptGeneration;
    ++m_artworkGeneration;

    const QVariant artworkData = info.value(S::artworkDataKey);
    const double rate = numberValue(info, S::playbackRateKey);

    MediaInfo next;
    next.title = title;
    next.artist = stringValue(info, S::artistKey).value_or(QString());
    next.album = stringValue(info, S::albumKey).value_or(QString());
    // A track is the same when both title and artist match; the album is not compared.
    const bool sameTrack =
        next.title == m_currentMedia.title && next.artist == m_currentMedia.artist;
    // Only byte-array data is taken as artwork; anything else counts as no artwork and forgets the
    // cached one.
    next.artwork = serviceArtwork(
        artworkData.typeId() == QMetaType::QByteArray ? artworkData.toByteArray() : QByteArray(),
        sameTrack);
    // A missing or non-numeric rate reads as 0, which makes the track paused.
    next.isPlaying = rate > 0;
    next.duration = seconds(numberValue(info, S::durationKey));
    // Elapsed time not asked for: a track that was at 30 s ten seconds ago continues at 40 s; a
    // new track starts at 0.
    if (elapsedRead || info.contains(S::elapsedTimeKey))
        next.elapsed = seconds(numberValue(info, S::elapsedTimeKey));
    else // not asked for: on from the last reading, a new track from its start
        next.elapsed = sameTrack ? elapsedNow() : 0;
    next.appBundleIdentifier = stringValue(info, S::bundleIdentifierKey);
    next.appName = stringValue(info, S::displayNameKey).value_or(QString());

    // The baseline elapsedNow extrapolates from, at the reading's rate clamped by playbackRate.
    m_lastFetchedElapsed = next.elapsed;
    m_lastFetchTime = now();
    m_playbackRate = playbackRate(rate);

    const QString previousTitle = m_currentMedia.title;
    const QString previousArtist = m_currentMedia.artist;
    setCurrentMedia(next);
    // The loved state is read again only when the track changes, not on every poll.
    if (next.title != previousTitle || next.artist != previousArtist)
        fetchLoveStatus();
}

void MediaManager::handleEmptyResponse() {
    // A snapshot the service gave stands for an application the service
    // knows. When the service then has nothing at all, that application has
    // gone away (quit, or stopped playing for good): showing its last track on
    // would offer controls for a player that is not there.
    if (!m_usingAppleScriptFallback && !m_currentMedia.title.isEmpty()) {
        log().info("Now-playing application went away, clearing media");
        setCurrentMedia(MediaInfo());
    }

    // Were fallbackAttempts 3, empty responses 1 to 3 each try the scripts, the 4th logs once and
    // later ones stay silent until a service answer resets the count.
    const qint64 count = ++m_consecutiveEmptyResponses;
    if (count >= 1 && count <= fallbackAttempts) {
        log().info("MPRIS returned empty %ld times, trying player bridge fallback", count);
        fetchViaAppleScript();
    } else if (count == fallbackAttempts + 1) {
        log().error("Player bridge fallback exhausted after %ld attempts \u2014 no media player "
                    "answers over MPRIS on the session bus",
                    fallbackAttempts);
    }
}

QImage MediaManager::serviceArtwork(const QByteArray& bytes, bool sameTrack) {
    // No bytes: the cached decode is dropped and the snapshot gets no artwork.
    if (bytes.isEmpty()) {
        forgetServiceArtwork();
        return {};
    }
    // Same bytes as last time skip decoding: the cached image, or the track's current art while a
    // decode is still running.
    if (bytes == m_artworkBytes) {
        // Until the new cover is decoded, the track keeps the one it shows.
        return m_artworkDecoding && sameTrack ? m_currentMedia.artwork : m_decodedArtwork;
    }
    // New bytes start a decode; a newer decode or forgetServiceArtwork bumps the generation and
    // the older result is dropped.
    m_artworkBytes = bytes;
    m_decodedArtwork = QImage();
    m_artworkDecoding = true;
    const quint64 generation = ++m_decodeGeneration;
    QPointer<MediaManager> self(this);
    ArtworkDecoder::decodeLater(bytes, this, [self, generation](const QImage& image) {
        if (!self || generation != self->m_decodeGeneration)
            return;
        self->m_artworkDecoding = false;
        self->m_decodedArtwork = image;
        // The cover belongs to what the service shows, not to a script reading.
        if (self->m_usingAppleScriptFallback || self->m_currentMedia.title.isEmpty())
            return;
        MediaInfo next = self->m_currentMedia;
        next.artwork = image;
        self->setCurrentMedia(next);
    });
    // A new track shows no art until its decode arrives.
    return sameTrack ? m_currentMedia.artwork : QImage();
}

void MediaManager::forgetServiceArtwork() {
    // Bumping the generation drops any decode still running.
    ++m_decodeGeneration;
    m_artworkBytes.clear();
    m_decodedArtwork = QImage();
    m_artworkDecoding = false;
}

// MARK: - Transport commands

std::optional<QString> MediaManager::scriptTarget() const {
    // A script-fed snapshot is driven by its source player; otherwise only a service-reported
    // player listed in knownMediaApps is.
    if (m_appleScriptSourceBundleID)
        return m_appleScriptSourceBundleID;
    if (m_currentMedia.appBundleIdentifier &&
        knownMediaApps().contains(*m_currentMedia.appBundleIdentifier))
        return m_currentMedia.appBundleIdentifier;
    return std::nullopt;
}

void MediaManager::sendTransport(NowPlayingService::Command command, const QString& scriptCommand) {
    // A reply asked for before the command describes the state before it.
    ++m_fetchGeneration;
    if (const std::optional<QString> target = scriptTarget()) {
        // Play/pause has its own script; playPause passes an empty scriptCommand because it is
        // never used for that command.
        if (command == NowPlayingService::Command::togglePlayPause)
            sendAppleScriptPlayPause(*target);
        else
            sendAppleScriptCommand(scriptCommand, *target);
    } else if (has(NowPlayingService::Function::sendCommand)) {
        m_service->sendCommand(command);
    }
}

void MediaManager::playPause() {
    sendTransport(NowPlayingService::Command::togglePlayPause, {});
    // The snapshot flips at once, before any player answers. Pausing at 30 s stores 30 s as the
    // baseline; resuming restarts the clock from it, so the time continues from 30 s.
    MediaInfo next = m_currentMedia;
    next.isPlaying = !next.isPlaying;
    if (next.isPlaying)
        m_lastFetchTime = now();
    else
        m_lastFetchedElapsed = next.elapsed;
    setCurrentMedia(next);
}

void MediaManager::nextTrack() {
    sendTransport(NowPlayingService::Command::nextTrack, QStringLiteral("next track"));
    // The player takes a moment to switch tracks, so the fetch waits refetchDelayMs; while stopped
    // there is nothing to refresh.
    if (m_started)
        m_refetchTimer->start();
}

void MediaManager::previousTrack() {
    sendTransport(NowPlayingService::Command::previousTrack, QStringLiteral("previous track"));
    if (m_started)
        m_refetchTimer->start();
}

void MediaManager::sendAppleScriptPlayPause(const QString& bundleID) {
    // The reply is ignored: the state comes back through the next fetch or signal.
    runScript(MediaScripts::playPause(MediaScripts::applicationName(bundleID)),
              [](const ScriptBridge::Result&) {});
}

void MediaManager::sendAppleScriptCommand(const QString& command, const QString& bundleID) {
    runScript(MediaScripts::command(MediaScripts::applicationName(bundleID), command),
              [](const ScriptBridge::Result&) {});
}

bool MediaManager::canOpenSourceApp() const {
    // Needs a named application and a service that is up and reports it can open it.
    return m_currentMedia.appBundleIdentifier && m_service && m_service->isAvailable() &&
           m_service->canOpenApplication(*m_currentMedia.appBundleIdentifier);
}

void MediaManager::openSourceApp() {
    if (!m_currentMedia.appBundleIdentifier || !m_service || !m_service->isAvailable())
        return;
    // Does nothing without an application identifier or a reachable service.
    m_service->openApplication(*m_currentMedia.appBundleIdentifier);
}

// MARK: - Script fallback

void MediaManager::runScript(const QString& source, ScriptBridge::ResultHandler done) {
    // Without a bridge nothing runs and `done` is never called.
    if (m_scripts)
        m_scripts->run(source, std::move(done));
}

bool MediaManager::isApplicationRunning(const QString& bundleID) const {
    return m_scripts && m_scripts->isApplicationRunning(bundleID);
}

void MediaManager::runAppleScript(const QString& source, const QString& bundleID,
                                  const QString& appName, ReadingHandler done) {
    runScript(source, [bundleID, appName, done](const ScriptBridge::Result& result) {
        // A script that could not be made or that failed yields no reading, logged with its
        // message and code.
        switch (result.status) {
        case ScriptBridge::Result::Status::notCreated:
            scriptLog().error("Failed to create player bridge request for %s", appName);
            done(std::nullopt);
            return;
        case ScriptBridge::Result::Status::failed:
            scriptLog().error("Player bridge error for %s: %s (code %ld)", appName,
                              result.errorMessage.value_or(QStringLiteral("unknown")),
                              result.errorNumber.value_or(-1));
            done(std::nullopt);
            return;
        case ScriptBridge::Result::Status::completed:
            break;
        }
        const QString& answer = result.text;
        // An empty answer and the two sentinel answers mean the player has nothing to show.
        if (answer.isEmpty() || answer == QLatin1String("NOT_RUNNING") ||
            answer == QLatin1String("STOPPED")) {
            scriptLog().info("Player bridge %s: %s", appName,
                             answer.isEmpty() ? QStringLiteral("empty") : answer);
            done(std::nullopt);
            return;
        }
        done(MediaScripts::parseNowPlaying(answer, bundleID, appName));
    });
}

void MediaManager::fetchViaAppleScript() {
    // A script-fed snapshot whose player has quit is cleared instead of asking the other players.
    if (m_appleScriptSourceBundleID && !isApplicationRunning(*m_appleScriptSourceBundleID)) {
        log().info("Player bridge source app %s is no longer running, clearing media",
                   *m_appleScriptSourceBundleID);
        clearFallback();
        return;
    }

    // This attempt's number; any newer attempt or applied reading makes `current` false and the
    // chain stops.
    const quint64 attempt = ++m_scriptGeneration;
    const bool spotifyRuns = isApplicationRunning(MediaScripts::spotifyBundleID);
    const bool musicRuns = isApplicationRunning(MediaScripts::musicBundleID);
    QPointer<MediaManager> self(this);
    auto current = [self, attempt] { return self && attempt == self->m_scriptGeneration; };

    // Clears only while a script reading is on show; otherwise there is nothing to take back.
    auto nothingFound = [self, current] {
        if (!current() || !self->m_usingAppleScriptFallback)
            return;
        log().info("No media app running, clearing player bridge fallback state");
        self->clearFallback();
    };
    // Makes a reading handler that applies a reading, or falls through to the next step when there
    // is none.
    auto applyOr = [self, current](std::function<void()> otherwise) {
        return [self, current, otherwise](const std::optional<AppleScriptMediaInfo>& reading) {
            if (!current())
                return;
            if (reading)
                self->applyAppleScriptInfo(*reading);
            else
                otherwise();
        };
    };
    auto askMusic = [self, current, musicRuns, nothingFound, applyOr] {
        if (!current())
            return;
        if (!musicRuns) {
            nothingFound();
            return;
        }
        self->runAppleScript(MediaScripts::musicNowPlaying(), MediaScripts::musicBundleID,
                             QStringLiteral("Music"), applyOr(nothingFound));
    };
    // spotifyBundleID's player is asked first and musicBundleID's only when it gives nothing; with
    // neither running, the fallback clears.
    if (spotifyRuns)
        runAppleScript(MediaScripts::spotifyNowPlaying(), MediaScripts::spotifyBundleID,
                       QStringLiteral("Spotify"), applyOr(askMusic));
    else
        askMusic();
}

void MediaManager::applyAppleScriptInfo(const AppleScriptMediaInfo& reading) {
    m_consecutiveEmptyResponses = 0;
    m_usingAppleScriptFallback = true;
    m_appleScriptSourceBundleID = reading.bundleID;
    // Bumping the generation ends the attempt chain that delivered this reading.
    ++m_scriptGeneration;

    m_lastFetchedElapsed = seconds(reading.elapsed);
    m_lastFetchTime = now();
    // Script readings carry no rate, so the time extrapolates at normal speed.
    m_playbackRate = 1;

    const bool sameTrack =
        reading.title == m_currentMedia.title && reading.artist == m_currentMedia.artist;
    MediaInfo next;
    next.title = reading.title;
    next.artist = reading.artist;
    next.album = reading.album;
    // A new track starts without art; its art is fetched below.
    if (sameTrack)
        next.artwork = m_currentMedia.artwork;
    next.isPlaying = reading.isPlaying;
    next.duration = seconds(reading.duration);
    next.elapsed = seconds(reading.elapsed);
    next.appBundleIdentifier = reading.bundleID;
    next.appName = reading.appName;
    setCurrentMedia(next);

    // Art and loved state follow the track, so they are asked for only when the track changes.
    if (!sameTrack) {
        fetchAppleScriptArtwork(reading);
        fetchLoveStatus();
    }
}

void MediaManager::clearFallback() {
    setCurrentMedia(MediaInfo());
    m_usingAppleScriptFallback = false;
    m_appleScriptSourceBundleID.reset();
    // Starting at 1 rather than 0 means the next empty response counts as 2, so fewer fallback
    // attempts remain before the exhausted log.
    m_consecutiveEmptyResponses = 1;
    m_lastArtworkTrackKey.reset();
    m_artworkInFlight = false;
    ++m_scriptGeneration;
    ++m_artworkGeneration;
}

void MediaManager::spotifyDistributedNotification(const QString& name,
                                                  const std::optional<QVariantMap>& userInfo) {
    // Other notifications, and this one without user info, are ignored.
    if (name != spotifyNotificationName || !userInfo)
        return;
    const QVariantMap& info = *userInfo;
    const QString state = stringValue(info, QStringLiteral("Player State")).value_or(QString());
    // A stopped player clears the script snapshot at once.
    if (state == QLatin1String("Stopped")) {
        log().info("Spotify MPRIS notification: Stopped");
        clearFallback();
        return;
    }
    AppleScriptMediaInfo reading;
    reading.title = stringValue(info, QStringLiteral("Name")).value_or(QString());
    reading.artist = stringValue(info, QStringLiteral("Artist")).value_or(QString());
    reading.album = stringValue(info, QStringLiteral("Album")).value_or(QString());
    const QVariant duration = info.value(QStringLiteral("Duration"));
    // Duration arrives in milliseconds as an integer: 215000 becomes 215 s; a floating value gives
    // 0.
    reading.duration = isInteger(duration) ? seconds(duration.toDouble() / 1000) : 0;
    // The position is taken as seconds, as sent.
    reading.elapsed = seconds(numberValue(info, QStringLiteral("Playback Position")));
    reading.isPlaying = state == QLatin1String("Playing");
    reading.bundleID = MediaScripts::spotifyBundleID;
    reading.appName = QStringLiteral("Spotify");
    log().debug("Spotify MPRIS notification: %s \u2014 %s - %s", state, reading.artist,
                reading.title);
    applyAppleScriptInfo(reading);
}

// MARK: - Cover art of script readings

void MediaManager::fetchAppleScriptArtwork(const AppleScriptMediaInfo& reading) {
    // One fetch per title and artist: a repeated reading for the same track asks for no art.
    const QString key = reading.title + QStringLiteral("\u2014") + reading.artist;
    if (m_lastArtworkTrackKey == key)
        return;
    m_lastArtworkTrackKey = key;

    const quint64 generation = ++m_artworkGeneration;
    QPointer<MediaManager> self(this);
    // Runs after decoding: a null image only ends the in-flight state, and art for a track no
    // longer shown is dropped.
    auto show = [self, generation, title = reading.title,
                 artist = reading.artist](const QImage& image) {
        if (!self || generation != self->m_artworkGeneration)
            return;
        self->m_artworkInFlight = false;
        if (image.isNull())
            return;
        // Art for a track that is no longer shown is dropped.
        if (self->m_currentMedia.title != title || self->m_currentMedia.artist != artist)
            return;
        MediaInfo next = self->m_currentMedia;
        next.artwork = image;
        self->setCurrentMedia(next);
    };
    // Runs with the raw bytes; empty bytes end the fetch without touching the snapshot.
    ArtworkHandler apply = [self, generation, show](const QByteArray& bytes) {
        if (!self || generation != self->m_artworkGeneration)
            return;
        if (bytes.isEmpty()) {
            self->m_artworkInFlight = false;
            return;
        }
        ArtworkDecoder::decodeLater(bytes, self, show);
    };

    if (reading.bundleID == MediaScripts::spotifyBundleID) {
        m_artworkInFlight = true;
        // A valid address in the reading is downloaded directly; otherwise the player is asked for
        // one by script.
        if (reading.artworkURL && QUrl(*reading.artworkURL, QUrl::StrictMode).isValid())
            downloadArtwork(*reading.artworkURL, apply);
        else
            fetchSpotifyArtworkViaAppleScript(apply);
    } else if (reading.bundleID == MediaScripts::musicBundleID) {
        // This player's script returns the image bytes themselves, with no download.
        m_artworkInFlight = true;
        fetchAppleMusicArtworkData(apply);
    }
}

void MediaManager::downloadArtwork(const QString& address, ArtworkHandler done) {
    // Only web addresses: a script's answer is no reason to read local files.
    BoundedFetch::fetch(network(), QUrl(address, QUrl::StrictMode), this, std::move(done),
                        artworkByteLimit, BoundedFetch::Sources::webOnly);
}

void MediaManager::fetchSpotifyArtworkViaAppleScript(ArtworkHandler done) {
    QPointer<MediaManager> self(this);
    runScript(MediaScripts::spotifyArtworkURL(), [self, done](const ScriptBridge::Result& result) {
        switch (result.status) {
        case ScriptBridge::Result::Status::notCreated:
            scriptLog().error("Failed to create Spotify artwork player bridge request");
            done({});
            return;
        case ScriptBridge::Result::Status::failed:
            scriptLog().error("Spotify artwork URL error: %s",
                              result.errorMessage.value_or(QStringLiteral("unknown")));
            done({});
            return;
        case ScriptBridge::Result::Status::completed:
            break;
        }
        // A destroyed manager, an empty answer or an invalid address all end with empty bytes so
        // the in-flight state clears.
        if (!self || result.text.isEmpty() || !QUrl(result.text, QUrl::StrictMode).isValid()) {
            done({});
            return;
        }
        self->downloadArtwork(result.text, done);
    });
}

void MediaManager::fetchAppleMusicArtworkData(ArtworkHandler done) {
    runScript(MediaScripts::musicArtworkData(), [done](const ScriptBridge::Result& result) {
        switch (result.status) {
        case ScriptBridge::Result::Status::notCreated:
            scriptLog().error("Failed to create artwork player bridge request");
            done({});
            return;
        case ScriptBridge::Result::Status::failed:
            scriptLog().error("Apple Music artwork error: %s",
                              result.errorMessage.value_or(QStringLiteral("unknown")));
            done({});
            return;
        case ScriptBridge::Result::Status::completed:
            // The script's bytes go on as they are; empty ones are handled by the caller's
            // handler.
            done(result.data);
            return;
        }
    });
}

// MARK: - Loved state

void MediaManager::fetchLoveStatus() {
    const quint64 generation = ++m_loveGeneration;
    // Only musicBundleID's player has a loved state; any other source shows not loved, and the
    // bumped generation drops earlier replies.
    if (m_currentMedia.appBundleIdentifier != MediaScripts::musicBundleID) {
        setIsLoved(false);
        return;
    }
    QPointer<MediaManager> self(this);
    runScript(MediaScripts::musicLovedState(),
              [self, generation](const ScriptBridge::Result& result) {
                  // A script that could not be made leaves the state alone; a failed one reads as
                  // not loved.
                  if (!self || generation != self->m_loveGeneration ||
                      result.status == ScriptBridge::Result::Status::notCreated)
                      return;
                  self->setIsLoved(result.status == ScriptBridge::Result::Status::completed &&
                                   result.boolean);
              });
}

void MediaManager::toggleLove() {
    if (m_currentMedia.appBundleIdentifier != MediaScripts::musicBundleID)
        return;
    // A loved state read before the toggle is out of date once it has run.
    const quint64 generation = ++m_loveGeneration;
    QPointer<MediaManager> self(this);
    runScript(MediaScripts::musicToggleLoved(),
              [self, generation](const ScriptBridge::Result& result) {
                  if (!self || generation != self->m_loveGeneration)
                      return;
                  switch (result.status) {
                  case ScriptBridge::Result::Status::notCreated:
                      return;
                  case ScriptBridge::Result::Status::failed:
                      // Music kept its state, so the shown state stays too.
                      scriptLog().error("Music loved toggle error: %s",
                                        result.errorMessage.value_or(QStringLiteral("unknown")));
                      return;
                  case ScriptBridge::Result::Status::completed:
                      // Success flips the shown state rather than reading it back from the player.
                      self->setIsLoved(!self->m_isLoved);
                      return;
                  }
              });
}

// MARK: - Published values

void MediaManager::setCurrentMedia(const MediaInfo& media) {
    // isIdentical decides whether anything changed; the timers are re-evaluated even when nothing
    // did.
    if (!m_currentMedia.isIdentical(media)) {
        m_currentMedia = media;
        Q_EMIT currentMediaChanged(m_currentMedia);
    }
    updateTimers();
}

void MediaManager::setIsLoved(bool loved) {
    // Emits only on a change.
    if (m_isLoved == loved)
        return;
    m_isLoved = loved;
    Q_EMIT isLovedChanged(loved);
}
