/*
 * Tests the media hover widget (MediaHoverIndicator), mostly hosted in a real NotchCollapsedView
 * through `Bar` and sometimes standing alone. MediaTestFixture serves Track descriptions to the
 * media manager and records commands and opened applications. Tests then check the play/pause
 * symbol, the visualiser's presence and size, the title line's text and font, which child gives up
 * width when squeezed, the shared FrameTimer, artwork drawing, taps and the context menu. Clicks
 * go through `clickOn`, which picks the receiver by hit-testing, so an untaken click falls through
 * to the bar as it would in a window.
 */
#include "core/HoverLayoutManager.h"
#include "features/media/AudioVisualizer.h"
#include "features/media/FrameTimer.h"
#include "features/media/MarqueeText.h"
#include "features/media/MediaArtworkView.h"
#include "features/media/MediaHoverIndicator.h"
#include "models/NotchState.h"
#include "shell/HoverWidgetViews.h"
#include "shell/Managers.h"
#include "shell/NotchCollapsedView.h"
#include "ui/SymbolButton.h"

#include "harness/MediaTestFixture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QThread>

#include <memory>

using Track = MediaTestFixture::Track;
using Command = NowPlayingService::Command;

namespace {

QImage renderClear(QWidget* widget) {
    // Rendering onto a transparent ARGB32 image keeps alpha, so tests can read how opaque each
    // drawn pixel is.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The hover bar, hovering, with the media widget as its one widget (on its
// default place, the left wing).
struct Bar {
    // `media` is declared first because the state and layout members take pointers into it. `view`
    // is declared last, so it is destroyed first, before the objects it points to.
    MediaTestFixture media;
    NotchState state{&media.defaults};
    HoverLayoutManager hoverLayout{&media.defaults};
    std::unique_ptr<NotchCollapsedView> view;

    Bar() {
        state.setNotchSize(QSizeF(180, 32));
        Managers managers;
        managers.defaults = &media.defaults;
        managers.notchState = &state;
        managers.hoverLayoutManager = &hoverLayout;
        MediaManager* manager = &media.manager;
        HoverWidgetViews widgets;
        // Registers one widget, "media", whose factory builds the indicator from the shared
        // managers. The predicate handed to the view enables only that id.
        widgets.add(QStringLiteral("media"),
                    {[manager](const Managers& m, QWidget* parent) -> QWidget* {
                         return new MediaHoverIndicator(manager, m.notchState, parent);
                     },
                     ActivePanel::media, false});
        view = std::make_unique<NotchCollapsedView>(
            managers, widgets, [](const QString& id) { return id == QLatin1String("media"); });
        view->resize(900, 68);
        view->show();
        // Sets hovering and advances the animations before any test reads sizes or positions.
        state.setExpandedState(NotchExpandedState::hovering);
        view->advanceAnimations(10);
    }

    MediaHoverIndicator* indicator() const {
        return qobject_cast<MediaHoverIndicator*>(view->widgetView(QStringLiteral("media")));
    }
    template <typename T = QWidget> T* child(const char* name) const {
        return indicator()->findChild<T*>(QString::fromLatin1(name));
    }
    AudioVisualizer* visualizer() const { return indicator()->findChild<AudioVisualizer*>(); }
    QString symbol() const { return child<SymbolButton>("playPause")->symbol(); }
    // A click at the centre of `target`, delivered where the window would
    // deliver it: to the widget under the pointer, from which it travels up
    // while nobody takes it.
    void clickOn(QWidget* target) {
        // The layout has settled by the time a person clicks.
        QCoreApplication::processEvents();
        // Maps the target's centre into view coordinates and takes the deepest child there. A
        // point over no child goes to the view itself, and the press position is mapped back into
        // the receiver.
        const QPoint position = target->mapTo(view.get(), target->rect().center());
        QWidget* receiver = view->childAt(position);
        if (!receiver)
            receiver = view.get();
        QTest::mouseClick(receiver, Qt::LeftButton, {}, receiver->mapFrom(view.get(), position));
    }
};

} // namespace

class MediaHoverWidgetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playingAndPaused();
    void titleLine_data();
    void titleLine();
    void titleGivesUpWidthFirst();
    void titleAndVisualiserMoveOnOneTimer();
    void artwork();
    void playPauseKeepsHovering();
    void taps_data();
    void taps();
    void contextMenu_data();
    void contextMenu();
};

void MediaHoverWidgetTest::playingAndPaused() {
    Bar bar;
    bar.media.serve(Track().playing(true));
    QVERIFY(bar.indicator());
    QCOMPARE(bar.symbol(), QStringLiteral("pause.fill"));
    QVERIFY(bar.visualizer());
    QCOMPARE(bar.visualizer()->size(), QSize(20, 16));
    QVERIFY(bar.visualizer()->isCompact());
    QVERIFY(!bar.visualizer()->tintColor());
    QVERIFY(bar.visualizer()->isAnimating());
    QCOMPARE(bar.child("playPause")->size(), QSize(20, 20));
    const int playingWidth = bar.indicator()->sizeHint().width();

    // Pausing removes the visualiser and its gap.
    bar.media.serve(Track().playing(false));
    QCOMPARE(bar.symbol(), QStringLiteral("play.fill"));
    QVERIFY(!bar.visualizer());
    // The 24 points removed are the visualiser's 20-point width plus a 4-point gap. The size hint
    // changes at once, while the laid-out width follows later, hence the QTRY.
    QCOMPARE(bar.indicator()->sizeHint().width(), playingWidth - 24);
    QTRY_COMPARE(bar.indicator()->width(), playingWidth - 24);

    bar.media.serve(Track().playing(true));
    QVERIFY(bar.visualizer());
    QCOMPARE(bar.indicator()->sizeHint().width(), playingWidth);
}

void MediaHoverWidgetTest::titleLine_data() {
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("line");
    QTest::newRow("title and artist") << "Band" << QStringLiteral("Song \u2014 Band");
    // The line is title, em dash, artist. With no artist the dash and trailing space remain.
    QTest::newRow("no artist") << "" << QStringLiteral("Song \u2014 ");
    // Artist markup is kept as literal characters in the title line.
    QTest::newRow("markup stays text")
        << "<b>Band</b>" << QStringLiteral("Song \u2014 <b>Band</b>");
}

void MediaHoverWidgetTest::titleLine() {
    QFETCH(QString, artist);
    QFETCH(QString, line);
    Bar bar;
    bar.media.serve(Track().withArtist(artist));
    auto* title = bar.child<MarqueeText>("title");
    QCOMPARE(title->text(), line);
    QCOMPARE(title->font().pixelSize(), 11);
    QCOMPARE(title->font().weight(), QFont::Medium);
    QCOMPARE(title->color(), QColor(Qt::white));
}

void MediaHoverWidgetTest::titleGivesUpWidthFirst() {
    MediaTestFixture media;
    media.serve(Track().withTitle(QStringLiteral("A rather long title of a song")));
    NotchState state(&media.defaults);
    MediaHoverIndicator indicator(&media.manager, &state);
    const int natural = indicator.sizeHint().width();
    // Forty points short of the natural width, artwork, play/pause and visualiser keep their fixed
    // sizes. The title absorbs the whole shortfall and starts scrolling.
    indicator.resize(natural - 40, 20);
    indicator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&indicator));

    auto* title = indicator.findChild<MarqueeText*>(QStringLiteral("title"));
    QCOMPARE(indicator.findChild<QWidget*>(QStringLiteral("artwork"))->width(), 18);
    QCOMPARE(indicator.findChild<QWidget*>(QStringLiteral("playPause"))->width(), 20);
    QCOMPARE(indicator.findChild<AudioVisualizer*>()->width(), 20);
    QCOMPARE(title->width(), title->sizeHint().width() - 40);
    QVERIFY(title->isScrolling());
}

void MediaHoverWidgetTest::titleAndVisualiserMoveOnOneTimer() {
    MediaTestFixture media;
    media.serve(Track().withTitle(QStringLiteral("A rather long title of a song")).playing(true));
    NotchState state(&media.defaults);
    MediaHoverIndicator indicator(&media.manager, &state);
    indicator.resize(indicator.sizeHint().width() - 40, 20);
    indicator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&indicator));
    auto* title = indicator.findChild<MarqueeText*>(QStringLiteral("title"));
    auto* visualizer = indicator.findChild<AudioVisualizer*>();
    FrameTimer* frames = indicator.frameTimer();
    QVERIFY(title->isAnimating() && visualizer->isAnimating());
    QVERIFY(frames->hasJoined(title) && frames->hasJoined(visualizer) && frames->isActive());
    // One shared timer drives both animations at the shorter of their two intervals.
    QCOMPARE(frames->interval(), std::min(MarqueeText::frameIntervalMs(title->devicePixelRatioF()),
                                          AudioVisualizer::tickIntervalMs));

    // One frame moves both.
    double now = 0;
    title->setClock([&now] { return now; });
    // A random source that always returns the upper bound, plus a sleep as long as a visualiser
    // tick, guarantee that one emitted frame changes the bar heights.
    visualizer->setRandomSource([](double, double upper) { return upper; });
    const QList<double> bars = visualizer->barHeights();
    now = 1;
    QThread::msleep(AudioVisualizer::tickIntervalMs); // a step is due; no events meanwhile
    Q_EMIT frames->frame();
    QCoreApplication::processEvents(); // the bars' step is its own event
    QVERIFY(title->offset() < 0);
    QVERIFY(visualizer->barHeights() != bars);

    // Each leaves the timer as it stops; with neither moving, it stops.
    media.serve(Track().withTitle(QStringLiteral("A rather long title of a song")).playing(false));
    QVERIFY(!indicator.findChild<AudioVisualizer*>());
    QVERIFY(frames->isActive() && title->isAnimating());
    indicator.hide();
    QVERIFY(!title->isAnimating());
    QVERIFY(!frames->isActive());
}

void MediaHoverWidgetTest::artwork() {
    Bar bar;
    bar.media.serve(Track());
    auto* artwork = bar.child<MediaArtworkView>("artwork");
    QCOMPARE(artwork->size(), QSize(18, 18));
    // Without a cover: the note symbol in white at 0.6.
    QImage drawn = renderClear(artwork);
    int strongest = 0;
    QColor colour;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixelColor(x, y).alpha() > strongest) {
                strongest = drawn.pixelColor(x, y).alpha();
                colour = drawn.pixelColor(x, y);
            }
        }
    }
    // Without a cover, the strongest alpha must be about 153, which is 0.6 × 255, within 3 for
    // antialiasing, and the colour must be pure white.
    QVERIFY(qAbs(strongest - 153) <= 3);
    QCOMPARE(colour.rgb(), QColor(Qt::white).rgb());

    // With one: the cover fills the rounded square, whose corners stay clear.
    bar.media.serve(Track().withArtwork(Qt::red));
    drawn = renderClear(artwork);
    // The cover fills the centre of the 18-point square, while the rounded corner at (0,0) stays
    // mostly transparent.
    QCOMPARE(drawn.pixelColor(9, 9), QColor(Qt::red));
    QVERIFY(drawn.pixelColor(0, 0).alpha() < 128);
}

void MediaHoverWidgetTest::playPauseKeepsHovering() {
    Bar bar;
    bar.media.serve(Track().playing(true));
    // A different active panel is set first to prove that play/pause changes neither the panel nor
    // the hover state.
    bar.state.setActivePanel(ActivePanel::battery);
    bar.clickOn(bar.child("playPause"));
    // Exactly one toggle command must be sent, and the symbol flips to play at once.
    QCOMPARE(bar.media.service.commands, QList<Command>{Command::togglePlayPause});
    QCOMPARE(bar.symbol(), QStringLiteral("play.fill"));
    QCOMPARE(bar.state.expandedState(), NotchExpandedState::hovering);
    QCOMPARE(bar.state.activePanel(), ActivePanel::battery);
}

void MediaHoverWidgetTest::taps_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("navigates");
    QTest::addColumn<ActivePanel>("panel");
    QTest::newRow("artwork, setting on") << "artwork" << true << ActivePanel::media;
    QTest::newRow("artwork, setting off") << "artwork" << false << ActivePanel::battery;
    QTest::newRow("title, setting on") << "title" << true << ActivePanel::media;
    QTest::newRow("title, setting off") << "title" << false << ActivePanel::battery;
    // The visualiser has no tap of its own: the bar's empty-space tap takes it.
    QTest::newRow("visualiser") << "visualizer" << true << ActivePanel::battery;
}

void MediaHoverWidgetTest::taps() {
    QFETCH(QString, target);
    QFETCH(bool, navigates);
    QFETCH(ActivePanel, panel);
    Bar bar;
    bar.media.serve(Track().playing(true));
    bar.state.setActivePanel(ActivePanel::battery);
    bar.state.setClickWidgetNavigatesToPanel(navigates);
    // The visualiser has no object name, so it is found by type, while the others are found by
    // name.
    QWidget* widget = target == "visualizer" ? bar.visualizer() : bar.child(qPrintable(target));
    QVERIFY(widget);
    bar.clickOn(widget);
    // Every tap expands the notch, but only artwork or title with the setting on switches to the
    // media panel. No tap may send a media command.
    QCOMPARE(bar.state.expandedState(), NotchExpandedState::expanded);
    QCOMPARE(bar.state.activePanel(), panel);
    QVERIFY(bar.media.service.commands.isEmpty());
}

void MediaHoverWidgetTest::contextMenu_data() {
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<bool>("canOpen");
    QTest::addColumn<QString>("item");
    QTest::newRow("a player") << true << "Player" << true << "Open in Player";
    // A menu item appears only when a player is served, has an application name and can be opened.
    // The last three rows each break one condition.
    QTest::newRow("a player that cannot be brought forward") << true << "mpv" << false << "";
    QTest::newRow("no application name") << true << "" << true << "";
    QTest::newRow("nothing playing") << false << "Player" << true << "";
}

void MediaHoverWidgetTest::contextMenu() {
    QFETCH(bool, served);
    QFETCH(QString, appName);
    QFETCH(bool, canOpen);
    QFETCH(QString, item);
    Bar bar;
    bar.media.service.canOpen = canOpen;
    if (served)
        bar.media.serve(Track().from(QStringLiteral("org.example.player"), appName));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            bar.indicator()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(bar.indicator(), &event);
    QMenu* menu = bar.indicator()->contextMenu();
    if (item.isEmpty()) {
        QVERIFY(!menu);
        // Left to the notch around it, which offers its own menu.
        QVERIFY(!event.isAccepted());
        return;
    }
    QVERIFY(event.isAccepted());
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), item);
    // Triggering the single item opens the served application by id and leaves the bar hovering.
    menu->actions().first()->trigger();
    QCOMPARE(bar.media.service.openedApplications, QStringList{"org.example.player"});
    QCOMPARE(bar.state.expandedState(), NotchExpandedState::hovering);
}

TARVELO_TEST_MAIN(MediaHoverWidgetTest)
#include "tst_mediahoverwidget.moc"
