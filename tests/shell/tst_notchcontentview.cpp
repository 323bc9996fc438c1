/*
 * Qt Test cases for NotchContentView, the widget that draws the notch outline and holds its
 * collapsed view, hover bar and expanded panel. Each test builds its own NotchViewFixture, whose
 * state, defaults, panel order and theme supply the view's managers. It creates the view either as
 * a bare top-level window (makeView) or inside a NotchPanel (Hosted), then drives it by changing
 * the fixture's state. Animations are stepped by hand with advanceAnimations or the surface
 * animator, or run to rest with settle. The tests then check geometry, pixels from painted or
 * grabbed images, widget lifetimes through QPointer, and the menus and tooltips the notch opens.
 */
#include "core/HoverLayoutManager.h"
#include "core/PanelOrderManager.h"
#include "core/ThemeManager.h"
#include "harness/NotchViewFixture.h"
#include "harness/TestEnvironment.h"
#include "harness/WidgetProbes.h"
#include "models/NotchState.h"
#include "shell/ExpandedPanelView.h"
#include "shell/Managers.h"
#include "shell/NotchCollapsedView.h"
#include "shell/NotchContentView.h"
#include "shell/NotchPanel.h"
#include "shell/PanelRoutes.h"
#include "support/UserDefaults.h"
#include "ui/OpacityTransition.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

// Registers the enums as metatypes so QTest::addColumn and QFETCH can carry them in data rows.
Q_DECLARE_METATYPE(NotchExpandedState)
Q_DECLARE_METATYPE(ActivePanel)
Q_DECLARE_METATYPE(Edge)

namespace {

using namespace WidgetProbes;

using Fixture = NotchViewFixture;

// Each page a label naming its panel.
PanelRoutes labelRoutes(const QList<ActivePanel>& panels) {
    // Routes only the listed panels, so any other panel stays unrouted and gets no page, which
    // unroutedActivePanelLeavesAreaEmpty relies on.
    PanelRoutes routes;
    for (ActivePanel panel : panels) {
        // The lambda captures panel by value, so each route builds a label with its own name
        // rather than the loop's last one.
        routes.add(panel, [panel](const Managers&, QWidget* parent) {
            // The label text is the panel's raw value, which pageText reads back to tell which
            // page is current.
            auto* label = new QLabel(ActivePanels::rawValue(panel), parent);
            label->setObjectName(QStringLiteral("page"));
            return label;
        });
    }
    return routes;
}

// Returns an owning pointer to a shown top-level view with no host panel. The default size is
// 600×400, and openSettings is empty unless a test needs to count calls.
std::unique_ptr<NotchContentView> makeView(Fixture& fixture, PanelRoutes routes,
                                           QSize size = QSize(600, 400),
                                           std::function<void()> openSettings = {}) {
    auto view = std::make_unique<NotchContentView>(fixture.managers(), std::move(routes),
                                                   HoverWidgetViews(), std::move(openSettings));
    view->resize(size);
    // Shown so that layout, geometry and painting take effect before the test inspects them.
    view->show();
    return view;
}

// Runs every running animation to rest in one step: 10 is far beyond any spring used here
// (stateChangeSprings treats 5 as enough).
void settle(NotchContentView& view) {
    view.advanceAnimations(10);
    // Flushes deferred deletions so layers scheduled for deleteLater are destroyed now, and
    // QPointers to them read null straight after settle.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool isOpaqueBlack(QRgb pixel) {
    return qAlpha(pixel) == 255 && qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}
bool isClear(QRgb pixel) {
    return qAlpha(pixel) == 0;
}
// The hairline: a faint grey on the opaque surface.
bool isHairline(QRgb pixel) {
    // Only red is checked: any fully opaque pixel with red between 1 and 39 passes, which
    // separates the hairline from pure black without fixing its exact shade.
    return qAlpha(pixel) == 255 && qRed(pixel) > 0 && qRed(pixel) < 40;
}

// The view in the notch panel, as the program shows it: a window that does
// not take the keyboard when shown.
struct Hosted {
    // Declared before view so the panel exists first. The view becomes the panel's child through
    // the layout, so the panel deletes it when Hosted goes out of scope.
    NotchPanel panel{nullptr};
    NotchContentView* view;

    Hosted(Fixture& fixture, PanelRoutes routes, QSize size,
           std::function<void()> openSettings = {}) {
        auto* layout = new QVBoxLayout(&panel);
        // Zero margins make the view fill the panel, so surface pixels in the view line up with
        // pixels in the panel window.
        layout->setContentsMargins(0, 0, 0, 0);
        view = new NotchContentView(fixture.managers(), std::move(routes), HoverWidgetViews(),
                                    std::move(openSettings));
        layout->addWidget(view);
        panel.resize(size);
        panel.show();
    }
};

QStringList tabLabels(const ExpandedPanelView& panel) {
    // findChildren gives no visual order, so the tabs are sorted by x below to read them left to
    // right.
    QList<QAbstractButton*> tabs = panel.tabBar()->findChildren<QAbstractButton*>();
    std::sort(tabs.begin(), tabs.end(),
              [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    QStringList labels;
    for (QAbstractButton* tab : tabs)
        labels.append(tab->toolTip());
    return labels;
}

QString pageText(const QWidget* page) {
    const auto* label = qobject_cast<const QLabel*>(page);
    // Returns an empty string for a null page or a page that is not a label, so a comparison with
    // a panel name fails instead of dereferencing null.
    return label ? label->text() : QString();
}

} // namespace

// Each private slot runs as one test function; every *_data slot supplies rows to the test of the
// same name.
class NotchContentViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void collapsedSurfaceIsTheBareNotch();
    void hoveringSurfaceHasFlaresAndBorder();
    void expandedSizes_data();
    void expandedSizes();
    void stateChangeSprings_data();
    void stateChangeSprings();
    void otherSizeChangesLandAtOnce();
    void layersFollowTheState();
    void expandFadesTheHoverBarOutAsThePanelComesIn();
    void leavingLayersKeepTheirPlaceAndFadeWithTheOutline();
    void tabsListRoutedVisiblePanelsInOrder();
    void tabSetsEdgeByDeclarationOrder_data();
    void tabSetsEdgeByDeclarationOrder();
    void hiddenActivePanelStillShown();
    void everyPanelHidden();
    void unroutedActivePanelLeavesAreaEmpty();
    void settingsPanelShowsPlaceholder();
    void contextMenuOpensSettings();
    void rightClickOpensTheNotchMenuInEveryState_data();
    void rightClickOpensTheNotchMenuInEveryState();
    void idleOnceEverythingSettles();
    void keepsThePanelMaskedToTheOutline();
    void maskedEdgesFadeIntoBlack_data();
    void maskedEdgesFadeIntoBlack();
    void partRepaintsDrawWhatAWholeRepaintDraws_data();
    void partRepaintsDrawWhatAWholeRepaintDraws();
    void tooltipsShowWithoutTheKeyboard();
    void tabBarLightsTheHoveredTab();
};

void NotchContentViewTest::collapsedSurfaceIsTheBareNotch() {
    Fixture fixture;
    // A 300-wide window centres the 180-wide notch: (300 − 180) / 2 = 60, so the surface spans
    // columns 60 to 239 and rows 0 to 31.
    auto view = makeView(fixture, PanelRoutes(), QSize(300, 100));
    QCOMPARE(view->displayedSize(), QSizeF(180, 32));
    QCOMPARE(view->surfaceRect(), QRectF(60, 0, 180, 32));
    QVERIFY(!view->hasBorder());

    const QImage image = painted(*view);
    // Straight top edge: square top corners, nothing beside them.
    QVERIFY(isOpaqueBlack(image.pixel(60, 0)));
    QVERIFY(isOpaqueBlack(image.pixel(239, 0)));
    QVERIFY(isClear(image.pixel(59, 0)));
    QVERIFY(isClear(image.pixel(240, 0)));
    // Rounded bottom corners of radius 12.
    QVERIFY(isClear(image.pixel(60, 31)));
    QVERIFY(isClear(image.pixel(239, 31)));
    // With radius 12, (72, 31) is 12 in from the left edge on the last row and (60, 19) is 12 up
    // from the bottom on the first column, so both lie where the curve has ended.
    QVERIFY(isClear(image.pixel(62, 29)));
    QVERIFY(isOpaqueBlack(image.pixel(72, 31)));
    QVERIFY(isOpaqueBlack(image.pixel(60, 19)));
    // Row 32 is one past the surface's 32-pixel height.
    QVERIFY(isClear(image.pixel(150, 32)));
    // No border: the edges are as black as the middle.
    QVERIFY(isOpaqueBlack(image.pixel(60, 10)));
    QVERIFY(isOpaqueBlack(image.pixel(150, 31)));
    QVERIFY(isOpaqueBlack(image.pixel(150, 16)));
}

void NotchContentViewTest::hoveringSurfaceHasFlaresAndBorder() {
    Fixture fixture;
    auto view = makeView(fixture, PanelRoutes(), QSize(300, 100));
    fixture.state.setExpandedState(NotchExpandedState::hovering);
    settle(*view);

    // The wing width comes from the same HoverLayoutManager the view uses, for a 180-wide notch
    // and the view's visible widgets, so the test follows whatever widgets are shown.
    const double wing = fixture.hoverLayout.hoverBarLayout(180, 0, view->visibleWidgetIDs()).wing;
    QCOMPARE(view->dynamicHoverPadding(), wing);
    // The surface is the notch plus a wing on each side plus an 8-pixel flare on each side. For
    // example, a wing of 20 gives 180 + 40 + 16 = 236.
    const double surfaceWidth = 180 + 2 * wing + 16;
    QCOMPARE(view->displayedSize(), QSizeF(surfaceWidth, 68));
    QCOMPARE(view->hoveringWidth(), surfaceWidth - 16);
    // The collapsed view covers only the body between the flares: 8 in from the surface's left
    // edge and 16 narrower than the surface.
    QCOMPARE(view->collapsedView()->width(), qRound(surfaceWidth - 16));
    // Continuing the example of a 236-wide surface in a 300-wide view: left = 32, so the collapsed
    // view starts at x = 40.
    QCOMPARE(view->collapsedView()->x(), qRound((300 - surfaceWidth) / 2 + 8));
    QVERIFY(view->hasBorder());

    const int left = qRound((300 - surfaceWidth) / 2);
    const int right = left + qRound(surfaceWidth) - 1;
    const QImage image = painted(*view);
    // The top edge runs the full width; below the flares the body is 8 narrower.
    QVERIFY(qAlpha(image.pixel(left + 5, 0)) == 255);
    QVERIFY(qAlpha(image.pixel(right - 5, 0)) == 255);
    // Row 20 is under the flare, where its concave curve leaves the outer columns clear. At row 40
    // the body starts exactly 8 in, so left + 7 is clear and left + 8 is the hairline.
    QVERIFY(isClear(image.pixel(left + 2, 20)));
    QVERIFY(isClear(image.pixel(right - 2, 20)));
    QVERIFY(isClear(image.pixel(left + 7, 40)));
    // The hairline along the body's edge, the black surface inside it.
    QVERIFY(isHairline(image.pixel(left + 8, 40)));
    QVERIFY(isHairline(image.pixel(150, 67)));
    QVERIFY(isOpaqueBlack(image.pixel(150, 40)));
}

void NotchContentViewTest::expandedSizes_data() {
    QTest::addColumn<NotchExpandedState>("state");
    QTest::addColumn<int>("height");
    QTest::newRow("expanded") << NotchExpandedState::expanded << 220;
    QTest::newRow("fullExpanded") << NotchExpandedState::fullExpanded << 390;
}

void NotchContentViewTest::expandedSizes() {
    QFETCH(NotchExpandedState, state);
    QFETCH(int, height);
    Fixture fixture;
    // In a 600-wide view the 566-wide expanded surface starts at (600 − 566) / 2 = 17, matching
    // the panel's x.
    auto view = makeView(fixture, labelRoutes({ActivePanel::media}), QSize(600, 420));
    fixture.state.setExpandedState(state);
    settle(*view);
    QCOMPARE(view->displayedSize(), QSizeF(566, height));
    QCOMPARE(view->expandedPanel()->geometry(), QRect(17, 0, 566, height));

    const QImage image = painted(*view);
    QVERIFY(qAlpha(image.pixel(22, 0)) == 255);
    // Columns 19 and 26 are 2 and 9 pixels into the surface. At row 30 the first lies outside the
    // body beside the flare and the second inside it.
    QVERIFY(isClear(image.pixel(19, 30)));
    QVERIFY(qAlpha(image.pixel(26, 30)) == 255);
    QVERIFY(qAlpha(image.pixel(300, height - 1)) == 255);
    QVERIFY(isClear(image.pixel(300, height)));
    QVERIFY(isClear(image.pixel(26, height - 1))); // rounded bottom corner
}

void NotchContentViewTest::stateChangeSprings_data() {
    QTest::addColumn<QString>("speed");
    QTest::addColumn<double>("response");
    // Each row maps an animationSpeed default to the spring response it should give.
    QTest::newRow("slow") << "slow" << 0.4;
    QTest::newRow("fast") << "fast" << 0.15;
    QTest::newRow("normal") << "normal" << 0.28;
    // An unrecognised value and a missing value both fall back to the normal response of 0.28.
    QTest::newRow("unknown") << "brisk" << 0.28;
    QTest::newRow("absent") << QString() << 0.28;
}

void NotchContentViewTest::stateChangeSprings() {
    QFETCH(QString, speed);
    QFETCH(double, response);
    Fixture fixture;
    // A null speed leaves the default unset, which is how the "absent" row differs from the
    // "unknown" one.
    if (!speed.isNull())
        fixture.defaults.setString(QStringLiteral("animationSpeed"), speed);
    auto view = makeView(fixture, PanelRoutes());
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    // The state change only starts the spring; until it advances, the displayed size is still the
    // collapsed 180×32.
    QVERIFY(view->surfaceAnimator()->isAnimating());
    QCOMPARE(view->displayedSize(), QSizeF(180, 32));

    // A critically damped spring: the remaining distance after t is
    // (1 + ωt)·e^(−ωt) of the start, with ω = 2π / response.
    const double t = 0.1;
    const double omega = 2 * std::numbers::pi / response;
    const double remaining = (1 + omega * t) * std::exp(-omega * t);
    view->surfaceAnimator()->advance(t);
    // The distances to cover are 566 − 180 = 386 wide and 220 − 32 = 188 high. For response 0.28:
    // ω ≈ 22.44, ωt ≈ 2.244 and remaining ≈ 3.244 × 0.106 ≈ 0.344, so the width is about 566 −
    // 132.8 ≈ 433.2 and the height about 220 − 64.7 ≈ 155.3.
    QVERIFY(std::abs(view->displayedSize().width() - (566 - 386 * remaining)) < 1e-6);
    QVERIFY(std::abs(view->displayedSize().height() - (220 - 188 * remaining)) < 1e-6);
    // The outline shape is interpolated with the size, so partway through it has not yet reached
    // the expanded body inset.
    QVERIFY(view->displayedShape().bodyInset < 8);

    // Five seconds is far past the settling time of even the slowest response, so the spring must
    // be at rest with size and shape exactly at their targets.
    view->surfaceAnimator()->advance(5);
    QVERIFY(!view->surfaceAnimator()->isAnimating());
    QCOMPARE(view->displayedSize(), QSizeF(566, 220));
    QCOMPARE(view->displayedShape(), view->currentNotchShape());
}

void NotchContentViewTest::otherSizeChangesLandAtOnce() {
    // Only a change of the expanded state springs; a new notch size (like a
    // new wing width) is taken at once.
    Fixture fixture;
    auto view = makeView(fixture, PanelRoutes(), QSize(400, 100));
    fixture.state.setExpandedState(NotchExpandedState::hovering);
    settle(*view);
    fixture.state.setNotchSize(QSizeF(200, 30));
    QVERIFY(!view->surfaceAnimator()->isAnimating());
    QCOMPARE(view->displayedSize(), view->targetSize());
    // Hovering was 68 high over a 32-high notch; with a 30-high notch it is 66, so the new height
    // is applied immediately and with no spring.
    QCOMPARE(view->displayedSize().height(), 66.0);
    QCOMPARE(view->collapsedView()->width(), qRound(view->hoveringWidth()));

    // A notch that reports no width gives the hover bar the default notch.
    fixture.state.setNotchSize(QSizeF(0, 30));
    // A zero notch width falls back to the 180-wide default before the wings are added on both
    // sides.
    QCOMPARE(view->hoveringWidth(), 180 + 2 * view->dynamicHoverPadding());
}

void NotchContentViewTest::layersFollowTheState() {
    Fixture fixture;
    auto view = makeView(fixture, labelRoutes({ActivePanel::media}));
    QVERIFY(view->collapsedView()->isVisible());
    // The expanded panel is built on demand and does not exist while collapsed.
    QVERIFY(!view->expandedPanel());

    fixture.state.setExpandedState(NotchExpandedState::hovering);
    settle(*view);
    QVERIFY(view->collapsedView()->hoveringLayout());

    fixture.state.setExpandedState(NotchExpandedState::expanded);
    // Held in a QPointer so the test can later see when the panel is actually destroyed.
    QPointer<ExpandedPanelView> first = view->expandedPanel();
    QVERIFY(first);
    QPointer<QWidget> firstPage = first->currentPage();
    QCOMPARE(pageText(firstPage), QStringLiteral("media"));
    view->advanceAnimations(0.05); // both layers on show while they cross-fade
    QVERIFY(first->isVisible() && view->collapsedView()->isVisible());
    settle(*view);
    QVERIFY(!view->collapsedView()->isVisible());

    fixture.state.setExpandedState(NotchExpandedState::fullExpanded);
    // Going from expanded to fullExpanded reuses the same panel and page object and only resizes
    // them.
    QCOMPARE(view->expandedPanel(), first.data()); // the same panel, taller
    QCOMPARE(first->currentPage(), firstPage.data());

    fixture.state.setExpandedState(NotchExpandedState::collapsed);
    // Collapsing clears the view's panel pointer at once, while the old panel lives on to fade out
    // until settle destroys it.
    QVERIFY(!view->expandedPanel());
    settle(*view);
    QVERIFY(!first);
    QVERIFY(view->collapsedView()->isVisible());

    // Opened again, the panel and its page are new.
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*view);
    QVERIFY(view->expandedPanel());
    // The old page was destroyed along with its panel, and reopening routes a fresh one.
    QVERIFY(!firstPage);
    QCOMPARE(pageText(view->expandedPanel()->currentPage()), QStringLiteral("media"));
}

void NotchContentViewTest::expandFadesTheHoverBarOutAsThePanelComesIn() {
    Fixture fixture;
    auto view = makeView(fixture, labelRoutes({ActivePanel::media}));
    fixture.state.setExpandedState(NotchExpandedState::hovering);
    settle(*view);
    QPointer<QWidget> hoverBar = view->collapsedView()->hoveringLayout();
    QVERIFY(hoverBar);

    fixture.state.setExpandedState(NotchExpandedState::expanded);
    QPointer<ExpandedPanelView> panel = view->expandedPanel();
    // Frame by frame, the panel comes in as the outline opens and the hover
    // bar goes out twice as fast: gone, not merely faded, once the panel is
    // half in, so the two never show at once at full strength.
    bool handedOver = false;
    // Steps one 60 Hz frame at a time until the surface spring stops; the frame < 100 check makes
    // a spring that never settles fail instead of looping forever.
    for (int frame = 1; view->surfaceAnimator()->isAnimating(); ++frame) {
        QVERIFY(frame < 100);
        view->advanceAnimations(1.0 / 60);
        const double progress = view->transitionProgress();
        const double incoming = OpacityTransition::of(panel)->opacity();
        const bool barShows = hoverBar && hoverBar->isVisible();
        // The hover bar's visible strength is its own opacity times that of the collapsed view
        // holding it, since both fade. A hidden or destroyed bar counts as 0.
        const double outgoing = barShows
                                    ? OpacityTransition::of(hoverBar)->opacity() *
                                          OpacityTransition::of(view->collapsedView())->opacity()
                                    : 0;
        // The bar's target opacity falls linearly to zero at expandHandOver and stays at zero
        // after it. For example, with a hand-over of 0.5, progress 0.25 gives 0.5.
        const double expected = std::max(0.0, 1 - progress / NotchContentView::expandHandOver);
        // Checks three things each frame: the panel's opacity tracks progress exactly, the bar
        // follows the expected curve, and the bar is hidden once the panel's opacity reaches the
        // hand-over.
        QVERIFY2(std::abs(incoming - progress) < 1e-9 && std::abs(outgoing - expected) < 1e-9 &&
                     (incoming < NotchContentView::expandHandOver || !barShows),
                 qPrintable(QStringLiteral("frame %1: progress %2, panel %3, hover bar %4 (%5)")
                                .arg(frame)
                                .arg(progress)
                                .arg(incoming)
                                .arg(outgoing)
                                .arg(barShows ? "shown" : "hidden")));
        // Records that at least one frame sampled a progress between 0.5 and 0.9, so the
        // hidden-after-hand-over condition was actually tested, not skipped over by large steps.
        handedOver = handedOver || (incoming > 0.5 && incoming < 0.9);
    }
    QVERIFY(handedOver); // some frames fell between the hand-over and the end
    // The hover bar is deleted through deferred deletion, so the queue is flushed before checking
    // that its QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!hoverBar);
    QVERIFY(!view->collapsedView()->isVisible());
    QCOMPARE(OpacityTransition::of(panel)->opacity(), 1.0);
}

void NotchContentViewTest::leavingLayersKeepTheirPlaceAndFadeWithTheOutline() {
    Fixture fixture;
    auto view = makeView(fixture, labelRoutes({ActivePanel::media}));
    // Takes one 0.05 s step and returns the progress only if it lands clearly mid-transition
    // (between 0.1 and 0.9), otherwise −1, so the checks below fail when a step overshoots or
    // undershoots.
    const auto midway = [&view] {
        view->advanceAnimations(0.05);
        const double progress = view->transitionProgress();
        return progress > 0.1 && progress < 0.9 ? progress : -1;
    };

    // The panel closing: laid out as it was, fading as the outline closes.
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*view);
    QPointer<ExpandedPanelView> panel = view->expandedPanel();
    const QRect panelFrame = panel->geometry();
    fixture.state.setExpandedState(NotchExpandedState::collapsed);
    double progress = midway();
    QVERIFY(progress > 0);
    // The leaving panel keeps its expanded geometry instead of shrinking with the outline; only
    // its opacity changes, falling as 1 − progress.
    QCOMPARE(panel->geometry(), panelFrame);
    QVERIFY(panel->currentPage()->isVisible());
    QVERIFY(std::abs(OpacityTransition::of(panel)->opacity() - (1 - progress)) < 1e-9);
    settle(*view);
    QVERIFY(!panel);

    // The hover bar closing: both rows stay in its layout, and the bar is
    // cut by the outline, not ahead of it.
    fixture.state.setExpandedState(NotchExpandedState::hovering);
    settle(*view);
    QPointer<QWidget> hoverBar = view->collapsedView()->hoveringLayout();
    const QSize barSize = hoverBar->size();
    // The full hover bar, with both rows, is 68 high.
    QCOMPARE(barSize.height(), 68);
    fixture.state.setExpandedState(NotchExpandedState::collapsed);
    progress = midway();
    QVERIFY(progress > 0);
    QCOMPARE(hoverBar->size(), barSize);
    // Mid-collapse the collapsed view shrinks with the outline, while the bar inside it keeps its
    // 68-high size and is clipped instead of relaid out.
    QCOMPARE(view->collapsedView()->height(), qRound(view->displayedSize().height()));
    QVERIFY(view->collapsedView()->height() > 32);
    QVERIFY(std::abs(OpacityTransition::of(hoverBar)->opacity() - (1 - progress)) < 1e-9);
    settle(*view);
    QVERIFY(!hoverBar);
    QCOMPARE(view->collapsedView()->height(), 32);
}

void NotchContentViewTest::tabsListRoutedVisiblePanelsInOrder() {
    Fixture fixture;
    // Hidden in the panel order, so battery gets no tab even though it is routed.
    fixture.panelOrder.toggleVisibility(QStringLiteral("battery"));
    auto view = makeView(fixture, labelRoutes({ActivePanel::media, ActivePanel::weather,
                                               ActivePanel::battery, ActivePanel::notes}));
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*view);
    ExpandedPanelView* panel = view->expandedPanel();
    QCOMPARE(tabLabels(*panel), (QStringList{"Media", "Weather", "Notes"}));

    // The tabs follow the panel order: notes moved to the front.
    fixture.panelOrder.reorder({11}, 0);
    QCOMPARE(tabLabels(*panel), (QStringList{"Notes", "Media", "Weather"}));
    // Reordering tabs does not change which panel is active: media stays checked.
    QVERIFY(panel->tabButton(ActivePanel::media)->isChecked());
    QVERIFY(!panel->tabButton(ActivePanel::notes)->isChecked());
    // The tab row sits 36 from the panel's top with 24-high buttons.
    QCOMPARE(panel->tabButton(ActivePanel::notes)->height(), 24);
    QCOMPARE(panel->tabButton(ActivePanel::notes)->y(), 36);
}

void NotchContentViewTest::tabSetsEdgeByDeclarationOrder_data() {
    QTest::addColumn<ActivePanel>("active");
    QTest::addColumn<ActivePanel>("clicked");
    QTest::addColumn<Edge>("edge");
    // Weather is the first tab, yet comes after media in declaration order.
    QTest::newRow("later panel, earlier tab")
        << ActivePanel::media << ActivePanel::weather << Edge::trailing;
    QTest::newRow("earlier panel, later tab")
        << ActivePanel::weather << ActivePanel::media << Edge::leading;
    QTest::newRow("later panel, later tab")
        << ActivePanel::media << ActivePanel::notes << Edge::trailing;
    // Clicking the tab already active still reports leading but starts no page switch.
    QTest::newRow("the current tab")
        << ActivePanel::weather << ActivePanel::weather << Edge::leading;
}

void NotchContentViewTest::tabSetsEdgeByDeclarationOrder() {
    QFETCH(ActivePanel, active);
    QFETCH(ActivePanel, clicked);
    QFETCH(Edge, edge);
    Fixture fixture;
    // Per the comment, this puts weather first. The active panel is also set before the view
    // exists, so the panel opens straight onto it.
    fixture.panelOrder.reorder({7}, 0); // weather first
    fixture.state.setActivePanel(active);
    auto view = makeView(
        fixture, labelRoutes({ActivePanel::media, ActivePanel::weather, ActivePanel::notes}));
    // Waits for the window to be exposed so the synthetic clicks below reach the tab buttons.
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*view);
    ExpandedPanelView* panel = view->expandedPanel();
    QCOMPARE(tabLabels(*panel), (QStringList{"Weather", "Media", "Notes"}));
    QPointer<QWidget> before = panel->currentPage();
    // The current page's resting geometry, against which the sliding pages are measured mid-switch
    // and after it.
    const QRect rest = before->geometry();

    QAbstractButton* tab = panel->tabButton(clicked);
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    QCOMPARE(fixture.state.panelTransitionEdge(), edge);
    QCOMPARE(fixture.state.activePanel(), clicked);
    QVERIFY(panel->tabButton(clicked)->isChecked());

    if (clicked == active) {
        QCOMPARE(panel->currentPage(), before.data());
        QVERIFY(!panel->isSwitching());
        return;
    }
    QWidget* entering = panel->currentPage();
    QCOMPARE(pageText(entering), ActivePanels::rawValue(clicked));
    QCOMPARE(panel->leavingPage(), before.data());
    panel->advanceAnimations(0.05);
    // Entering from `edge`, the old page leaving towards the other side.
    const int direction = edge == Edge::trailing ? 1 : -1;
    QVERIFY((entering->x() - rest.x()) * direction > 0);
    QVERIFY((before->x() - rest.x()) * direction < 0);
    settle(*view);
    QVERIFY(!before);
    // Once settled, the old page is destroyed and the new one sits at rest with no graphics effect
    // left over from the transition.
    QCOMPARE(entering->geometry(), rest);
    QVERIFY(!entering->graphicsEffect());
}

void NotchContentViewTest::hiddenActivePanelStillShown() {
    Fixture fixture;
    fixture.panelOrder.toggleVisibility(QStringLiteral("weather"));
    auto view = makeView(fixture, labelRoutes({ActivePanel::media, ActivePanel::weather}));
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*view);
    // As a hover widget's tap would do.
    fixture.state.setActivePanel(ActivePanel::weather);
    settle(*view);
    ExpandedPanelView* panel = view->expandedPanel();
    QCOMPARE(pageText(panel->currentPage()), QStringLiteral("weather"));
    QCOMPARE(tabLabels(*panel), QStringList{"Media"});
    // No tab is checked, since the active panel has none and media is not active.
    QVERIFY(!panel->tabButton(ActivePanel::media)->isChecked());
}

void NotchContentViewTest::everyPanelHidden() {
    Fixture fixture;
    // Hides every panel in the default order, so the tab row is empty.
    for (const PanelOrderManager::PanelEntry& entry : PanelOrderManager::defaultOrder())
        fixture.panelOrder.toggleVisibility(entry.id);
    auto view = makeView(fixture, labelRoutes({ActivePanel::media, ActivePanel::weather}));
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*view);
    ExpandedPanelView* panel = view->expandedPanel();
    QVERIFY(tabLabels(*panel).isEmpty());
    // With no visible tabs the active panel still shows its page.
    QCOMPARE(pageText(panel->currentPage()), QStringLiteral("media"));
    QVERIFY(panel->currentPage()->isVisible());

    // The divider right under the empty tab row, 16 pt in from both sides.
    QCOMPARE(panel->divider()->y(), 36);
    const QImage image = painted(*view);
    const int y = panel->divider()->y();
    const QRgb line = image.pixel(300, y);
    QVERIFY(qRed(line) > 15 && qRed(line) < 40);
    // The panel starts at x = 17 and the divider is inset 16, so it begins at column 33: column 31
    // is plain black and column 35 is on the grey line.
    QVERIFY(isOpaqueBlack(image.pixel(17 + 14, y)));
    QVERIFY(qRed(image.pixel(17 + 18, y)) > 15);
}

void NotchContentViewTest::unroutedActivePanelLeavesAreaEmpty() {
    Fixture fixture;
    // Battery is active but not among the routes below, so the panel has no page to show.
    fixture.state.setActivePanel(ActivePanel::battery);
    auto view = makeView(fixture, labelRoutes({ActivePanel::media, ActivePanel::weather}));
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*view);
    ExpandedPanelView* panel = view->expandedPanel();
    QVERIFY(!panel->currentPage());
    QCOMPARE(tabLabels(*panel), (QStringList{"Media", "Weather"}));

    QAbstractButton* tab = panel->tabButton(ActivePanel::weather);
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    settle(*view);
    // Clicking a routed tab recovers from the empty area by routing that panel's page.
    QCOMPARE(pageText(panel->currentPage()), QStringLiteral("weather"));
}

void NotchContentViewTest::settingsPanelShowsPlaceholder() {
    Fixture fixture;
    fixture.state.setActivePanel(ActivePanel::settings);
    // Uses the production routes, since the settings placeholder is built there and not by
    // labelRoutes.
    auto view = makeView(fixture, PanelRoutes::production());
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*view);
    ExpandedPanelView* panel = view->expandedPanel();
    // The settings panel never has a tab, but its page is shown.
    QVERIFY(!tabLabels(*panel).contains(QStringLiteral("Settings")));
    const auto* title =
        panel->currentPage()->findChild<QLabel*>(QStringLiteral("placeholderTitle"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Settings"));
    // The title is plain text, so its content is never read as rich text.
    QCOMPARE(title->textFormat(), Qt::PlainText);
}

void NotchContentViewTest::contextMenuOpensSettings() {
    Fixture fixture;
    int opened = 0;
    auto view = makeView(fixture, labelRoutes({ActivePanel::media}), QSize(600, 400),
                         [&opened] { ++opened; });
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*view);
    ExpandedPanelView* panel = view->expandedPanel();

    // A secondary click on an empty part of the panel: above the page.
    QWidget* area = panel->panelArea();
    // (20, 4) in the panel area lies above the page, so the event reaches the panel's own handler
    // instead of the page.
    const QPoint position(20, 4);
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, area->mapToGlobal(position));
    QApplication::sendEvent(area, &event);
    auto* menu = panel->findChild<QMenu*>();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Settings..."));

    // In the notch's colours: dark, with light text, rounded, and a ticked
    // item (one of a group too) in the accent colour.
    auto* faces = new QActionGroup(menu);
    QAction* ticked = menu->addAction(QStringLiteral("Ring"));
    ticked->setCheckable(true);
    ticked->setChecked(true);
    faces->addAction(ticked);
    // Waits until the menu is actually shown before grabbing its pixels.
    QTRY_VERIFY(menu->isVisible());
    const QImage image = menu->grab().toImage();
    const QColor accent = fixture.theme.accentColor();
    const QRect tickedRow = menu->actionGeometry(ticked);
    int accentPixels = 0;
    for (int y = tickedRow.top(); y <= tickedRow.bottom(); ++y) {
        for (int x = tickedRow.left(); x < tickedRow.left() + 30; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Counts strongly coloured pixels near the accent hue in the first 30 columns of the
            // ticked row. Greys are excluded by the saturation test, and more than 5 are required
            // so a stray blended pixel is not enough.
            accentPixels += std::abs(pixel.hue() - accent.hue()) < 12 && pixel.saturation() > 100 &&
                                    pixel.value() > 100
                                ? 1
                                : 0;
        }
    }
    QVERIFY(accentPixels > 5);
    // A pixel three rows above the bottom in the middle samples the menu's background away from
    // its items.
    const QColor middle = image.pixelColor(image.width() / 2, image.height() - 3);
    QVERIFY2(middle.lightness() < 60, qPrintable(middle.name()));
    int lightText = 0;
    for (int x = 0; x < image.width(); ++x)
        lightText += image.pixelColor(x, menu->actionGeometry(menu->actions().first()).center().y())
                                 .lightness() > 150
                         ? 1
                         : 0;
    QVERIFY(lightText > 0);
    QVERIFY(!menu->mask().isEmpty());
    // The mask keeps the top centre but drops both extreme corners, so the menu's corners are cut
    // round.
    QVERIFY(menu->mask().contains(QPoint(image.width() / 2, 1)));
    QVERIFY(!menu->mask().contains(QPoint(0, 0)));
    QVERIFY(!menu->mask().contains(QPoint(menu->width() - 1, menu->height() - 1)));
    // A window outside the notch keeps the desktop's menus.
    QWidget elsewhere;
    auto* plain = new QMenu(&elsewhere);
    plain->addAction(QStringLiteral("Item"));
    plain->ensurePolished();
    // A menu under an unrelated top-level gets a different style and no mask, so the notch styling
    // stays on the notch's own menus.
    QVERIFY(plain->style() != menu->style());
    QVERIFY(plain->mask().isEmpty());

    // Triggering Settings... calls the openSettings callback passed to the view exactly once.
    menu->actions().first()->trigger();
    QCOMPARE(opened, 1);
    menu->close();
}

void NotchContentViewTest::rightClickOpensTheNotchMenuInEveryState_data() {
    QTest::addColumn<NotchExpandedState>("state");
    QTest::newRow("closed notch") << NotchExpandedState::collapsed;
    QTest::newRow("hover bar") << NotchExpandedState::hovering;
    QTest::newRow("expanded panel") << NotchExpandedState::expanded;
}

void NotchContentViewTest::rightClickOpensTheNotchMenuInEveryState() {
    // The General page sends users without a tray icon here for Settings.
    QFETCH(NotchExpandedState, state);
    Fixture fixture;
    int opened = 0;
    // Hosted inside a NotchPanel so the click goes through the panel window, as it does in use.
    Hosted hosted(fixture, labelRoutes({ActivePanel::media}), QSize(600, 240),
                  [&opened] { ++opened; });
    QVERIFY(QTest::qWaitForWindowExposed(&hosted.panel));
    fixture.state.setExpandedState(state);
    settle(*hosted.view);

    // A right-click in the middle of the notch, through its window.
    const QPoint at =
        hosted.view->mapTo(&hosted.panel, hosted.view->surfaceRect().center().toPoint());
    // Sending to the QWindow runs the click through Qt's normal input delivery, so whichever
    // widget is under that point gets the right button.
    QTest::mouseClick(hosted.panel.windowHandle(), Qt::RightButton, {}, at);
    // The menu is looked up as the active popup because it is opened by the right-click and not
    // found as a child.
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("notchMenu"));
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Settings..."));
    // The menu opens at the global position of the click.
    QCOMPARE(menu->pos(), hosted.panel.mapToGlobal(at));
    // In the notch's colours: dark, with light text.
    const QImage image = menu->grab().toImage();
    QVERIFY(image.pixelColor(image.width() / 2, image.height() - 3).lightness() < 60);
    const int row = menu->actionGeometry(menu->actions().first()).center().y();
    int lightText = 0;
    for (int x = 0; x < image.width(); ++x)
        lightText += image.pixelColor(x, row).lightness() > 150 ? 1 : 0;
    QVERIFY(lightText > 0);
    // A right-click opens the menu without changing the notch's expanded state.
    QCOMPARE(fixture.state.expandedState(), state);

    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(menu->actions().first()).center());
    QCOMPARE(opened, 1);
    // Choosing the item closes the menu; QTRY_VERIFY waits until the menu object is gone.
    QTRY_VERIFY(!menu);
}

void NotchContentViewTest::tabBarLightsTheHoveredTab() {
    Fixture fixture;
    Hosted hosted(fixture,
                  labelRoutes({ActivePanel::media, ActivePanel::weather, ActivePanel::calendar}),
                  QSize(600, 240));
    QVERIFY(QTest::qWaitForWindowExposed(&hosted.panel));
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*hosted.view);
    ExpandedPanelView* panel = hosted.view->expandedPanel();
    QAbstractButton* weather = panel->tabButton(ActivePanel::weather);
    QAbstractButton* calendar = panel->tabButton(ActivePanel::calendar);
    // Media is active, so neither tab under test is checked and both start unlit.
    QVERIFY(!weather->isChecked() && !calendar->isChecked());
    // Beside the symbol, inside the tab's rounded rectangle, over the black notch.
    const auto shade = [&hosted](QAbstractButton* tab) {
        // Samples 4 pixels in from the tab's left edge at half its height, mapped into the panel;
        // each call grabs the whole panel afresh so it sees the current hover state.
        const QPoint at = tab->mapTo(&hosted.panel, QPoint(4, tab->height() / 2));
        return hosted.panel.grab().toImage().pixelColor(at).lightness();
    };
    const int unlit = shade(weather);
    QCOMPARE(shade(calendar), unlit);

    QTest::mouseMove(weather, weather->rect().center());
    QTRY_VERIFY(weather->underMouse());
    // Hovering must brighten the hovered tab by more than 10 lightness while the other stays
    // exactly unlit.
    QVERIFY(shade(weather) > unlit + 10);
    QCOMPARE(shade(calendar), unlit);

    QTest::mouseMove(calendar, calendar->rect().center());
    QTRY_VERIFY(calendar->underMouse());
    QVERIFY(shade(calendar) > unlit + 10);
    // Moving to another tab returns the first to the unlit shade.
    QCOMPARE(shade(weather), unlit);
}

void NotchContentViewTest::idleOnceEverythingSettles() {
    Fixture fixture;
    auto view = makeView(fixture, labelRoutes({ActivePanel::media, ActivePanel::weather}));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // Lists the class names of the objects owning active timers under the view, so a failure shows
    // which object is still animating. Timers outside the view's children are not checked.
    auto running = [&view] {
        QStringList names;
        for (const QTimer* timer : view->findChildren<QTimer*>()) {
            if (timer->isActive())
                names.append(timer->parent()->metaObject()->className());
        }
        return names;
    };
    QCOMPARE(running(), QStringList());

    fixture.state.setExpandedState(NotchExpandedState::hovering);
    // A state change starts at least one timer.
    QVERIFY(!running().isEmpty());
    settle(*view);
    QCOMPARE(running(), QStringList());

    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*view);
    QAbstractButton* tab = view->expandedPanel()->tabButton(ActivePanel::weather);
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    // A tab switch is started and then the HUD is shown while the panel is open, so several
    // animations overlap before settle.
    QVERIFY(view->expandedPanel()->isSwitching());
    fixture.state.setHudType(HUDType::brightness);
    fixture.state.setIsHUDVisible(true);
    settle(*view);
    QCOMPARE(running(), QStringList());

    fixture.state.setIsHUDVisible(false);
    fixture.state.setExpandedState(NotchExpandedState::collapsed);
    settle(*view);
    QCOMPARE(running(), QStringList());
    QVERIFY(!view->surfaceAnimator()->isAnimating());
}

void NotchContentViewTest::keepsThePanelMaskedToTheOutline() {
    // Without a compositor the panel window is cut to the surface.
    Fixture fixture;
    NotchPanel panel(nullptr);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new NotchContentView(fixture.managers(), PanelRoutes(), HoverWidgetViews());
    layout->addWidget(view);
    panel.resize(300, 100);
    panel.show();
    // The mask is applied only when the panel reports no compositor, so the test skips otherwise.
    if (!panel.usesShapeMask())
        QSKIP("a compositor is running: the panel is translucent, not masked");
    QVERIFY(panel.mask().contains(QPoint(150, 16)));
    QVERIFY(!panel.mask().contains(QPoint(150, 40)));
    // (150, 40) is below the 32-high notch and (61, 31) falls in its rounded bottom-left corner,
    // so both are outside the mask.
    QVERIFY(!panel.mask().contains(QPoint(61, 31)));

    fixture.state.setExpandedState(NotchExpandedState::hovering);
    settle(*view);
    QVERIFY(panel.mask().contains(QPoint(150, 60)));
    QVERIFY(panel.mask().contains(QPoint(view->surfaceRect().left() + 2, 0)));
    // Two columns into the surface, row 0 is inside the flare's top but row 30 is in the clear
    // area beside the flare.
    QVERIFY(!panel.mask().contains(QPoint(view->surfaceRect().left() + 2, 30)));
}

void NotchContentViewTest::maskedEdgesFadeIntoBlack_data() {
    QTest::addColumn<NotchExpandedState>("state");
    QTest::newRow("collapsed") << NotchExpandedState::collapsed;
    QTest::newRow("hovering") << NotchExpandedState::hovering;
    QTest::newRow("expanded") << NotchExpandedState::expanded;
}

void NotchContentViewTest::maskedEdgesFadeIntoBlack() {
    // Without a compositor the mask is hard-edged and the outline's soft edge
    // shows inside it: those pixels must be shades of the notch (black, and
    // the faint hairline), never a blend with a light window background.
    QFETCH(NotchExpandedState, state);
    Fixture fixture;
    Hosted hosted(fixture, PanelRoutes(), QSize(600, 240));
    if (!hosted.panel.usesShapeMask())
        QSKIP("a compositor is running: the panel is translucent, not masked");
    fixture.state.setExpandedState(state);
    settle(*hosted.view);

    const QImage image = hosted.panel.grab().toImage();
    const QRegion mask = hosted.panel.mask();
    const QPainterPath outline = hosted.view->surfaceOutline();
    int edgePixels = 0;
    // Visits every pixel in the mask. Pixels wholly inside the outline are skipped, so only those
    // the outline crosses, its antialiased edge, are checked to be dark.
    for (const QRect& rect : mask) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (outline.contains(QRectF(x, y, 1, 1)))
                    continue; // wholly inside: whatever the views draw
                ++edgePixels;
                const QColor pixel = image.pixelColor(x, y);
                QVERIFY2(
                    std::max({pixel.red(), pixel.green(), pixel.blue()}) < 60,
                    qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(pixel.name())));
            }
        }
    }
    // Ensures some edge pixels were actually checked, so an empty or outline-shaped mask cannot
    // pass without testing anything.
    QVERIFY(edgePixels > 0);
}

void NotchContentViewTest::partRepaintsDrawWhatAWholeRepaintDraws_data() {
    QTest::addColumn<bool>("inPanel");
    QTest::addColumn<bool>("fromTopLeft"); // or from the surface's bottom centre
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QSize>("size");
    // A hover widget's frame well inside the body, one that comes within a
    // pixel of the hairline, one whose last row it is, one across it and one
    // across a flare.
    for (const bool inPanel : {true, false}) {
        const char* host = inPanel ? "panel" : "bare view";
        // Offsets are from the anchor. For a 68-high surface from row 0, the bottom-centre anchor
        // is row 68, so "inside" covers rows 24–39, "by the hairline" 50–65, "on" 52–67, and
        // "across" 60–75.
        QTest::addRow("%s, inside", host) << inPanel << false << QPoint(-10, -44) << QSize(20, 16);
        QTest::addRow("%s, by the hairline", host)
            << inPanel << false << QPoint(-10, -18) << QSize(20, 16);
        QTest::addRow("%s, on the hairline", host)
            << inPanel << false << QPoint(-10, -16) << QSize(20, 16);
        QTest::addRow("%s, across the hairline", host)
            << inPanel << false << QPoint(-10, -8) << QSize(20, 16);
        QTest::addRow("%s, across a flare", host)
            << inPanel << true << QPoint(-4, 2) << QSize(30, 30);
    }
}

void NotchContentViewTest::partRepaintsDrawWhatAWholeRepaintDraws() {
    // A repaint of a small part (a visualiser's frame) skips what it can:
    // the pixels stay those of a repaint of the whole.
    QFETCH(bool, inPanel);
    QFETCH(bool, fromTopLeft);
    QFETCH(QPoint, offset);
    QFETCH(QSize, size);
    Fixture fixture;
    Hosted hosted(fixture, PanelRoutes(), QSize(600, 240));
    QWidget* target = &hosted.panel;
    std::unique_ptr<NotchContentView> bare;
    if (!inPanel) {
        bare = makeView(fixture, PanelRoutes(), QSize(600, 240));
        target = bare.get();
    }
    // The view whose state is driven; target is the widget that gets grabbed, either the panel or
    // the bare view.
    auto* view = inPanel ? hosted.view : bare.get();
    fixture.state.setExpandedState(NotchExpandedState::hovering);
    settle(*view);
    QVERIFY(view->hasBorder());

    const QRect surface = view->surfaceRect().toAlignedRect();
    const QPoint anchor =
        fromTopLeft ? surface.topLeft() : QPoint(surface.center().x(), surface.bottom() + 1);
    const QRect part(anchor + offset, size);
    // Checks that every case touches the surface, so each one exercises the outline drawing.
    QVERIFY(surface.intersects(part));
    // Crops a grab of the whole widget to the part and compares it with a grab of only that part,
    // which repaints just that region.
    const QImage whole = target->grab().toImage().copy(part);
    const QImage piece = target->grab(part).toImage();
    // The two grabs may differ in image format, so the part's image is converted before the pixel
    // comparison.
    QCOMPARE(piece.convertToFormat(whole.format()), whole);
}

void NotchContentViewTest::tooltipsShowWithoutTheKeyboard() {
    // The panel never takes the keyboard for the media panel; its tab labels
    // still show when the pointer rests on a tab.
    Fixture fixture;
    Hosted hosted(fixture, labelRoutes({ActivePanel::media, ActivePanel::weather}),
                  QSize(600, 240));
    QVERIFY(QTest::qWaitForWindowExposed(&hosted.panel));
    fixture.state.setExpandedState(NotchExpandedState::expanded);
    settle(*hosted.view);
    // Another window has the keyboard.
    QWidget other;
    other.show();
    // Gives the keyboard to another window, so the notch panel is not active while the tooltip is
    // tested.
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(other.isActiveWindow());
    QVERIFY(!hosted.panel.isActiveWindow());

    QAbstractButton* tab = hosted.view->expandedPanel()->tabButton(ActivePanel::weather);
    QTest::mouseMove(tab, tab->rect().center());
    // Waits up to 3 s for the tooltip to appear after the pointer rests on the tab.
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 3000);
    QCOMPARE(QToolTip::text(), QStringLiteral("Weather"));
    // In the notch's colours, not the desktop's pale tooltip.
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Finds Qt's tooltip widget by its object name among the top-level widgets.
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            tip = widget;
    }
    QVERIFY(tip);
    const QImage image = tip->grab().toImage();
    const QColor inside = image.pixelColor(3, image.height() / 2);
    QVERIFY2(inside.lightness() < 60, qPrintable(inside.name()));
    // The tooltip's top-left corner is outside its mask, so its corners are cut round.
    QVERIFY(!tip->mask().contains(QPoint(0, 0)));
    // Hides the tooltip so it does not carry over into later tests.
    QToolTip::hideText();
}

// Supplies the test executable's entry point for this class; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
TARVELO_TEST_MAIN(NotchContentViewTest)
#include "tst_notchcontentview.moc"
