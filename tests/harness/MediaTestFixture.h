/*
 * Builds a media manager over fake services and feeds it tracks the way the now-playing service
 * would report them. Members are built in the order they are declared, so the settings file,
 * theme, fakes and network manager all exist before the media manager takes pointers to them.
 * serve() turns a Track into the service's info map, asks the manager to fetch, then answers that
 * fetch. When the track has a cover, it waits until the decoded picture shows up.
 */
#pragma once

#include "core/ThemeManager.h"
#include "fakes/FakeNowPlayingService.h"
#include "fakes/FakeScriptBridge.h"
#include "features/media/MediaManager.h"
#include "harness/TestEnvironment.h"
#include "support/UserDefaults.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <optional>

// A media manager over a fake now-playing service, with a clock that stands
// still (the elapsed time moves only when a test serves a new snapshot), and
// a theme manager on a fresh settings file.
struct MediaTestFixture {
    struct Track {
        QString title = QStringLiteral("Song");
        QString artist = QStringLiteral("Band");
        QString album = QStringLiteral("Record");
        bool isPlaying = true;
        double duration = 185;
        double elapsed = 10;
        QString bundle = QStringLiteral("org.example.player");
        QString appName = QStringLiteral("Player");
        // A cover of one colour; none without.
        std::optional<QColor> artwork;

        // Each builder assigns through the comma operator and returns the same Track, so calls
        // chain, as in Track().withTitle("A").playing(false).
        Track& withTitle(const QString& text) { return title = text, *this; }
        Track& withArtist(const QString& text) { return artist = text, *this; }
        Track& withAlbum(const QString& text) { return album = text, *this; }
        Track& playing(bool playing) { return isPlaying = playing, *this; }
        Track& at(double elapsedSeconds, double durationSeconds) {
            elapsed = elapsedSeconds;
            duration = durationSeconds;
            return *this;
        }
        Track& from(const QString& bundleID, const QString& name) {
            bundle = bundleID;
            appName = name;
            return *this;
        }
        Track& withArtwork(const QColor& colour) { return artwork = colour, *this; }
    };

    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    ThemeManager theme{&defaults};
    FakeNowPlayingService service;
    FakeScriptBridge scripts;
    QNetworkAccessManager network;
    MediaManager manager{&service, &scripts, &network};

    MediaTestFixture() {
        // Keeps requests to local test servers from going through a proxy set in the environment.
        network.setProxy(QNetworkProxy::NoProxy);
        // A fixed clock: with it, the elapsed time the manager shows changes only through the
        // snapshots a test serves.
        manager.setClock([] { return 1000.0; });
    }

    // The service answers a fetch with this track.
    void serve(const Track& track) {
        using S = NowPlayingService;
        // A playing track is sent with a playback rate of 1.0 and a paused one with 0.0; the
        // artwork key is added only when the track has a cover.
        QVariantMap info{{S::titleKey, track.title},
                         {S::artistKey, track.artist},
                         {S::albumKey, track.album},
                         {S::durationKey, track.duration},
                         {S::elapsedTimeKey, track.elapsed},
                         {S::playbackRateKey, track.isPlaying ? 1.0 : 0.0},
                         {S::bundleIdentifierKey, track.bundle},
                         {S::displayNameKey, track.appName}};
        if (track.artwork)
            info.insert(S::artworkDataKey, pngBytes(*track.artwork));
        manager.fetchNowPlayingInfo();
        // Answers at the index of the most recent info request in the fake service.
        service.answerInfo(info, int(service.infoRequests.size()) - 1);
        // The cover is decoded off the GUI thread and follows shortly.
        if (track.artwork) {
            const QColor colour = *track.artwork;
            // QVERIFY returns from serve() when the wait times out, so the test fails here and not
            // at a later check. Comparing pixel (0, 0) works because the cover is one flat colour
            // saved as lossless PNG.
            QVERIFY(QTest::qWaitFor([this, colour] {
                const QImage& artwork = manager.currentMedia().artwork;
                return !artwork.isNull() && artwork.pixelColor(0, 0) == colour;
            }));
        }
    }

    // The service has nothing playing any more.
    void serveNothing() {
        // Answers the fetch with an empty map.
        manager.fetchNowPlayingInfo();
        service.answerInfo({}, int(service.infoRequests.size()) - 1);
    }

    // An 8 x 8 image of one colour, encoded as PNG into memory.
    static QByteArray pngBytes(const QColor& colour) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};
