/*
 * Exercises MediaManager, MediaInfo, ArtworkDecoder and the MediaScripts parser through Qt Test,
 * driving the manager with a fake now-playing service, a fake script bridge and a clock the test
 * sets by hand. Most tests build a Fixture, start the manager where needed, then act as the
 * service and bridge: they answer recorded requests in a chosen order, post notifications, or set
 * which applications the bridge reports as running. Assertions read back the current snapshot, the
 * empty-response counter, the timer flags, recorded commands, script sources and captured log
 * lines. Several tests answer requests out of order or after stop() to check that replies the
 * manager no longer expects leave the snapshot alone.
 */
#include "features/media/ArtworkDecoder.h"
#include "features/media/MediaManager.h"
#include "features/media/MediaScriptAnswers.h"

#include "fakes/FakeNowPlayingService.h"
#include "fakes/FakeScriptBridge.h"
#include "harness/LocalHttpServer.h"
#include "harness/TestEnvironment.h"
#include "support/Watchers.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <memory>

using Result = ScriptBridge::Result;
using Command = NowPlayingService::Command;
using Function = NowPlayingService::Function;

// QTest columns and QFETCH need these types registered with the meta-type system; QVariantMap,
// QString and the built-in types already are.
Q_DECLARE_METATYPE(std::optional<QVariantMap>)
Q_DECLARE_METATYPE(ScriptBridge::Result)

namespace {

// Bundle identifiers that the parser and the command router treat specially; rows compare against
// them to pick the expected script and application name.
const QString kSpotify = MediaScripts::spotifyBundleID;
const QString kMusic = MediaScripts::musicBundleID;
// Non-finite inputs, used by rows that expect both the formatter and the manager to read them as
// zero.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Builds a service answer with every key present. In the rows below, rate 1 reads as playing and
// rate 0 as paused, and tests remove or retype single keys to probe how each key is read.
QVariantMap track(const QString& title, double rate = 1, double duration = 200, double elapsed = 10,
                  const QString& bundle = QStringLiteral("org.example.player"),
                  const QString& artist = QStringLiteral("Artist")) {
    using S = NowPlayingService;
    return {{S::titleKey, title},
            {S::artistKey, artist},
            {S::albumKey, QStringLiteral("Album")},
            {S::durationKey, duration},
            {S::elapsedTimeKey, elapsed},
            {S::playbackRateKey, rate},
            {S::bundleIdentifierKey, bundle},
            {S::displayNameKey, QStringLiteral("Player")}};
}

// JPEG is lossy, so these bytes serve only the size checks; the colour checks use pngBytes
// instead.
QByteArray jpegBytes(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A 4×4 lossless image filled with one colour, so a decoded pixel can be compared exactly against
// the fill colour.
QByteArray pngBytes(const QColor& colour) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The rows expect Duration in thousandths of a second, so 215000 becomes 215.0, while Playback
// Position is taken as seconds, so 12.5 stays 12.5.
QVariantMap spotifyInfo(const QString& state, const QString& name = QStringLiteral("Song"),
                        const QString& artist = QStringLiteral("Band")) {
    return {{QStringLiteral("Player State"), state},
            {QStringLiteral("Name"), name},
            {QStringLiteral("Artist"), artist},
            {QStringLiteral("Album"), QStringLiteral("Record")},
            {QStringLiteral("Duration"), qint64(215000)},
            {QStringLiteral("Playback Position"), 12.5}};
}

// One manager over a fake service and a fake script bridge, with a clock the
// test moves, and a view that shows the elapsed time on screen.
struct Fixture {
    FakeNowPlayingService service;
    FakeScriptBridge scripts;
    QNetworkAccessManager network;
    // Seconds handed to the manager through setClock; tests add to it between calls to
    // updateElapsedTime to move time forward.
    double clock = 1000;
    std::unique_ptr<MediaManager> manager;

    // Functions listed in missing are reported absent by the fake before the manager is built, and
    // the manager logs the load failure while it is being constructed.
    explicit Fixture(QList<Function> missing = {}) {
        service.missingFunctions = missing;
        // Artwork downloads from the local test server connect directly and ignore any system
        // proxy.
        network.setProxy(QNetworkProxy::NoProxy);
        manager = std::make_unique<MediaManager>(&service, &scripts, &network);
        // The lambda captures this, so the Fixture must outlive the manager; manager is declared
        // last, so it is destroyed first.
        manager->setClock([this] { return clock; });
        // Registers one watcher, a view showing the elapsed time.
        // timersRunOnlyWhileTheElapsedTimeShows shows that the tick and the poll need such a
        // watcher.
        manager->watchers()->add();
    }

    // One fetch, answered with `info`.
    void serve(const QVariantMap& info) {
        manager->fetchNowPlayingInfo();
        // Answers only the newest info request by its index, so any older fetch still outstanding
        // stays pending for tests that answer it later or out of order.
        service.answerInfo(info, int(service.infoRequests.size()) - 1);
    }
    // A Spotify reading from its notification: the fallback is then in use.
    void spotifyPlays() {
        // The notification goes through the bridge, not the service; the manager takes the
        // reading, marks the fallback in use and records kSpotify as the source.
        scripts.post(MediaManager::spotifyNotificationName, spotifyInfo("Playing"));
    }
};

} // namespace

// Each data-driven slot pairs with a _data slot that fills the QTest table, and QTest runs the
// test once per row.
class MediaManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatTime_data();
    void formatTime();
    void equalityIgnoresArtworkAndAppName();

    void serviceAnswer_data();
    void serviceAnswer();
    void serviceArtwork();
    void decodedArtworkSize_data();
    void decodedArtworkSize();
    void serviceEmptyAfterItsTrackClearsTheSnapshot();
    void isPlayingReplyActsOnlyWhileServed();

    void emptyResponseCounter_data();
    void emptyResponseCounter();
    void goodAnswerResetsCounter();
    void missingInfoFunctionOnlyLogs();

    void parseNowPlaying_data();
    void parseNowPlaying();
    void fallback_data();
    void fallback();
    void spotifyNotification_data();
    void spotifyNotification();
    void sameTrackKeepsArtworkAndLovedState();

    void elapsed_data();
    void elapsed();

    void commandRouting_data();
    void commandRouting();
    void playPauseFlipsAtOnce_data();
    void playPauseFlipsAtOnce();
    void skipFetchesAgainShortlyAfter_data();
    void skipFetchesAgainShortlyAfter();
    void openSourceApp();
    void burstOfChangesFetchesOncePerInterval();

    void switchStartsAndStops();
    void timersRunOnlyWhileTheElapsedTimeShows();

    void staleServiceRepliesDropped();
    void staleScriptReadingsDropped();
    void scriptArtworkFetchedOncePerTrack();
    void staleArtworkDropped();

    void lovedState();
    void toggleLove_data();
    void toggleLove();
};

// MARK: - MediaInfo

void MediaManagerTest::formatTime_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0:00";
    // Seconds are truncated, not rounded: 65.9 gives 1 minute and 5 seconds.
    QTest::newRow("fraction truncated") << 65.9 << "1:05";
    QTest::newRow("three minutes") << 185.0 << "3:05";
    // Minutes are never folded into hours, so 3600 seconds shows as 60:00.
    QTest::newRow("no hours") << 3600.0 << "60:00";
    // 1e12 seconds is 16666666666 whole minutes, which is 999999999960 seconds, with 40 seconds
    // left over.
    QTest::newRow("large") << 1e12 << "16666666666:40";
    // Negative values, NaN, infinity and values too large for a 64-bit count all show the zero
    // time.
    QTest::newRow("negative") << -5.0 << "0:00";
    QTest::newRow("small negative") << -0.5 << "0:00";
    QTest::newRow("not a number") << kNaN << "0:00";
    QTest::newRow("infinite") << kInf << "0:00";
    QTest::newRow("beyond 64 bits") << 1e300 << "0:00";
}

void MediaManagerTest::formatTime() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    // The same value runs through the static formatter and through both instance accessors, and
    // all three must agree.
    QCOMPARE(MediaInfo::formatTime(seconds), text);
    MediaInfo info;
    info.elapsed = seconds;
    info.duration = seconds;
    QCOMPARE(info.elapsedText(), text);
    QCOMPARE(info.durationText(), text);
}

void MediaManagerTest::equalityIgnoresArtworkAndAppName() {
    MediaInfo a;
    a.title = "Song";
    a.appBundleIdentifier = "org.example.player";
    MediaInfo b = a;
    b.appName = "Other";
    b.artwork = QImage::fromData(pngBytes(Qt::red));
    // operator== ignores appName and artwork, but isIdentical compares them and sees the
    // difference.
    QVERIFY(a == b);
    QVERIFY(!a.isIdentical(b));
    // appBundleIdentifier does count for ==: resetting it on one side makes the two unequal.
    b.appBundleIdentifier.reset();
    QVERIFY(!(a == b));
    // Two default snapshots compare equal; other tests rely on this to check that a snapshot was
    // cleared.
    QVERIFY(MediaInfo() == MediaInfo());
}

// MARK: - Service answers

void MediaManagerTest::serviceAnswer_data() {
    using S = NowPlayingService;
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<qint64>("counter");

    QTest::newRow("playing") << track("Song", 1, 200, 10) << "Song" << true << 200.0 << 10.0
                             << qint64(0);
    QTest::newRow("paused keeps the reported elapsed")
        << track("Song", 0, 200, 42) << "Song" << false << 200.0 << 42.0 << qint64(0);
    // A NaN duration and a negative elapsed time both clamp to zero, while rate 1 still marks the
    // track as playing.
    QTest::newRow("non-finite and negative times are zero")
        << track("Song", 1, kNaN, -3) << "Song" << true << 0.0 << 0.0 << qint64(0);
    QTest::newRow("infinite times are zero")
        << track("Song", 1, kInf, kInf) << "Song" << true << 0.0 << 0.0 << qint64(0);
    // Numbers sent as text are not converted: duration reads 0 and the unreadable rate leaves the
    // track paused, while elapsed 10 is still taken.
    QVariantMap textNumbers = track("Song");
    textNumbers[S::durationKey] = QStringLiteral("200");
    textNumbers[S::playbackRateKey] = QStringLiteral("1");
    QTest::newRow("numbers of another type are absent")
        << textNumbers << "Song" << false << 0.0 << 10.0 << qint64(0);

    // From here the rows expect the counter at 1. A title that is absent, empty or not a string
    // makes the whole answer count as empty, so the other fields read as zero too.
    QVariantMap noTitle = track("Song");
    noTitle.remove(S::titleKey);
    QTest::newRow("no title is empty") << noTitle << "" << false << 0.0 << 0.0 << qint64(1);
    QTest::newRow("empty title is empty") << track("") << "" << false << 0.0 << 0.0 << qint64(1);
    QVariantMap numberTitle = track("Song");
    numberTitle[S::titleKey] = 7;
    QTest::newRow("title of another type is empty")
        << numberTitle << "" << false << 0.0 << 0.0 << qint64(1);
    QTest::newRow("empty dictionary") << QVariantMap() << "" << false << 0.0 << 0.0 << qint64(1);
}

void MediaManagerTest::serviceAnswer() {
    QFETCH(QVariantMap, info);
    QFETCH(QString, title);
    QFETCH(bool, playing);
    QFETCH(double, duration);
    QFETCH(double, elapsed);
    QFETCH(qint64, counter);

    Fixture f;
    // start() sends the first info request, and answerInfo answers it.
    f.manager->start();
    f.service.answerInfo(info);
    const MediaInfo& media = f.manager->currentMedia();
    QCOMPARE(media.title, title);
    QCOMPARE(media.isPlaying, playing);
    QCOMPARE(media.duration, duration);
    QCOMPARE(media.elapsed, elapsed);
    QCOMPARE(f.manager->consecutiveEmptyResponses(), counter);
    // The elapsed tick must run exactly when the answer reads as playing.
    QCOMPARE(f.manager->isElapsedTimerActive(), playing);
    // The other fields are checked only for rows with a title, since empty answers leave them at
    // their defaults.
    if (!title.isEmpty()) {
        QCOMPARE(media.artist, QStringLiteral("Artist"));
        QCOMPARE(media.album, QStringLiteral("Album"));
        QCOMPARE(media.appBundleIdentifier, std::optional<QString>("org.example.player"));
        QCOMPARE(media.appName, QStringLiteral("Player"));
        QVERIFY(!f.manager->usingAppleScriptFallback());
    }
}

void MediaManagerTest::serviceArtwork() {
    Fixture f;
    const auto artwork = [&f] { return f.manager->currentMedia().artwork; };
    QVariantMap info = track("Song");
    info[NowPlayingService::artworkDataKey] = pngBytes(Qt::green);
    f.serve(info);
    // Decoded off the GUI thread: the cover follows the snapshot.
    QVERIFY(artwork().isNull());
    QTRY_VERIFY(!artwork().isNull());
    QCOMPARE(artwork().pixelColor(1, 1), QColor(Qt::green));
    // The same cover again is not decoded again.
    const qint64 decoded = artwork().cacheKey();
    f.serve(info);
    QCOMPARE(artwork().cacheKey(), decoded);

    // A large cover is kept at the size the views draw it, never in full.
    info[NowPlayingService::artworkDataKey] = jpegBytes(QSize(2000, 1000));
    f.serve(info);
    // The size table implies drawnSide is 160, so a 2000×1000 cover comes back as 320×160.
    QTRY_COMPARE(artwork().size(), QSize(2 * ArtworkDecoder::drawnSide, ArtworkDecoder::drawnSide));

    // Bytes that don't decode clear the previous cover instead of keeping it.
    info[NowPlayingService::artworkDataKey] = QByteArray("not an image");
    f.serve(info);
    QTRY_VERIFY(artwork().isNull());
}

void MediaManagerTest::decodedArtworkSize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("decoded");
    // These rows imply the shorter side is scaled down to 160 and the longer side by the same
    // factor: 5700 square becomes 160 square, and 1000×3000 scales by 0.16 to 160×480.
    QTest::newRow("high-resolution square") << QSize(5700, 5700) << QSize(160, 160);
    QTest::newRow("wide") << QSize(2000, 1000) << QSize(320, 160);
    QTest::newRow("tall") << QSize(1000, 3000) << QSize(160, 480);
    // An image already below that size is left as it is, with no upscaling.
    QTest::newRow("small stays as it is") << QSize(50, 40) << QSize(50, 40);
    // The long side is also held at 640: a width of 10000 scales by 0.064, so a height of 100
    // becomes 6.4, truncated to 6.
    QTest::newRow("thin banner") << QSize(10000, 100) << QSize(640, 6);
    // An invalid size maps to an invalid size.
    QTest::newRow("no size") << QSize() << QSize();
}

void MediaManagerTest::decodedArtworkSize() {
    QFETCH(QSize, size);
    QFETCH(QSize, decoded);
    QCOMPARE(ArtworkDecoder::decodedSize(size), decoded);
    // Only the square, wide and tall rows also decode real JPEG bytes; the small and banner rows
    // are checked through decodedSize alone.
    if (size.isValid() && size.width() <= 5700 && size.height() <= 5700 && size.width() >= 100)
        QCOMPARE(ArtworkDecoder::decode(jpegBytes(size)).size(), decoded);
    QVERIFY(ArtworkDecoder::decode("not an image").isNull());
}

void MediaManagerTest::serviceEmptyAfterItsTrackClearsTheSnapshot() {
    Fixture f;
    f.manager->start();
    f.service.answerInfo(track("Song"));
    QVERIFY(f.manager->isElapsedTimerActive());
    // Capture starts here, so only the message caused by the next answer is looked for.
    LogCapture logs;
    // An empty answer right after a service track wipes the snapshot and stops the tick, and it
    // still counts as the first empty response.
    f.serve({});
    QVERIFY(f.manager->currentMedia() == MediaInfo());
    QVERIFY(!f.manager->isElapsedTimerActive());
    QVERIFY(logs.contains("Now-playing application went away, clearing media"));
    QCOMPARE(f.manager->consecutiveEmptyResponses(), 1);

    // A snapshot of the script fallback is not the service's to clear.
    f.scripts.running = {kSpotify};
    f.spotifyPlays();
    f.serve({});
    QCOMPARE(f.manager->currentMedia().title, QStringLiteral("Song"));
}

void MediaManagerTest::isPlayingReplyActsOnlyWhileServed() {
    Fixture f;
    f.manager->start();
    // The track arrives paused (rate 0); a later playing reply of true flips it to playing and
    // starts the tick.
    f.service.answerInfo(track("Song", 0));
    f.service.answerPlaying(true);
    QVERIFY(f.manager->currentMedia().isPlaying);
    QVERIFY(f.manager->isElapsedTimerActive());

    // A playing reply of false to the next fetch sets the track back to paused and stops the tick.
    f.manager->fetchNowPlayingInfo();
    f.service.answerPlaying(false);
    QVERIFY(!f.manager->currentMedia().isPlaying);
    QVERIFY(!f.manager->isElapsedTimerActive());

    // While the fallback serves, the service's playing state is ignored.
    f.spotifyPlays();
    f.manager->fetchNowPlayingInfo();
    f.service.answerPlaying(false);
    QVERIFY(f.manager->currentMedia().isPlaying);
}

// MARK: - Empty-response counter

void MediaManagerTest::emptyResponseCounter_data() {
    QTest::addColumn<int>("emptyAnswers");
    QTest::addColumn<QList<int>>("attemptsLogged");
    QTest::addColumn<int>("exhaustionLogs");
    // Each of the first six empty answers logs its attempt number and sends the spotifyNowPlaying
    // script once. The seventh logs exhaustion once, and later answers log nothing new.
    QTest::newRow("one") << 1 << QList<int>{1} << 0;
    QTest::newRow("six") << 6 << QList<int>{1, 2, 3, 4, 5, 6} << 0;
    QTest::newRow("seven") << 7 << QList<int>{1, 2, 3, 4, 5, 6} << 1;
    QTest::newRow("ten") << 10 << QList<int>{1, 2, 3, 4, 5, 6} << 1;
}

void MediaManagerTest::emptyResponseCounter() {
    QFETCH(int, emptyAnswers);
    QFETCH(QList<int>, attemptsLogged);
    QFETCH(int, exhaustionLogs);

    Fixture f;
    // The bridge must report kSpotify as running for the script to go out; goodAnswerResetsCounter
    // shows that empty answers with nothing running send no script.
    f.scripts.running = {kSpotify};
    LogCapture logs;
    // The fixture is never started; serve calls fetchNowPlayingInfo directly, which is enough for
    // counting.
    for (int i = 0; i < emptyAnswers; ++i)
        f.serve({});
    QCOMPARE(f.manager->consecutiveEmptyResponses(), qint64(emptyAnswers));

    QList<int> logged;
    for (int n = 1; n <= emptyAnswers; ++n) {
        if (logs.contains(
                QStringLiteral("MPRIS returned empty %1 times, trying player bridge fallback")
                    .arg(n)))
            logged.append(n);
    }
    QCOMPARE(logged, attemptsLogged);
    // One script per logged attempt ties each log line to a real request.
    QCOMPARE(f.scripts.count(MediaScripts::spotifyNowPlaying()), int(attemptsLogged.size()));
    // Counting exact matches in the MediaManager category means a repeated exhaustion line would
    // fail the ten row.
    QCOMPARE(logs.messages("MediaManager")
                 .count(QStringLiteral("Player bridge fallback exhausted after 6 attempts \u2014 "
                                       "no media player answers over MPRIS on the session bus")),
             exhaustionLogs);
}

void MediaManagerTest::goodAnswerResetsCounter() {
    Fixture f;
    for (int i = 0; i < 8; ++i)
        f.serve({});
    // A track with a title resets the counter from 8 to 0.
    f.serve(track("Song"));
    QCOMPARE(f.manager->consecutiveEmptyResponses(), 0);
    LogCapture logs;
    // An empty title counts as empty again and restarts the numbering at 1. The count of one
    // script shows the eight earlier answers, given while nothing was running, sent none.
    f.scripts.running = {kSpotify};
    f.serve(track(""));
    QVERIFY(logs.contains("MPRIS returned empty 1 times, trying player bridge fallback"));
    QCOMPARE(f.scripts.count(MediaScripts::spotifyNowPlaying()), 1);
}

void MediaManagerTest::missingInfoFunctionOnlyLogs() {
    // Capture opens before the Fixture because the load failure is logged while the manager is
    // being built.
    LogCapture logs;
    Fixture f({Function::getNowPlayingInfo});
    QVERIFY(logs.contains("Failed to load function: getNowPlayingInfo"));
    f.scripts.running = {kSpotify};
    f.manager->start();
    QVERIFY(logs.contains("getNowPlayingInfo not available, media info may be limited"));
    QVERIFY(logs.contains("getNowPlayingInfo not loaded, skipping info fetch"));
    // With the info function absent, start() sends no request, the counter stays 0 and no script
    // runs, even with kSpotify running.
    QVERIFY(f.service.infoRequests.isEmpty());
    QCOMPARE(f.manager->consecutiveEmptyResponses(), 0);
    QVERIFY(f.scripts.sources.isEmpty());
}

// MARK: - Script readings

void MediaManagerTest::parseNowPlaying_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("artworkURL");

    // The fields, split on ||, are title, artist, album, duration, elapsed and playing. kSpotify
    // answers carry a seventh field, the artwork URL, which may be empty.
    QTest::newRow("music") << "A||B||C||215||12.5||true" << kMusic << true << "A" << 215.0 << 12.5
                           << true << "";
    // A comma decimal is not read as a number; the field reads 0 and the reading itself is not
    // rejected.
    QTest::newRow("comma decimal reads 0")
        << "A||B||C||215||12,5||true" << kMusic << true << "A" << 215.0 << 0.0 << true << "";
    // A leading space also makes the number unreadable, so duration reads 0.
    QTest::newRow("leading blank reads 0")
        << "A||B||C|| 215||12.5||false" << kMusic << true << "A" << 0.0 << 12.5 << false << "";
    // Exponent notation is read: 2.15E+2 is 215.
    QTest::newRow("exponent") << "A||B||C||2.15E+2||0||false" << kMusic << true << "A" << 215.0
                              << 0.0 << false << "";
    // Negative and non-finite numbers read as 0 while the rest of the reading stands.
    QTest::newRow("negative reads 0")
        << "A||B||C||-215||-1||true" << kMusic << true << "A" << 0.0 << 0.0 << true << "";
    QTest::newRow("not finite reads 0")
        << "A||B||C||inf||nan||true" << kMusic << true << "A" << 0.0 << 0.0 << true << "";
    QTest::newRow("spotify with artwork")
        << "A||B||C||215.3||1||true||https://i.example/cover" << kSpotify << true << "A" << 215.3
        << 1.0 << true << "https://i.example/cover";
    QTest::newRow("spotify without artwork")
        << "A||B||C||215||1||false||" << kSpotify << true << "A" << 215.0 << 1.0 << false << "";
    // An empty title does not reject the reading.
    QTest::newRow("empty title is still a reading")
        << "||B||C||215||1||true" << kMusic << true << "" << 215.0 << 1.0 << true << "";

    // From here no reading results, because the field count must match the bundle exactly: five
    // fields, six for kSpotify, or seven when a separator sits inside the title.
    QTest::newRow("five fields") << "A||B||C||215||12.5" << kMusic << false << "" << 0.0 << 0.0
                                 << false << "";
    QTest::newRow("spotify short of its artwork field")
        << "A||B||C||215||1||true" << kSpotify << false << "" << 0.0 << 0.0 << false << "";
    QTest::newRow("separator inside the title")
        << "A||x||B||C||215||12.5||true" << kMusic << false << "" << 0.0 << 0.0 << false << "";
    // The last field must be true or false; yes is rejected.
    QTest::newRow("playing field not a Boolean")
        << "A||B||C||215||12.5||yes" << kMusic << false << "" << 0.0 << 0.0 << false << "";
    // The sentinel answers and the empty string give no reading.
    QTest::newRow("not running") << "NOT_RUNNING" << kMusic << false << "" << 0.0 << 0.0 << false
                                 << "";
    QTest::newRow("stopped") << "STOPPED" << kSpotify << false << "" << 0.0 << 0.0 << false << "";
    QTest::newRow("empty") << "" << kMusic << false << "" << 0.0 << 0.0 << false << "";
}

void MediaManagerTest::parseNowPlaying() {
    QFETCH(QString, answer);
    QFETCH(QString, bundle);
    QFETCH(bool, read);
    const std::optional<AppleScriptMediaInfo> reading =
        MediaScripts::parseNowPlaying(answer, bundle, MediaScripts::applicationName(bundle));
    QCOMPARE(reading.has_value(), read);
    // Expected fields are fetched only for rows that parse; the other rows hold placeholder
    // values.
    if (!read)
        return;
    QFETCH(QString, title);
    QFETCH(double, duration);
    QFETCH(double, elapsed);
    QFETCH(bool, playing);
    QFETCH(QString, artworkURL);
    QCOMPARE(reading->title, title);
    QCOMPARE(reading->artist, QStringLiteral("B"));
    QCOMPARE(reading->album, QStringLiteral("C"));
    QCOMPARE(reading->duration, duration);
    QCOMPARE(reading->elapsed, elapsed);
    QCOMPARE(reading->isPlaying, playing);
    QCOMPARE(reading->artworkURL.value_or(QString()), artworkURL);
    QCOMPARE(reading->bundleID, bundle);
    QCOMPARE(reading->appName, bundle == kSpotify ? QStringLiteral("Spotify") : "Music");
}

void MediaManagerTest::fallback_data() {
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<Result>("spotifyAnswer");
    QTest::addColumn<Result>("musicAnswer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<bool>("usingFallback");
    QTest::addColumn<qint64>("counter");
    QTest::addColumn<QString>("logLine");

    // A kSpotify reading with an empty seventh field, meaning no artwork URL, and a duration of
    // 215.5 that is checked below to show which script answered.
    const Result spotifyPlaying = Result::answer("Tune||Band||Disc||215.5||3||true||");
    const Result musicPlaying = Result::answer("A||B||C||215||12.5||true");
    const Result stopped = Result::answer("STOPPED");
    const QStringList both = {kSpotify, kMusic};

    // With both applications running and both playing, the kSpotify reading is the one used.
    QTest::newRow("spotify playing") << false << both << spotifyPlaying << musicPlaying << "Tune"
                                     << "Spotify" << true << qint64(0) << "";
    // A kSpotify request that is stopped, fails or cannot be created falls through to kMusic, and
    // each case leaves its own log line.
    QTest::newRow("spotify stopped, music playing")
        << false << both << stopped << musicPlaying << "A"
        << "Music" << true << qint64(0) << "Player bridge Spotify: STOPPED";
    QTest::newRow("spotify fails, music playing")
        << false << both << Result::error("Not authorised", -1743) << musicPlaying << "A"
        << "Music" << true << qint64(0)
        << "Player bridge error for Spotify: Not authorised (code -1743)";
    QTest::newRow("spotify cannot be made, music playing")
        << false << both << Result::creationFailed() << musicPlaying << "A"
        << "Music" << true << qint64(0) << "Failed to create player bridge request for Spotify";
    // With only kMusic running, the kSpotify answer is never used.
    QTest::newRow("music only") << false << QStringList{kMusic} << spotifyPlaying << musicPlaying
                                << "A"
                                << "Music" << true << qint64(0) << "";
    // A five-field kMusic answer gives no reading, so nothing is shown and the empty answer stays
    // counted.
    QTest::newRow("music answers five fields")
        << false << QStringList{kMusic} << stopped << Result::answer("A||B||C||215||12.5") << ""
        << "" << false << qint64(1) << "";
    // With nothing running there is no fallback, and the counter reads 1.
    QTest::newRow("neither running, fallback not in use")
        << false << QStringList{} << spotifyPlaying << musicPlaying << ""
        << "" << false << qint64(1) << "";
    // With the fallback already in use from a notification, getting no usable reading clears that
    // state.
    QTest::newRow("nothing answers while in use")
        << true << both << stopped << Result::answer("") << ""
        << "" << false << qint64(1)
        << "No media app running, clearing player bridge fallback state";
    // The notification recorded kSpotify as the source. Once kSpotify drops out of the running
    // set, the media is cleared even though kMusic would answer as playing.
    QTest::newRow("source application quit")
        << true << QStringList{kMusic} << spotifyPlaying << musicPlaying << ""
        << "" << false << qint64(1)
        << "Player bridge source app com.spotify.client is no longer running, clearing media";
}

void MediaManagerTest::fallback() {
    QFETCH(bool, inUse);
    QFETCH(QStringList, running);
    QFETCH(Result, spotifyAnswer);
    QFETCH(Result, musicAnswer);
    QFETCH(QString, title);
    QFETCH(QString, appName);
    QFETCH(bool, usingFallback);
    QFETCH(qint64, counter);
    QFETCH(QString, logLine);

    Fixture f;
    f.manager->start();
    // The notification puts the fallback in use before the service's empty answer arrives.
    if (inUse) {
        f.spotifyPlays();
        QVERIFY(f.manager->usingAppleScriptFallback());
    }
    f.scripts.running = QSet<QString>(running.begin(), running.end());
    f.scripts.responder = [&](const QString& source) -> std::optional<Result> {
        if (source == MediaScripts::spotifyNowPlaying())
            return spotifyAnswer;
        if (source == MediaScripts::musicNowPlaying())
            return musicAnswer;
        return std::nullopt;
    };
    LogCapture logs;
    // An empty service answer is what sends the fallback scripts.
    f.service.answerInfo({});
    // Scripts can follow one another, so this waits until none is in flight before reading the
    // result.
    QTRY_COMPARE(f.scripts.inFlight, 0);

    QCOMPARE(f.manager->currentMedia().title, title);
    QCOMPARE(f.manager->currentMedia().appName, appName);
    QCOMPARE(f.manager->usingAppleScriptFallback(), usingFallback);
    QCOMPARE(f.manager->consecutiveEmptyResponses(), counter);
    // A fallback reading sets both the recorded source and the snapshot's bundle, and a playing
    // reading starts the tick.
    if (usingFallback) {
        const QString bundle = appName == "Spotify" ? kSpotify : kMusic;
        QCOMPARE(f.manager->appleScriptSourceBundleID(), std::optional<QString>(bundle));
        QCOMPARE(f.manager->currentMedia().appBundleIdentifier, std::optional<QString>(bundle));
        QVERIFY(f.manager->isElapsedTimerActive());
    } else {
        QCOMPARE(f.manager->appleScriptSourceBundleID(), std::nullopt);
        QVERIFY(!f.manager->isElapsedTimerActive());
    }
    // 215.5 can only come from the kSpotify reading, so this checks that its duration is taken in
    // seconds as given.
    if (appName == "Spotify")
        QCOMPARE(f.manager->currentMedia().duration, 215.5);
    if (!logLine.isEmpty())
        QVERIFY2(logs.contains(logLine), qPrintable(logs.messages().join('\n')));
}

void MediaManagerTest::spotifyNotification_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QVariantMap>>("userInfo");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("usingFallback");
    QTest::addColumn<qint64>("counter");

    const QString name = MediaManager::spotifyNotificationName;
    // Playing and every state other than Stopped keep the track shown through the fallback; only
    // Playing counts as playing.
    QTest::newRow("playing") << name << std::optional(spotifyInfo("Playing")) << "Song" << true
                             << 215.0 << 12.5 << true << qint64(0);
    QTest::newRow("paused") << name << std::optional(spotifyInfo("Paused")) << "Song" << false
                            << 215.0 << 12.5 << true << qint64(0);
    QTest::newRow("any other state is paused")
        << name << std::optional(spotifyInfo("Buffering")) << "Song" << false << 215.0 << 12.5
        << true << qint64(0);
    // A Duration given as text and a NaN position both read as 0, and the absent Album does not
    // reject the notification.
    QVariantMap wrongTypes = spotifyInfo("Playing");
    wrongTypes[QStringLiteral("Duration")] = QStringLiteral("215000");
    wrongTypes[QStringLiteral("Playback Position")] = kNaN;
    wrongTypes.remove(QStringLiteral("Album"));
    QTest::newRow("missing or mistyped values read as empty")
        << name << std::optional(wrongTypes) << "Song" << true << 0.0 << 0.0 << true << qint64(0);
    // Stopped clears the snapshot and counts as one empty response.
    QTest::newRow("stopped clears") << name << std::optional(spotifyInfo("Stopped")) << "" << false
                                    << 0.0 << 0.0 << false << qint64(1);
    // Without user info, or under another name, the earlier service track Old stays in place.
    QTest::newRow("no user info is ignored") << name << std::optional<QVariantMap>() << "Old"
                                             << false << 0.0 << 0.0 << false << qint64(0);
    QTest::newRow("other notifications are ignored")
        << QStringLiteral("com.example.Other") << std::optional(spotifyInfo("Playing")) << "Old"
        << false << 0.0 << 0.0 << false << qint64(0);
}

void MediaManagerTest::spotifyNotification() {
    QFETCH(QString, name);
    QFETCH(std::optional<QVariantMap>, userInfo);
    QFETCH(QString, title);
    QFETCH(bool, playing);
    QFETCH(double, duration);
    QFETCH(double, elapsed);
    QFETCH(bool, usingFallback);
    QFETCH(qint64, counter);

    Fixture f;
    f.manager->start();
    // A paused service track named Old with zero times gives the ignored rows something to leave
    // in place.
    f.service.answerInfo(track("Old", 0, 0, 0));
    f.scripts.post(name, userInfo);
    const MediaInfo& media = f.manager->currentMedia();
    QCOMPARE(media.title, title);
    QCOMPARE(media.isPlaying, playing);
    QCOMPARE(media.duration, duration);
    QCOMPARE(media.elapsed, elapsed);
    QCOMPARE(f.manager->usingAppleScriptFallback(), usingFallback);
    QCOMPARE(f.manager->consecutiveEmptyResponses(), counter);
    if (usingFallback) {
        QCOMPARE(media.appName, QStringLiteral("Spotify"));
        QCOMPARE(media.appBundleIdentifier, std::optional<QString>(kSpotify));
        QCOMPARE(f.manager->isElapsedTimerActive(), playing);
        // A fresh kSpotify reading is never loved.
        QVERIFY(!f.manager->isLoved());
    }
}

void MediaManagerTest::sameTrackKeepsArtworkAndLovedState() {
    Fixture f;
    f.manager->start();
    f.scripts.running = {kMusic};
    f.scripts.responder = [](const QString& source) -> std::optional<Result> {
        if (source == MediaScripts::musicNowPlaying())
            return Result::answer("A||B||C||215||12.5||true");
        return std::nullopt;
    };
    // The empty service answer sends the kMusic reading, which then asks once each for the artwork
    // data and the loved state.
    f.service.answerInfo({});
    QTRY_COMPARE(f.scripts.inFlight, 0);
    QCOMPARE(f.scripts.count(MediaScripts::musicArtworkData()), 1);
    QCOMPARE(f.scripts.count(MediaScripts::musicLovedState()), 1);
    Result art;
    art.data = pngBytes(Qt::blue);
    // Checked first, so the bytes answered next go to the artwork request.
    QCOMPARE(f.scripts.pending.first().source, MediaScripts::musicArtworkData());
    f.scripts.answer(art);
    QTRY_VERIFY(!f.manager->currentMedia().artwork.isNull());

    // The same title and artist again: art kept, nothing fetched again.
    f.serve({});
    QTRY_COMPARE(f.scripts.inFlight, 0);
    QVERIFY(!f.manager->currentMedia().artwork.isNull());
    QCOMPARE(f.scripts.count(MediaScripts::musicArtworkData()), 1);
    QCOMPARE(f.scripts.count(MediaScripts::musicLovedState()), 1);

    // A new artist with the same title is a new track.
    f.scripts.responder = [](const QString& source) -> std::optional<Result> {
        if (source == MediaScripts::musicNowPlaying())
            return Result::answer("A||Other||C||215||12.5||true");
        return std::nullopt;
    };
    f.serve({});
    QTRY_COMPARE(f.scripts.inFlight, 0);
    // Artwork from the old track is dropped at once, and both follow-up scripts run again.
    QVERIFY(f.manager->currentMedia().artwork.isNull());
    QCOMPARE(f.scripts.count(MediaScripts::musicArtworkData()), 2);
    QCOMPARE(f.scripts.count(MediaScripts::musicLovedState()), 2);
}

// MARK: - Elapsed time

void MediaManagerTest::elapsed_data() {
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("reported");
    QTest::addColumn<double>("later");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("elapsed");
    // The expected elapsed time is the reported time plus the clock advance times the rate: 10 +
    // 2.5×1 = 12.5, 10 + 2.5×2 = 15, and 10 + 4×1.5 = 16.
    QTest::newRow("moves on") << 200.0 << 10.0 << 2.5 << true << 1.0 << 12.5;
    QTest::newRow("twice as fast") << 200.0 << 10.0 << 2.5 << true << 2.0 << 15.0;
    QTest::newRow("one and a half") << 200.0 << 10.0 << 4.0 << true << 1.5 << 16.0;
    // 195 + 10 would be 205, which is held at the duration of 200.
    QTest::newRow("stops at the duration") << 200.0 << 195.0 << 10.0 << true << 1.0 << 200.0;
    // With no duration the time does not move, even while playing.
    QTest::newRow("no duration, no move") << 0.0 << 5.0 << 10.0 << true << 1.0 << 5.0;
    // When paused the tick is off, and an explicit update leaves the time at 10.
    QTest::newRow("paused, no move") << 200.0 << 10.0 << 5.0 << false << 0.0 << 10.0;
}

void MediaManagerTest::elapsed() {
    QFETCH(double, duration);
    QFETCH(double, reported);
    QFETCH(double, later);
    QFETCH(bool, playing);
    QFETCH(double, rate);
    QFETCH(double, elapsed);

    Fixture f;
    f.manager->start();
    f.service.answerInfo(track("Song", rate, duration, reported));
    QCOMPARE(f.manager->isElapsedTimerActive(), playing);
    f.clock += later;
    // Called directly instead of waiting for the timer, so only the clock decides the result.
    f.manager->updateElapsedTime();
    QCOMPARE(f.manager->currentMedia().elapsed, elapsed);
}

// MARK: - Transport commands

void MediaManagerTest::commandRouting_data() {
    QTest::addColumn<QString>("source"); // "fallback", a bundle identifier, or empty
    QTest::addColumn<bool>("serviceSends");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("command"); // -1: none

    // While the fallback serves, or when the shown track belongs to kSpotify or kMusic, the
    // command goes as a script to that application and the service sends nothing.
    QTest::newRow("fallback source, play/pause")
        << "fallback" << true << "playPause"
        << R"(tell application "Spotify" to playpause)" << -1;
    QTest::newRow("fallback source, next") << "fallback" << true << "next"
                                           << R"(tell application "Spotify" to next track)" << -1;
    QTest::newRow("music shown, previous") << kMusic << true << "previous"
                                           << R"(tell application "Music" to previous track)" << -1;
    QTest::newRow("spotify shown, play/pause")
        << kSpotify << true << "playPause"
        << R"(tell application "Spotify" to playpause)" << -1;
    // Any other source goes through the service; the expected value is the Command the fake
    // records, cast from the int column.
    QTest::newRow("other application, play/pause") << "org.example.player" << true << "playPause"
                                                   << "" << 2;
    QTest::newRow("other application, next") << "org.example.player" << true << "next"
                                             << "" << 4;
    QTest::newRow("other application, previous") << "org.example.player" << true << "previous"
                                                 << "" << 5;
    // With nothing shown, the service still receives the command.
    QTest::newRow("nothing shown, next") << "" << true << "next"
                                         << "" << 4;
    // Without sendCommand nothing goes out at all, and no script is tried in its place.
    QTest::newRow("service cannot send") << "org.example.player" << false << "next"
                                         << "" << -1;
}

void MediaManagerTest::commandRouting() {
    QFETCH(QString, source);
    QFETCH(bool, serviceSends);
    QFETCH(QString, operation);
    QFETCH(QString, script);
    QFETCH(int, command);

    Fixture f(serviceSends ? QList<Function>{} : QList<Function>{Function::sendCommand});
    f.manager->start();
    if (source == "fallback")
        f.spotifyPlays();
    else if (!source.isEmpty())
        f.serve(track("Song", 1, 200, 10, source));
    // Clears the scripts sent during setup, so only the command's own script is compared.
    f.scripts.sources.clear();

    if (operation == "playPause")
        f.manager->playPause();
    else if (operation == "next")
        f.manager->nextTrack();
    else
        f.manager->previousTrack();

    QCOMPARE(f.scripts.sources, script.isEmpty() ? QStringList() : QStringList{script});
    QCOMPARE(f.service.commands, command < 0 ? QList<Command>() : QList<Command>{Command(command)});
}

void MediaManagerTest::playPauseFlipsAtOnce_data() {
    QTest::addColumn<bool>("playing");
    QTest::newRow("playing to paused") << true;
    QTest::newRow("paused to playing") << false;
}

void MediaManagerTest::playPauseFlipsAtOnce() {
    QFETCH(bool, playing);
    Fixture f;
    f.manager->start();
    // The kSpotify track starts at 50, so after 4 seconds the shown time is 54 when playing and 50
    // when paused.
    f.service.answerInfo(track("Song", playing ? 1 : 0, 200, 50, kSpotify));
    f.clock += 4;
    f.manager->updateElapsedTime();
    const double shown = f.manager->currentMedia().elapsed;

    QSignalSpy changes(f.manager.get(), &MediaManager::currentMediaChanged);
    // The flip is applied at once with one change signal, with no reply from the player needed.
    f.manager->playPause();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(f.manager->currentMedia().isPlaying, !playing);
    QCOMPARE(f.manager->isElapsedTimerActive(), !playing);
    // Three more seconds pass: starting from playing, the frozen value stays 54; starting from
    // paused, it moves 50 + 3 = 53.
    f.clock += 3;
    f.manager->updateElapsedTime();
    // Paused: the shown time freezes. Playing again: it moves on from there.
    QCOMPARE(f.manager->currentMedia().elapsed, playing ? shown : shown + 3);
}

void MediaManagerTest::skipFetchesAgainShortlyAfter_data() {
    QTest::addColumn<bool>("serviceSends");
    QTest::addColumn<bool>("next");
    QTest::newRow("next") << true << true;
    QTest::newRow("previous") << true << false;
    QTest::newRow("next without the command") << false << true;
}

void MediaManagerTest::skipFetchesAgainShortlyAfter() {
    QFETCH(bool, serviceSends);
    QFETCH(bool, next);
    Fixture f(serviceSends ? QList<Function>{} : QList<Function>{Function::sendCommand});
    f.manager->start();
    f.service.answerInfo(track("Song"));
    f.service.playingRequests.clear();
    next ? f.manager->nextTrack() : f.manager->previousTrack();
    // The command goes out only when sendCommand is available, but the later fetch happens in
    // either case.
    QCOMPARE(f.service.commands.size(), serviceSends ? 1 : 0);
    // No fetch happens right away; one arrives within a second.
    QVERIFY(f.service.infoRequests.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(f.service.infoRequests.size(), 1, 1000);

    // Stopped: the command still goes out, nothing is fetched afterwards.
    f.manager->stop();
    f.service.infoRequests.clear();
    f.manager->nextTrack();
    // Waiting the full refetch delay plus a margin shows that no fetch follows a skip made while
    // stopped.
    QTest::qWait(MediaManager::refetchDelayMs + 100);
    QVERIFY(f.service.infoRequests.isEmpty());
}

void MediaManagerTest::openSourceApp() {
    Fixture f;
    // Without a shown bundle the app cannot be opened, and openSourceApp sends nothing.
    QVERIFY(!f.manager->canOpenSourceApp());
    f.manager->openSourceApp();
    QVERIFY(f.service.openedApplications.isEmpty());
    f.serve(track("Song", 1, 200, 10, "org.example.player"));
    QVERIFY(f.manager->canOpenSourceApp());
    f.manager->openSourceApp();
    QCOMPARE(f.service.openedApplications, QStringList{"org.example.player"});
    // canOpenSourceApp also asks the service, so it turns false when the service refuses, even
    // with a bundle still shown.
    f.service.canOpen = false;
    QVERIFY(!f.manager->canOpenSourceApp());
}

void MediaManagerTest::burstOfChangesFetchesOncePerInterval() {
    Fixture f;
    f.manager->start();
    f.service.answerInfo(track("Song"));
    f.service.playingRequests.clear();

    // The first change is fetched at once, the rest of the burst once more
    // at the end of the interval.
    for (int i = 0; i < 1000; ++i)
        f.service.announceInfoChange();
    // The first of the 1000 change notices fetches at once.
    QCOMPARE(f.service.infoRequests.size(), 1);
    // The rest of the burst gathers into a single fetch at the end of the interval, and no further
    // fetch follows.
    QTRY_COMPARE_WITH_TIMEOUT(f.service.infoRequests.size(), 2,
                              2 * MediaManager::changeFetchIntervalMs);
    QTest::qWait(2 * MediaManager::changeFetchIntervalMs);
    QCOMPARE(f.service.infoRequests.size(), 2);

    // A change after a quiet interval is fetched at once again; a stop
    // drops a gathered one.
    f.service.announceInfoChange();
    // After a quiet interval, the next change fetches immediately.
    QCOMPARE(f.service.infoRequests.size(), 3);
    f.service.announceInfoChange();
    // stop() drops the change gathered just before it, so the count stays at 3.
    f.manager->stop();
    QTest::qWait(2 * MediaManager::changeFetchIntervalMs);
    QCOMPARE(f.service.infoRequests.size(), 3);
}

// MARK: - Switch

void MediaManagerTest::switchStartsAndStops() {
    Fixture f;
    QSignalSpy switched(f.manager.get(), &MediaManager::isEnabledChanged);
    LogCapture logs;

    f.manager->setIsEnabled(true);
    // Storing true here emits no isEnabledChanged; the only emission checked is for the switch to
    // false.
    QCOMPARE(switched.size(), 0);
    QVERIFY(f.manager->isStarted());
    QVERIFY(!f.manager->isPolling()); // no track to keep fresh yet
    // start() registers for change notices once and sends one info request.
    QCOMPARE(f.service.registrations, 1);
    QCOMPARE(f.service.infoRequests.size(), 1);
    QVERIFY(logs.contains("MediaManager started"));

    // Storing true again starts again: one more fetch, still one registration.
    f.manager->setIsEnabled(true);
    QCOMPARE(f.service.infoRequests.size(), 2);
    QCOMPARE(f.service.registrations, 1);
    // Answering the second request with a playing track starts the tick and, because the Fixture
    // has a watcher, the poll.
    f.service.answerInfo(track("Song"), 1);
    QVERIFY(f.manager->isElapsedTimerActive());
    QVERIFY(f.manager->isPolling());

    f.manager->setIsEnabled(false);
    QCOMPARE(switched.size(), 1);
    QVERIFY(!f.manager->isStarted());
    QVERIFY(!f.manager->isPolling());
    QVERIFY(!f.manager->isElapsedTimerActive());
    // Stopping unregisters and halts both timers but keeps the last snapshot.
    QCOMPARE(f.service.unregistrations, 1);
    QCOMPARE(f.manager->currentMedia().title, QStringLiteral("Song"));

    // Off: notifications fall on deaf ears and start() does nothing.
    f.service.announceInfoChange();
    f.scripts.post(MediaManager::spotifyNotificationName, spotifyInfo("Playing"));
    f.manager->start();
    // The request count stays at its earlier value: neither the change notice nor start() sent a
    // request while disabled.
    QCOMPARE(f.service.infoRequests.size(), 1);
    QCOMPARE(f.manager->currentMedia().title, QStringLiteral("Song"));
    QVERIFY(!f.manager->isPolling());

    f.manager->setIsEnabled(true);
    f.service.announceInfoChange();
    // Re-enabling sends a start fetch and the change notice sends another, bringing 1 up to 3.
    QCOMPARE(f.service.infoRequests.size(), 3);
}

void MediaManagerTest::timersRunOnlyWhileTheElapsedTimeShows() {
    using Reading = NowPlayingService::Reading;
    FakeNowPlayingService service;
    // Built without a script bridge or a network manager, so only the service paths run here.
    MediaManager manager(&service, nullptr, nullptr);
    double clock = 1000;
    manager.setClock([&clock] { return clock; });
    manager.start();
    // No player: the service announces one when it comes; nothing polls,
    // watched or not.
    service.answerInfo({});
    manager.watchers()->add();
    QVERIFY(!manager.isPolling());
    QVERIFY(!manager.isElapsedTimerActive());
    manager.watchers()->remove();

    // A track playing with nothing on screen: neither the tick nor the poll,
    // and the player is not asked for the elapsed time, which moves on from
    // the last reading (a new track's from its start).
    QVariantMap playing = track("Song", 1, 200);
    // Without an elapsed key, the manager's own count is used.
    playing.remove(NowPlayingService::elapsedTimeKey);
    manager.fetchNowPlayingInfo();
    // With no watcher, the fetch asks the service for a reading without the elapsed time.
    QCOMPARE(service.infoReadings, QList<Reading>{Reading::withoutElapsedTime});
    service.answerInfo(playing);
    // A new track with no elapsed time starts at 0.
    QCOMPARE(manager.currentMedia().elapsed, 0.0);
    QVERIFY(!manager.isPolling());
    QVERIFY(!manager.isElapsedTimerActive());
    clock += 10;
    manager.fetchNowPlayingInfo();
    service.answerInfo(playing);
    // The same track ten clock seconds later: elapsed comes from the last reading, 0 + 10.
    QCOMPARE(manager.currentMedia().elapsed, 10.0);
    clock += 30;
    // No tick runs while unwatched, so 30 more clock seconds pass without being shown and the
    // value stays 10.
    QTest::qWait(20);
    QCOMPARE(manager.currentMedia().elapsed, 10.0);

    // The first view sees the time that went by at once and has the player
    // asked; both run while it shows, and only the poll while paused.
    manager.watchers()->add();
    // Adding the first watcher brings the time up to date at once, 10 + 30 = 40, and a full
    // reading is requested.
    QCOMPARE(manager.currentMedia().elapsed, 40.0);
    QCOMPARE(service.infoReadings, QList<Reading>{Reading::everything});
    // The player's reported 41 then replaces the computed 40.
    service.answerInfo(track("Song", 1, 200, 41));
    QCOMPARE(manager.currentMedia().elapsed, 41.0);
    QVERIFY(manager.isPolling());
    QVERIFY(manager.isElapsedTimerActive());
    manager.playPause();
    QVERIFY(manager.isPolling());
    QVERIFY(!manager.isElapsedTimerActive());
    manager.playPause();
    QVERIFY(manager.isElapsedTimerActive());
    // When the last watcher leaves, both timers stop.
    manager.watchers()->remove();
    QVERIFY(!manager.isPolling());
    QVERIFY(!manager.isElapsedTimerActive());

    // Stopped, a view coming starts nothing, moves nothing and asks nothing.
    manager.stop();
    clock += 30;
    manager.watchers()->add();
    QVERIFY(!manager.isPolling());
    QVERIFY(!manager.isElapsedTimerActive());
    QCOMPARE(manager.currentMedia().elapsed, 41.0);
    QVERIFY(service.infoRequests.isEmpty());
}

// MARK: - Replies that come too late

void MediaManagerTest::staleServiceRepliesDropped() {
    Fixture f;
    f.manager->start();
    // Together with start()'s request, two info requests are now outstanding: 0 is the older and 1
    // the newer.
    f.manager->fetchNowPlayingInfo();
    // The older of two fetches answers last.
    f.service.answerInfo(track("Newer"), 1);
    f.service.answerInfo(track("Older"), 0);
    QCOMPARE(f.manager->currentMedia().title, QStringLiteral("Newer"));

    // A playing state asked for before play/pause describes the state before it.
    f.service.playingRequests.clear();
    f.manager->fetchNowPlayingInfo();
    // The track was playing, so play/pause flips it to paused locally.
    f.manager->playPause();
    QVERIFY(!f.manager->currentMedia().isPlaying);
    // Both the playing reply and the info reply were requested before the play/pause, so neither
    // turns the track back to playing.
    f.service.answerPlaying(true);
    f.service.answerInfo(track("Newer", 1));
    QVERIFY(!f.manager->currentMedia().isPlaying);

    // Nothing that was under way at a stop lands afterwards.
    f.manager->fetchNowPlayingInfo();
    f.manager->stop();
    f.service.answerInfo(track("After stop"));
    QCOMPARE(f.manager->currentMedia().title, QStringLiteral("Newer"));
    QVERIFY(!f.manager->isElapsedTimerActive());
}

void MediaManagerTest::staleScriptReadingsDropped() {
    Fixture f;
    f.manager->start();
    f.scripts.running = {kSpotify};
    // Two empty answers, one to start()'s request and one to serve's, each send a kSpotify reading
    // script, so two are pending.
    f.service.answerInfo({});
    f.serve({});
    QCOMPARE(f.scripts.pending.size(), 2);
    // The first attempt answers after the second was started.
    f.scripts.answer(Result::answer("Old||Band||Disc||100||1||true||"), 0);
    // The older reading is dropped, so the title stays empty.
    QCOMPARE(f.manager->currentMedia().title, QString());
    // With the first answer gone, index 0 is now the newer reading, and it is used.
    f.scripts.answer(Result::answer("New||Band||Disc||100||1||true||"), 0);
    QCOMPARE(f.manager->currentMedia().title, QStringLiteral("New"));

    // A reading asked for before the service answered with a track.
    f.scripts.pending.clear();
    f.serve({});
    f.serve(track("Served"));
    // The reading sent for the empty answer lands after the service's track and is dropped, so the
    // fallback stays unused.
    f.scripts.answer(Result::answer("Late||Band||Disc||100||1||true||"), 0);
    QCOMPARE(f.manager->currentMedia().title, QStringLiteral("Served"));
    QVERIFY(!f.manager->usingAppleScriptFallback());

    // A reading that lands after a stop.
    f.serve({});
    // Only now-playing readings stay pending, so index 0 is the reading sent by the last empty
    // answer.
    f.scripts.pending.removeIf([](const FakeScriptBridge::Request& r) {
        return r.source != MediaScripts::spotifyNowPlaying();
    });
    f.manager->stop();
    f.scripts.answer(Result::answer("Stopped||Band||Disc||100||1||true||"), 0);
    QVERIFY(f.manager->currentMedia().title != QStringLiteral("Stopped"));
}

void MediaManagerTest::scriptArtworkFetchedOncePerTrack() {
    LocalHttpServer server;
    QVERIFY(server.listen());
    // The local server answers the cover path with a red PNG.
    server.setResponse("/cover.png", {200, {{"Content-Type", "image/png"}}, pngBytes(Qt::red)});
    Fixture f;
    f.manager->start();
    f.scripts.responder = [&](const QString& source) -> std::optional<Result> {
        if (source == MediaScripts::spotifyArtworkURL())
            return Result::answer(server.url("/cover.png").toString());
        return std::nullopt;
    };
    f.spotifyPlays();
    // The artwork key joins the title and the artist with an em dash.
    QCOMPARE(f.manager->lastArtworkTrackKey(), std::optional<QString>("Song\u2014Band"));
    QTRY_VERIFY(!f.manager->currentMedia().artwork.isNull());
    QCOMPARE(f.manager->currentMedia().artwork.pixelColor(0, 0), QColor(Qt::red));

    // A pause notice for the same title and artist reuses the cover: one script call and one
    // server request in total.
    f.scripts.post(MediaManager::spotifyNotificationName, spotifyInfo("Paused"));
    QVERIFY(!f.manager->currentMedia().artwork.isNull());
    QCOMPARE(f.scripts.count(MediaScripts::spotifyArtworkURL()), 1);
    QCOMPARE(server.requests().size(), 1);

    // A local file named by a script is not read.
    f.scripts.responder = [](const QString& source) -> std::optional<Result> {
        if (source == MediaScripts::spotifyArtworkURL())
            return Result::answer(
                QUrl::fromLocalFile(TARVELO_SOURCE_DIR "/CMakeLists.txt").toString());
        return std::nullopt;
    };
    // A new title forces a new artwork lookup, which this time names a local file.
    f.scripts.post(MediaManager::spotifyNotificationName, spotifyInfo("Playing", "Other"));
    // Waits for the script, then a little longer for any load, before checking that the cover
    // stayed empty.
    QTRY_COMPARE(f.scripts.inFlight, 0);
    QTest::qWait(50);
    QVERIFY(f.manager->currentMedia().artwork.isNull());
}

void MediaManagerTest::staleArtworkDropped() {
    Fixture f;
    f.manager->start();
    Result art;
    art.data = pngBytes(Qt::blue);

    // Music's cover for track A arrives once B is shown.
    f.scripts.running = {kMusic};
    // Answering the kMusic reading for A queues A's artwork and loved-state requests.
    f.serve({});
    f.scripts.answer(Result::answer("A||B||C||215||12.5||true"));
    f.serve({});
    // Index 2 is the second reading, queued after A's two follow-up requests.
    f.scripts.answer(Result::answer("Next||B||C||215||12.5||true"), 2);
    QCOMPARE(f.manager->currentMedia().title, QStringLiteral("Next"));
    // Index 0 is still A's artwork request; its bytes arrive after Next is shown and are not
    // applied.
    f.scripts.answer(art, 0);
    QTest::qWait(100);
    QVERIFY(f.manager->currentMedia().artwork.isNull());

    // Art for the current track that lands after a stop is fetched again after the next start.
    f.scripts.pending.clear();
    f.manager->stop();
    f.scripts.pending.clear();
    f.manager->start();
    // The kSpotify notification records the track key, and stop() clears it, so the same track's
    // art is looked up again after the next start.
    f.scripts.post(MediaManager::spotifyNotificationName, spotifyInfo("Playing"));
    QVERIFY(f.manager->lastArtworkTrackKey().has_value());
    f.manager->stop();
    QVERIFY(!f.manager->lastArtworkTrackKey().has_value());
}

// MARK: - Loved state

void MediaManagerTest::lovedState() {
    Fixture f;
    f.manager->start();
    f.scripts.running = {kMusic};
    f.service.answerInfo({});
    // Answering the kMusic reading queues the artwork and loved-state requests; once the artwork
    // request is removed, the loved request is the only one left.
    f.scripts.answer(Result::answer("A||B||C||215||12.5||true"));
    f.scripts.pending.removeIf([](const FakeScriptBridge::Request& r) {
        return r.source == MediaScripts::musicArtworkData();
    });
    QCOMPARE(f.scripts.pending.size(), 1);
    QCOMPARE(f.scripts.pending.first().source, MediaScripts::musicLovedState());
    Result loved;
    // A script result whose boolean is true reads as loved.
    loved.boolean = true;
    f.scripts.answer(loved);
    QVERIFY(f.manager->isLoved());

    // Any other application is never loved, and no script asks.
    f.scripts.sources.clear();
    f.spotifyPlays();
    QVERIFY(!f.manager->isLoved());
    QVERIFY(!f.scripts.sources.contains(MediaScripts::musicLovedState()));

    // A Music track from the service is read too; a failed read is not loved.
    f.scripts.pending.clear();
    // A kMusic track from the service queues only the loved-state request, with no artwork script.
    f.serve(track("Song", 1, 200, 10, kMusic));
    QCOMPARE(f.scripts.pending.size(), 1);
    f.scripts.answer(loved);
    QVERIFY(f.manager->isLoved());
    // A new fetch answered with an error sets loved back to false instead of keeping true.
    f.manager->fetchLoveStatus();
    f.scripts.answer(Result::error("boom"));
    QVERIFY(!f.manager->isLoved());
}

void MediaManagerTest::toggleLove_data() {
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<Result>("outcome");
    QTest::addColumn<bool>("loved");
    // A default Result counts as success and marks the track loved; an error, or a request that
    // could not be created, leaves it unloved.
    QTest::newRow("music, done") << kMusic << Result() << true;
    QTest::newRow("music, failed")
        << kMusic << Result::error("Music got no answer", -1712) << false;
    QTest::newRow("music, not made") << kMusic << Result::creationFailed() << false;
    // For a kSpotify track, no toggle script is sent.
    QTest::newRow("spotify") << kSpotify << Result() << false;
}

void MediaManagerTest::toggleLove() {
    QFETCH(QString, bundle);
    QFETCH(Result, outcome);
    QFETCH(bool, loved);
    Fixture f;
    // The Fixture is not started; serve answers its own request, which is enough to set the shown
    // bundle.
    f.serve(track("Song", 1, 200, 10, bundle));
    f.scripts.pending.clear();
    f.scripts.sources.clear();
    f.manager->toggleLove();
    if (bundle != kMusic) {
        QVERIFY(f.scripts.sources.isEmpty());
    } else {
        QCOMPARE(f.scripts.sources, QStringList{MediaScripts::musicToggleLoved()});
        // Loved is not set before the toggle script answers.
        QVERIFY(!f.manager->isLoved());
        f.scripts.answer(outcome);
    }
    QCOMPARE(f.manager->isLoved(), loved);
}

// The moc file included after this line holds the meta-object code for MediaManagerTest, which is
// declared in this source file and not in a header.
TARVELO_TEST_MAIN(MediaManagerTest)
#include "tst_mediamanager.moc"
