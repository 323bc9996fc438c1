/*
 * Tests the MPRIS side of the media feature against fake players on the session bus: the
 * now-playing service, the script bridge, the media manager over them, and the now-playing views.
 * Each FakePlayer opens its own named bus connection and exports two adaptors at the MPRIS object
 * path, which read the player's public fields live. Its well-known name is claimed in appear() and
 * released in leave(), so the code under test sees players arrive and go, and its setters
 * broadcast PropertiesChanged. Rig builds a manager over one shared QNetworkAccessManager, and
 * Views puts the panel and hover bar over a manager. The player's counters measure how often
 * properties were read and commands received.
 */
#include "core/ThemeManager.h"
#include "features/media/ArtworkDecoder.h"
#include "features/media/MarqueeText.h"
#include "features/media/MediaHoverIndicator.h"
#include "features/media/MediaManager.h"
#include "features/media/MediaPanelView.h"
#include "features/media/MediaScriptAnswers.h"
#include "models/NotchState.h"
#include "platform/linux/MprisNowPlayingService.h"
#include "platform/linux/MprisScriptBridge.h"
#include "support/BoundedText.h"
#include "support/UserDefaults.h"
#include "support/Watchers.h"
#include "ui/ElidedLabel.h"

#include "harness/LocalHttpServer.h"
#include "harness/TestEnvironment.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// Lets the optional map carried by the bridge's distributedNotification signal be taken out of a
// QSignalSpy with value<>().
Q_DECLARE_METATYPE(std::optional<QVariantMap>)

// A media player on the bus, on a connection of its own, that speaks enough
// MPRIS for the program: the root and player interfaces, their properties,
// PropertiesChanged, and counters of the methods called.
class FakePlayer final : public QObject {
    Q_OBJECT
public:
    // The suffix makes both the bus name (org.mpris.MediaPlayer2.<suffix>) and the name of the
    // player's private connection.
    FakePlayer(const QString& suffix, const QString& identity);
    ~FakePlayer() override;

    // Returns false if the name cannot be claimed, for example when it is already owned.
    bool appear();
    void leave();

    // Each change is announced with PropertiesChanged, as players do.
    void setStatus(const QString& status);
    void setRate(double rate);
    void setTrack(const QString& title, const QStringList& artists, qlonglong lengthUs,
                  const QString& artUrl = {});

    // Plain public fields that the adaptors read on each D-Bus call. Setting one directly changes
    // what the next read returns but sends no signal, which is how the tests prepare state before
    // appear() or move the position silently.
    QString busName;
    QString identity;
    QString status = QStringLiteral("Stopped");
    QVariantMap metadata;
    qlonglong positionUs = 0;
    double rate = 1.0;
    bool canRaise = true;
    // Raised once per Position read; it stands for one fetch of the player's state in the poll and
    // burst tests.
    int positionReads = 0;
    int playPauses = 0;
    int nexts = 0;
    int previouses = 0;
    int raises = 0;

private:
    void announce(const QVariantMap& changed);
    QString m_connectionName;
    // A connection of its own gives the player its own unique bus name, so to the code under test
    // it is a separate peer from the test process.
    QDBusConnection m_bus;
};

// Serves Identity and CanRaise from the player's fields and counts Raise calls. Parenting it to
// the player is what lets the player's registered object export it.
class FakePlayerRoot final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(bool CanRaise READ canRaise)
public:
    explicit FakePlayerRoot(FakePlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
    QString identity() const { return m_player->identity; }
    bool canRaise() const { return m_player->canRaise; }
public Q_SLOTS:
    void Raise() { ++m_player->raises; }

private:
    FakePlayer* m_player;
};

class FakePlayerControls final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Rate READ rate)
public:
    explicit FakePlayerControls(FakePlayer* player)
        : QDBusAbstractAdaptor(player), m_player(player) {}
    QString playbackStatus() const { return m_player->status; }
    QVariantMap metadata() const { return m_player->metadata; }
    // A const getter that still counts, through the pointer to the player, each time Position is
    // read over the bus.
    qlonglong position() const {
        ++m_player->positionReads;
        return m_player->positionUs;
    }
    double rate() const { return m_player->rate; }
public Q_SLOTS:
    void PlayPause() { ++m_player->playPauses; }
    void Next() { ++m_player->nexts; }
    void Previous() { ++m_player->previouses; }

private:
    FakePlayer* m_player;
};

// Both adaptors are owned by the player through QObject parenting. The object is registered at
// once, but nothing can find it until appear() claims the name.
FakePlayer::FakePlayer(const QString& suffix, const QString& identity)
    : busName(QStringLiteral("org.mpris.MediaPlayer2.") + suffix), identity(identity),
      m_connectionName(QStringLiteral("player-") + suffix),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)) {
    new FakePlayerRoot(this);
    new FakePlayerControls(this);
    m_bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this);
}

// Releases the name before unregistering the object and closing the named connection, so the bus
// reports the player gone first.
FakePlayer::~FakePlayer() {
    leave();
    m_bus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool FakePlayer::appear() {
    return m_bus.registerService(busName);
}

void FakePlayer::leave() {
    m_bus.unregisterService(busName);
}

void FakePlayer::announce(const QVariantMap& changed) {
    // The standard Properties signal carries the interface name, a map of changed values and an
    // empty list of invalidated names; every announcement here speaks for the Player interface.
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    m_bus.send(signal);
}

void FakePlayer::setStatus(const QString& newStatus) {
    status = newStatus;
    announce({{QStringLiteral("PlaybackStatus"), status}});
}

void FakePlayer::setRate(double newRate) {
    rate = newRate;
    announce({{QStringLiteral("Rate"), rate}});
}

// Replaces the whole metadata map, with the album fixed to "Album" and the length in microseconds.
// An empty artUrl leaves the art key out. Only Metadata is announced, never Position, so the
// position becomes known only when it is read.
void FakePlayer::setTrack(const QString& title, const QStringList& artists, qlonglong lengthUs,
                          const QString& artUrl) {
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
    QNetworkAccessManager network;
    MprisNowPlayingService service{&network};
    MprisScriptBridge bridge;
    MediaManager manager{&service, &bridge, &network};

    const MediaInfo& media() const { return manager.currentMedia(); }
};

// A 4×4 image of one colour, encoded to PNG in memory, so a test can check the decoded artwork by
// one pixel's colour.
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
    void playersFollowedFromTheirSignals();
    void commandsReachThePlayer();
    void playerLeavingClearsTheSnapshot();
    void mostRecentlyStartedPlayerIsShown();
    void elapsedFollowsThePlaybackRate();
    void burstOfChangesFetchedOncePerInterval();
    void openOfferedOnlyWhereThePlayerCanBeRaised();
    void longTitleLaidOutOnlyAsFarAsALineShows();
    void longTitleCost_data();
    void longTitleCost();
    void largeArtworkKeptAtTheDrawnSize();
    void noPlayerLogsNoMacWords();
    void localArtwork();
    void lateArtworkOfAnEarlierTrackDropped();
    void spotifyScriptsAnsweredByItsPlayer();
    void spotifyNotificationFollowsItsPlayer();
    void spotifyBurstPostedOncePerInterval();
};

void MprisTest::initTestCase() {
    // Ends the whole suite early, because every player here needs the session bus.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
}

void MprisTest::playerFoundAtStart() {
    FakePlayer player("testplayer", "Test Player");
    player.status = "Playing";
    // 12.5 s into a 215 s track. Elapsed may grow while the test waits, hence the range from 12.5
    // to 20 below.
    player.positionUs = 12'500'000;
    player.setTrack("Song", {"One", "Two"}, 215'000'000);
    QVERIFY(player.appear());

    Rig rig;
    // One registered watcher is enough for the manager to run its elapsed-time timer.
    rig.manager.watchers()->add(); // a view shows the elapsed time
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Song"));
    // The two artists are joined with ", ".
    QCOMPARE(rig.media().artist, QStringLiteral("One, Two"));
    QCOMPARE(rig.media().album, QStringLiteral("Album"));
    QCOMPARE(rig.media().duration, 215.0);
    QVERIFY(rig.media().elapsed >= 12.5 && rig.media().elapsed < 20);
    QVERIFY(rig.media().isPlaying);
    QCOMPARE(rig.media().appName, QStringLiteral("Test Player"));
    // The bundle identifier is expected to hold the player's full bus name.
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
    // Set directly, without a signal, and with the title only; the first reading happens when the
    // player appears, after start().
    player.metadata = {{"xesam:title", "First"}};
    QVERIFY(player.appear());
    QTRY_COMPARE(rig.media().title, QStringLiteral("First"));
    QVERIFY(!rig.media().isPlaying);

    // Each change below arrives only through PropertiesChanged, so QTRY waits for the signal to be
    // handled.
    player.setTrack("Second", {"Band"}, 100'000'000);
    QTRY_COMPARE(rig.media().title, QStringLiteral("Second"));
    QCOMPARE(rig.media().artist, QStringLiteral("Band"));

    player.setStatus("Playing");
    QTRY_VERIFY(rig.media().isPlaying);
    player.setStatus("Paused");
    QTRY_VERIFY(!rig.media().isPlaying);
}

void MprisTest::playersFollowedFromTheirSignals() {
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    ThemeManager theme(&defaults);
    Rig rig;
    MediaPanelView panel(&rig.manager, &theme);
    panel.show();
    rig.manager.start();
    // No player on the bus: nothing polls, though the panel is on screen.
    QTest::qWait(100);
    QVERIFY(rig.media() == MediaInfo());
    QVERIFY(!rig.manager.isPolling());
    QVERIFY(!rig.manager.isElapsedTimerActive());

    // A player that appears is read once; stopped, it has nothing to show
    // and is asked nothing more.
    FakePlayer player("signals", "Signals");
    player.setTrack("First", {"Band"}, 100'000'000);
    QVERIFY(player.appear());
    QTRY_VERIFY(player.positionReads > 0);
    QTest::qWait(100);
    // A snapshot of the read count: if it is still the same 100 ms later, the stopped player is
    // not being polled.
    const int reads = player.positionReads;
    QVERIFY(rig.media() == MediaInfo());
    QVERIFY(!rig.manager.isPolling());
    QTest::qWait(100);
    QCOMPARE(player.positionReads, reads);

    // Its signals bring it in; on screen, the position is read again at
    // the poll's interval and the elapsed time ticks.
    player.positionUs = 4'000'000;
    player.setStatus("Playing");
    QTRY_COMPARE(rig.media().title, QStringLiteral("First"));
    QVERIFY(rig.media().isPlaying);
    // Exactly 4.0, because the position was set before the status signal that made it be read.
    QCOMPARE(rig.media().elapsed, 4.0);
    QVERIFY(rig.manager.isPolling());
    QVERIFY(rig.manager.isElapsedTimerActive());

    // Off screen neither runs; a new track comes in from the signals alone,
    // the player not asked where it is.
    panel.hide();
    QVERIFY(!rig.manager.isPolling());
    QVERIFY(!rig.manager.isElapsedTimerActive());
    // A new track while off screen must not add Position reads; the title comes from the signal's
    // metadata alone.
    const int shownReads = player.positionReads;
    player.setTrack("Second", {"Band"}, 100'000'000);
    QTRY_COMPARE(rig.media().title, QStringLiteral("Second"));
    QTest::qWait(100);
    QCOMPARE(player.positionReads, shownReads);
    // Back on screen, it is asked at once.
    player.positionUs = 9'000'000;
    panel.show();
    QTRY_COMPARE(rig.media().elapsed, 9.0);
    panel.hide();

    // Going away clears it; again nothing polls.
    player.leave();
    QTRY_VERIFY(rig.media() == MediaInfo());
    panel.show();
    QVERIFY(!rig.manager.isPolling());
    QVERIFY(!rig.manager.isElapsedTimerActive());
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
    // Checked without waiting: the manager flips isPlaying locally at once, while the command
    // reaches the player later, hence QTRY on the counters.
    QVERIFY(!rig.media().isPlaying);
    QTRY_COMPARE(player.playPauses, 1);
    rig.manager.nextTrack();
    QTRY_COMPARE(player.nexts, 1);
    rig.manager.previousTrack();
    QTRY_COMPARE(player.previouses, 1);
    rig.manager.openSourceApp();
    QTRY_COMPARE(player.raises, 1);
}

void MprisTest::playerLeavingClearsTheSnapshot() {
    // Held by pointer so the player object can outlive its name; only leave() is used here.
    auto player = std::make_unique<FakePlayer>("leaving", "Leaving");
    player->status = "Playing";
    player->setTrack("Song", {"Band"}, 100'000'000);
    QVERIFY(player->appear());
    Rig rig;
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Song"));

    player->leave();
    QTRY_VERIFY(rig.media() == MediaInfo());
    QVERIFY(!rig.manager.isElapsedTimerActive());
    QVERIFY(!rig.manager.usingAppleScriptFallback());
}

void MprisTest::mostRecentlyStartedPlayerIsShown() {
    // The first player is playing and appears first; the second is paused. The first is shown at
    // start.
    FakePlayer vlc("vlc", "VLC");
    vlc.status = "Playing";
    vlc.setTrack("One", {"A"}, 100'000'000);
    QVERIFY(vlc.appear());
    FakePlayer mpv("mpv", "mpv");
    mpv.setTrack("Two", {"B"}, 100'000'000);
    QVERIFY(mpv.appear());
    Rig rig;
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("One"));

    // Started later, paused: still the one shown, and the one that resumes.
    mpv.setStatus("Playing");
    QTRY_COMPARE(rig.media().title, QStringLiteral("Two"));
    QTRY_VERIFY(rig.media().isPlaying);
    mpv.setStatus("Paused");
    QTRY_VERIFY(!rig.media().isPlaying);
    QCOMPARE(rig.media().title, QStringLiteral("Two"));
    rig.manager.playPause();
    QTRY_COMPARE(mpv.playPauses, 1);
    QCOMPARE(vlc.playPauses, 0);
    // A full fetch must not move the display back to the other, playing, player.
    rig.manager.fetchNowPlayingInfo();
    QTest::qWait(100);
    QCOMPARE(rig.media().title, QStringLiteral("Two"));

    // VLC starting again takes over; pausing it keeps it.
    vlc.setStatus("Paused");
    vlc.setStatus("Playing");
    QTRY_COMPARE(rig.media().title, QStringLiteral("One"));
    vlc.setStatus("Paused");
    QTRY_VERIFY(!rig.media().isPlaying);
    QCOMPARE(rig.media().title, QStringLiteral("One"));

    // The shown player leaving hands over to the other; a stopped player
    // has nothing to show.
    vlc.leave();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Two"));
    mpv.setStatus("Stopped");
    QTRY_VERIFY(rig.media() == MediaInfo());
}

void MprisTest::elapsedFollowsThePlaybackRate() {
    FakePlayer player("podcast", "Podcasts");
    player.status = "Playing";
    player.rate = 2;
    player.positionUs = 10'000'000;
    player.setTrack("Episode", {"Host"}, 3600'000'000);
    QVERIFY(player.appear());
    Rig rig;
    // A fake clock in seconds. Elapsed is the read position plus rate × clock advance: 10 + 2 × 3
    // = 16, then after the rate change 20 + 1 × 3 = 23.
    double clock = 1000;
    rig.manager.setClock([&clock] { return clock; });
    rig.manager.watchers()->add(); // a view shows the elapsed time
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Episode"));
    QCOMPARE(rig.media().elapsed, 10.0);

    clock += 3;
    rig.manager.updateElapsedTime();
    QCOMPARE(rig.media().elapsed, 16.0);

    // Back to the normal speed: the next reading and the ticks after it follow.
    player.positionUs = 20'000'000;
    // The rate signal alone makes the manager read the position again, which is how 20 s arrives.
    player.setRate(1);
    QTRY_COMPARE(rig.media().elapsed, 20.0);
    clock += 3;
    rig.manager.updateElapsedTime();
    QCOMPARE(rig.media().elapsed, 23.0);
}

void MprisTest::burstOfChangesFetchedOncePerInterval() {
    FakePlayer player("busy", "Busy");
    player.status = "Playing";
    player.setTrack("Track 0", {"Band"}, 100'000'000);
    QVERIFY(player.appear());
    Rig rig;
    rig.manager.watchers()->add(); // each fetch reads the position
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Track 0"));
    // Waits one interval, so reads from the first fetch are over before the counter is cleared.
    QTest::qWait(MediaManager::changeFetchIntervalMs);
    player.positionReads = 0;

    constexpr int changes = 1000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= changes; ++i)
        player.setTrack(QStringLiteral("Track %1").arg(i), {"Band"}, 100'000'000);
    // The last change is shown, after a handful of fetches, not a thousand.
    QTRY_COMPARE(rig.media().title, QStringLiteral("Track %1").arg(changes));
    QTest::qWait(2 * MediaManager::changeFetchIntervalMs);
    // The bound allows one read per interval passed, plus three; for example 1,200 ms at a 100 ms
    // interval would allow 15 reads, far fewer than one per change.
    const int intervals = int(clock.elapsed() / MediaManager::changeFetchIntervalMs) + 3;
    QVERIFY2(
        player.positionReads <= intervals,
        qPrintable(
            QStringLiteral("%1 fetches in %2 ms").arg(player.positionReads).arg(clock.elapsed())));
}

void MprisTest::openOfferedOnlyWhereThePlayerCanBeRaised() {
    FakePlayer player("noraise", "mpv");
    player.canRaise = false;
    player.status = "Playing";
    player.setTrack("Song", {"Band"}, 100'000'000);
    QVERIFY(player.appear());
    Rig rig;
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    ThemeManager theme(&defaults);
    NotchState state(&defaults);
    MediaPanelView panel(&rig.manager, &theme);
    MediaHoverIndicator hover(&rig.manager, &state);
    panel.show();
    hover.show();
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Song"));

    // Sends a context-menu event at (5, 5) and returns whatever menu the view then exposes; null
    // means the view offered none.
    const auto menuOf = [](QWidget* view) -> QMenu* {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                view->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(view, &event);
        QMenu* menu = nullptr;
        if (auto* p = qobject_cast<MediaPanelView*>(view))
            menu = p->contextMenu();
        else if (auto* h = qobject_cast<MediaHoverIndicator*>(view))
            menu = h->contextMenu();
        return menu;
    };
    QVERIFY(!rig.manager.canOpenSourceApp());
    // With CanRaise false neither view offers a menu, and openSourceApp() below must not call
    // Raise.
    QVERIFY(!menuOf(&panel));
    QVERIFY(!menuOf(&hover));
    rig.manager.openSourceApp();
    QTest::qWait(100);
    QCOMPARE(player.raises, 0);

    // A player that can be raised is offered, and raised.
    FakePlayer raisable("raise", "VLC");
    raisable.setTrack("Other", {"Band"}, 100'000'000);
    QVERIFY(raisable.appear());
    raisable.setStatus("Playing");
    QTRY_COMPARE(rig.media().title, QStringLiteral("Other"));
    QTRY_VERIFY(rig.manager.canOpenSourceApp());
    for (QWidget* view : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&hover)}) {
        QMenu* menu = menuOf(view);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        // The action's text uses the player's Identity.
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Open in VLC"));
        menu->actions().first()->trigger();
        menu->close();
    }
    // Two raises, one for each view's triggered action.
    QTRY_COMPARE(raisable.raises, 2);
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
    // A valid PNG followed by artworkByteLimit zero bytes, so the file is bigger than the limit by
    // the PNG's own size.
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
    // The waits and the extra fetch give a load of the large file time to finish, so a null
    // artwork afterwards means it was refused, not still loading.
    QTest::qWait(200);
    rig.manager.fetchNowPlayingInfo();
    QTest::qWait(200);
    QVERIFY(rig.media().artwork.isNull());
}

void MprisTest::lateArtworkOfAnEarlierTrackDropped() {
    LocalHttpServer server;
    QVERIFY(server.listen());
    constexpr int delayMs = 300;
    // The image is served only after 300 ms, so the track changes while its request is still open.
    server.setResponse("/slow.png", {200, {}, pngBytes(Qt::green), delayMs});
    QSignalSpy asked(&server, &LocalHttpServer::requestReceived);

    FakePlayer player("slowart", "Slow Art");
    player.status = "Playing";
    player.setTrack("Song", {"Band"}, 100'000'000, server.url("/slow.png").toString());
    QVERIFY(player.appear());
    Rig rig;
    // Sends requests straight to the local server, so no system proxy setting can interfere.
    rig.network.setProxy(QNetworkProxy::NoProxy);
    rig.manager.start();
    QTRY_COMPARE(rig.media().title, QStringLiteral("Song"));
    QTRY_COMPARE(asked.size(), 1);

    player.setTrack("Next", {"Band"}, 100'000'000);
    QTRY_COMPARE(rig.media().title, QStringLiteral("Next"));
    // Long enough for the delayed response to arrive; because the new track has no art URL, any
    // image seen would have to be the old track's.
    QTest::qWait(delayMs + 200);
    rig.manager.fetchNowPlayingInfo();
    QTest::qWait(100);
    QVERIFY(rig.media().artwork.isNull());
}

void MprisTest::spotifyScriptsAnsweredByItsPlayer() {
    MprisScriptBridge bridge;
    // Answers by the order the scripts were sent in; they may arrive in any order.
    QMap<int, ScriptBridge::Result> results;
    const auto runAll = [&](const QStringList& sources) {
        results.clear();
        for (int i = 0; i < sources.size(); ++i)
            bridge.run(sources[i],
                       [&results, i](const ScriptBridge::Result& r) { results[i] = r; });
    };

    runAll({MediaScripts::spotifyNowPlaying(), MediaScripts::musicNowPlaying()});
    QTRY_COMPARE(results.size(), 2);
    // With no player on the bus, both now-playing scripts answer NOT_RUNNING.
    QCOMPARE(results[0].text, QStringLiteral("NOT_RUNNING"));
    QCOMPARE(results[1].text, QStringLiteral("NOT_RUNNING"));
    QVERIFY(!bridge.isApplicationRunning(MediaScripts::spotifyBundleID));
    QVERIFY(!bridge.isApplicationRunning(MediaScripts::musicBundleID));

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
    // Fields are joined with "||": duration 215.5 comes from 215,500,000 µs, and position 3.25
    // from 3,250,000 µs.
    QCOMPARE(results[0].text,
             QStringLiteral("Tune||Band||Album||215.5||3.25||false||https://i.example/cover"));
    const auto reading =
        MediaScripts::parseNowPlaying(results[0].text, MediaScripts::spotifyBundleID, "Spotify");
    QVERIFY(reading.has_value());
    QCOMPARE(reading->duration, 215.5);
    QCOMPARE(reading->elapsed, 3.25);
    QCOMPARE(results[1].text, QStringLiteral("https://i.example/cover"));
    QCOMPARE(results[2].status, ScriptBridge::Result::Status::completed);
    QCOMPARE(spotify.playPauses, 1);
    QCOMPARE(spotify.nexts, 1);
    QCOMPARE(spotify.previouses, 1);
    // The loved-state script asks about a player that is absent, so it fails with the bridge's
    // notRunningError; the plain dialog script cannot be created at all.
    QCOMPARE(results[5].status, ScriptBridge::Result::Status::failed);
    QCOMPARE(results[5].errorNumber, std::optional<qint64>(MprisScriptBridge::notRunningError));
    QCOMPARE(results[6].status, ScriptBridge::Result::Status::notCreated);

    spotify.setStatus("Stopped");
    runAll({MediaScripts::spotifyNowPlaying()});
    QTRY_COMPARE(results.size(), 1);
    QCOMPARE(results[0].text, QStringLiteral("STOPPED"));

    spotify.leave();
    QTRY_VERIFY(!bridge.isApplicationRunning(MediaScripts::spotifyBundleID));
}

void MprisTest::spotifyNotificationFollowsItsPlayer() {
    FakePlayer spotify("spotify", "Spotify");
    spotify.status = "Playing";
    spotify.positionUs = 1'000'000;
    QVERIFY(spotify.appear());
    MprisScriptBridge bridge;
    // The bridge posts a notification built from the player's state whenever that player changes.
    QSignalSpy posted(&bridge, &ScriptBridge::distributedNotification);

    spotify.setTrack("Tune", {"Band"}, 215'000'000);
    QTRY_COMPARE(posted.size(), 1);
    QCOMPARE(posted[0][0].toString(), MediaManager::spotifyNotificationName);
    const auto userInfo = posted[0][1].value<std::optional<QVariantMap>>();
    QVERIFY(userInfo.has_value());
    QCOMPARE(userInfo->value("Player State").toString(), QStringLiteral("Playing"));
    QCOMPARE(userInfo->value("Name").toString(), QStringLiteral("Tune"));
    QCOMPARE(userInfo->value("Artist").toString(), QStringLiteral("Band"));
    // The duration is posted in milliseconds (215,000,000 µs becomes 215,000), while the position
    // is in seconds (1,000,000 µs becomes 1.0).
    QCOMPARE(userInfo->value("Duration").toLongLong(), 215000);
    QCOMPARE(userInfo->value("Playback Position").toDouble(), 1.0);

    // Through the manager: Spotify's reading is shown, and its stop clears it.
    QNetworkAccessManager network;
    // With no service, the manager relies on the bridge alone, which is why the fallback flag is
    // expected to be set.
    MediaManager manager(nullptr, &bridge, &network);
    manager.start();
    spotify.setStatus("Paused");
    QTRY_COMPARE(manager.currentMedia().title, QStringLiteral("Tune"));
    QVERIFY(manager.usingAppleScriptFallback());
    QVERIFY(!manager.currentMedia().isPlaying);
    spotify.setStatus("Stopped");
    QTRY_VERIFY(manager.currentMedia() == MediaInfo());
    // The stop counts as exactly one empty response.
    QCOMPARE(manager.consecutiveEmptyResponses(), 1);
}

void MprisTest::spotifyBurstPostedOncePerInterval() {
    FakePlayer spotify("spotify", "Spotify");
    spotify.status = "Playing";
    QVERIFY(spotify.appear());
    MprisScriptBridge bridge;
    QSignalSpy posted(&bridge, &ScriptBridge::distributedNotification);
    QTRY_VERIFY(bridge.isApplicationRunning(MediaScripts::spotifyBundleID));

    // Each reading of the player's properties reads its position too.
    spotify.positionReads = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= 1000; ++i)
        spotify.setTrack(QStringLiteral("Tune %1").arg(i), {"Band"}, 215'000'000);
    QTRY_VERIFY(!posted.isEmpty() && posted.last()[1].value<std::optional<QVariantMap>>()->value(
                                         "Name") == QStringLiteral("Tune 1000"));
    QTest::qWait(2 * MprisScriptBridge::changeReadIntervalMs);
    // At most one reading per change-read interval passed, plus two, over the whole burst of 1,000
    // track changes.
    QVERIFY2(spotify.positionReads <= clock.elapsed() / MprisScriptBridge::changeReadIntervalMs + 2,
             qPrintable(QStringLiteral("%1 readings in %2 ms")
                            .arg(spotify.positionReads)
                            .arg(clock.elapsed())));
}

namespace {

// The now-playing views over one manager, as the notch shows them.
struct Views {
    // Declared before the views, so the settings, theme and state exist when the constructor
    // passes their addresses to the panel and hover bar.
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    ThemeManager theme{&defaults};
    NotchState state{&defaults};
    MediaPanelView panel;
    MediaHoverIndicator hover;

    explicit Views(MediaManager* manager) : panel(manager, &theme), hover(manager, &state) {
        // Fixed sizes keep the layout, and so the rendering cost, the same from run to run.
        panel.resize(500, 160);
        hover.resize(260, 20);
        panel.show();
        hover.show();
    }
    // Finds the child by object name; the panel's labels are found the same way, by the name
    // passed in.
    MarqueeText* marquee() const { return hover.findChild<MarqueeText*>("title"); }
    ElidedLabel* label(const char* name) const {
        return panel.findChild<ElidedLabel*>(QString::fromLatin1(name));
    }
};

// Repeats a 14-character phrase and cuts the result to exactly length characters; for example, 20
// gives "Endless title Endles".
QString longText(qsizetype length) {
    QString text;
    text.reserve(length);
    const QString word = QStringLiteral("Endless title ");
    while (text.size() < length)
        text += word;
    text.truncate(length);
    return text;
}

} // namespace

void MprisTest::longTitleLaidOutOnlyAsFarAsALineShows() {
    const QString title = longText(200'000);
    FakePlayer player("longtitle", "Browser");
    player.status = "Playing";
    player.setTrack(title, {"Page"}, 100'000'000);
    QVERIFY(player.appear());
    Rig rig;
    Views views(&rig.manager);
    rig.manager.start();
    // Comparing sizes shows the whole title came through unshortened before the views are checked.
    QTRY_COMPARE(rig.media().title.size(), title.size());

    // The views keep the whole text, and lay out only its head.
    MarqueeText* marquee = views.marquee();
    QVERIFY(marquee->text().startsWith(title));
    // The shown text may be at most one line of characters, plus the ellipsis.
    QVERIFY(marquee->shownText().size() <= BoundedText::lineCharacters + 1);
    QVERIFY(marquee->shownText().endsWith(BoundedText::ellipsis()));
    QVERIFY(marquee->textWidth() <= MarqueeText::maxShownWidth);
    QVERIFY(marquee->isScrolling());
    ElidedLabel* label = views.label("title");
    QCOMPARE(label->text(), title);
    QVERIFY(label->layoutText().size() <= BoundedText::lineCharacters + 1);
    QCOMPARE(label->visibleLines().size(), 1);
    QVERIFY(label->visibleLines().first().endsWith(BoundedText::ellipsis()));
}

void MprisTest::longTitleCost_data() {
    // The three lengths show whether a title's cost grows with its length.
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("short title") << qsizetype(40);
    QTest::newRow("5,000 characters") << qsizetype(5'000);
    QTest::newRow("200,000 characters") << qsizetype(200'000);
}

// What a second of the shown title costs: two elapsed-time ticks and thirty
// frames of the scrolling title, with the panel and the hover bar drawn.
void MprisTest::longTitleCost() {
    QFETCH(qsizetype, length);
    FakePlayer player("costly", "Browser");
    player.status = "Playing";
    player.setTrack(longText(length), {"Page"}, 100'000'000);
    QVERIFY(player.appear());
    Rig rig;
    double clock = 1000;
    rig.manager.setClock([&clock] { return clock; });
    Views views(&rig.manager);
    rig.manager.start();
    QTRY_COMPARE(rig.media().title.size(), length);
    // Allocated outside the measured block, so allocation is not counted.
    QImage panelImage(views.panel.size(), QImage::Format_ARGB32_Premultiplied);
    QImage hoverImage(views.hover.size(), QImage::Format_ARGB32_Premultiplied);

    QBENCHMARK {
        for (int tick = 0; tick < 2; ++tick) {
            clock += 0.5;
            rig.manager.updateElapsedTime();
            // Flushes pending layout requests so that relayout after each elapsed-time update is
            // counted in the measured time.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            views.panel.render(&panelImage);
        }
        for (int frame = 0; frame < 30; ++frame)
            views.hover.render(&hoverImage);
    }
}

void MprisTest::largeArtworkKeptAtTheDrawnSize() {
    QTemporaryDir dir;
    // A 3000 × 3000 cover of one colour. Releasing the image after saving keeps only the file, so
    // its decode is the only large image left.
    QImage big(3000, 3000, QImage::Format_RGB32);
    big.fill(QColor(200, 40, 40));
    const QString path = dir.filePath("cover.jpg");
    QVERIFY(big.save(path, "JPEG"));
    big = QImage();

    FakePlayer player("bigart", "Big Art");
    player.status = "Playing";
    player.setTrack("Song", {"Band"}, 100'000'000, QUrl::fromLocalFile(path).toString());
    QVERIFY(player.appear());
    Rig rig;
    rig.manager.start();
    QTRY_VERIFY(!rig.media().artwork.isNull());
    QCOMPARE(rig.media().artwork.size(),
             QSize(ArtworkDecoder::drawnSide, ArtworkDecoder::drawnSide));
    const QColor colour = rig.media().artwork.pixelColor(80, 80);
    // The tolerances allow for JPEG error around the colour (200, 40, 40).
    QVERIFY(qAbs(colour.red() - 200) < 8 && colour.green() < 60);
}

void MprisTest::noPlayerLogsNoMacWords() {
    LogCapture logs;
    Rig rig;
    rig.manager.start();
    // One empty answer more than the fallback has attempts.
    for (qint64 i = rig.manager.consecutiveEmptyResponses(); i <= MediaManager::fallbackAttempts;
         i = rig.manager.consecutiveEmptyResponses()) {
        const qint64 before = i;
        rig.manager.fetchNowPlayingInfo();
        QTRY_VERIFY(rig.manager.consecutiveEmptyResponses() > before);
    }
    QVERIFY(logs.contains(QStringLiteral("Player bridge fallback exhausted after 6 attempts "
                                         "\u2014 no media player answers over MPRIS on the "
                                         "session bus")));
    const QStringList macWords{
        "AppleScript", "MediaRemote",        "framework",     "System Settings",
        "Automation",  "Privacy & Security", "NSAppleScript", "distributed notification"};
    // Every captured line's message and category must contain none of the listed words.
    for (const LogCapture::Line& line : logs.lines()) {
        for (const QString& word : macWords)
            QVERIFY2(!line.message.contains(word) && !line.category.contains(word),
                     qPrintable(line.category + ": " + line.message));
    }
}

TARVELO_TEST_MAIN(MprisTest)
#include "tst_dbus_mpris.moc"
