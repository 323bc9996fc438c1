/*
 * Tests the overlay that shows a volume, brightness or keyboard-backlight level on the notch
 * content view. It checks the overlay's symbol for each kind and level, its size, placement and
 * painted pixels, its fade in and out, and how HUDManager drives it from audio and backlight
 * changes. Each test builds a Fixture and sets the HUD fields of the fixture's shared notch state.
 * It then calls settle, so animations have finished before it inspects widgets or a painted image.
 * The colour helpers allow for small rounding in blended greys, and the last test connects a real
 * HUDManager to a fake audio output and a backlight read from temporary files.
 */
#include "core/HoverLayoutManager.h"
#include "core/PanelOrderManager.h"
#include "core/ThemeManager.h"
#include "fakes/FakeAudioOutput.h"
#include "features/hud/HUDManager.h"
#include "harness/NotchViewFixture.h"
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "harness/WidgetProbes.h"
#include "models/NotchState.h"
#include "platform/linux/SysfsBacklight.h"
#include "shell/HudOverlayView.h"
#include "shell/Managers.h"
#include "shell/NotchContentView.h"
#include "support/UserDefaults.h"
#include "ui/Accessibility.h"
#include "ui/AnimatedSlider.h"
#include "ui/OpacityTransition.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

// Registers both enums with the meta-type system, so QTest::addColumn and QFETCH can carry them as
// data columns.
Q_DECLARE_METATYPE(HUDType)
Q_DECLARE_METATYPE(NotchExpandedState)

namespace {

using namespace WidgetProbes;

// Builds a shown NotchContentView over the fixture's state and managers. The media route is
// replaced by a plain white page, so any veil drawn over it can be measured as a grey.
struct Fixture : NotchViewFixture {
    std::unique_ptr<NotchContentView> view;

    explicit Fixture(QSize size = QSize(600, 400)) {
        // A page that fills its area with white, so the veil over it shows.
        PanelRoutes routes;
        // The route is called with the widget the page is to be created under, and the returned
        // label belongs to that parent.
        routes.add(ActivePanel::media, [](const Managers&, QWidget* parent) {
            auto* page = new QLabel(parent);
            page->setAutoFillBackground(true);
            page->setStyleSheet(QStringLiteral("background: white"));
            return page;
        });
        view = std::make_unique<NotchContentView>(managers(), routes, HoverWidgetViews());
        view->resize(size);
        view->show();
    }

    // Type and value are set before visibility, so the overlay already has its kind and level when
    // it is asked to appear. nothingWithoutAType shows that visibility without a type shows
    // nothing.
    void showOverlay(HUDType type, double value) {
        state.setHudType(type);
        state.setHudValue(value);
        state.setIsHUDVisible(true);
    }
    void settle() {
        // Advancing by 10 goes far beyond the fifth-of-a-second fade measured below, so the
        // transitions these tests watch have finished.
        view->advanceAnimations(10);
        // Sending posted DeferredDelete events deletes any widget queued with deleteLater, so
        // later lookups and paintings don't meet widgets that are on their way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

bool isWhite(QRgb pixel) {
    // Alpha is ignored and each channel only has to exceed 235, which leaves room for blending at
    // the edges of the fill.
    return qRed(pixel) > 235 && qGreen(pixel) > 235 && qBlue(pixel) > 235;
}
bool isBlack(QRgb pixel) {
    // Only the red channel of an opaque pixel is read, which is enough to tell black apart from
    // the equal-channel greys and the white the tests expect.
    return qAlpha(pixel) == 255 && qRed(pixel) < 3;
}
bool isGrey(QRgb pixel, int level) {
    // The pixel must be opaque, have equal channels, and sit within 4 of level. For example, white
    // at 0.15 over black is 0.15 × 255 ≈ 38.
    return qAlpha(pixel) == 255 && std::abs(qRed(pixel) - level) <= 4 &&
           qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
}
// The bare track of the level bar (white at 0.15) on the veiled black surface.
bool isTrack(QRgb pixel) {
    return isGrey(pixel, 38);
}
// The same over the veiled white page: 0.15 of white, then 0.15 of the rest.
bool isTrackOverPage(QRgb pixel) {
    // The black veil at 0.85 leaves 255 × 0.15 ≈ 38. The track then adds 0.15 × (255 − 38) ≈ 32.6,
    // which gives about 70.
    return isGrey(pixel, 70);
}

} // namespace

class HudOverlayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void symbolForEachKind_data();
    void symbolForEachKind();
    void halfFilledBarAtHalfLevel();
    void coversTheWholeSurface_data();
    void coversTheWholeSurface();
    void overlayWhileCollapsedIsCutToTheNotch();
    void fadesInAndOutOverAFifthOfASecond();
    void nothingWithoutAType();
    void dragOnTheBarChangesNothing();
    void volumeAndBrightnessChangesShowTheOverlay();
};

void HudOverlayTest::symbolForEachKind_data() {
    QTest::addColumn<HUDType>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("symbol");
    // Any positive volume, even 0.001, keeps the wave symbol, while 0 and below switch to the
    // slashed one. Brightness keeps one symbol even at 0.
    QTest::newRow("volume up") << HUDType::volume << 0.5 << "speaker.wave.2.fill";
    QTest::newRow("volume barely on") << HUDType::volume << 0.001 << "speaker.wave.2.fill";
    QTest::newRow("volume at 0") << HUDType::volume << 0.0 << "speaker.slash.fill";
    QTest::newRow("volume below 0") << HUDType::volume << -0.2 << "speaker.slash.fill";
    QTest::newRow("brightness") << HUDType::brightness << 0.7 << "sun.max.fill";
    QTest::newRow("brightness at 0") << HUDType::brightness << 0.0 << "sun.max.fill";
    QTest::newRow("keyboard") << HUDType::keyboardBacklight << 0.3 << "keyboard.badge.ellipsis";
}

void HudOverlayTest::symbolForEachKind() {
    QFETCH(HUDType, type);
    QFETCH(double, value);
    QFETCH(QString, symbol);
    // hudIconName is static, so the mapping is checked without building any view.
    QCOMPARE(HudOverlayView::hudIconName(type, value), symbol);
}

void HudOverlayTest::halfFilledBarAtHalfLevel() {
    Fixture fixture;
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    fixture.showOverlay(HUDType::volume, 0.5);
    fixture.settle();
    HudOverlayView* hud = fixture.view->hudOverlay();
    QCOMPARE(hud->iconName(), QStringLiteral("speaker.wave.2.fill"));

    // 200 pt wide and 6 high, under the symbol, centred on the 566 × 220 surface.
    AnimatedSlider* bar = hud->levelBar();
    QCOMPARE(bar->size(), QSize(200, 6));
    const QPoint centre = bar->mapTo(fixture.view.get(), bar->rect().center());
    // QRect::center of a 200 wide rect is x 99, so a result of 299 puts the bar's left edge at
    // 200. The bar therefore spans 200 to 399, centred in the 600 wide view.
    QCOMPARE(centre.x(), 299);
    const QImage image = painted(*fixture.view);
    const int y = centre.y();
    // Each probe stays 5 to 6 px clear of the bar's ends and its midpoint. The left half must be
    // white fill and the right half bare track over the veiled page.
    QVERIFY(isWhite(image.pixel(205, y)));
    QVERIFY(isWhite(image.pixel(294, y)));
    QVERIFY(isTrackOverPage(image.pixel(306, y)));
    QVERIFY(isTrackOverPage(image.pixel(394, y)));
    // The white page beneath is veiled by black at 0.85.
    QVERIFY(isGrey(image.pixel(300, 200), 38));

    // Muted: the other symbol and an empty bar.
    fixture.state.setHudValue(0);
    fixture.settle();
    QCOMPARE(hud->iconName(), QStringLiteral("speaker.slash.fill"));
    // The overlay reports its kind as its accessible name and its level through the value
    // interface, which is 0 once muted.
    QCOMPARE(Accessibility::nameOf(hud), QStringLiteral("Volume"));
    QCOMPARE(
        QAccessible::queryAccessibleInterface(hud)->valueInterface()->currentValue().toDouble(),
        0.0);
    // With the level at 0 the fill is gone, so the pixel that was white before is now bare track.
    QVERIFY(isTrackOverPage(painted(*fixture.view).pixel(205, y)));
}

void HudOverlayTest::coversTheWholeSurface_data() {
    QTest::addColumn<NotchExpandedState>("state");
    QTest::newRow("collapsed") << NotchExpandedState::collapsed;
    QTest::newRow("hovering") << NotchExpandedState::hovering;
    QTest::newRow("expanded") << NotchExpandedState::expanded;
    QTest::newRow("fullExpanded") << NotchExpandedState::fullExpanded;
}

// For every expanded state, collapsed included, the overlay's geometry must equal surfaceRect
// exactly.
void HudOverlayTest::coversTheWholeSurface() {
    QFETCH(NotchExpandedState, state);
    Fixture fixture;
    fixture.state.setExpandedState(state);
    fixture.showOverlay(HUDType::brightness, 0.3);
    fixture.settle();
    QVERIFY(fixture.view->isHUDShown());
    QVERIFY(fixture.view->hudOverlay()->isVisible());
    QCOMPARE(QRectF(fixture.view->hudOverlay()->geometry()), fixture.view->surfaceRect());
    QCOMPARE(fixture.view->hudOverlay()->iconName(), QStringLiteral("sun.max.fill"));
}

void HudOverlayTest::overlayWhileCollapsedIsCutToTheNotch() {
    // A 300 × 100 view, with no expanded state set by the test.
    Fixture fixture(QSize(300, 100));
    fixture.showOverlay(HUDType::volume, 0.5);
    fixture.settle();
    // The 34 pt high content is centred on the 32 pt notch; the bar's fill
    // runs from 10 pt left of the notch to its middle, cut by the overlay's
    // own flared outline 8 pt in from the sides.
    const int barTop = fixture.view->hudOverlay()->levelBar()->y();
    QCOMPARE(barTop, 27);
    const QImage image = painted(*fixture.view);
    // All x positions are offsets from 60. At 30 the fill is white and at 140 there is bare track.
    QVERIFY(isWhite(image.pixel(60 + 30, 28)));
    QVERIFY(isTrack(image.pixel(60 + 140, 28)));
    // At 6 the position lies inside the outline's cut 8 in from the side, so the fill is removed
    // there and opaque black shows.
    QVERIFY(isBlack(image.pixel(60 + 6, 28)));
    // Row 32 is five rows below the bar's top, and at this x it must be fully transparent.
    QVERIFY(qAlpha(image.pixel(60 + 30, 32)) == 0);
}

void HudOverlayTest::fadesInAndOutOverAFifthOfASecond() {
    Fixture fixture;
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    fixture.settle();
    // The transition is taken before the HUD is shown, so the same object is watched through both
    // the fade in and the fade out.
    OpacityTransition* fade = OpacityTransition::of(fixture.view->hudOverlay());
    fixture.showOverlay(HUDType::volume, 0.8);
    // Nothing has advanced yet, so showing the overlay alone leaves its opacity at 0.
    QCOMPARE(fade->opacity(), 0.0);
    fixture.view->advanceAnimations(0.1);
    // Halfway through the 0.2 s fade, opacity only has to lie between 0.3 and 0.7, which allows
    // for an eased curve.
    QVERIFY(fade->opacity() > 0.3 && fade->opacity() < 0.7);
    fixture.view->advanceAnimations(0.1);
    QCOMPARE(fade->opacity(), 1.0);
    // At full opacity no graphics effect remains on the overlay.
    QVERIFY(!fixture.view->hudOverlay()->graphicsEffect());

    // A new level while on show changes it in place.
    fixture.state.setHudValue(0.2);
    // A new value while the overlay is shown doesn't restart the fade. The opacity stays at 1 and
    // the bar takes the new level at once.
    QCOMPARE(fade->opacity(), 1.0);
    QCOMPARE(fixture.view->hudOverlay()->levelBar()->value(), 0.2);

    fixture.state.setIsHUDVisible(false);
    fixture.view->advanceAnimations(0.1);
    // Halfway through the fade out the overlay is still visible. At the end it is hidden and its
    // transition is idle.
    QVERIFY(fixture.view->hudOverlay()->isVisible());
    fixture.view->advanceAnimations(0.1);
    QVERIFY(!fixture.view->hudOverlay()->isVisible());
    QVERIFY(!fade->isAnimating());
}

void HudOverlayTest::nothingWithoutAType() {
    Fixture fixture;
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    fixture.state.setHudValue(0.5);
    fixture.state.setIsHUDVisible(true);
    fixture.settle();
    // Value and visibility are set but the type never is, so nothing is shown.
    QVERIFY(!fixture.view->isHUDShown());
    QVERIFY(!fixture.view->hudOverlay()->isVisible());
    // The page shows unveiled where the bar would be.
    const QImage image = painted(*fixture.view);
    // This point is where the bar would be, and it stays pure white, with no veil.
    QVERIFY(isWhite(image.pixel(250, 124)));
}

void HudOverlayTest::dragOnTheBarChangesNothing() {
    Fixture fixture;
    fixture.showOverlay(HUDType::volume, 0.5);
    fixture.settle();
    AnimatedSlider* bar = fixture.view->hudOverlay()->levelBar();
    // Presses and then moves with the left button held, at 20 and at 180 of the 200 wide bar and
    // row 3 of its 6. This drags in both halves.
    for (double x : {20.0, 180.0}) {
        const QPointF local(x, 3);
        const QPointF global = bar->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    // Neither the shared state nor the bar's own value moves from 0.5.
    QCOMPARE(fixture.state.hudValue(), 0.5);
    QCOMPARE(bar->value(), 0.5);
}

void HudOverlayTest::volumeAndBrightnessChangesShowTheOverlay() {
    // A laptop's backlight, as a tree of files whose level the test changes.
    QTemporaryDir sysfs;
    // Only the brightness file is rewritten later. The other files keep the values written below.
    const auto writeLevel = [&sysfs](const char* level) {
        writeFile(sysfs.path() + "/intel_backlight/brightness", level);
    };
    // With max_brightness at 1000 the level becomes brightness / 1000: 850 gives 0.85 and 200
    // gives 0.2.
    for (const auto& [name, content] : QList<std::pair<const char*, const char*>>{
             {"type", "raw"}, {"max_brightness", "1000"}, {"actual_brightness", "400"}})
        writeFile(sysfs.path() + "/intel_backlight/" + name, content);
    writeLevel("400");
    SysfsBacklight backlight(sysfs.path());
    FakeAudioOutput audio;
    audio.setDevices({{1, "speakers", "Speakers"}});
    audio.setDefault(1);
    audio.setCurrentVolume(0.3);

    Fixture fixture;
    HUDManager hud(&fixture.state, &audio, &backlight);
    // After start, the existing levels (volume 0.3, brightness 400) don't show the overlay; only
    // later changes do.
    hud.start();
    fixture.settle();
    QVERIFY(!fixture.view->isHUDShown());

    audio.setCurrentVolume(0.6);
    fixture.settle();
    QVERIFY(fixture.view->isHUDShown());
    QVERIFY(fixture.view->hudOverlay()->isVisible());
    QCOMPARE(fixture.view->hudOverlay()->iconName(), QStringLiteral("speaker.wave.2.fill"));
    QCOMPARE(fixture.view->hudOverlay()->levelBar()->value(), 0.6);
    QCOMPARE(Accessibility::nameOf(fixture.view->hudOverlay()), QStringLiteral("Volume"));
    // Showing the overlay leaves a hide pending on the manager.
    QVERIFY(hud.isHidePending());

    // The backlight is polled: a new level shows within a poll or two.
    writeLevel("850");
    // QTRY_COMPARE retries until its timeout, because the new file contents are only seen at the
    // next poll.
    QTRY_COMPARE(fixture.state.hudType(), std::optional<HUDType>(HUDType::brightness));
    fixture.settle();
    QCOMPARE(fixture.view->hudOverlay()->iconName(), QStringLiteral("sun.max.fill"));
    QCOMPARE(fixture.view->hudOverlay()->levelBar()->value(), 0.85);
    QCOMPARE(Accessibility::nameOf(fixture.view->hudOverlay()), QStringLiteral("Brightness"));

    // Two seconds after the last change the overlay goes (shortened here).
    hud.setHideDelayMs(100);
    writeLevel("200");
    QTRY_COMPARE(fixture.state.hudValue(), 0.2);
    // Visibility drops on its own once the delay has passed, with no further change.
    QTRY_VERIFY(!fixture.state.isHUDVisible());
    fixture.settle();
    QVERIFY(!fixture.view->isHUDShown());
    QVERIFY(!fixture.view->hudOverlay()->isVisible());

    // Once stopped, changes show nothing.
    hud.stop();
    audio.setCurrentVolume(0.9);
    writeLevel("900");
    // Waits two poll intervals, so a poll would have had time to see the new level had the manager
    // still been running.
    QTest::qWait(HUDManager::brightnessPollMs * 2);
    QVERIFY(!fixture.state.isHUDVisible());
}

TARVELO_TEST_MAIN(HudOverlayTest)
#include "tst_hudoverlay.moc"
