/*
 * Tests the media widgets: cover-art cropping, the compact controls row, and the now-playing panel
 * with its texts, buttons, visualiser, love button, progress bar, accent colours and volume row.
 * Each test builds a Controls or NowPlaying fixture, which owns a MediaTestFixture and creates the
 * view against its manager. The test then serves tracks through that fixture. It checks child
 * widgets found by object name, the commands and scripts the fakes record, and the colours of
 * rendered pixels. Rendering goes onto transparent images, so opacity and colour can be compared
 * with palette colours within a tolerance.
 */
#include "extensions/NotchColors.h"
#include "features/media/AudioOutputPicker.h"
#include "features/media/AudioVisualizer.h"
#include "features/media/MarqueeText.h"
#include "features/media/MediaArtworkView.h"
#include "features/media/MediaControlsView.h"
#include "features/media/NowPlayingView.h"
#include "platform/MediaScripts.h"
#include "support/Symbols.h"
#include "ui/AnimatedSlider.h"
#include "ui/ElidedLabel.h"
#include "ui/SymbolButton.h"

#include "fakes/FakeAudioOutput.h"
#include "harness/MediaTestFixture.h"

#include <QLabel>

#include <limits>
#include <memory>

using Track = MediaTestFixture::Track;
using Command = NowPlayingService::Command;
using Result = ScriptBridge::Result;

namespace {

// Non-finite inputs for the progressFraction rows, each of which expects 0.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Unpainted pixels keep alpha 0 because the image starts transparent, so opacity checks measure
// only what the widget and its children draw.
QImage renderClear(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The most opaque pixel of an image.
QColor solidColour(const QImage& image) {
    // Starts at alpha 0, and only a strictly more opaque pixel replaces it, so ties keep the first
    // pixel in row order. An empty or fully transparent image yields transparent.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
        }
    }
    return best;
}

// The most opaque pixel of what the widget draws.
QColor solidColour(QWidget* widget) {
    return solidColour(renderClear(widget));
}

// Alpha is ignored; each RGB channel may differ by up to the tolerance inclusive. With the default
// of 3, (10,10,10) matches (13,7,10) but not (14,10,10).
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Whether a label shows the symbol (drawn at `size`, in `tint`).
bool showsSymbol(const QLabel* label, const QString& symbol, int size, const QColor& tint) {
    // Exact image equality with the pixmap Symbols builds at the label's device pixel ratio, so a
    // wrong symbol, size, tint or ratio all fail.
    return label->pixmap().toImage() ==
           Symbols::pixmap(symbol, QSize(size, size), tint, label->devicePixelRatioF()).toImage();
}

// Searches all descendants by object name and type T, and yields null when nothing matches.
template <typename T = QWidget> T* child(const QWidget* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
}

// The view is declared after the fixture, so it is destroyed first and never outlives the manager
// it was given.
struct Controls {
    MediaTestFixture media;
    std::unique_ptr<MediaControlsView> view;
    Controls() {
        view = std::make_unique<MediaControlsView>(&media.manager);
        view->show();
    }
    MarqueeText* title() const { return child<MarqueeText>(view.get(), "title"); }
    // Visibility is judged relative to the view, so the result reflects only the row's own and
    // intermediate show/hide state.
    bool showsRow() const { return child(view.get(), "mediaControlsRow")->isVisibleTo(view.get()); }
};

// One output device with id 3 is made the default at volume 0.5, which volumeRow reads back as the
// slider's starting value. The fake audio and the fixture are declared before the view, so both
// outlive it.
struct NowPlaying {
    MediaTestFixture media;
    FakeAudioOutput audio;
    std::unique_ptr<NowPlayingView> view;
    NowPlaying() {
        audio.setDevices({{3, "speakers", "Speakers"}});
        audio.setDefault(3);
        audio.setCurrentVolume(0.5);
        view = std::make_unique<NowPlayingView>(&media.manager, &audio, &media.theme);
        view->resize(460, 150);
        view->show();
    }
    template <typename T = QWidget> T* get(const char* name) const {
        return child<T>(view.get(), name);
    }
    bool shows(const char* name) const { return get(name)->isVisibleTo(view.get()); }
    // Finds any AudioVisualizer under the view regardless of name. It returns null when none
    // exists, which the visualiser test uses to check that none exists while paused.
    AudioVisualizer* visualizer() const { return view->findChild<AudioVisualizer*>(); }
};

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows for the test of the same
// name.
class MediaViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aspectFillSource_data();
    void aspectFillSource();

    void controlsShowNothingWithoutTitle();
    void controlsTitleLine_data();
    void controlsTitleLine();
    void controlsCover();
    void controlsPlayPause();
    void controlsLongTitleScrollsWithinLimit();

    void nowPlayingEmptyState();
    void nowPlayingTrackTexts();
    void nowPlayingButtonsReachTheManager();
    void nowPlayingVisualiserOnlyWhilePlaying();
    void loveButton_data();
    void loveButton();
    void progressFraction_data();
    void progressFraction();
    void progressBarFill();
    void accentColour_data();
    void accentColour();
    void volumeRow();
};

// MARK: - Cover art

void MediaViewsTest::aspectFillSource_data() {
    // Only the frame's aspect ratio matters. A 200x100 image in a square frame keeps its centred
    // 100x100 square, starting at x = 50. A 100x300 image keeps 100x100 starting at y = 100. An
    // empty image or frame gives a null rectangle.
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSizeF>("frame");
    QTest::addColumn<QRectF>("source");
    QTest::newRow("square into square")
        << QSize(100, 100) << QSizeF(24, 24) << QRectF(0, 0, 100, 100);
    QTest::newRow("wide: sides cut")
        << QSize(200, 100) << QSizeF(24, 24) << QRectF(50, 0, 100, 100);
    QTest::newRow("tall: top and bottom cut")
        << QSize(100, 300) << QSizeF(60, 60) << QRectF(0, 100, 100, 100);
    QTest::newRow("empty image") << QSize(0, 10) << QSizeF(24, 24) << QRectF();
    QTest::newRow("empty frame") << QSize(10, 10) << QSizeF(0, 0) << QRectF();
}

void MediaViewsTest::aspectFillSource() {
    QFETCH(QSize, image);
    QFETCH(QSizeF, frame);
    QFETCH(QRectF, source);
    QCOMPARE(MediaArtworkView::aspectFillSource(image, frame), source);
}

// MARK: - Compact controls

void MediaViewsTest::controlsShowNothingWithoutTitle() {
    Controls c;
    // With no track, the row is hidden and the size hint is empty, so the view takes no space.
    QVERIFY(!c.showsRow());
    QVERIFY(c.view->sizeHint().isEmpty());

    // A default Track already has a title, which is enough to show the row.
    c.media.serve(Track());
    QVERIFY(c.showsRow());
    // Nothing playing any more: nothing shown, whatever was there.
    c.media.serveNothing();
    QVERIFY(!c.showsRow());
}

void MediaViewsTest::controlsTitleLine_data() {
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("line");
    // The line is "title - artist". With an empty artist the separator remains, giving "Song - ".
    QTest::newRow("title and artist") << "Band"
                                      << "Song - Band";
    QTest::newRow("no artist") << ""
                               << "Song - ";
}

void MediaViewsTest::controlsTitleLine() {
    QFETCH(QString, artist);
    QFETCH(QString, line);
    Controls c;
    c.media.serve(Track().withArtist(artist));
    QCOMPARE(c.title()->text(), line);
    QCOMPARE(c.title()->color(), NotchColors::accent());
    // The title is drawn in the palette's accent at an 11-pixel font.
    QCOMPARE(c.title()->font().pixelSize(), 11);
}

void MediaViewsTest::controlsCover() {
    Controls c;
    c.media.serve(Track());
    auto* cover = child<MediaArtworkView>(c.view.get(), "cover");
    QCOMPARE(cover->size(), QSize(24, 24));
    // No art: the grey surface fills the square, the note in its centre.
    QImage drawn = renderClear(cover);
    // Pixels at x 3 and x 20 on the middle row carry the grey surface. The corner pixel stays
    // under half opacity, so the surface does not fill the square out to its corner.
    QVERIFY(near(drawn.pixelColor(3, 12), NotchColors::surface()));
    QVERIFY(near(drawn.pixelColor(20, 12), NotchColors::surface()));
    QVERIFY(drawn.pixelColor(0, 0).alpha() < 128);
    bool noteDrawn = false;
    // Searches the central 10x10 block for any pixel within 10 of the secondary colour, stopping
    // at the first one found.
    for (int y = 7; y < 17 && !noteDrawn; ++y) {
        for (int x = 7; x < 17 && !noteDrawn; ++x)
            noteDrawn = near(drawn.pixelColor(x, y), NotchColors::secondary(), 10);
    }
    QVERIFY(noteDrawn);

    c.media.serve(Track().withArtwork(Qt::green));
    drawn = renderClear(cover);
    // With artwork, both the centre and the pixel 3 in from the edge are green, so the art covers
    // the whole surface area.
    QCOMPARE(drawn.pixelColor(12, 12), QColor(Qt::green));
    QCOMPARE(drawn.pixelColor(3, 12), QColor(Qt::green));
}

void MediaViewsTest::controlsPlayPause() {
    Controls c;
    c.media.serve(Track().playing(true));
    auto* button = child<SymbolButton>(c.view.get(), "playPause");
    // A playing track shows the pause symbol. After one click, exactly one toggle command is
    // recorded, and the symbol is checked without waiting, so the button must update at once.
    QCOMPARE(button->symbol(), QStringLiteral("pause.fill"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(c.media.service.commands, QList<Command>{Command::togglePlayPause});
    QCOMPARE(button->symbol(), QStringLiteral("play.fill"));
}

void MediaViewsTest::controlsLongTitleScrollsWithinLimit() {
    Controls c;
    c.media.serve(Track().withTitle(QStringLiteral("A very long title that never fits the notch")));
    c.view->adjustSize();
    // After adjustSize the marquee is capped at 120 wide and scrolls instead of growing.
    QVERIFY(c.title()->width() <= 120);
    QVERIFY(c.title()->isScrolling());
}

// MARK: - Now-playing panel

void MediaViewsTest::nowPlayingEmptyState() {
    NowPlaying n;
    QVERIFY(n.shows("emptyState"));
    QVERIFY(!n.shows("nowPlaying"));
    // findChildren is recursive, so the label may sit at any depth under the empty state.
    const QList<QLabel*> labels = n.get("emptyState")->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](QLabel* l) { return l->text() == QLatin1String("No Media Playing"); }));

    n.media.serve(Track());
    QVERIFY(!n.shows("emptyState"));
    QVERIFY(n.shows("nowPlaying"));
    n.media.serveNothing();
    QVERIFY(n.shows("emptyState"));
}

void MediaViewsTest::nowPlayingTrackTexts() {
    NowPlaying n;
    // Times are in seconds, shown as m:ss: 65 gives "1:05" and 185 gives "3:05". The application
    // name is shown upper-cased.
    n.media.serve(Track().at(65, 185).from(QStringLiteral("org.example.player"), "Radio Tuner"));
    QCOMPARE(n.get<ElidedLabel>("appName")->text(), QStringLiteral("RADIO TUNER"));
    QVERIFY(n.shows("appName"));
    QCOMPARE(n.get<ElidedLabel>("title")->text(), QStringLiteral("Song"));
    QCOMPARE(n.get<ElidedLabel>("artist")->text(), QStringLiteral("Band"));
    QCOMPARE(n.get<QLabel>("elapsed")->text(), QStringLiteral("1:05"));
    QCOMPARE(n.get<QLabel>("duration")->text(), QStringLiteral("3:05"));

    // No application name: no name line, the title moves up.
    const int titleTop = n.get("title")->y();
    n.media.serve(Track().at(65, 185).from(QStringLiteral("org.example.player"), QString()));
    QVERIFY(!n.shows("appName"));
    QTRY_VERIFY(n.get("title")->y() < titleTop);
}

void MediaViewsTest::nowPlayingButtonsReachTheManager() {
    NowPlaying n;
    n.media.serve(Track().playing(true));
    // The three clicks are recorded in click order. The play/pause symbol flips from pause to play
    // because the track was playing.
    QTest::mouseClick(n.get("previous"), Qt::LeftButton);
    QTest::mouseClick(n.get("next"), Qt::LeftButton);
    QTest::mouseClick(n.get("playPause"), Qt::LeftButton);
    QCOMPARE(n.media.service.commands, (QList<Command>{Command::previousTrack, Command::nextTrack,
                                                       Command::togglePlayPause}));
    QCOMPARE(n.get<SymbolButton>("playPause")->symbol(), QStringLiteral("play.fill"));
    // The picker exists and lists the single device set up by the fixture.
    QVERIFY(n.get<AudioOutputPicker>("audioOutput"));
    QCOMPARE(n.get<AudioOutputPicker>("audioOutput")->devices().size(), 1);
}

void MediaViewsTest::nowPlayingVisualiserOnlyWhilePlaying() {
    NowPlaying n;
    // In multicolor mode, a playing track with artwork gets a full-size, animating visualiser
    // tinted with the artwork colour.
    n.media.theme.setThemeMode(QStringLiteral("multicolor"));
    n.media.serve(Track().playing(true).withArtwork(QColor(200, 30, 60)));
    AudioVisualizer* visualizer = n.visualizer();
    QVERIFY(visualizer);
    QVERIFY(!visualizer->isCompact());
    QVERIFY(visualizer->isAnimating());
    QCOMPARE(visualizer->tintColor(), std::optional<QColor>(QColor(200, 30, 60)));
    // Over the bottom of the cover, inset 6 at the sides and 4 from the bottom.
    QCOMPARE(visualizer->QWidget::geometry(), QRect(6, 52, 68, 24));

    // Pausing removes every visualiser. Playing again brings one back even without artwork.
    n.media.serve(Track().playing(false).withArtwork(QColor(200, 30, 60)));
    QVERIFY(!n.visualizer());
    n.media.serve(Track().playing(true));
    QVERIFY(n.visualizer());
}

void MediaViewsTest::loveButton_data() {
    // Only the music bundle gets an enabled button. Spotify and any other player show the heart
    // disabled with the not-supported tooltip.
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<bool>("loved");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("help");
    QTest::newRow("music, loved") << MediaScripts::musicBundleID << true << true << "heart.fill"
                                  << "Love";
    QTest::newRow("music, not loved") << MediaScripts::musicBundleID << false << true << "heart"
                                      << "Love";
    QTest::newRow("spotify") << MediaScripts::spotifyBundleID << false << false << "heart"
                             << "Not supported for this app";
    QTest::newRow("another player") << "org.example.player" << false << false << "heart"
                                    << "Not supported for this app";
}

void MediaViewsTest::loveButton() {
    QFETCH(QString, bundle);
    QFETCH(bool, loved);
    QFETCH(bool, enabled);
    QFETCH(QString, symbol);
    QFETCH(QString, help);
    NowPlaying n;
    // The fake script bridge answers only the loved-state script, with a boolean result; every
    // other script gets no result.
    n.media.scripts.responder = [loved](const QString& source) -> std::optional<Result> {
        if (source != MediaScripts::musicLovedState())
            return std::nullopt;
        Result result;
        result.boolean = loved;
        return result;
    };
    n.media.serve(Track().from(bundle, QStringLiteral("Player")));
    // Polls until the manager has taken the loved state from the responder, before the button is
    // inspected.
    QTRY_COMPARE(n.media.manager.isLoved(), loved);

    auto* love = n.get<SymbolButton>("love");
    QCOMPARE(love->symbol(), symbol);
    QCOMPARE(love->isEnabled(), enabled);
    QCOMPARE(love->toolTip(), help);
    // Pink while loved, grey otherwise; a greyed-out button at 0.3.
    const QColor drawn = solidColour(love);
    QVERIFY(near(drawn, loved ? NowPlayingView::lovedColor : NotchColors::secondary()));
    const QColor full = solidColour(Symbols::pixmap(symbol, QSize(14, 14), Qt::white).toImage());
    QVERIFY(qAbs(drawn.alpha() - full.alpha() * (enabled ? 1.0 : 0.3)) <= 3);

    QTest::mouseClick(love, Qt::LeftButton);
    // The toggle script runs once when the button is enabled, and never when disabled.
    QCOMPARE(n.media.scripts.count(MediaScripts::musicToggleLoved()), enabled ? 1 : 0);
}

void MediaViewsTest::progressFraction_data() {
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("fraction");
    // 50/200 gives 0.25. Zero duration gives 0 instead of dividing by zero. 300/200 gives 1.5
    // because the result is not clamped. NaN or infinite values give 0.
    QTest::newRow("a quarter") << 50.0 << 200.0 << 0.25;
    QTest::newRow("zero duration") << 50.0 << 0.0 << 0.0;
    QTest::newRow("beyond the end, not limited") << 300.0 << 200.0 << 1.5;
    QTest::newRow("elapsed not a number") << kNaN << 200.0 << 0.0;
    QTest::newRow("infinite elapsed") << kInf << 200.0 << 0.0;
    QTest::newRow("duration not a number") << 50.0 << kNaN << 0.0;
}

void MediaViewsTest::progressFraction() {
    QFETCH(double, elapsed);
    QFETCH(double, duration);
    QFETCH(double, fraction);
    // progressFraction is static and reads only the MediaInfo; just the title and the two times
    // are set.
    MediaInfo media;
    media.title = QStringLiteral("Song");
    media.elapsed = elapsed;
    media.duration = duration;
    QCOMPARE(NowPlayingView::progressFraction(media), fraction);
}

void MediaViewsTest::progressBarFill() {
    NowPlaying n;
    n.media.theme.setThemeMode(QStringLiteral("custom"));
    const QColor accent = n.media.theme.accentColor();
    // The first reading is drawn at once.
    n.media.serve(Track().at(0, 0));
    QWidget* bar = n.get("progress");
    QImage drawn = renderClear(bar);
    const int middle = bar->height() / 2;
    QVERIFY(near(drawn.pixelColor(2, middle), NotchColors::surface()));

    // A new fraction shows at once: they come every half second.
    n.media.serve(Track().at(50, 100));
    drawn = renderClear(bar);
    QVERIFY(near(drawn.pixelColor(bar->width() / 2 - 3, middle), accent));
    QVERIFY(near(drawn.pixelColor(2, middle), accent));
    QVERIFY(near(drawn.pixelColor(bar->width() / 2 + 3, middle), NotchColors::surface()));
}

void MediaViewsTest::accentColour_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("withArtwork");
    // "multiColor" differs from "multicolor" only in case and falls back to the theme accent, so
    // mode names are matched case-sensitively.
    QTest::addColumn<QString>("expected"); // "white", "artwork" or "theme"
    QTest::newRow("multicolor, no cover") << "multicolor" << false << "white";
    QTest::newRow("multicolor, cover") << "multicolor" << true << "artwork";
    QTest::newRow("system") << "system" << true << "theme";
    QTest::newRow("mistyped mode") << "multiColor" << true << "theme";
}

void MediaViewsTest::accentColour() {
    QFETCH(QString, mode);
    QFETCH(bool, withArtwork);
    QFETCH(QString, expected);
    const QColor cover(20, 160, 90);
    NowPlaying n;
    n.media.theme.setThemeMode(mode);
    Track track = Track().playing(false);
    if (withArtwork)
        track.withArtwork(cover);
    n.media.serve(track);
    // Maps each row's label to a colour; a cover is used only in the artwork rows.
    const QColor want = expected == "white"     ? QColor(Qt::white)
                        : expected == "artwork" ? cover
                                                : n.media.theme.accentColor();
    // The view's accent and the play/pause button's most opaque pixel must both match.
    QVERIFY(near(n.view->accentColor(), want));
    QVERIFY(near(solidColour(n.get("playPause")), want));
    // The skip buttons keep the palette's accent.
    QVERIFY(near(solidColour(n.get("next")), NotchColors::accent()));
}

void MediaViewsTest::volumeRow() {
    NowPlaying n;
    n.media.serve(Track());
    auto* speaker = n.get<QLabel>("speaker");
    auto* slider = n.get<AnimatedSlider>("volume");
    // The slider starts at the fixture's 0.5, with the unmuted speaker symbol at 10 pixels.
    QCOMPARE(slider->value(), 0.5);
    QVERIFY(showsSymbol(speaker, QStringLiteral("speaker.fill"), 10, NotchColors::secondary()));

    // The device reports silence.
    n.audio.setCurrentVolume(0.0);
    QCOMPARE(slider->value(), 0.0);
    QVERIFY(
        showsSymbol(speaker, QStringLiteral("speaker.slash.fill"), 10, NotchColors::secondary()));

    // Moving the slider sets the device and shows the new value at once.
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->width() * 3 / 4, slider->height() / 2));
    QCOMPARE(n.audio.volumeRequests.size(), 1);
    QVERIFY(qAbs(n.audio.volumeRequests.first() - 0.75) < 0.05);
    QCOMPARE(n.view->shownVolume(), n.audio.volumeRequests.first());
    QVERIFY(showsSymbol(speaker, QStringLiteral("speaker.fill"), 10, NotchColors::secondary()));

    // No default device: nothing to read, the row shows silence.
    n.audio.setDefault(std::nullopt);
    n.audio.setCurrentVolume(std::nullopt);
    QCOMPARE(n.view->shownVolume(), 0.0);
}

TARVELO_TEST_MAIN(MediaViewsTest)
#include "tst_mediaviews.moc"
