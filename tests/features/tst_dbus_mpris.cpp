/*
 * Runs fake MPRIS players on the session bus and checks how the program's Linux media layers read
 * and control them. Each FakePlayer exports the root and player interfaces on its own connection
 * and claims its well-known name only in appear(). It announces changes with PropertiesChanged,
 * while plain field writes made before appear() are picked up on discovery. A Rig wires
 * MprisNowPlayingService and MprisScriptBridge under a MediaManager, whose currentMedia() the
 * tests poll. The last two tests drive the bridge directly, checking script answers and posted
 * notifications for the player under the spotify suffix.
 */
#include "features/media/MediaManager.h"
#include "features/media/MediaScripts.h"
#include "platform/linux/MprisNowPlayingService.h"
#include "platform/linux/MprisScriptBridge.h"

#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// Lets QSignalSpy arguments of this type be read back with value<>, as the notification test does
// with the user info.
Q_DECLARE_METATYPE(std::optional<QVariantMap>)

// A media player on the bus, on a connection of its own, that speaks enough
// MPRIS for the program: the root and player interfaces, their properties,
// PropertiesChanged, and counters of the methods called.
class FakePlayer final : public QObject {
    Q_OBJECT
public:
    FakePlayer(const QString& suffix, const QString& identity);
    ~FakePlayer() override;

    bool appear();
    void leave();

    // Each change is announced with PropertiesChanged, as players do.
    void setStatus(const QString& status);
    void setTrack(const QString& title, const QStringList& artists, qlonglong lengthUs,
                  const QString& artUrl = {});

    // Claimed on appear(). The tests expect it back as the media's appBundleIdentifier.
    QString busName;
    QString identity;
    // Direct writes to status, metadata or positionUs send no signal; only setStatus and setTrack
    // announce. positionUs is in microseconds.
    QString status = QStringLiteral("Stopped");
    QVariantMap metadata;
    qlonglong positionUs = 0;
    // Incremented by the adaptor slots, so tests can see a command cross the bus. The slots never
    // change status.
    int playPauses = 0;
    int nexts = 0;
    int previouses = 0;
    int raises = 0;

private:
    void announce(const QVariantMap& changed);
    // A private connection per suffix gives each player its own bus address, so it can own a name
    // and export objects apart from the test's session connection.
    QString m_connectionName;
    QDBusConnection m_bus;
};

// Answers the root interface: Identity comes from the player's field, CanRaise is always true, and
// Raise only counts.
class FakePlayerRoot final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(bool CanRaise READ canRaise)
public:
    explicit FakePlayerRoot(FakePlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
    QString identity() const { return m_player->identity; }
    bool canRaise() const { return true; }
public Q_SLOTS:
    void Raise() { ++m_player->raises; }

private:
    FakePlayer* m_player;
};

// Every property read goes to FakePlayer's fields, so direct writes are visible without an
// announcement.
class FakePlayerControls final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
public:
    explicit FakePlayerControls(FakePlayer* player)
        : QDBusAbstractAdaptor(player), m_player(player) {}
    QString playbackStatus() const { return m_player->status; }
    QVariantMap metadata() const { return m_player->metadata; }
    qlonglong position() const { return m_player->positionUs; }
public Q_SLOTS:
    void PlayPause() { ++m_player->playPauses; }
    void Next() { ++m_player->nexts; }
    void Previous() { ++m_player->previouses; }

private:
    FakePlayer* m_player;
};

// Both adaptors are children of this object, so registering it at the MPRIS path exports their
// interfaces. Nothing is reachable under busName until appear().
FakePlayer::FakePlayer(const QString& suffix, const QString& identity)
    : busName(QStringLiteral("org.mpris.MediaPlayer2.") + suffix), identity(identity),
      m_connectionName(QStringLiteral("player-") + suffix),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)) {
    new FakePlayerRoot(this);
    new FakePlayerControls(this);
    m_bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this);
}

// Releases the name, object and named connection, so a later test can reuse the same suffix, as
// both spotify tests do.
FakePlayer::~FakePlayer() {
    leave();
    m_bus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
    QDBusConnection::disconnectFromBus(m_connectionName);
}

// Returns false if the bus refuses the name; callers assert on it.
bool FakePlayer::appear() {
    return m_bus.registerService(busName);
}

void FakePlayer::leave() {
    m_bus.unregisterService(busName);
}

void FakePlayer::announce(const QVariantMap& changed) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // Follows the PropertiesChanged signature: interface name, changed properties, and an empty
    // list of invalidated ones.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    m_bus.send(signal);
}

void FakePlayer::setStatus(const QString& newStatus) {
    status = newStatus;
    announce({{QStringLiteral("PlaybackStatus"), status}});
}

void FakePlayer::setTrack(const QString& title, const QStringList& artists, qlonglong lengthUs,
                          const QString& artUrl) {
    // Replaces the whole map, so earlier keys vanish. Lengths are in microseconds, the album is
    // always "Album", and the art key is added only when a URL is given.
    metadata = {{QStringLiteral("xesam:title"), title},
                {QStringLiteral("xesam:artist"), artists},
                {QStringLiteral("xesam:album"), QStringLiteral("Album")},
                {QStringLiteral("mpris:length"), lengthUs}};
    if (!artUrl.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), artUrl);
    announce({{QStringLiteral("Metadata"), metadata}});
}

namespace {

// The real MPRIS layers under one media manager.
struct Rig {
    // The network manager is built first because the service and manager take its address. The
    // manager is built last, so it is destroyed before the layers it uses.
    QNetworkAccessManager network;
    MprisNowPlayingService service{&network};
    MprisScriptBridge bridge;
    MediaManager manager{&service, &bridge, &network};

    const MediaInfo& media() const { return manager.currentMedia(); }
};

// Encodes a 4x4 single-colour PNG whose top-left pixel tells which cover arrived.
QByteArray pngBytes(const QColor& colour) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class MprisTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void playerFoundAtStart();
    void playerAppearingLaterAndItsChanges();
    void commandsReachThePlayer();
    void playerLeavingClearsTheSnapshot();
    void mostRecentlyStartedPlayerIsShown();
    void localArtwork();
    void lateArtworkOfAnEarlierTrackDropped();
    void spotifyScriptsAnsweredByItsPlayer();
    void spotifyNotificationFollowsItsPlayer();
};

void MprisTest::initTestCase() {
    // Every test needs a session bus, so the suite stops here with a message when none is
    // connected.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
}

void MprisTest::playerFoundAtStart() {
    FakePlayer player("testplayer", "Test Player");
    player.status = "Playing";
    // 12'500'000 µs is 12.5 seconds.
    player.positionUs = 12'500'000;
    player.setTrack("Song", {"One", "Two"}, 215'000'000);
    QVERIFY(player.appear());

    Rig rig;
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Song"));
    // Artists are joined with ", ".
    QCOMPARE(rig.media().artist, QStringLiteral("One, Two"));
    QCOMPARE(rig.media().album, QStringLiteral("Album"));
    // 215'000'000 µs becomes 215.0 seconds.
    QCOMPARE(rig.media().duration, 215.0);
    // The player is playing, so elapsed may have advanced past 12.5 s while the test waited. The
    // upper bound rejects a wrong unit.
    QVERIFY(rig.media().elapsed >= 12.5 && rig.media().elapsed < 20);
    QVERIFY(rig.media().isPlaying);
    QCOMPARE(rig.media().appName, QStringLiteral("Test Player"));
    QCOMPARE(rig.media().appBundleIdentifier,
             std::optional<QString>("org.mpris.MediaPlayer2.testplayer"));
    QVERIFY(rig.manager.isElapsedTimerActive());
    QCOMPARE(rig.manager.consecutiveEmptyResponses(), 0);
}

void MprisTest::playerAppearingLaterAndItsChanges() {
    Rig rig;
    rig.manager.start();
    FakePlayer player("later", "Later Player");
    player.status = "Paused";
    // Set without an announcement and holding only a title, so the program must read it when the
    // name appears.
    player.metadata = {{"xesam:title", "First"}};
    QVERIFY(player.appear());
    QTRY_COMPARE(rig.media().title, QStringLiteral("First"));
    QVERIFY(!rig.media().isPlaying);

    player.setTrack("Second", {"Band"}, 100'000'000);
    QTRY_COMPARE(rig.media().title, QStringLiteral("Second"));
    QCOMPARE(rig.media().artist, QStringLiteral("Band"));

    player.setStatus("Playing");
    QTRY_VERIFY(rig.media().isPlaying);
    player.setStatus("Paused");
    QTRY_VERIFY(!rig.media().isPlaying);
}

void MprisTest::commandsReachThePlayer() {
    FakePlayer player("controls", "Controls");
    player.status = "Playing";
    player.setTrack("Song", {"Band"}, 100'000'000);
    QVERIFY(player.appear());
    Rig rig;
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Song"));

    rig.manager.playPause();
    // isPlaying flips at once, before the player reacts. The fake's own status stays "Playing".
    QVERIFY(!rig.media().isPlaying);
    QTRY_COMPARE(player.playPauses, 1);
    rig.manager.nextTrack();
    QTRY_COMPARE(player.nexts, 1);
    rig.manager.previousTrack();
    QTRY_COMPARE(player.previouses, 1);
    // openSourceApp reaches the player's Raise method.
    rig.manager.openSourceApp();
    QTRY_COMPARE(player.raises, 1);
}

void MprisTest::playerLeavingClearsTheSnapshot() {
    auto player = std::make_unique<FakePlayer>("leaving", "Leaving");
    player->status = "Playing";
    player->setTrack("Song", {"Band"}, 100'000'000);
    QVERIFY(player->appear());
    Rig rig;
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Song"));

    player->leave();
    // Once the name is released, the snapshot returns to a default MediaInfo, the elapsed timer
    // stops, and the usingAppleScriptFallback path is not taken.
    QTRY_VERIFY(rig.media() == MediaInfo());
    QVERIFY(!rig.manager.isElapsedTimerActive());
    QVERIFY(!rig.manager.usingAppleScriptFallback());
}

void MprisTest::mostRecentlyStartedPlayerIsShown() {
    FakePlayer first("first", "First");
    first.status = "Playing";
    first.setTrack("One", {"A"}, 100'000'000);
    QVERIFY(first.appear());
    FakePlayer second("second", "Second");
    second.status = "Paused";
    second.setTrack("Two", {"B"}, 100'000'000);
    QVERIFY(second.appear());
    Rig rig;
    rig.manager.start();
    // Playing wins over paused: "One" is shown although "Two" appeared later.
    QTRY_COMPARE(rig.media().title, QStringLiteral("One"));

    second.setStatus("Playing");
    QTRY_COMPARE(rig.media().title, QStringLiteral("Two"));
    // Both paused: the one paused last.
    second.setStatus("Paused");
    // "Two" is paused first and "One" last, so "One" holds the latest change and is shown.
    first.setStatus("Paused");
    QTRY_COMPARE(rig.media().title, QStringLiteral("One"));
    QTRY_VERIFY(!rig.media().isPlaying);
    // A stopped player has nothing to show.
    first.setStatus("Stopped");
    // With "One" stopped, the paused "Two" is the only candidate left.
    QTRY_COMPARE(rig.media().title, QStringLiteral("Two"));
}

void MprisTest::localArtwork() {
    QTemporaryDir dir;
    QFile cover(dir.filePath("cover.png"));
    QVERIFY(cover.open(QIODevice::WriteOnly));
    cover.write(pngBytes(Qt::red));
    cover.close();
    QFile huge(dir.filePath("huge.png"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    huge.write(pngBytes(Qt::blue));
    // A valid PNG followed by artworkByteLimit zero bytes. Its size exceeds the limit by the PNG's
    // length, while its first bytes still decode.
    huge.write(QByteArray(MprisNowPlayingService::artworkByteLimit, '\0'));
    huge.close();

    FakePlayer player("art", "Art");
    player.status = "Playing";
    player.setTrack("Song", {"Band"}, 100'000'000,
                    QUrl::fromLocalFile(cover.fileName()).toString());
    QVERIFY(player.appear());
    Rig rig;
    rig.manager.start();
    QTRY_VERIFY(!rig.media().artwork.isNull());
    QCOMPARE(rig.media().artwork.pixelColor(0, 0), QColor(Qt::red));

    // Too large: no cover at all, not a cut-off one.
    player.setTrack("Other", {"Band"}, 100'000'000,
                    QUrl::fromLocalFile(huge.fileName()).toString());
    QTRY_COMPARE(rig.media().title, QStringLiteral("Other"));
    // The waits and the extra fetch give any load of the oversized file time to land before the
    // null check.
    QTest::qWait(200);
    rig.manager.fetchNowPlayingInfo();
    QTest::qWait(200);
    QVERIFY(rig.media().artwork.isNull());
}

void MprisTest::lateArtworkOfAnEarlierTrackDropped() {
    LocalHttpServer server;
    QVERIFY(server.listen());
    constexpr int delayMs = 300;
    // The cover is held back 300 ms, so the track can change while the request is in flight.
    server.setResponse("/slow.png", {200, {}, pngBytes(Qt::green), delayMs});
    QSignalSpy asked(&server, &LocalHttpServer::requestReceived);

    FakePlayer player("slowart", "Slow Art");
    player.status = "Playing";
    player.setTrack("Song", {"Band"}, 100'000'000, server.url("/slow.png").toString());
    QVERIFY(player.appear());
    Rig rig;
    // Bypasses any configured proxy so the request reaches the local server.
    rig.network.setProxy(QNetworkProxy::NoProxy);
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Song"));
    // Waits until the request has reached the server, so the change below happens mid-download.
    QTRY_COMPARE(asked.size(), 1);

    // "Next" has no art URL. After the delayed "Song" cover arrives and another fetch runs,
    // artwork must stay null.
    player.setTrack("Next", {"Band"}, 100'000'000);
    QTRY_COMPARE(rig.media().title, QStringLiteral("Next"));
    QTest::qWait(delayMs + 200);
    rig.manager.fetchNowPlayingInfo();
    QTest::qWait(100);
    QVERIFY(rig.media().artwork.isNull());
}

void MprisTest::spotifyScriptsAnsweredByItsPlayer() {
    MprisScriptBridge bridge;
    // Answers by the order the scripts were sent in; they may arrive in any order.
    QMap<int, ScriptBridge::Result> results;
    // Stores each reply at its source's index because replies may arrive in any order.
    // results.size() reaching the source count means all have answered.
    const auto runAll = [&](const QStringList& sources) {
        results.clear();
        for (int i = 0; i < sources.size(); ++i)
            bridge.run(sources[i],
                       [&results, i](const ScriptBridge::Result& r) { results[i] = r; });
    };

    // With no matching player on the bus, both now-playing scripts answer "NOT_RUNNING".
    runAll({MediaScripts::spotifyNowPlaying(), MediaScripts::musicNowPlaying()});
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(results[0].text, QStringLiteral("NOT_RUNNING"));
    QCOMPARE(results[1].text, QStringLiteral("NOT_RUNNING"));
    QVERIFY(!bridge.isApplicationRunning(MediaScripts::spotifyBundleID));
    QVERIFY(!bridge.isApplicationRunning(MediaScripts::musicBundleID));

    // The tests expect this suffix to make the bridge report spotifyBundleID as running.
    FakePlayer spotify("spotify", "Spotify");
    spotify.status = "Paused";
    spotify.positionUs = 3'250'000;
    spotify.setTrack("Tune", {"Band"}, 215'500'000, "https://i.example/cover");
    QVERIFY(spotify.appear());
    QTRY_VERIFY(bridge.isApplicationRunning(MediaScripts::spotifyBundleID));

    runAll({MediaScripts::spotifyNowPlaying(), MediaScripts::spotifyArtworkURL(),
            MediaScripts::playPause("Spotify"), MediaScripts::command("Spotify", "next track"),
            MediaScripts::command("Spotify", "previous track"), MediaScripts::musicLovedState(),
            "display dialog \"hello\""});
    QTRY_COMPARE(results.size(), 7);
    // Fields are joined by "||": title, artist, album, 215'500'000 µs as 215.5, 3'250'000 µs as
    // 3.25, "false", then the art URL.
    QCOMPARE(results[0].text,
             QStringLiteral("Tune||Band||Album||215.5||3.25||false||https://i.example/cover"));
    const auto reading =
        MediaScripts::parseNowPlaying(results[0].text, MediaScripts::spotifyBundleID, "Spotify");
    QVERIFY(reading.has_value());
    QCOMPARE(reading->duration, 215.5);
    QCOMPARE(reading->elapsed, 3.25);
    QCOMPARE(results[1].text, QStringLiteral("https://i.example/cover"));
    QCOMPARE(results[2].status, ScriptBridge::Result::Status::completed);
    // By the time all seven results arrived, the commands had reached the counters, so plain
    // comparisons suffice.
    QCOMPARE(spotify.playPauses, 1);
    QCOMPARE(spotify.nexts, 1);
    QCOMPARE(spotify.previouses, 1);
    // musicLovedState targets a player that is not on the bus, so it fails with notRunningError. A
    // script the bridge does not recognise is notCreated.
    QCOMPARE(results[5].status, ScriptBridge::Result::Status::failed);
    QCOMPARE(results[5].errorNumber, std::optional<qint64>(MprisScriptBridge::notRunningError));
    QCOMPARE(results[6].status, ScriptBridge::Result::Status::notCreated);

    spotify.setStatus("Stopped");
    runAll({MediaScripts::spotifyNowPlaying()});
    QTRY_COMPARE(results.size(), 1);
    // A stopped player's now-playing script answers "STOPPED" rather than a reading.
    QCOMPARE(results[0].text, QStringLiteral("STOPPED"));

    spotify.leave();
    QTRY_VERIFY(!bridge.isApplicationRunning(MediaScripts::spotifyBundleID));
}

void MprisTest::spotifyNotificationFollowsItsPlayer() {
    // The player is on the bus before the bridge exists. Its first metadata change must post
    // exactly one notification.
    FakePlayer spotify("spotify", "Spotify");
    spotify.status = "Playing";
    spotify.positionUs = 1'000'000;
    QVERIFY(spotify.appear());
    MprisScriptBridge bridge;
    QSignalSpy posted(&bridge, &ScriptBridge::distributedNotification);

    spotify.setTrack("Tune", {"Band"}, 215'000'000);
    QTRY_COMPARE(posted.size(), 1);
    QCOMPARE(posted[0][0].toString(), MediaManager::spotifyNotificationName);
    const auto userInfo = posted[0][1].value<std::optional<QVariantMap>>();
    QVERIFY(userInfo.has_value());
    QCOMPARE(userInfo->value("Player State").toString(), QStringLiteral("Playing"));
    QCOMPARE(userInfo->value("Name").toString(), QStringLiteral("Tune"));
    QCOMPARE(userInfo->value("Artist").toString(), QStringLiteral("Band"));
    // The same microsecond fields are posted in different units: 215'000'000 µs as 215000
    // (milliseconds), 1'000'000 µs as 1.0 (seconds).
    QCOMPARE(userInfo->value("Duration").toLongLong(), 215000);
    QCOMPARE(userInfo->value("Playback Position").toDouble(), 1.0);

    // Through the manager: Spotify's reading is shown, and its stop clears it.
    QNetworkAccessManager network;
    // No MPRIS service is given, so every reading comes through the bridge, which
    // usingAppleScriptFallback must report.
    MediaManager manager(nullptr, &bridge, &network);
    manager.start();
    spotify.setStatus("Paused");
    QTRY_COMPARE(manager.currentMedia().title, QStringLiteral("Tune"));
    QVERIFY(manager.usingAppleScriptFallback());
    QVERIFY(!manager.currentMedia().isPlaying);
    spotify.setStatus("Stopped");
    QTRY_VERIFY(manager.currentMedia() == MediaInfo());
    // The stop clears the snapshot and counts as exactly one empty response.
    QCOMPARE(manager.consecutiveEmptyResponses(), 1);
}

TARVELO_TEST_MAIN(MprisTest)
#include "tst_dbus_mpris.moc"
