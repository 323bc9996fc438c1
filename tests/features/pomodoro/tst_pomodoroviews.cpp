/*
 * Tests the pomodoro views (the collapsed hover widget, the expanded panel with its face, and the
 * session dots) against a PomodoroFixture whose clock is moved by hand with advance() before the
 * manager is ticked. Each test builds a Timer fixture, writes settings into its defaults, and
 * drives the manager by starting, pausing, skipping, completing or resetting it. It then builds a
 * panel and checks either the views' accessors or pixels of a grabbed image. The panel helper
 * settles the face's progress animation first, so what a test reads is the final value. Settings
 * written after a panel exists are expected to reach it as well.
 */
#include "core/HoverLayoutManager.h"
#include "core/ThemeManager.h"
#include "extensions/NotchColors.h"
#include "features/pomodoro/PomodoroCollapsedView.h"
#include "features/pomodoro/PomodoroExpandedView.h"
#include "features/pomodoro/PomodoroFaceView.h"
#include "features/pomodoro/PomodoroManager.h"
#include "features/pomodoro/PomodoroSessionDots.h"
#include "harness/PomodoroFixture.h"
#include "harness/TestEnvironment.h"
#include "settings/AppearanceSettingsView.h"
#include "settings/SegmentedPicker.h"
#include "support/UserDefaults.h"
#include "ui/Fonts.h"
#include "ui/SymbolButton.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>

#include <memory>

namespace {

using Phase = PomodoroPhase;

// The ThemeManager reads the same defaults as the fixture's manager, so a themeMode a test writes
// is the one the views colour themselves by.
struct Timer : PomodoroFixture {
    ThemeManager theme{&defaults};

    // A panel of the given size, shown, its progress settled.
    std::unique_ptr<PomodoroExpandedView> panel(int width = 300, int height = 130) {
        // The panel shares the fixture's manager, theme and defaults; the caller owns it, and
        // destroying it is expected to drop it from the manager's viewers (see
        // viewsOnScreenQuickenTheTicks).
        auto view = std::make_unique<PomodoroExpandedView>(&manager, &theme, &defaults);
        view->resize(width, height);
        view->show();
        // Running the face's animations forward by 1 ends any progress animation the current state
        // started (one runs in 0.5 in progressMovesOnlyWhenItShows), so shownProgress and the
        // pixels show the target.
        view->face()->advanceAnimations(1);
        return view;
    }
};

// Compares each channel within the tolerance and ignores alpha, because antialiasing and blending
// shift drawn colours a little; for example (255,59,48) against (250,65,50) passes with
// differences of 5, 6 and 2.
bool near(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the image close to the colour (and mostly opaque).
int countNear(const QImage& image, const QColor& colour, int tolerance = 12) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The alpha threshold leaves out translucent edge pixels, whose colour is mostly the
            // background showing through.
            if (pixel.alpha() > 200 && near(pixel, colour, tolerance))
                ++count;
        }
    return count;
}

QImage render(QWidget* widget) {
    // Converting to ARGB32 gives pixelColor one known format with an alpha channel, whatever
    // format grab() produced.
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

SymbolButton* button(QWidget* panel, const char* name) {
    // The controls are found by objectName; findChild returns nullptr when no child carries that
    // name.
    return panel->findChild<SymbolButton*>(QString::fromLatin1(name));
}

} // namespace

class PomodoroViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hoverWidgetFollowsThePhase();
    void controlsDriveTheTimer();
    void facesRenderTheProgress_data();
    void facesRenderTheProgress();
    void facesWriteTheTimeInTheirWeight_data();
    void facesWriteTheTimeInTheirWeight();
    void idleFacesShowNoProgress();
    void progressMovesOnlyWhenItShows();
    void ringAndDialFitThePanel_data();
    void ringAndDialFitThePanel();
    void phaseColours_data();
    void phaseColours();
    void contextMenuSwitchesTheFace();
    void sessionDotsCountTheCycle_data();
    void sessionDotsCountTheCycle();
    void viewsOnScreenQuickenTheTicks();
};

// Idle shows the word and the timer symbol; running shows the time left. Worked: the 1500 s work
// phase less 61 s is 1439 s, which reads 23:59. A pause keeps the text, and completing work moves
// to the five-minute short break.
void PomodoroViewsTest::hoverWidgetFollowsThePhase() {
    Timer t;
    PomodoroCollapsedView widget(&t.manager);
    widget.show();
    QCOMPARE(widget.text(), QString("Focus"));
    QCOMPARE(widget.symbolName(), QString("timer"));
    t.manager.startTimer();
    QCOMPARE(widget.text(), QString("25:00"));
    QCOMPARE(widget.symbolName(), QString("brain.head.profile"));
    t.advance(61);
    t.manager.tick();
    QCOMPARE(widget.text(), QString("23:59"));
    t.manager.pauseTimer();
    QCOMPARE(widget.text(), QString("23:59"));
    t.completePhase();
    QCOMPARE(widget.text(), QString("05:00"));
    QCOMPARE(widget.symbolName(), QString("cup.and.saucer"));
    t.manager.resetTimer();
    QCOMPARE(widget.text(), QString("Focus"));
}

// The play button toggles between start and pause, and its symbol follows the running state.
// Skipping work reaches the short break without counting a session, and reset gives back exactly
// the initial state.
void PomodoroViewsTest::controlsDriveTheTimer() {
    Timer t;
    auto panel = t.panel();
    SymbolButton* play = button(panel.get(), "playPauseButton");
    QCOMPARE(play->symbol(), QString("play.fill"));
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(t.manager.state().isRunning);
    QCOMPARE(t.manager.state().phase, Phase::work);
    QCOMPARE(play->symbol(), QString("pause.fill"));
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(!t.manager.state().isRunning);
    QCOMPARE(play->symbol(), QString("play.fill"));
    QTest::mouseClick(button(panel.get(), "skipButton"), Qt::LeftButton);
    QCOMPARE(t.manager.state().phase, Phase::shortBreak);
    QCOMPARE(t.manager.state().sessionsCompleted, std::int64_t(0));
    QTest::mouseClick(button(panel.get(), "resetButton"), Qt::LeftButton);
    QCOMPARE(t.manager.state(), PomodoroState::initial());
}

void PomodoroViewsTest::facesRenderTheProgress_data() {
    QTest::addColumn<QString>("style");
    QTest::newRow("digital") << "digital";
    QTest::newRow("ring") << "ring";
    QTest::newRow("analog") << "analog";
    QTest::newRow("minimal") << "minimal";
}

// In the multicolor theme work is drawn in system red. An advance of 750 s is half of the 1500 s
// work phase, so the face's progress must read exactly 0.5. Every style must draw some red and
// some white for the time text.
void PomodoroViewsTest::facesRenderTheProgress() {
    QFETCH(QString, style);
    Timer t;
    t.defaults.setString("themeMode", "multicolor");
    t.defaults.setString("pomodoroTimerStyle", style);
    t.manager.startTimer();
    t.advance(750); // half of the work phase
    t.manager.tick();
    auto panel = t.panel();
    PomodoroFaceView* face = panel->face();
    QCOMPARE(face->style(), PomodoroTimerStyles::fromSetting(style));
    QCOMPARE(face->shownProgress(), 0.5);
    const QImage image = render(face);
    const QColor red = NotchColors::systemRed();
    QVERIFY(countNear(image, red) > 0);
    QVERIFY(countNear(image, Qt::white) > 0); // the time text
    // cx and cy are the face's centre and s is the dial's side, so cx ± s/2 at height cy falls on
    // the ring's right and left edges.
    const int cx = face->width() / 2;
    const int cy = face->height() / 2;
    const int s = int(face->dialSize());

    if (style == "ring") {
        // Half the ring: the right side is drawn in the phase colour, the left
        // side is still the track.
        QVERIFY(near(image.pixelColor(cx + s / 2, cy), red));
        QVERIFY(near(image.pixelColor(cx - s / 2, cy), NotchColors::surface()));
    } else if (style == "analog") {
        // The hand points straight down; the right half of the dial is tinted.
        QVERIFY(near(image.pixelColor(cx, cy + 8), red));
        QVERIFY(!near(image.pixelColor(cx, cy - 8), red));
        // The quarter-dial points sit a little above the centre, clear of the hand; the elapsed
        // half must be clearly redder, by more than 20 in the red channel.
        const QColor tinted = image.pixelColor(cx + s / 4, cy - 4);
        const QColor plain = image.pixelColor(cx - s / 4, cy - 4);
        QVERIFY(tinted.red() > plain.red() + 20);
    } else if (style == "digital") {
        // The bar is filled over half its 120 points.
        int best = 0;
        // For each row this counts the red pixels, not only a contiguous run, and keeps the
        // largest count; a half-filled 120-point bar gives about 60, within 3.
        for (int y = 0; y < image.height(); ++y) {
            int run = 0;
            for (int x = 0; x < image.width(); ++x)
                run += near(image.pixelColor(x, y), red) ? 1 : 0;
            best = std::max(best, run);
        }
        QVERIFY2(std::abs(best - 60) <= 3, qPrintable(QString::number(best)));
    }
}

void PomodoroViewsTest::facesWriteTheTimeInTheirWeight_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("weight");
    QTest::newRow("digital, light") << "digital" << int(QFont::Light);
    QTest::newRow("minimal, extra-light") << "minimal" << int(QFont::ExtraLight);
    QTest::newRow("ring, medium") << "ring" << int(QFont::Medium);
}

void PomodoroViewsTest::facesWriteTheTimeInTheirWeight() {
    QFETCH(QString, style);
    QFETCH(int, weight);
    // If the family is missing, a fallback family would be matched and the family comparison would
    // fail, so the row is skipped instead.
    if (!QFontDatabase::families().contains(Fonts::figuresFamily))
        QSKIP("The figures family is not installed");
    Timer t;
    t.defaults.setString("pomodoroTimerStyle", style);
    auto panel = t.panel();
    // The face drawn is the family's own at that weight, not a regular one
    // made lighter or heavier (QFontInfo::weight() tells the weight asked for).
    const QFontInfo face(panel->face()->timeFont());
    QCOMPARE(face.family(), Fonts::figuresFamily);
    // Looking up the weight of the matched style name gives the weight of the face that is
    // actually drawn. QFontInfo::weight() would only echo the weight that was requested.
    QCOMPARE(QFontDatabase::weight(face.family(), face.styleName()), weight);
}

// When idle the phase colour is the secondary colour and progress is 0. The top of the ring, at cy
// − s/2, must still show the track colour. No pixel may come within 4 of the accent colour.
void PomodoroViewsTest::idleFacesShowNoProgress() {
    Timer t;
    auto panel = t.panel();
    QCOMPARE(panel->phaseColor(), NotchColors::secondary());
    QCOMPARE(panel->face()->shownProgress(), 0.0);
    const QImage image = render(panel->face());
    const int cx = panel->face()->width() / 2;
    const int top = panel->face()->height() / 2 - int(panel->face()->dialSize()) / 2;
    // The ring's top is the empty track, and nothing shows the accent colour.
    QVERIFY(near(image.pixelColor(cx, top), NotchColors::surface()));
    QCOMPARE(countNear(image, t.theme.accentColor(), 4), 0);
}

// With a five-minute (300 s) phase, a 30 s jump is a tenth of the ring, so an animation runs.
// After 0.25 it shows half the step, 30/300/2 = 0.05, and a second 0.25 ends it.
void PomodoroViewsTest::progressMovesOnlyWhenItShows() {
    Timer t;
    t.manager.setWorkDuration(5);
    auto panel = t.panel();
    PomodoroFaceView* face = panel->face();
    t.manager.startTimer();
    // A tick after a long pause (the machine slept): the ring moves by pixels.
    t.advance(30);
    t.manager.tick();
    QVERIFY(face->isAnimating());
    face->advanceAnimations(0.25);
    QCOMPARE(face->shownProgress(), 30.0 / 300 / 2);
    face->advanceAnimations(0.25);
    QVERIFY(!face->isAnimating());

    // In a 25-minute phase half a second moves the ring by a fraction of a
    // pixel: no animation runs for it.
    t.manager.resetTimer();
    t.manager.setWorkDuration(25);
    t.manager.startTimer();
    // Settling first keeps any animation left from the reset and restart from hiding whether the
    // half-second tick starts one of its own.
    face->advanceAnimations(1);
    t.advance(0.5);
    t.manager.tick();
    QVERIFY(!face->isAnimating());
    // 0.5 s of 1500 s is 1/3000 of the ring, so the shown progress jumps straight to the new
    // value.
    QCOMPARE(face->shownProgress(), 0.5 / 1500);
}

// Each row gives a panel height with the dial side and ring time-text size it must yield: a
// 130-high panel caps the dial at 80, and a 110-high one gives 60.
void PomodoroViewsTest::ringAndDialFitThePanel_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("side");
    QTest::addColumn<int>("ringText");
    QTest::newRow("capped") << 130 << 80.0 << 18;
    QTest::newRow("short panel") << 110 << 60.0 << 14;
}

void PomodoroViewsTest::ringAndDialFitThePanel() {
    QFETCH(int, height);
    QFETCH(double, side);
    QFETCH(int, ringText);
    Timer t;
    auto panel = t.panel(300, height);
    QCOMPARE(panel->face()->dialSize(), side);
    QCOMPARE(panel->face()->timeTextSize(), ringText);
    // The style is switched on the live panel; the analog dial must keep the ring's size.
    t.defaults.setString("pomodoroTimerStyle", "analog");
    QCOMPARE(panel->face()->dialSize(), side);
}

// skips counts skipPhase calls from the initial state: 0 stays idle, 1 reaches work and 2 the
// short break. −1 stands for a long break, reached by the loop in the test.
void PomodoroViewsTest::phaseColours_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("skips");
    QTest::addColumn<QString>("expected"); // "accent", "secondary" or a colour name
    QTest::newRow("multicolor work") << "multicolor" << 1 << "red";
    QTest::newRow("multicolor short break") << "multicolor" << 2 << "green";
    QTest::newRow("multicolor long break") << "multicolor" << -1 << "blue";
    QTest::newRow("multicolor idle") << "multicolor" << 0 << "secondary";
    QTest::newRow("system short break") << "system" << 2 << "accent";
    QTest::newRow("custom long break") << "custom" << -1 << "accent";
    QTest::newRow("unknown mode") << "sepia" << 1 << "accent";
}

void PomodoroViewsTest::phaseColours() {
    QFETCH(QString, mode);
    QFETCH(int, skips);
    QFETCH(QString, expected);
    Timer t;
    t.defaults.setString("themeMode", mode);
    // Four completed work phases lead to the long break. After each of the first three, the break
    // is skipped back to work. The skip loop below then runs zero times for −1.
    if (skips < 0) { // a long break: four work phases run out
        for (int i = 0; i < 4; ++i) {
            t.completePhase();
            if (i < 3)
                t.manager.skipPhase();
        }
    }
    for (int i = 0; i < skips; ++i)
        t.manager.skipPhase();
    auto panel = t.panel();
    QColor colour;
    if (expected == "accent")
        colour = t.theme.accentColor();
    else if (expected == "secondary")
        colour = NotchColors::secondary();
    else if (expected == "red")
        colour = NotchColors::systemRed();
    else if (expected == "green")
        colour = NotchColors::systemGreen();
    else
        colour = NotchColors::systemBlue();
    QCOMPARE(panel->phaseColor(), colour);
    // The panel and its face must agree on the colour, so the face cannot keep a stale one.
    QCOMPARE(panel->face()->phaseColor(), colour);
}

// The stored style "sundial" is no known face, so the face falls back to ring and no menu entry is
// checked. Choosing Analog must write "analog" to the defaults and switch the face. The appearance
// picker sharing those defaults must follow too. Reopening the menu must check exactly that one
// entry.
void PomodoroViewsTest::contextMenuSwitchesTheFace() {
    Timer t;
    t.defaults.setString("pomodoroTimerStyle", "sundial");
    Managers managers;
    managers.defaults = &t.defaults;
    managers.themeManager = &t.theme;
    HoverLayoutManager hoverLayout(&t.defaults);
    managers.hoverLayoutManager = &hoverLayout;
    // The appearance view is built on the same defaults and theme only so that its
    // pomodoroTimerStyle picker can be checked after the menu changes the setting.
    AppearanceSettingsView appearance(managers, SettingsContext{});
    auto panel = t.panel();
    QCOMPARE(panel->face()->style(), PomodoroTimerStyle::ring);

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            panel->mapToGlobal(QPoint(20, 20)));
    // sendEvent delivers the event synchronously, so the panel's menu exists and contextMenu()
    // returns it right after.
    QCoreApplication::sendEvent(panel.get(), &event);
    QMenu* menu = panel->contextMenu();
    QVERIFY(menu);
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles.append(action->text());
        QVERIFY(!action->isChecked()); // the stored text names no face
    }
    QCOMPARE(titles, (QStringList{"Digital", "Ring", "Analog", "Minimal"}));
    menu->actions().at(2)->trigger();
    QCOMPARE(t.defaults.stringValue("pomodoroTimerStyle"), std::optional<QString>("analog"));
    QCOMPARE(panel->face()->style(), PomodoroTimerStyle::analog);
    QCOMPARE(appearance.findChild<SegmentedPicker*>("pomodoroTimerStyle")->selection(),
             QString("analog"));
    // The menu is closed before the same event is sent again, so the second menu is read with the
    // updated check mark.
    menu->close();

    QCoreApplication::sendEvent(panel.get(), &event);
    QVERIFY(panel->contextMenu()->actions().at(2)->isChecked());
    const QList<QAction*> entries = panel->contextMenu()->actions();
    QCOMPARE(
        std::count_if(entries.begin(), entries.end(), [](QAction* a) { return a->isChecked(); }),
        1);
    panel->contextMenu()->close();
}

// With four dots the filled count is the completed count modulo four: 4 gives 0 and 5 gives 1.
void PomodoroViewsTest::sessionDotsCountTheCycle_data() {
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("filled");
    for (const auto& [completed, filled] :
         QList<QPair<int, int>>{{0, 0}, {1, 1}, {3, 3}, {4, 0}, {5, 1}}) {
        QTest::addRow("%d completed", completed) << completed << filled;
    }
}

void PomodoroViewsTest::sessionDotsCountTheCycle() {
    QFETCH(int, completed);
    QFETCH(int, filled);
    Timer t;
    t.defaults.setString("themeMode", "multicolor");
    for (int i = 0; i < completed; ++i) {
        t.completePhase();
        // Each break is skipped so the manager is back in work when the panel is built, which
        // makes the dots red for the pixel check.
        t.manager.skipPhase(); // back to work: the dots show in red
    }
    auto panel = t.panel();
    PomodoroSessionDots* dots = panel->sessionDots();
    QCOMPARE(dots->dotCount(), 4);
    QCOMPARE(dots->filledCount(), filled);
    // One red blob per filled dot, left to right.
    const QImage image = render(dots);
    const int middle = image.height() / 2;
    QList<bool> shown;
    for (int i = 0; i < 4; ++i) {
        // Dot i's centre lies at i × (dotSize + spacing) + dotSize/2; it is sampled on the middle
        // row.
        const int x = int(i * (PomodoroSessionDots::dotSize + PomodoroSessionDots::spacing) +
                          PomodoroSessionDots::dotSize / 2);
        shown.append(near(image.pixelColor(x, middle), NotchColors::systemRed()));
    }
    for (int i = 0; i < 4; ++i)
        QCOMPARE(shown[i], i < filled);

    // The dot count must follow sessionsBeforeLongBreak on the existing view, without rebuilding
    // it.
    t.manager.setSessionsBeforeLongBreak(6);
    QCOMPARE(dots->dotCount(), 6);
}

// A running manager with no views ticks at the slower unwatched interval. The panel and the
// collapsed widget each count as one viewer. Leaving the block destroys both, which brings the
// count back to 0 and the slow interval back.
void PomodoroViewsTest::viewsOnScreenQuickenTheTicks() {
    Timer t;
    t.manager.startTimer();
    QCOMPARE(t.manager.tickInterval(), PomodoroManager::unwatchedTickIntervalMs);
    {
        auto panel = t.panel();
        QCOMPARE(t.manager.tickInterval(), PomodoroManager::tickIntervalMs);
        PomodoroCollapsedView widget(&t.manager);
        QCOMPARE(t.manager.viewerCount(), 2);
    }
    QCOMPARE(t.manager.viewerCount(), 0);
    QCOMPARE(t.manager.tickInterval(), PomodoroManager::unwatchedTickIntervalMs);
}

TARVELO_TEST_MAIN(PomodoroViewsTest)
#include "tst_pomodoroviews.moc"
