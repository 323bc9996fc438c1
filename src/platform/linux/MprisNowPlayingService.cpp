/*
 * Follows MPRIS media players on the session bus and answers the now-playing queries from what
 * they have reported. On first use, begin subscribes to NameOwnerChanged, PropertiesChanged and
 * Seeked and then starts discovery, which counts its outstanding replies (ListNames, GetNameOwner,
 * one GetAll per interface) in m_discoverySteps; requests made through whenReady wait in m_waiting
 * until that count reaches zero. Signals and replies update the m_players hash, and each update
 * compares shown() before and after in announceSince to emit at most one change signal, and only
 * while registered. Queries and commands act on chosenPlayer, which ranks players by the sequence
 * numbers that setStatus hands out.
 */
#include "platform/linux/MprisNowPlayingService.h"

#include "support/BoundedFetch.h"
#include "support/Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <cmath>
#include <utility>

namespace {

// Built once, on first use.
const Log& log() {
    static const Log instance(QStringLiteral("MprisNowPlayingService"));
    return instance;
}

const QString kSpotifyBusName = QStringLiteral("org.mpris.MediaPlayer2.spotify");
const QString kDBusService = QStringLiteral("org.freedesktop.DBus");
const QString kDBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kDBusInterface = QStringLiteral("org.freedesktop.DBus");

QString methodFor(NowPlayingService::Command command) {
    switch (command) {
    case NowPlayingService::Command::togglePlayPause:
        return QStringLiteral("PlayPause");
    case NowPlayingService::Command::nextTrack:
        return QStringLiteral("Next");
    case NowPlayingService::Command::previousTrack:
        return QStringLiteral("Previous");
    }
    // Reached only with a value outside the three cases; the call then names an empty method.
    return {};
}

} // namespace

MprisNowPlayingService::MprisNowPlayingService(QNetworkAccessManager* network, LazyBus bus,
                                               QObject* parent)
    : NowPlayingService(parent), m_bus(std::move(bus)), m_network(network) {}

MprisNowPlayingService::~MprisNowPlayingService() {
    // Disconnects only when begin ran with a connected bus, since those are the only cases in
    // which the three subscriptions were made.
    if (m_begun && m_bus->isConnected()) {
        m_bus->disconnect(kDBusService, kDBusPath, kDBusInterface,
                          QStringLiteral("NameOwnerChanged"), this,
                          SLOT(onNameOwnerChanged(QString, QString, QString)));
        m_bus->disconnect(QString(), Mpris::objectPath, Mpris::propertiesInterface,
                          QStringLiteral("PropertiesChanged"), this,
                          SLOT(onPropertiesChanged(QDBusMessage)));
        m_bus->disconnect(QString(), Mpris::objectPath, Mpris::playerInterface,
                          QStringLiteral("Seeked"), this, SLOT(onSeeked(QDBusMessage)));
    }
}

void MprisNowPlayingService::begin() {
    if (m_begun)
        return;
    m_begun = true;
    if (!m_bus->isConnected()) {
        log().error("No session bus: now-playing information is unavailable");
        // With no bus, the service counts as ready at once, so queued queries answer as if there
        // were no players (empty info, not playing) instead of waiting forever.
        m_ready = true;
        return;
    }
    m_bus->connect(kDBusService, kDBusPath, kDBusInterface, QStringLiteral("NameOwnerChanged"),
                   this, SLOT(onNameOwnerChanged(QString, QString, QString)));
    // No sender is given, so signals from every service at the MPRIS object path arrive;
    // playerByOwner later matches them to a player by the sender's unique name.
    m_bus->connect(QString(), Mpris::objectPath, Mpris::propertiesInterface,
                   QStringLiteral("PropertiesChanged"), this,
                   SLOT(onPropertiesChanged(QDBusMessage)));
    m_bus->connect(QString(), Mpris::objectPath, Mpris::playerInterface, QStringLiteral("Seeked"),
                   this, SLOT(onSeeked(QDBusMessage)));
    // Discovery comes after the subscriptions, so a player that appears while ListNames is in
    // flight still arrives through NameOwnerChanged.
    discover();
}

void MprisNowPlayingService::connectNotify(const QMetaMethod& signal) {
    // Connecting to any of the three change signals counts as a first use and starts following the
    // players.
    if (signal == QMetaMethod::fromSignal(&NowPlayingService::nowPlayingInfoDidChange) ||
        signal == QMetaMethod::fromSignal(&NowPlayingService::nowPlayingApplicationDidChange) ||
        signal ==
            QMetaMethod::fromSignal(&NowPlayingService::nowPlayingApplicationIsPlayingDidChange))
        begin();
}

QString MprisNowPlayingService::bundleIdentifierFor(const QString& busName) {
    // For example "org.mpris.MediaPlayer2.spotify" becomes "com.spotify.client", while
    // "org.mpris.MediaPlayer2.vlc" stays as it is.
    if (busName == kSpotifyBusName)
        return QStringLiteral("com.spotify.client");
    return busName;
}

bool MprisNowPlayingService::isAvailable() const {
    // Asked before the first use too (whether the media feature has a
    // service at all): that answer must not wait for the bus.
    return m_begun ? m_bus->isConnected() : m_bus.mayBeConnected();
}

bool MprisNowPlayingService::hasFunction(Function) const {
    return isAvailable();
}

void MprisNowPlayingService::setNetwork(QNetworkAccessManager* network) {
    m_network = network;
}

QNetworkAccessManager* MprisNowPlayingService::network() {
    // m_network is a QPointer, so if a manager given through setNetwork is destroyed, the next
    // fetch creates a new one owned by this service.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

// MARK: - Calls

QDBusPendingCallWatcher* MprisNowPlayingService::call(const QString& service,
                                                      const QString& interface,
                                                      const QString& method,
                                                      const QVariantList& arguments) {
    // The bus daemon answers at its own object path; any other service is a player and is
    // addressed at the MPRIS object path.
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, service == kDBusService ? kDBusPath : Mpris::objectPath, interface, method);
    message.setArguments(arguments);
    // The watcher belongs to this service; each caller's finished handler deletes it with
    // deleteLater.
    return new QDBusPendingCallWatcher(m_bus->asyncCall(message, Mpris::callTimeoutMs), this);
}

// MARK: - Following the players

void MprisNowPlayingService::discover() {
    // This one step is the ListNames reply itself; addPlayer and loadPlayer add a step for each
    // call they make before the service is ready.
    m_discoverySteps = 1;
    QDBusPendingCallWatcher* watcher = call(kDBusService, kDBusInterface, "ListNames");
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // A failed listing still completes its step, so waiting requests go on with no players
        // rather than hang.
        if (reply.isError()) {
            log().error("Listing the media players failed: %{public}s", reply.error().message());
        } else {
            for (const QString& name : reply.value()) {
                if (name.startsWith(Mpris::busNamePrefix))
                    addPlayer(name, QString());
            }
        }
        discoveryStepDone();
    });
}

void MprisNowPlayingService::discoveryStepDone() {
    // The new steps are added inside the ListNames handler before its own step is taken away, so
    // the count cannot reach zero early. With two players it goes 1 → 7 (three calls each) → 6,
    // and then the six replies bring it to 0. Calls that finish after readiness return here at
    // once.
    if (m_ready || --m_discoverySteps > 0)
        return;
    m_ready = true;
    // The queue is emptied before any work runs; since m_ready is already true, work that asks
    // again is deferred instead of being appended to the list that is being walked.
    const QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
    for (const auto& work : waiting)
        work();
}

void MprisNowPlayingService::whenReady(std::function<void()> work) {
    // Until discovery ends, work waits in m_waiting; after that it is posted to the event loop.
    if (!m_ready) {
        m_waiting.append(std::move(work));
        return;
    }
    // Answers never arrive inside the call that asked.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void MprisNowPlayingService::onNameOwnerChanged(const QString& name, const QString& oldOwner,
                                                const QString& newOwner) {
    if (!name.startsWith(Mpris::busNamePrefix))
        return;
    const Shown before = shown();
    // A name that passes from one owner to another is removed and then added again, so it loses
    // its status and its sequence numbers and is read afresh by loadPlayer.
    if (!oldOwner.isEmpty())
        m_players.remove(name);
    if (!newOwner.isEmpty())
        addPlayer(name, newOwner);
    // The removal and the addition are announced together as one change.
    announceSince(before);
}

void MprisNowPlayingService::addPlayer(const QString& busName, const QString& owner) {
    auto existing = m_players.find(busName);
    if (existing != m_players.end()) {
        // A player that is already known only takes the new owner; its properties are not read
        // again.
        if (!owner.isEmpty())
            existing->owner = owner;
        return;
    }
    Player player;
    player.busName = busName;
    player.owner = owner;
    m_players.insert(busName, player);
    if (owner.isEmpty()) {
        // Calls made after discovery has ended do not count, because nothing is waiting on them.
        if (!m_ready)
            ++m_discoverySteps;
        QDBusPendingCallWatcher* watcher =
            call(kDBusService, kDBusInterface, "GetNameOwner", {busName});
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, busName](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<QString> reply = *w;
                    auto it = m_players.find(busName);
                    // The reply fills in the owner only if it is still unknown, so an owner that
                    // NameOwnerChanged has already supplied wins, and a player that has left in
                    // the meantime is ignored.
                    if (!reply.isError() && it != m_players.end() && it->owner.isEmpty())
                        it->owner = reply.value();
                    discoveryStepDone();
                });
    }
    loadPlayer(busName);
}

void MprisNowPlayingService::loadPlayer(const QString& busName) {
    // The two interfaces are read with separate GetAll calls, and during discovery each call
    // counts as a step.
    for (const QString& interface : {Mpris::playerInterface, Mpris::rootInterface}) {
        if (!m_ready)
            ++m_discoverySteps;
        QDBusPendingCallWatcher* watcher =
            call(busName, Mpris::propertiesInterface, "GetAll", {interface});
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, busName, interface](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<QVariantMap> reply = *w;
                    auto it = m_players.find(busName);
                    if (reply.isError()) {
                        log().error("Reading %{public}s of %{public}s failed: %{public}s",
                                    interface, busName, reply.error().message());
                    } else if (it != m_players.end()) {
                        const Shown before = shown();
                        applyProperties(*it, interface, reply.value());
                        announceSince(before);
                    }
                    discoveryStepDone();
                });
    }
}

void MprisNowPlayingService::applyProperties(Player& player, const QString& interface,
                                             const QVariantMap& properties) {
    if (interface == Mpris::playerInterface) {
        // Only the keys that are present are applied, so a PropertiesChanged carrying just
        // Metadata keeps the status and rate as they were.
        if (properties.contains(QStringLiteral("PlaybackStatus")))
            setStatus(
                player,
                Mpris::unwrapped(properties.value(QStringLiteral("PlaybackStatus"))).toString());
        if (properties.contains(QStringLiteral("Metadata")))
            player.metadata =
                Mpris::Metadata::fromVariant(properties.value(QStringLiteral("Metadata")));
        if (properties.contains(QStringLiteral("Rate"))) {
            // Players must not report 0 (paused shows in the status) and some
            // report nothing sensible at all: those play at the normal speed.
            bool ok = false;
            const double rate =
                Mpris::unwrapped(properties.value(QStringLiteral("Rate"))).toDouble(&ok);
            // For example, a Rate of 2.0 is kept, while 0, -1, NaN or a value that cannot be read
            // all become 1.0.
            player.rate = ok && std::isfinite(rate) && rate > 0 ? rate : 1.0;
        }
    } else if (interface == Mpris::rootInterface) {
        if (properties.contains(QStringLiteral("Identity")))
            player.identity =
                Mpris::unwrapped(properties.value(QStringLiteral("Identity"))).toString();
        if (properties.contains(QStringLiteral("CanRaise")))
            player.canRaise =
                Mpris::unwrapped(properties.value(QStringLiteral("CanRaise"))).toBool();
    }
}

void MprisNowPlayingService::setStatus(Player& player, const QString& status) {
    // A repeated status hands out no new number, so a player that reports Playing again keeps its
    // rank.
    if (player.status == status)
        return;
    player.status = status;
    // One counter serves all players, so these numbers order status changes across players: a
    // larger playingSince means a more recent start.
    if (status == QLatin1String("Playing"))
        player.playingSince = ++m_sequence;
    else if (status == QLatin1String("Paused"))
        player.pausedSince = ++m_sequence;
}

void MprisNowPlayingService::onPropertiesChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The arguments are the interface name, the changed values and the names of invalidated
    // properties; a message with fewer than two is ignored.
    if (arguments.size() < 2)
        return;
    const QString interface = arguments.at(0).toString();
    if (interface != Mpris::playerInterface && interface != Mpris::rootInterface)
        return;
    // message.service() is the sender's unique name, so a signal from a player whose owner is not
    // yet known is dropped.
    Player* player = playerByOwner(message.service());
    if (!player)
        return;
    const Shown before = shown();
    applyProperties(*player, interface, Mpris::variantMap(arguments.at(1)));
    announceSince(before);
    // Properties that changed without their new values are read afresh.
    const QStringList invalidated =
        arguments.size() > 2 ? arguments.at(2).toStringList() : QStringList();
    // Any invalidated name reloads both interfaces of the player in full, not just that property.
    if (!invalidated.isEmpty())
        loadPlayer(player->busName);
}

void MprisNowPlayingService::onSeeked(const QDBusMessage& message) {
    const Player* player = playerByOwner(message.service());
    const Player* chosen = chosenPlayer();
    // Seeked carries no state that is kept; it only prompts listeners to re-read, and
    // getNowPlayingInfo then asks the player for the position afresh.
    if (m_notifying && player && player == chosen)
        Q_EMIT nowPlayingInfoDidChange();
}

MprisNowPlayingService::Player* MprisNowPlayingService::playerByOwner(const QString& owner) {
    // An empty owner would match every player whose owner is still unknown, so it matches none.
    if (owner.isEmpty())
        return nullptr;
    for (Player& player : m_players) {
        if (player.owner == owner)
            return &player;
    }
    return nullptr;
}

const MprisNowPlayingService::Player* MprisNowPlayingService::chosenPlayer() const {
    // The player that most recently started playing stays the one shown while
    // it is paused; among players that have not played since they were found,
    // the one paused last. A stopped player has nothing to show.
    const Player* chosen = nullptr;
    for (const Player& player : m_players) {
        // Players whose status is not loaded yet (empty) or is Stopped are never chosen.
        if (player.status != QLatin1String("Playing") && player.status != QLatin1String("Paused"))
            continue;
        // For example, A starts playing (1), B starts playing (2) and B pauses (3): B stays chosen
        // because its playingSince 2 beats A's 1. Ties fall to pausedSince, which decides between
        // players that have never played (both 0).
        if (!chosen || player.playingSince > chosen->playingSince ||
            (player.playingSince == chosen->playingSince &&
             player.pausedSince > chosen->pausedSince))
            chosen = &player;
    }
    return chosen;
}

MprisNowPlayingService::Shown MprisNowPlayingService::shown() const {
    const Player* player = chosenPlayer();
    // With no chosen player the result has an empty busName, and announceSince treats that as
    // nothing shown.
    if (!player)
        return {};
    return {player->busName, player->status, player->rate, player->metadata, player->artwork};
}

void MprisNowPlayingService::announceSince(const Shown& before) {
    if (!m_notifying)
        return;
    const Shown now = shown();
    // One signal at most, with the player change first: if the chosen player switches and its
    // status differs too, only nowPlayingApplicationDidChange is emitted. When nothing is shown
    // before or after, nothing is emitted.
    if (now.busName != before.busName)
        Q_EMIT nowPlayingApplicationDidChange();
    else if (now.busName.isEmpty())
        return;
    else if (now.status != before.status)
        Q_EMIT nowPlayingApplicationIsPlayingDidChange();
    else if (!(now.metadata == before.metadata) || now.rate != before.rate ||
             now.artwork != before.artwork)
        Q_EMIT nowPlayingInfoDidChange();
}

// MARK: - Cover art

void MprisNowPlayingService::ensureArtwork(Player& player) {
    const QString url = player.metadata.artUrl;
    // The same URL starts no new fetch, so art already fetched, or still on its way, is kept.
    if (url == player.artworkUrl)
        return;
    player.artworkUrl = url;
    // The old art is cleared at once, so info never pairs the previous track's picture with the
    // new track.
    player.artwork.clear();
    if (url.isEmpty())
        return;
    // Each fetch gets a new number; a later fetch for the same player replaces it, and the older
    // result is then dropped when it arrives.
    const quint64 request = ++m_artworkRequests;
    player.artworkRequest = request;
    const QString busName = player.busName;
    BoundedFetch::fetch(
        network(), QUrl(url), this,
        [this, busName, url, request](const QByteArray& bytes) {
            auto it = m_players.find(busName);
            // Art for a track the player has left behind is dropped.
            if (it == m_players.end() || it->artworkRequest != request || it->artworkUrl != url ||
                bytes.isEmpty())
                return;
            const Shown before = shown();
            it->artwork = bytes;
            announceSince(before);
        },
        artworkByteLimit);
}

// MARK: - Queries and commands

QVariantMap MprisNowPlayingService::info(const Player& player,
                                         std::optional<qint64> positionMicroseconds) const {
    QVariantMap map;
    const Mpris::Metadata& metadata = player.metadata;
    if (!metadata.title.isEmpty())
        map.insert(titleKey, metadata.title);
    if (!metadata.artist.isEmpty())
        map.insert(artistKey, metadata.artist);
    if (!metadata.album.isEmpty())
        map.insert(albumKey, metadata.album);
    if (metadata.lengthMicroseconds)
        map.insert(durationKey, double(*metadata.lengthMicroseconds) / 1e6);
    if (positionMicroseconds)
        map.insert(elapsedTimeKey, double(*positionMicroseconds) / 1e6);
    // A paused player reports a rate of 0.0, whatever its Rate property says.
    map.insert(playbackRateKey, player.status == QLatin1String("Playing") ? player.rate : 0.0);
    map.insert(bundleIdentifierKey, bundleIdentifierFor(player.busName));
    map.insert(displayNameKey, player.identity.isEmpty()
                                   ? player.busName.mid(Mpris::busNamePrefix.size())
                                   : player.identity);
    // Art is included only if it belongs to the current artUrl.
    if (!player.artwork.isEmpty() && player.artworkUrl == metadata.artUrl)
        map.insert(artworkDataKey, player.artwork);
    return map;
}

void MprisNowPlayingService::getNowPlayingInfo(InfoReply reply, Reading reading) {
    begin();
    // The reply waits for discovery, so an early query does not answer "nothing playing" only
    // because the players have not been found yet.
    whenReady([this, reply = std::move(reply), reading] {
        const Player* chosen = chosenPlayer();
        if (!chosen) {
            reply({});
            return;
        }
        // This only starts a fetch; the first reply may come without art, and its later arrival is
        // announced through nowPlayingInfoDidChange while registered.
        ensureArtwork(m_players[chosen->busName]);
        // Without elapsed time the answer comes entirely from stored state and the player is not
        // asked.
        if (reading == Reading::withoutElapsedTime) {
            reply(info(*chosen, std::nullopt));
            return;
        }
        const QString busName = chosen->busName;
        QDBusPendingCallWatcher* watcher =
            call(busName, Mpris::propertiesInterface, "Get",
                 {Mpris::playerInterface, QStringLiteral("Position")});
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, busName, reply](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<QDBusVariant> position = *w;
                    const auto it = m_players.constFind(busName);
                    // The player may have left the bus while Get was pending; the caller then gets
                    // an empty answer.
                    if (it == m_players.cend()) {
                        reply({});
                        return;
                    }
                    // A failed Get still answers, just without the elapsed time.
                    reply(info(*it, position.isError()
                                        ? std::nullopt
                                        : Mpris::integer(position.value().variant())));
                });
    });
}

void MprisNowPlayingService::getIsPlaying(PlayingReply reply) {
    begin();
    whenReady([this, reply = std::move(reply)] {
        const Player* chosen = chosenPlayer();
        // A chosen player that is paused answers false.
        reply(chosen && chosen->status == QLatin1String("Playing"));
    });
}

void MprisNowPlayingService::registerForNotifications() {
    begin();
    // With no session bus, notifications stay off, since nothing could cause them.
    m_notifying = isAvailable();
}

void MprisNowPlayingService::unregisterForNotifications() {
    m_notifying = false;
}

void MprisNowPlayingService::sendCommand(Command command) {
    begin();
    // With no bus, commands are dropped without a reply or a log line.
    if (!isAvailable())
        return;
    // The command goes to the chosen player even when it is paused, so PlayPause resumes the
    // player that is shown.
    whenReady([this, command] {
        const Player* chosen = chosenPlayer();
        if (!chosen)
            return;
        const QString busName = chosen->busName;
        const QString method = methodFor(command);
        QDBusPendingCallWatcher* watcher = call(busName, Mpris::playerInterface, method);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [busName, method](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    // A failure is only logged; the caller is never told.
                    if (w->isError())
                        log().error("%{public}s to %{public}s failed: %{public}s", method, busName,
                                    w->error().message());
                });
    });
}

bool MprisNowPlayingService::canOpenApplication(const QString& bundleIdentifier) const {
    for (const Player& player : m_players) {
        // Bus names are the hash keys and only the Spotify name maps elsewhere, so at most one
        // player matches.
        if (bundleIdentifierFor(player.busName) == bundleIdentifier)
            return player.canRaise;
    }
    return false;
}

bool MprisNowPlayingService::openApplication(const QString& bundleIdentifier) {
    for (const Player& player : std::as_const(m_players)) {
        if (bundleIdentifierFor(player.busName) != bundleIdentifier)
            continue;
        if (!player.canRaise)
            return false;
        QDBusPendingCallWatcher* watcher =
            call(player.busName, Mpris::rootInterface, QStringLiteral("Raise"));
        // The watcher deletes itself once the call ends; the reply is not looked at.
        connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
        // True means Raise was sent, not that the player came forward.
        return true;
    }
    return false;
}
