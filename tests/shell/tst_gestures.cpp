/*
 * Tests GestureManager, which turns ScrollEvent values and outside clicks into NotchState changes,
 * panel switches and media or location commands. Fixture wires the manager to settings,
 * NotchState, PanelOrderManager and a fake input monitor. It injects a clock read from the now
 * field and four commands that record their names in order. Thresholds and cooldown come from the
 * settings and are clamped. Vertical scrolls expand or collapse the notch. Horizontal swipes skip
 * tracks while hovering, and while expanded they switch panels or act on the panel, depending on
 * the zone. Scrolls over lists and momentum runs are held back from collapsing.
 */
#include "core/PanelOrderManager.h"
#include "fakes/FakePlatform.h"
#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "shell/GestureManager.h"
#include "support/UserDefaults.h"

#include <QSignalSpy>
#include <QWheelEvent>
#include <QWidget>

namespace {

// Members are built in declaration order, so the settings exist before the state, the panel order
// and the manager that read them.
struct Fixture {
    // A fresh settings file per Fixture means every threshold starts at its default, and all
    // panels start visible.
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    NotchState state{&defaults};
    PanelOrderManager panels{&defaults};
    FakeInputMonitor input;
    GestureManager gestures{&state, &panels, &defaults, &input};
    QStringList commands;
    // Milliseconds on the injected clock. Only the list-scroll test moves it.
    qint64 now = 0;

    Fixture() {
        // The manager reads time only through this lambda, so advancing now is how tests space out
        // scrolls.
        gestures.setClock([this] { return now; });
        // The four commands are given in this order: previous track, next track, previous
        // location, next location. Each one records its name, so a test can compare which fired
        // and in what order.
        gestures.setCommands(
            {[this] { commands << "previousTrack"; }, [this] { commands << "nextTrack"; },
             [this] { commands << "previousLocation"; }, [this] { commands << "nextLocation"; }});
    }
    // A locationY of 0 lies below the top zone of a 220-high window, so default swipes act on the
    // panel rather than switching it.
    void scroll(double dx, double dy, bool momentum = false, double locationY = 0,
                std::optional<double> height = 220) {
        ScrollEvent e;
        e.deltaX = dx;
        e.deltaY = dy;
        e.isMomentum = momentum;
        e.locationY = locationY;
        e.windowHeight = height;
        gestures.handleScrollWheel(e);
    }
};
} // namespace

// Lets NotchExpandedState be used as a QTest column type and with QFETCH.
Q_DECLARE_METATYPE(NotchExpandedState)

class GestureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verticalScroll_data();
    void verticalScroll();
    void thresholdsFollowSettings_data();
    void thresholdsFollowSettings();
    void horizontalTestUsesRatio();
    void hoveringSwipeSkipsTracksWithCooldown();
    void expandedSwipesByZoneAndPanel_data();
    void expandedSwipesByZoneAndPanel();
    void panelSwitchWrapsAndSetsEdge();
    void panelSwitchBlocksTrackSwipes();
    void panelSwitchWithHiddenActivePanelOnlyStartsCooldowns();
    void panelSwitchWithNoVisiblePanelsDoesNothing();
    void panelSwitchStepsThroughTabs();
    void listsKeepTheirScrolls_data();
    void listsKeepTheirScrolls();
    void clickElsewhereCollapsesOnlyExpanded();
    void wheelEventsBecomePoints_data();
    void wheelEventsBecomePoints();
};

// Rows are the start state, vertical delta, momentum flag, reverse setting and expected state, at
// the default vertical threshold of 5.
void GestureTest::verticalScroll_data() {
    QTest::addColumn<NotchExpandedState>("from");
    QTest::addColumn<double>("dy");
    QTest::addColumn<bool>("momentum");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<NotchExpandedState>("to");
    using S = NotchExpandedState;
    // At the default threshold, -5 is not enough to collapse the hover bar, and -6 is.
    QTest::newRow("-5 does nothing while hovering")
        << S::hovering << -5.0 << false << false << S::hovering;
    // Expansion lies between 2 and 3 points. It does not use the same threshold as collapsing.
    QTest::newRow("+2 does nothing") << S::collapsed << 2.0 << false << false << S::collapsed;
    QTest::newRow("+3 expands collapsed") << S::collapsed << 3.0 << false << false << S::expanded;
    QTest::newRow("+3 expands hovering") << S::hovering << 3.0 << false << false << S::expanded;
    QTest::newRow("momentum expands too") << S::hovering << 3.0 << true << false << S::expanded;
    QTest::newRow("-6 collapses hover bar")
        << S::hovering << -6.0 << false << false << S::collapsed;
    // An expanded panel needs more than the hover bar: -6 keeps it and -18 collapses it.
    QTest::newRow("-6 keeps expanded panel")
        << S::expanded << -6.0 << false << false << S::expanded;
    QTest::newRow("-18 collapses expanded")
        << S::expanded << -18.0 << false << false << S::collapsed;
    QTest::newRow("-18 collapses fullExpanded")
        << S::fullExpanded << -18.0 << false << false << S::collapsed;
    // Momentum can expand, but it never collapses an expanded panel.
    QTest::newRow("-18 momentum keeps expanded")
        << S::expanded << -18.0 << true << false << S::expanded;
    // Reversing flips the sign, so -3 expands and +6 collapses the hover bar.
    QTest::newRow("reversed: -3 expands") << S::collapsed << -3.0 << false << true << S::expanded;
    QTest::newRow("reversed: +6 collapses hover")
        << S::hovering << 6.0 << false << true << S::collapsed;
    // A large scroll down on an expanded panel has no further state to go to.
    QTest::newRow("down while expanded stays")
        << S::expanded << 30.0 << false << false << S::expanded;
}

// Every row starts from a fresh Fixture, so settings from one row cannot reach another.
void GestureTest::verticalScroll() {
    QFETCH(NotchExpandedState, from);
    QFETCH(double, dy);
    QFETCH(bool, momentum);
    QFETCH(bool, reverse);
    QFETCH(NotchExpandedState, to);
    Fixture f;
    f.defaults.setBool("reverseScrollDirection", reverse);
    f.state.setExpandedState(from);
    f.scroll(0, dy, momentum);
    QCOMPARE(f.state.expandedState(), to);
}

// Rows give a settings key, the stored value (an invalid QVariant meaning absent) and the
// threshold or cooldown in seconds the manager must report.
void GestureTest::thresholdsFollowSettings_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("expected");
    // Vertical sensitivity defaults to 5 and is clamped to the range 2 to 30.
    QTest::newRow("scroll absent") << "scrollSensitivity" << QVariant() << 5.0;
    QTest::newRow("scroll 1 -> 2") << "scrollSensitivity" << QVariant(1.0) << 2.0;
    QTest::newRow("scroll 50 -> 30") << "scrollSensitivity" << QVariant(50.0) << 30.0;
    // A negative value or a stored string falls back to the default instead of being clamped or
    // parsed, so "9" gives 5.
    QTest::newRow("scroll -3 -> default") << "scrollSensitivity" << QVariant(-3.0) << 5.0;
    QTest::newRow("scroll text -> default") << "scrollSensitivity" << QVariant("9") << 5.0;
    QTest::newRow("swipe 3 -> 5") << "horizontalSwipeSensitivity" << QVariant(3.0) << 5.0;
    // Swipe sensitivity clamps to 5 to 40. A stored 0 gives 15, the same value as an unset key.
    QTest::newRow("swipe 0 -> 15") << "horizontalSwipeSensitivity" << QVariant(0.0) << 15.0;
    QTest::newRow("swipe 99 -> 40") << "horizontalSwipeSensitivity" << QVariant(99.0) << 40.0;
    // The cooldown clamps to 0.1 to 1 second and defaults to 0.4.
    QTest::newRow("cooldown 0.05 -> 0.1") << "swipeCooldown" << QVariant(0.05) << 0.1;
    QTest::newRow("cooldown 2 -> 1") << "swipeCooldown" << QVariant(2.0) << 1.0;
    QTest::newRow("cooldown absent") << "swipeCooldown" << QVariant() << 0.4;
}

void GestureTest::thresholdsFollowSettings() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(double, expected);
    Fixture f;
    // Only doubles and strings are written. An invalid QVariant leaves the key absent.
    if (stored.typeId() == QMetaType::Double)
        f.defaults.setDouble(key, stored.toDouble());
    else if (stored.typeId() == QMetaType::QString)
        f.defaults.setString(key, stored.toString());
    // The key picks which getter to compare. Any key other than the first two is read as the
    // cooldown.
    const double actual = key == "scrollSensitivity"            ? f.gestures.verticalThreshold()
                          : key == "horizontalSwipeSensitivity" ? f.gestures.horizontalThreshold()
                                                                : f.gestures.cooldownSeconds();
    QCOMPARE(actual, expected);

    // The clamped values are the ones that act: sensitivity 1 collapses the hover
    // bar beyond 2 points and the expanded panel beyond 7.
    if (key == "scrollSensitivity" && stored == QVariant(1.0)) {
        f.state.setExpandedState(NotchExpandedState::hovering);
        f.scroll(0, -2.5);
        QCOMPARE(f.state.expandedState(), NotchExpandedState::collapsed);
        f.state.setExpandedState(NotchExpandedState::expanded);
        f.scroll(0, -6.9);
        QCOMPARE(f.state.expandedState(), NotchExpandedState::expanded);
        f.scroll(0, -7.1);
        QCOMPARE(f.state.expandedState(), NotchExpandedState::collapsed);
    }
}

// The horizontal test compares |dx| with 1.5 times |dy|.
void GestureTest::horizontalTestUsesRatio() {
    Fixture f;
    f.state.setExpandedState(NotchExpandedState::hovering);
    // 20 is not more than 1.5 x 14: vertical (and -14 collapses the hover bar).
    f.scroll(20, -14);
    QVERIFY(f.commands.isEmpty());
    QCOMPARE(f.state.expandedState(), NotchExpandedState::collapsed);
    f.state.setExpandedState(NotchExpandedState::hovering);
    // 20 is more than 1.5 x 13 = 19.5, so this is a swipe. A positive dx gives previousTrack, and
    // the hover state stays.
    f.scroll(20, 13);
    QCOMPARE(f.commands, QStringList{"previousTrack"});
    QCOMPARE(f.state.expandedState(), NotchExpandedState::hovering);

    // While collapsed a horizontal swipe does nothing, not even as a vertical scroll.
    Fixture g;
    // The vertical part, 4, is below the expansion point, and the swipe is not read as a vertical
    // scroll.
    g.scroll(-30, 4);
    QVERIFY(g.commands.isEmpty());
    QCOMPARE(g.state.expandedState(), NotchExpandedState::collapsed);
}

// A hovering swipe of 20 passes the default horizontal threshold of 15. A negative dx skips
// forward.
void GestureTest::hoveringSwipeSkipsTracksWithCooldown() {
    Fixture f;
    f.state.setExpandedState(NotchExpandedState::hovering);
    // A momentum swipe fires nothing and does not start the cooldown, so the next real swipe still
    // acts.
    f.scroll(-20, 0, true);
    QVERIFY(f.commands.isEmpty()); // momentum is ignored
    f.scroll(-20, 0);
    // The track cooldown started by the first swipe blocks this one.
    f.scroll(20, 0);
    QCOMPARE(f.commands, QStringList{"nextTrack"});
    QVERIFY(f.gestures.isCooldownRunning(GestureManager::Cooldown::track));
    // endCooldown lets a test clear a cooldown without waiting, so the next swipe fires
    // previousTrack.
    f.gestures.endCooldown(GestureManager::Cooldown::track);
    f.scroll(20, 0);
    QCOMPARE(f.commands, (QStringList{"nextTrack", "previousTrack"}));

    // The cooldown ends by itself after its duration.
    f.defaults.setDouble("swipeCooldown", 0.1);
    // The cooldown is cleared so that the next swipe starts a new one with the 0.1 second setting
    // just written.
    f.gestures.endCooldown(GestureManager::Cooldown::track);
    f.scroll(20, 0);
    QVERIFY(f.gestures.isCooldownRunning(GestureManager::Cooldown::track));
    // Waits up to 2000 ms in real time for the cooldown to run out without endCooldown.
    QTRY_VERIFY_WITH_TIMEOUT(!f.gestures.isCooldownRunning(GestureManager::Cooldown::track), 2000);
}

// The rows give the active panel, the pointer height measured up from the window's bottom, the
// command expected (empty for none) and the panel expected afterwards.
void GestureTest::expandedSwipesByZoneAndPanel_data() {
    QTest::addColumn<ActivePanel>("panel");
    QTest::addColumn<double>("locationY");
    QTest::addColumn<QString>("command");
    QTest::addColumn<ActivePanel>("panelAfter");
    // The window is 220 high: the top 70 points start above 150.
    QTest::newRow("top zone switches on calendar")
        << ActivePanel::calendar << 200.0 << "" << ActivePanel::time;
    // 151 is just above 150, so it counts as the top zone. The next panel after media in the
    // default order is the file shelf.
    QTest::newRow("top zone switches on media")
        << ActivePanel::media << 151.0 << "" << ActivePanel::fileShelf;
    QTest::newRow("mirror below switches")
        << ActivePanel::mirror << 100.0 << "" << ActivePanel::notes;
    QTest::newRow("media below skips")
        << ActivePanel::media << 100.0 << "nextTrack" << ActivePanel::media;
    QTest::newRow("weather below cycles")
        << ActivePanel::weather << 100.0 << "nextLocation" << ActivePanel::weather;
    // Exactly 150 is still below the top zone, and a calendar panel has no swipe action there.
    QTest::newRow("calendar below ignores")
        << ActivePanel::calendar << 150.0 << "" << ActivePanel::calendar;
}

// Each swipe is a -20 scroll, which passes the default horizontal threshold of 15.
void GestureTest::expandedSwipesByZoneAndPanel() {
    QFETCH(ActivePanel, panel);
    QFETCH(double, locationY);
    QFETCH(QString, command);
    QFETCH(ActivePanel, panelAfter);
    Fixture f;
    f.state.setExpandedState(NotchExpandedState::expanded);
    f.state.setActivePanel(panel);
    // The swipe is -20, which moves forward: to the next panel in the top zone, or the next track
    // or location below it.
    f.scroll(-20, 0, false, locationY);
    QCOMPARE(f.commands, command.isEmpty() ? QStringList() : QStringList{command});
    QCOMPARE(f.state.activePanel(), panelAfter);
}

// Toggling every other panel hides it, leaving media, calendar and weather in that order.
void GestureTest::panelSwitchWrapsAndSetsEdge() {
    Fixture f;
    // Only media, calendar and weather are shown.
    for (const char* id : {"fileShelf", "time", "battery", "clipboard", "systemMonitor", "pomodoro",
                           "todo", "mirror", "notes", "stockTicker"})
        f.panels.toggleVisibility(id);
    f.state.setExpandedState(NotchExpandedState::expanded);
    f.state.setActivePanel(ActivePanel::calendar);
    QSignalSpy edges(&f.state, &NotchState::panelTransitionEdgeChanged);

    // From calendar a forward swipe reaches weather. The edge is set to trailing for a forward
    // move.
    f.scroll(-20, 0, false, 200);
    QCOMPARE(f.state.activePanel(), ActivePanel::weather);
    QCOMPARE(f.state.panelTransitionEdge(), Edge::trailing);

    // A panel switch starts the tab cooldown. It is cleared before each further switch.
    f.gestures.endCooldown(GestureManager::Cooldown::tab);
    f.scroll(-20, 0, false, 200);
    QCOMPARE(f.state.activePanel(), ActivePanel::media); // wraps to the first

    f.gestures.endCooldown(GestureManager::Cooldown::tab);
    // A backward swipe from media wraps to the last visible panel, weather, and sets the leading
    // edge.
    f.scroll(20, 0, false, 200);
    QCOMPARE(f.state.activePanel(), ActivePanel::weather); // and back to the last
    QCOMPARE(f.state.panelTransitionEdge(), Edge::leading);

    // One visible panel: a swipe selects the same panel again.
    f.panels.toggleVisibility("media");
    f.panels.toggleVisibility("calendar");
    f.gestures.endCooldown(GestureManager::Cooldown::tab);
    // Media and calendar are toggled off, leaving only weather. The swipe re-selects it instead of
    // doing nothing.
    f.scroll(-20, 0, false, 200);
    QCOMPARE(f.state.activePanel(), ActivePanel::weather);
}

// A short 0.1 second cooldown lets the test wait for it to end.
void GestureTest::panelSwitchBlocksTrackSwipes() {
    Fixture f;
    f.defaults.setDouble("swipeCooldown", 0.1);
    f.state.setExpandedState(NotchExpandedState::expanded);
    f.state.setActivePanel(ActivePanel::stockTicker);
    // The stock ticker is last in the default order, so a forward swipe wraps to media.
    f.scroll(-20, 0, false, 200); // wraps to media
    QCOMPARE(f.state.activePanel(), ActivePanel::media);
    QVERIFY(f.gestures.isCooldownRunning(GestureManager::Cooldown::track));
    QVERIFY(f.gestures.isCooldownRunning(GestureManager::Cooldown::weather));
    // A below-zone swipe on media would skip a track, but the track cooldown started by the panel
    // switch holds it back.
    f.scroll(-20, 0, false, 100);
    QVERIFY(f.commands.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!f.gestures.isCooldownRunning(GestureManager::Cooldown::track), 2000);
    // Once the track cooldown has ended, the same swipe fires nextTrack.
    f.scroll(-20, 0, false, 100);
    QCOMPARE(f.commands, QStringList{"nextTrack"});
}

// The active panel is hidden, so it has no place in the visible order to step from.
void GestureTest::panelSwitchWithHiddenActivePanelOnlyStartsCooldowns() {
    Fixture f;
    f.panels.toggleVisibility("weather");
    f.state.setExpandedState(NotchExpandedState::expanded);
    f.state.setActivePanel(ActivePanel::weather);
    // The swipe leaves weather selected but still starts the tab and track cooldowns.
    f.scroll(-20, 0, false, 200);
    QCOMPARE(f.state.activePanel(), ActivePanel::weather);
    QVERIFY(f.gestures.isCooldownRunning(GestureManager::Cooldown::tab));
    QVERIFY(f.gestures.isCooldownRunning(GestureManager::Cooldown::track));
}

// Every entry of the default order is toggled off, leaving no visible panel.
void GestureTest::panelSwitchWithNoVisiblePanelsDoesNothing() {
    Fixture f;
    for (const auto& entry : PanelOrderManager::defaultOrder())
        f.panels.toggleVisibility(entry.id);
    QVERIFY(f.panels.visiblePanels().isEmpty());
    f.state.setExpandedState(NotchExpandedState::expanded);
    f.state.setActivePanel(ActivePanel::mirror);
    // The first swipe is below the zone, where a mirror swipe would switch panels. The second is
    // in the top zone after clearing the tab cooldown.
    f.scroll(-20, 0, false, 100);
    f.gestures.endCooldown(GestureManager::Cooldown::tab);
    f.scroll(20, 0, false, 200);
    QCOMPARE(f.state.activePanel(), ActivePanel::mirror);
}

// When set, the tab list replaces the visible panels as the order that swipes step through.
void GestureTest::panelSwitchStepsThroughTabs() {
    Fixture f;
    // The tab bar offers only some of the visible panels.
    f.gestures.setTabPanels([] {
        return QList<ActivePanel>{ActivePanel::media, ActivePanel::clipboard, ActivePanel::notes};
    });
    f.state.setExpandedState(NotchExpandedState::expanded);
    f.state.setActivePanel(ActivePanel::clipboard);
    // Forward from clipboard is notes. Forward again wraps to media, and backward from media wraps
    // to notes.
    f.scroll(-20, 0, false, 200);
    QCOMPARE(f.state.activePanel(), ActivePanel::notes);
    f.gestures.endCooldown(GestureManager::Cooldown::tab);
    f.scroll(-20, 0, false, 200);
    QCOMPARE(f.state.activePanel(), ActivePanel::media);
    f.gestures.endCooldown(GestureManager::Cooldown::tab);
    f.scroll(20, 0, false, 200);
    QCOMPARE(f.state.activePanel(), ActivePanel::notes);
}

void GestureTest::listsKeepTheirScrolls_data() {
    // Scrolls in the expanded panel, in order: "L-20" a 20-point pull up that
    // a list under the pointer still takes, "E-20" one at a list's top, "M-20"
    // the same from a momentum run, "F-20" one over no list; "+100" lets
    // 100 ms pass.
    QTest::addColumn<QString>("scrolls");
    QTest::addColumn<bool>("collapses");
    // A list that takes the pull keeps it, even at -100.
    QTest::newRow("a list that still scrolls takes any pull") << "L-100" << false;
    QTest::newRow("one notch over no list") << "F-20" << true;
    QTest::newRow("one notch at a list's top") << "E-20" << false;
    // Two notches at a list's top, 100 ms apart, are not enough. A third within the same spacing
    // collapses.
    QTest::newRow("two quick notches at the top") << "E-20 +100 E-20" << false;
    QTest::newRow("three quick notches at the top") << "E-20 +100 E-20 +100 E-20" << true;
    // Notches 400 ms apart do not add up.
    QTest::newRow("three slow notches at the top") << "E-20 +400 E-20 +400 E-20" << false;
    // Top-of-list notches that continue, 50 ms apart, a run that began by scrolling the list do
    // not collapse, even when one lands over no list.
    QTest::newRow("the run that scrolled the list home goes on")
        << "L-20 +50 E-20 +50 E-20 +50 E-20 +50 E-20" << false;
    QTest::newRow("a notch over no list in that run") << "L-20 +50 F-20" << false;
    // A 500 ms pause ends the earlier run. Three quick notches at the top then collapse as in the
    // row above.
    QTest::newRow("after a pause, a new run at the top")
        << "L-20 +50 E-20 +500 E-20 +100 E-20 +100 E-20" << true;
    // Nine pulls of -6, 10 ms apart, total -54 at the list's top and collapse.
    QTest::newRow("a touchpad pull that builds up at the top")
        << QString("E-6 +10 ").repeated(9).trimmed() << true;
    // Momentum at a list's top never collapses, however many events arrive.
    QTest::newRow("momentum at the top") << "M-30 +10 M-30 +10 M-30" << false;
}

// Each step is either "+N", which advances the clock by N ms, or a letter followed by a signed
// delta, so "E-20" is a -20 scroll at a list's top.
void GestureTest::listsKeepTheirScrolls() {
    QFETCH(QString, scrolls);
    QFETCH(bool, collapses);
    Fixture f;
    // The clock starts at 10000 ms rather than 0.
    f.now = 10000;
    f.state.setExpandedState(NotchExpandedState::expanded);
    for (const QString& step : scrolls.split(QLatin1Char(' '))) {
        if (step.startsWith(QLatin1Char('+'))) {
            f.now += step.mid(1).toLongLong();
            continue;
        }
        ScrollEvent e;
        // mid(1) drops the letter, so "L-100" gives -100.
        e.deltaY = step.mid(1).toDouble();
        e.windowHeight = 220;
        e.listTakesScroll = step.startsWith(QLatin1Char('L'));
        // "M" steps are at the list's end and are momentum. "F" steps set neither list flag.
        e.atListEnd = step.startsWith(QLatin1Char('E')) || step.startsWith(QLatin1Char('M'));
        e.isMomentum = step.startsWith(QLatin1Char('M'));
        f.gestures.handleScrollWheel(e);
    }
    QCOMPARE(f.state.expandedState(),
             collapses ? NotchExpandedState::collapsed : NotchExpandedState::expanded);
}

// The fake input monitor records one start, made when the manager was built. Its click stands in
// for a click outside the notch.
void GestureTest::clickElsewhereCollapsesOnlyExpanded() {
    Fixture f;
    QCOMPARE(f.input.starts, 1);
    f.state.setExpandedState(NotchExpandedState::hovering);
    // A click elsewhere leaves the hover bar alone and collapses only an expanded panel.
    f.input.click();
    QCOMPARE(f.state.expandedState(), NotchExpandedState::hovering);
    f.state.setExpandedState(NotchExpandedState::expanded);
    f.input.click();
    QCOMPARE(f.state.expandedState(), NotchExpandedState::collapsed);
}

void GestureTest::wheelEventsBecomePoints_data() {
    QTest::addColumn<QPoint>("pixels");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<Qt::ScrollPhase>("phase");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<bool>("momentum");
    // One wheel notch towards the user is a 20-point scroll down.
    QTest::newRow("notch down") << QPoint() << QPoint(0, -120) << Qt::NoScrollPhase << 0.0 << 20.0
                                << false;
    // The vertical sign is inverted: +120 gives -20. A horizontal tilt of +120 keeps its sign and
    // gives +20.
    QTest::newRow("notch up") << QPoint() << QPoint(0, 120) << Qt::NoScrollPhase << 0.0 << -20.0
                              << false;
    QTest::newRow("tilt left") << QPoint() << QPoint(120, 0) << Qt::NoScrollPhase << 20.0 << 0.0
                               << false;
    // Angle deltas scale at 20 points per 120, so -12 gives 2.
    QTest::newRow("small touchpad step")
        << QPoint() << QPoint(0, -12) << Qt::ScrollUpdate << 0.0 << 2.0 << false;
    // A pixel delta overrides the angle delta, with only the vertical sign inverted, so (4, -9)
    // gives (4, 9). The momentum phase sets isMomentum.
    QTest::newRow("pixels win") << QPoint(4, -9) << QPoint(0, -120) << Qt::ScrollMomentum << 4.0
                                << 9.0 << true;
}

// Each row is converted against a 566 by 220 window whose top-left corner is at (100, 100).
void GestureTest::wheelEventsBecomePoints() {
    QFETCH(QPoint, pixels);
    QFETCH(QPoint, angle);
    QFETCH(Qt::ScrollPhase, phase);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(bool, momentum);
    QWidget window;
    window.setGeometry(100, 100, 566, 220);
    const QPointF global(300, 130); // 30 points below the top edge
    // The event carries a local position mapped from the global point.
    QWheelEvent event(window.mapFromGlobal(global), global, pixels, angle, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    const ScrollEvent scroll = ScrollEvent::fromWheelEvent(event, &window);
    QCOMPARE(scroll.deltaX, dx);
    QCOMPARE(scroll.deltaY, dy);
    QCOMPARE(scroll.isMomentum, momentum);
    QCOMPARE(scroll.windowHeight, std::optional<double>(220));
    // The pointer is 30 below the window's top, and locationY is measured up from the bottom: 220
    // - 30 = 190.
    QCOMPARE(scroll.locationY, 190.0);

    // One notch down expands the collapsed notch at the default settings.
    if (QTest::currentDataTag() == QLatin1String("notch down")) {
        // A fresh Fixture starts collapsed with default settings, so the converted +20 scroll
        // alone must expand it.
        Fixture f;
        f.gestures.handleScrollWheel(scroll);
        QCOMPARE(f.state.expandedState(), NotchExpandedState::expanded);
    }
}

TARVELO_TEST_MAIN(GestureTest)
#include "tst_gestures.moc"
