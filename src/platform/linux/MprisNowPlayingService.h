#pragma once

#include "platform/NowPlayingService.h"
#include "platform/linux/LazyBus.h"
#include "platform/linux/Mpris.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QNetworkAccessManager;

// The now-playing service over MPRIS on the session bus. It follows the
// players (org.mpris.MediaPlayer2.* names) as they come and go and keeps
// their playback status and metadata from their PropertiesChanged signals.
// The player that answers is the one that most recently started playing,
// also while it is paused: it changes only when another player starts
// playing or it leaves the bus. Players that have not played since they were
// found count by when they were paused; a stopped player has nothing to say.
//
// Every call to a player is asynchronous with a short timeout, so a slow
// player never holds up the GUI thread. Cover art (mpris:artUrl, local files
// and http(s) only, at most 4 MB) is fetched when it is first asked for.
//
// Nothing is asked of the bus until the service is first used (a call, or
// something connecting to one of its signals): only then does it subscribe
// to the players' signals and look for the players already there.
//
// Bundle identifiers: Spotify ("org.mpris.MediaPlayer2.spotify") is
// "com.spotify.client", as the media feature knows it; any other player is
// known by its bus name.
class MprisNowPlayingService final : public NowPlayingService {
    Q_OBJECT
public:
    static constexpr qint64 artworkByteLimit = 4 * 1024 * 1024;

    // Without a network manager the service makes its own when it first needs one.
    explicit MprisNowPlayingService(QNetworkAccessManager* network = nullptr,
                                    LazyBus bus = LazyBus(QDBusConnection::SessionBus),
                                    QObject* parent = nullptr);
    ~MprisNowPlayingService() override;

    // Fetches artwork through the program's network manager from now on.
    void setNetwork(QNetworkAccessManager* network);

    static QString bundleIdentifierFor(const QString& busName);

    bool isAvailable() const override;
    bool hasFunction(Function function) const override;
    // Only the elapsed time asks the player; the rest comes from what its
    // signals told.
    void getNowPlayingInfo(InfoReply reply, Reading reading = Reading::everything) override;
    void registerForNotifications() override;
    void unregisterForNotifications() override;
    void sendCommand(Command command) override;
    void getIsPlaying(PlayingReply reply) override;
    // Only a player that reports CanRaise can be brought forward.
    bool canOpenApplication(const QString& bundleIdentifier) const override;
    bool openApplication(const QString& bundleIdentifier) override;

protected:
    void connectNotify(const QMetaMethod& signal) override;

private Q_SLOTS:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onPropertiesChanged(const QDBusMessage& message);
    void onSeeked(const QDBusMessage& message);

private:
    struct Player {
        QString busName;
        QString owner; // unique name; empty until known
        QString identity;
        bool canRaise = false;
        QString status;    // "Playing", "Paused", "Stopped"; empty until loaded
        double rate = 1.0; // Rate: how fast playback runs while playing
        Mpris::Metadata metadata;
        quint64 playingSince = 0;
        quint64 pausedSince = 0;
        // Cover art of `artworkUrl`, once fetched.
        QString artworkUrl;
        QByteArray artwork;
        quint64 artworkRequest = 0;
    };
    // What the notifications are about: the chosen player and what it shows.
    struct Shown {
        QString busName;
        QString status;
        double rate = 1.0;
        Mpris::Metadata metadata;
        QByteArray artwork;
    };

    // Subscribes and looks for the players, on the first use.
    void begin();
    void discover();
    void discoveryStepDone();
    void whenReady(std::function<void()> work);
    void addPlayer(const QString& busName, const QString& owner);
    void loadPlayer(const QString& busName);
    void applyProperties(Player& player, const QString& interface, const QVariantMap& properties);
    void setStatus(Player& player, const QString& status);
    Player* playerByOwner(const QString& owner);
    const Player* chosenPlayer() const;
    Shown shown() const;
    void announceSince(const Shown& before);
    void ensureArtwork(Player& player);
    QVariantMap info(const Player& player, std::optional<qint64> positionMicroseconds) const;
    QDBusPendingCallWatcher* call(const QString& service, const QString& interface,
                                  const QString& method, const QVariantList& arguments = {});
    QNetworkAccessManager* network();

    LazyBus m_bus;
    bool m_begun = false;
    QPointer<QNetworkAccessManager> m_network;
    QHash<QString, Player> m_players;
    quint64 m_sequence = 0;
    quint64 m_artworkRequests = 0;
    bool m_notifying = false;
    bool m_ready = false;
    int m_discoverySteps = 0;
    QList<std::function<void()>> m_waiting;
};
