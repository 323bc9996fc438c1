/*
 * Tests the media panel view against a fixture that serves track snapshots through a manager and
 * records the commands and application openings sent to the playback service. Most tests build a
 * Panel, which owns the fixture and a shown 500×160 view, serve tracks, then inspect child widgets
 * by object name: label texts, the slider's value and drawn fill, button symbols and rendered
 * colours. Each _data function feeds its test's QFETCH columns row by row. The last test mounts
 * the panel inside the expanded panel view through routes and managers to check the menu it falls
 * back to.
 */
#include "core/PanelOrderManager.h"
#include "extensions/NotchColors.h"
#include "features/media/MediaArtworkView.h"
#include "features/media/MediaPanelView.h"
#include "models/NotchState.h"
#include "shell/ExpandedPanelView.h"
#include "shell/Managers.h"
#include "ui/AnimatedSlider.h"
#include "ui/ElidedLabel.h"
#include "ui/SymbolButton.h"

#include "harness/MediaTestFixture.h"
#include "harness/WidgetProbes.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>

#include <limits>
#include <memory>

using Track = MediaTestFixture::Track;
using Command = NowPlayingService::Command;

namespace {

// NaN and infinity feed the progress rows that must come out as zero.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The widget drawn on a clear image: the most opaque pixel is the colour of
// whatever it draws solidly.
QColor solidColour(QWidget* widget) {
    // A transparent ARGB32 canvas leaves every undrawn pixel at alpha 0, and DrawChildren also
    // counts glyphs painted by child widgets.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Starting at alpha 0 means only strictly more opaque pixels replace it, so on a tie the first
    // pixel in row-major order wins.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > best.alpha())
                best = pixel;
        }
    }
    // A widget that paints nothing yields the transparent starting colour.
    return best;
}

// Allows up to 3 per channel for antialiasing and blending, and ignores alpha: (255,0,0) and
// (253,2,1) count as near, and so does a half-transparent pixel of the right hue.
bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
           qAbs(a.blue() - b.blue()) <= 3;
}

// media is declared before view, so the view is destroyed first and never outlives the manager and
// theme it was given.
struct Panel {
    MediaTestFixture media;
    std::unique_ptr<MediaPanelView> view;

    Panel() {
        view = std::make_unique<MediaPanelView>(&media.manager, &media.theme);
        view->resize(500, 160);
        view->show();
    }
    // Looks a child up by object name; the result is null when no child of that name and type
    // exists.
    template <typename T = QWidget> T* child(const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    // Elided labels are tried first, then plain QLabels, so the name must belong to one of the
    // two.
    QString text(const char* name) const {
        if (auto* label = child<ElidedLabel>(name))
            return label->text();
        return child<QLabel>(name)->text();
    }
    // Visibility relative to the view, so the answer does not depend on the top-level window being
    // mapped.
    bool shows(const char* name) const { return child(name)->isVisibleTo(view.get()); }
    QString playPauseSymbol() const { return child<SymbolButton>("playPause")->symbol(); }
    // Sends a mouse-reason context event at local (10,10) with its matching global position, then
    // returns the menu the view kept, or null when it offered none.
    QMenu* openContextMenu() {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                view->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(view.get(), &event);
        return view->contextMenu();
    }
};

} // namespace

class MediaPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheTrack();
    void layoutFollowsTheTitle_data();
    void layoutFollowsTheTitle();
    void timesAndProgress_data();
    void timesAndProgress();
    void progressOfAnySnapshot_data();
    void progressOfAnySnapshot();
    void progressStepsRestBetweenUpdates();
    void buttonsReachTheManager();
    void tint_data();
    void tint();
    void contextMenu_data();
    void contextMenu();
    void withNothingToOpenTheExpandedPanelsMenuShows_data();
    void withNothingToOpenTheExpandedPanelsMenuShows();
};

void MediaPanelTest::showsTheTrack() {
    Panel p;
    QVERIFY(!p.view->isShowingTrack());

    // A paused track at 65 of 185 seconds: 65 s reads "1:05", 185 s reads "3:05", and progress is
    // 65/185 ≈ 0.351.
    p.media.serve(Track().playing(false).at(65, 185).withArtwork(Qt::red));
    QVERIFY(p.view->isShowingTrack());
    QCOMPARE(p.text("title"), QStringLiteral("Song"));
    QCOMPARE(p.text("artist"), QStringLiteral("Band"));
    QCOMPARE(p.text("album"), QStringLiteral("Record"));
    QCOMPARE(p.text("elapsed"), QStringLiteral("1:05"));
    QCOMPARE(p.text("duration"), QStringLiteral("3:05"));
    QCOMPARE(p.child<AnimatedSlider>("progress")->value(), 65.0 / 185.0);
    // Paused means the button offers play.
    QCOMPARE(p.playPauseSymbol(), QStringLiteral("play.fill"));

    // The cover, cut to its rounded square.
    auto* artwork = p.child<MediaArtworkView>("artwork");
    QVERIFY(p.shows("artwork"));
    QCOMPARE(artwork->size(), QSize(60, 60));
    const QImage cover = artwork->grab().toImage();
    // The centre is the cover's red while the corner is not, which shows the rounded clip.
    QVERIFY(near(cover.pixelColor(30, 30), Qt::red));
    QVERIFY(cover.pixelColor(0, 0) != QColor(Qt::red));

    // Without a cover nothing stands in its place.
    p.media.serve(Track().playing(true));
    // Serving a track without artwork hides the view that showed the earlier cover, and a playing
    // track switches the button to pause.
    QVERIFY(!p.shows("artwork"));
    QCOMPARE(p.playPauseSymbol(), QStringLiteral("pause.fill"));
}

void MediaPanelTest::layoutFollowsTheTitle_data() {
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");
    QTest::addColumn<bool>("track");
    QTest::newRow("a full track") << true << "Band"
                                  << "Record" << true;
    QTest::newRow("title alone") << true << ""
                                 << "" << true;
    QTest::newRow("nothing playing") << false << ""
                                     << "" << false;
}

void MediaPanelTest::layoutFollowsTheTitle() {
    QFETCH(bool, served);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    QFETCH(bool, track);
    Panel p;
    // A track with an artist is served first, so each row checks that the next serve, or serving
    // nothing, replaces it.
    p.media.serve(Track().withArtist(QStringLiteral("Someone")));
    if (served)
        p.media.serve(Track().withArtist(artist).withAlbum(album));
    else
        p.media.serveNothing();

    QCOMPARE(p.view->isShowingTrack(), track);
    QCOMPARE(p.shows("empty"), !track);
    // The empty-state label keeps its text even while hidden.
    QCOMPARE(p.text("emptyText"), QStringLiteral("No media playing"));
    if (track) {
        // Every line keeps its place, also when empty.
        for (const char* name : {"title", "artist", "album"}) {
            QVERIFY(p.shows(name));
            // A positive height even for empty text keeps the three lines from shifting when
            // artist or album is missing.
            QVERIFY(p.child(name)->height() > 0);
        }
        QCOMPARE(p.text("artist"), artist);
    }
}

void MediaPanelTest::timesAndProgress_data() {
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("elapsedText");
    QTest::addColumn<QString>("durationText");
    QTest::addColumn<double>("progress");
    QTest::newRow("start") << 0.0 << 185.0 << "0:00"
                           << "3:05" << 0.0;
    QTest::newRow("no duration") << 42.0 << 0.0 << "0:42"
                                 << "0:00" << 0.0;
    QTest::newRow("an hour") << 1800.0 << 3600.0 << "30:00"
                             << "60:00" << 0.5;
    // Fractions are cut, not rounded: 59.99 s reads "0:59" and 119.5 s reads "1:59".
    QTest::newRow("fraction cut off") << 59.99 << 119.5 << "0:59"
                                      << "1:59" << 59.99 / 119.5;
    // Beyond a 64-bit count of seconds the texts fall back to the zero form.
    QTest::newRow("beyond 64 bits") << 1e19 << 2e19 << "0:00"
                                    << "0:00" << 0.5;
    // An unprintable duration still divides: 5 / 1e300 = 5e-300.
    QTest::newRow("huge duration") << 5.0 << 1e300 << "0:05"
                                   << "0:00" << 5e-300;
}

void MediaPanelTest::timesAndProgress() {
    QFETCH(double, elapsed);
    QFETCH(double, duration);
    QFETCH(QString, elapsedText);
    QFETCH(QString, durationText);
    QFETCH(double, progress);
    Panel p;
    p.media.serve(Track().at(elapsed, duration));
    QCOMPARE(p.text("elapsed"), elapsedText);
    QCOMPARE(p.text("duration"), durationText);
    auto* bar = p.child<AnimatedSlider>("progress");
    // QCOMPARE compares doubles fuzzily, so the computed ratios need not match bit for bit.
    QCOMPARE(bar->value(), progress);

    // An empty bar draws no fill.
    bar->advanceAnimations(10);
    // The fill is checked only for the zero-progress rows.
    if (progress == 0)
        QCOMPARE(bar->displayedFillFraction(), 0.0);
}

// Progress is elapsed/duration without clamping (150/100 = 1.5); a non-positive or non-finite
// input on either side gives 0.
void MediaPanelTest::progressOfAnySnapshot_data() {
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("progress");
    QTest::newRow("half") << 50.0 << 100.0 << 0.5;
    QTest::newRow("beyond the end, unclamped") << 150.0 << 100.0 << 1.5;
    QTest::newRow("zero duration") << 10.0 << 0.0 << 0.0;
    QTest::newRow("negative duration") << 10.0 << -5.0 << 0.0;
    QTest::newRow("duration not a number") << 10.0 << kNaN << 0.0;
    QTest::newRow("elapsed not a number") << kNaN << 100.0 << 0.0;
    QTest::newRow("infinite elapsed") << kInf << 100.0 << 0.0;
    QTest::newRow("infinite duration") << 10.0 << kInf << 0.0;
}

void MediaPanelTest::progressOfAnySnapshot() {
    QFETCH(double, elapsed);
    QFETCH(double, duration);
    QFETCH(double, progress);
    MediaInfo media;
    media.title = QStringLiteral("Song");
    media.elapsed = elapsed;
    media.duration = duration;
    // Called statically on a bare snapshot, with no widget involved.
    QCOMPARE(MediaPanelView::progress(media), progress);
}

void MediaPanelTest::progressStepsRestBetweenUpdates() {
    Panel p;
    p.media.serve(Track().at(10, 100));
    // Waiting for exposure makes the paint counts below reflect real repaints.
    QVERIFY(QTest::qWaitForWindowExposed(p.view.get()));
    auto* bar = p.child<AnimatedSlider>("progress");
    // Wider than 100 pixels, yet far below the 10000 pixels at which a 0.0001 step would move the
    // fill by a whole pixel.
    QVERIFY(bar->width() > 100);
    WidgetProbes::PaintCounter paints(bar);

    // Each half-second step of the elapsed time shows at once and then rests.
    p.media.serve(Track().at(60, 100));
    // The new value is drawn at once rather than animated towards.
    QCOMPARE(bar->displayedFillFraction(), 0.6);
    QTRY_COMPARE(paints.count(), 1);
    QTest::qWait(300);
    // No further paints over 300 ms means no animation keeps running after the step.
    QCOMPARE(paints.count(), 1);

    // A step that leaves the fill on the same pixel draws nothing.
    p.media.serve(Track().at(60.01, 100));
    // 60.01/100 = 0.6001, so the value moves while the painted fill stays on the same pixel.
    QCOMPARE(bar->value(), 0.6001);
    QTest::qWait(50);
    QCOMPARE(paints.count(), 1);
}

void MediaPanelTest::buttonsReachTheManager() {
    Panel p;
    p.media.serve(Track().playing(true));
    QTest::mouseClick(p.child("previous"), Qt::LeftButton);
    QTest::mouseClick(p.child("next"), Qt::LeftButton);
    // Commands are recorded in click order.
    QCOMPARE(p.media.service.commands,
             (QList<Command>{Command::previousTrack, Command::nextTrack}));

    // Play/pause shows its new state on the same tap.
    QTest::mouseClick(p.child("playPause"), Qt::LeftButton);
    QCOMPARE(p.media.service.commands.last(), Command::togglePlayPause);
    // The symbol flips to play straight away, with no new snapshot served.
    QCOMPARE(p.playPauseSymbol(), QStringLiteral("play.fill"));

    // Dragging the progress bar seeks nowhere and moves nothing.
    auto* bar = p.child<AnimatedSlider>("progress");
    const double before = bar->value();
    // A click near the right end of the bar would land at almost full progress if it seeked.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
    QCOMPARE(bar->value(), before);
    // Still only the three button commands: the bar sent nothing to the service.
    QCOMPARE(p.media.service.commands.size(), 3);
}

void MediaPanelTest::tint_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("withArtwork");
    QTest::addColumn<QString>("expected"); // "white", "artwork" or "theme"
    // Only multicolor follows the cover, falling back to white without one; any other mode name
    // uses the theme accent.
    QTest::newRow("multicolor, no cover") << "multicolor" << false << "white";
    QTest::newRow("multicolor, cover") << "multicolor" << true << "artwork";
    QTest::newRow("system") << "system" << true << "theme";
    QTest::newRow("custom") << "custom" << true << "theme";
    // Mode names are matched case-sensitively, so "Multicolor" counts as unknown.
    QTest::newRow("mistyped mode") << "Multicolor" << true << "theme";
    QTest::newRow("unknown mode") << "rainbow" << false << "theme";
}

void MediaPanelTest::tint() {
    QFETCH(QString, mode);
    QFETCH(bool, withArtwork);
    QFETCH(QString, expected);
    const QColor cover(40, 90, 200);
    Panel p;
    // The hue is set before the mode so the custom rows have a defined accent.
    p.media.theme.setCustomAccentHue(0.1);
    p.media.theme.setThemeMode(mode);
    Track track;
    if (withArtwork)
        track.artwork = cover;
    p.media.serve(track);

    // Turns the expected label into the colour the tint must match.
    const QColor want = expected == "white"     ? QColor(Qt::white)
                        : expected == "artwork" ? cover
                                                : p.media.theme.accentColor();
    QVERIFY(near(p.view->tintColor(), want));

    auto* playPause = p.child<SymbolButton>("playPause");
    // On failure the message shows the colour actually drawn.
    QVERIFY2(near(solidColour(playPause), want), qPrintable(solidColour(playPause).name()));
    auto* bar = p.child<AnimatedSlider>("progress");
    bar->advanceAnimations(10);
    const QImage drawn = bar->grab().toImage();
    // After the animations settle, the pixel at x = 1, mid-height, lies inside the fill and
    // carries the tint.
    QVERIFY(near(drawn.pixelColor(1, bar->height() / 2), want));
    // The side buttons stay white whatever the mode.
    QVERIFY(near(solidColour(p.child("previous")), Qt::white));
    QVERIFY(near(solidColour(p.child("next")), Qt::white));

    // A change of mode shows at once.
    p.media.theme.setThemeMode(QStringLiteral("custom"));
    // Switching to custom repaints with the accent without a new track being served.
    QVERIFY(near(solidColour(playPause), p.media.theme.accentColor()));
}

void MediaPanelTest::contextMenu_data() {
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<bool>("canOpen");
    QTest::addColumn<QString>("item");
    QTest::newRow("a player") << true << "Player" << true << "Open in Player";
    QTest::newRow("a name with an ampersand")
        << true << "Rock & Roll" << true << "Open in Rock && Roll";
    // When the service reports it cannot bring the player forward, no menu is offered.
    QTest::newRow("a player that cannot be brought forward") << true << "mpv" << false << "";
    // Without an application name, or with nothing playing, the panel offers no menu of its own.
    QTest::newRow("no application name") << true << "" << true << "";
    QTest::newRow("nothing playing") << false << "" << true << "";
}

void MediaPanelTest::contextMenu() {
    QFETCH(bool, served);
    QFETCH(QString, appName);
    QFETCH(bool, canOpen);
    QFETCH(QString, item);
    Panel p;
    // Set before serving, so the panel sees the flag when the track arrives.
    p.media.service.canOpen = canOpen;
    if (served)
        p.media.serve(Track().from(QStringLiteral("org.example.player"), appName));

    QMenu* menu = p.openContextMenu();
    if (item.isEmpty()) {
        QVERIFY(!menu);
        return;
    }
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), item);
    menu->actions().first()->trigger();
    // The player is opened by the identifier passed to from(), not by its display name.
    QCOMPARE(p.media.service.openedApplications, QStringList{"org.example.player"});
}

void MediaPanelTest::withNothingToOpenTheExpandedPanelsMenuShows_data() {
    QTest::addColumn<bool>("served");
    QTest::newRow("nothing playing") << false;
    QTest::newRow("a track without an application name") << true;
}

void MediaPanelTest::withNothingToOpenTheExpandedPanelsMenuShows() {
    // Like every other panel, the media panel offers "Settings..." when it has
    // nothing of its own to offer.
    QFETCH(bool, served);
    // Only the media route is registered, so the expanded view's current page is the media panel.
    MediaTestFixture media;
    NotchState state(&media.defaults);
    PanelOrderManager order(&media.defaults);
    Managers managers;
    managers.defaults = &media.defaults;
    managers.notchState = &state;
    managers.panelOrderManager = &order;
    managers.themeManager = &media.theme;
    managers.mediaManager = &media.manager;
    PanelRoutes routes;
    routes.add(ActivePanel::media, [](const Managers& m, QWidget* parent) {
        return new MediaPanelView(m.mediaManager, m.themeManager, parent);
    });
    int opened = 0;
    // The callback counts how often the settings action is triggered.
    ExpandedPanelView panel(managers, routes, [&opened] { ++opened; });
    panel.resize(566, 220);
    panel.show();
    if (served)
        media.serve(Track().from(QStringLiteral("org.example.player"), QString()));

    // A secondary click on the panel's text.
    auto* page = panel.currentPage();
    QVERIFY(qobject_cast<MediaPanelView*>(page));
    // The label that is visible in each state is the one clicked: the title with a track, the
    // empty text without.
    QWidget* target = served ? static_cast<QWidget*>(page->findChild<ElidedLabel*>("title"))
                             : page->findChild<QLabel*>("emptyText");
    QVERIFY(target && target->isVisible());
    const QPoint position = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, target->mapToGlobal(position));
    QCoreApplication::sendEvent(target, &event);

    // The media panel keeps no menu, so the menu found is the expanded view's own child menu.
    QVERIFY(!static_cast<MediaPanelView*>(page)->contextMenu());
    auto* menu = panel.findChild<QMenu*>();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Settings..."));
    menu->actions().first()->trigger();
    QCOMPARE(opened, 1);
    // Closing the menu stops it from lingering once the test returns.
    menu->close();
}

TARVELO_TEST_MAIN(MediaPanelTest)
#include "tst_mediapanel.moc"
