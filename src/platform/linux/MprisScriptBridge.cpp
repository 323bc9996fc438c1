/*
 * Serves the media scripts' sources from Spotify's MPRIS D-Bus service and answers each one
 * through a ResultHandler, never before run() returns. begin() is reached from the first run() or
 * the first connection to distributedNotification. It watches the bus name's owner, subscribes to
 * PropertiesChanged and asks the bus once whether the name has an owner; until one of these
 * settles the running state, run() parks scripts in m_waitingRuns. Known sources are matched by
 * exact text, then answered from a GetAll reading or forwarded as player method calls, and Music
 * sources get the not-running answers. Player changes pass through m_changeReads, whose callback
 * reads the properties again and emits the playback notification.
 */
#include "platform/linux/MprisScriptBridge.h"

#include "platform/MediaScripts.h"
#include "platform/linux/Mpris.h"
#include "support/Log.h"
#include "support/Throttle.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMetaMethod>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("MprisScriptBridge"));
    return instance;
}

// Twelve significant digits in 'g' form drop trailing zeros, so 215 seconds gives "215" while
// 12.345678 stays "12.345678".
QString number(double value) {
    return QString::number(value, 'g', 12);
}

} // namespace

// Change signals reach postNotification() only through the throttle, paced by
// changeReadIntervalMs.
MprisScriptBridge::MprisScriptBridge(LazyBus bus, QObject* parent)
    : ScriptBridge(parent), m_bus(std::move(bus)),
      m_changeReads(new Throttle(
          changeReadIntervalMs, [this] { postNotification(); }, this)) {}

// Connecting to the notification counts as a first use; without begin() there is no
// PropertiesChanged subscription and the signal would never be emitted.
void MprisScriptBridge::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&ScriptBridge::distributedNotification))
        begin();
}

void MprisScriptBridge::begin() {
    // Guarded so the watcher, the subscription and the NameHasOwner query are set up once, however
    // many runs and connections follow.
    if (m_begun)
        return;
    m_begun = true;
    // Without a bus the state is settled as not running at once, so later runs are answered
    // immediately instead of queued, and nothing is ever watched.
    if (!m_bus->isConnected()) {
        log().error("No session bus: media players cannot be reached");
        setSpotifyRunning(false);
        return;
    }
    auto* watcher = new QDBusServiceWatcher(spotifyBusName, m_bus.get(),
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    // An empty new owner means the name was released and any other owner means the player is on
    // the bus; these reports keep updating m_spotifyRunning after the state is known.
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                setSpotifyRunning(!newOwner.isEmpty());
            });
    // The string-based SLOT form requires onSpotifyPropertiesChanged to stay a declared slot
    // taking a QDBusMessage.
    m_bus->connect(spotifyBusName, Mpris::objectPath, Mpris::propertiesInterface,
                   QStringLiteral("PropertiesChanged"), this,
                   SLOT(onSpotifyPropertiesChanged(QDBusMessage)));

    // The watcher only reports later changes, so the current owner has to be asked for once; the
    // answer arrives asynchronously.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask.setArguments({spotifyBusName});
    auto* pending = new QDBusPendingCallWatcher(m_bus->asyncCall(ask, Mpris::callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // deleteLater keeps the watcher alive while its reply is still read below.
        w->deleteLater();
        const QDBusPendingReply<bool> reply = *w;
        // What the watcher has reported since is newer; without an answer
        // Spotify counts as not running until the watcher says otherwise.
        if (!m_spotifyStateKnown)
            setSpotifyRunning(!reply.isError() && reply.value());
    });
}

// m_spotifyRunning always takes the newest value, but the queued scripts are replayed only on the
// first call; later calls return right after the update.
void MprisScriptBridge::setSpotifyRunning(bool running) {
    m_spotifyRunning = running;
    if (m_spotifyStateKnown)
        return;
    m_spotifyStateKnown = true;
    // The scripts that came before Spotify's state was known.
    for (const auto& [source, done] : std::exchange(m_waitingRuns, {}))
        run(source, done);
}

bool MprisScriptBridge::isApplicationRunning(const QString& bundleIdentifier) const {
    // Only Spotify's bundle identifier can ever be reported as running; Music and every other
    // identifier answer false.
    return bundleIdentifier == MediaScripts::spotifyBundleID && m_spotifyRunning;
}

void MprisScriptBridge::answerLater(const ResultHandler& done, const Result& result) {
    // The queued invocation makes even immediate answers arrive after run() returns, just like the
    // bus replies; done and result are captured by copy.
    QMetaObject::invokeMethod(
        this, [done, result] { done(result); }, Qt::QueuedConnection);
}

void MprisScriptBridge::run(const QString& source, ResultHandler done) {
    // begin() may settle the state synchronously when there is no bus, in which case the script is
    // dispatched right away instead of being queued.
    begin();
    if (!m_spotifyStateKnown) {
        // setSpotifyRunning() replays these through run() once the state is known, so they go
        // through the same dispatch below.
        m_waitingRuns.append({source, std::move(done)});
        return;
    }
    const QString spotify = QStringLiteral("Spotify");
    const QString music = QStringLiteral("Music");
    // Sources are compared by exact text with the scripts MediaScripts builds, so any difference
    // in wording falls through to creationFailed.
    if (source == MediaScripts::spotifyNowPlaying()) {
        answerNowPlaying(std::move(done));
    } else if (source == MediaScripts::spotifyArtworkURL()) {
        answerArtworkURL(std::move(done));
    } else if (source == MediaScripts::playPause(spotify)) {
        callSpotify(QStringLiteral("PlayPause"), std::move(done));
    } else if (source == MediaScripts::command(spotify, QStringLiteral("next track"))) {
        callSpotify(QStringLiteral("Next"), std::move(done));
    } else if (source == MediaScripts::command(spotify, QStringLiteral("previous track"))) {
        callSpotify(QStringLiteral("Previous"), std::move(done));
    } else if (source == MediaScripts::musicNowPlaying()) {
        // Music's now-playing script answers NOT_RUNNING instead of an error, matching what
        // answerNowPlaying() gives while Spotify is absent.
        answerLater(done, Result::answer(QStringLiteral("NOT_RUNNING")));
    } else if (source == MediaScripts::musicArtworkData() ||
               source == MediaScripts::musicLovedState() ||
               source == MediaScripts::musicToggleLoved() ||
               source == MediaScripts::playPause(music) ||
               source == MediaScripts::command(music, QStringLiteral("next track")) ||
               source == MediaScripts::command(music, QStringLiteral("previous track"))) {
        answerLater(done, Result::error(QStringLiteral("Music isn't running."), notRunningError));
    } else {
        // Any unrecognised source fails as though the script could not be created.
        answerLater(done, Result::creationFailed());
    }
}

void MprisScriptBridge::readSpotify(PropertiesHandler done) {
    // GetAll on the player interface returns every player property in one call; done then gets
    // either the map or the bus error text.
    QDBusMessage message = QDBusMessage::createMethodCall(
        spotifyBusName, Mpris::objectPath, Mpris::propertiesInterface, QStringLiteral("GetAll"));
    message.setArguments({Mpris::playerInterface});
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus->asyncCall(message, Mpris::callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *w;
                if (reply.isError())
                    done(std::nullopt, reply.error().message());
                else
                    done(reply.value(), QString());
            });
}

void MprisScriptBridge::callSpotify(const QString& method, ResultHandler done) {
    // Relies on the last known state, so no call is attempted while the player is believed absent.
    if (!m_spotifyRunning) {
        answerLater(done, Result::error(QStringLiteral("Spotify isn't running."), notRunningError));
        return;
    }
    const QDBusMessage message = QDBusMessage::createMethodCall(spotifyBusName, Mpris::objectPath,
                                                                Mpris::playerInterface, method);
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus->asyncCall(message, Mpris::callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                // A default Result marks success, since the player methods return nothing to
                // report.
                done(w->isError() ? Result::error(w->error().message()) : Result());
            });
}

// Joins seven fields with "||": title, artist, album, length and position in seconds, "true" or
// "false" for playing, and the art URL. A playing track of 215000000 µs at 12345678 µs gives
// "T||A||B||215||12.345678||true||url"; an absent length or position becomes "0".
QString MprisScriptBridge::nowPlayingText(const QVariantMap& properties) {
    const Mpris::Metadata metadata =
        Mpris::Metadata::fromVariant(properties.value(QStringLiteral("Metadata")));
    const std::optional<qint64> position =
        Mpris::integer(properties.value(QStringLiteral("Position")));
    const bool playing =
        Mpris::unwrapped(properties.value(QStringLiteral("PlaybackStatus"))).toString() ==
        QLatin1String("Playing");
    return QStringList{metadata.title,
                       metadata.artist,
                       metadata.album,
                       number(double(metadata.lengthMicroseconds.value_or(0)) / 1e6),
                       number(double(position.value_or(0)) / 1e6),
                       playing ? QStringLiteral("true") : QStringLiteral("false"),
                       metadata.artUrl}
        .join(QStringLiteral("||"));
}

void MprisScriptBridge::answerNowPlaying(ResultHandler done) {
    if (!m_spotifyRunning) {
        answerLater(done, Result::answer(QStringLiteral("NOT_RUNNING")));
        return;
    }
    readSpotify([done](const std::optional<QVariantMap>& properties, const QString& error) {
        if (!properties) {
            // A failed reading is reported as an error with the bus message, unlike the artwork
            // script, which answers empty text.
            done(Result::error(error));
            return;
        }
        const QString status =
            Mpris::unwrapped(properties->value(QStringLiteral("PlaybackStatus"))).toString();
        // A stopped player answers STOPPED instead of the field list.
        done(Result::answer(status == QLatin1String("Stopped") ? QStringLiteral("STOPPED")
                                                               : nowPlayingText(*properties)));
    });
}

void MprisScriptBridge::answerArtworkURL(ResultHandler done) {
    if (!m_spotifyRunning) {
        answerLater(done, Result::error(QStringLiteral("Spotify isn't running."), notRunningError));
        return;
    }
    readSpotify([done](const std::optional<QVariantMap>& properties, const QString&) {
        // The script answers an empty text for any error.
        const QString url =
            properties
                ? Mpris::Metadata::fromVariant(properties->value(QStringLiteral("Metadata"))).artUrl
                : QString();
        done(Result::answer(url));
    });
}

void MprisScriptBridge::onSpotifyPropertiesChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // PropertiesChanged carries the interface name, the changed map and optionally the invalidated
    // names; other interfaces and messages with fewer than two arguments are ignored.
    if (arguments.size() < 2 || arguments.at(0).toString() != Mpris::playerInterface)
        return;
    const QVariantMap changed = Mpris::variantMap(arguments.at(1));
    const QStringList invalidated =
        arguments.size() > 2 ? arguments.at(2).toStringList() : QStringList();
    const auto concerns = [&](const QString& name) {
        return changed.contains(name) || invalidated.contains(name);
    };
    // A change to Position alone triggers no reading; only playback status or track changes do.
    if (!concerns(QStringLiteral("PlaybackStatus")) && !concerns(QStringLiteral("Metadata")))
        return;
    // A burst of signals becomes readings paced by the throttle instead of one reading per signal.
    m_changeReads->request();
}

void MprisScriptBridge::postNotification() {
    // Only the newest change is reported when readings overlap.
    const quint64 request = ++m_notificationRequests;
    // Failed readings are dropped silently, as are replies to older requests: with requests 1 and
    // 2 overlapping, the reply to 1 arrives when the counter is already 2 and is discarded.
    readSpotify([this, request](const std::optional<QVariantMap>& properties, const QString&) {
        if (!properties || request != m_notificationRequests)
            return;
        const Mpris::Metadata metadata =
            Mpris::Metadata::fromVariant(properties->value(QStringLiteral("Metadata")));
        QVariantMap userInfo{
            {QStringLiteral("Player State"),
             Mpris::unwrapped(properties->value(QStringLiteral("PlaybackStatus"))).toString()},
            {QStringLiteral("Name"), metadata.title},
            {QStringLiteral("Artist"), metadata.artist},
            {QStringLiteral("Album"), metadata.album}};
        // Duration is in milliseconds (microseconds divided by 1000) and present only when the
        // length is known, whereas Playback Position is in seconds.
        if (metadata.lengthMicroseconds)
            userInfo.insert(QStringLiteral("Duration"), *metadata.lengthMicroseconds / 1000);
        if (const auto position = Mpris::integer(properties->value(QStringLiteral("Position"))))
            userInfo.insert(QStringLiteral("Playback Position"), double(*position) / 1e6);
        Q_EMIT distributedNotification(QStringLiteral("com.spotify.client.PlaybackStateChanged"),
                                       userInfo);
    });
}
