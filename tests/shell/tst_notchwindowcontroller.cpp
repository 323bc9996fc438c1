#include "core/HoverLayoutManager.h"
#include "core/PanelOrderManager.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeScreenProvider.h"
#include "harness/MediaTestFixture.h"
#include "harness/TestEnvironment.h"
#include "harness/WheelInput.h"
#include "models/NotchState.h"
#include "shell/Managers.h"
#include "shell/NotchContentView.h"
#include "shell/NotchPanel.h"
#include "shell/NotchWindowController.h"
#include "support/UserDefaults.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <cmath>

namespace {
// A 1920 x 1080 screen whose top bar is 25 points: a 180 x 25 virtual notch.
struct Fixture {
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    NotchState state{&defaults};
    HoverLayoutManager hover{&defaults};
    PanelOrderManager panels{&defaults};
    FakeScreenProvider screens;
    FakeInputMonitor input;
    std::unique_ptr<NotchWindowController> controller;
    QPoint cursor{-1000, -1000};

    Fixture() {
        screens.setScreens({FakeScreenProvider::screen("DP-1", {0, 0, 1920, 1080}, 25)});
        Managers m;
        m.defaults = &defaults;
        m.notchState = &state;
        m.hoverLayoutManager = &hover;
        m.panelOrderManager = &panels;
        auto content = [](const Managers&, NotchPanel* panel) {
            auto* view = new QWidget(panel);
            auto* layout = new QVBoxLayout(view);
            layout->addWidget(new QLineEdit(view));
            return view;
        };
        controller = std::make_unique<NotchWindowController>(m, &screens, &input, content);
        controller->setCursorLocator([this] { return cursor; });
        controller->showWindow();
    }
    QRectF frame() const { return controller->window()->coreFrame(); }
    // The pointer moves onto the panel, and off it, as the window system says.
    void enter() {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(875, 5));
        QApplication::sendEvent(controller->window(), &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(controller->window(), &event);
    }
};

// Core frame of a panel of this size hanging from the top of the 1920 x 1080 screen.
QRectF hanging(double width, double height) {
    return QRectF(960 - width / 2, 1080 - height, width, height);
}

// The panel with the real notch views in it, and a player that can start and
// stop while the pointer rests on the notch.
struct ViewsFixture {
    MediaTestFixture media;
    NotchState state{&media.defaults};
    HoverLayoutManager hover{&media.defaults};
    PanelOrderManager panels{&media.defaults};
    FakeScreenProvider screens;
    FakeInputMonitor input;
    std::unique_ptr<NotchWindowController> controller;
    NotchContentView* view = nullptr;

    ViewsFixture() {
        media.defaults.setString("animationSpeed", "fast");
        screens.setScreens({FakeScreenProvider::screen("DP-1", {0, 0, 1920, 1080}, 25)});
        state.setNotchSize(QSizeF(180, 25));
        Managers m;
        m.defaults = &media.defaults;
        m.notchState = &state;
        m.themeManager = &media.theme;
        m.hoverLayoutManager = &hover;
        m.panelOrderManager = &panels;
        m.mediaManager = &media.manager;
        controller = std::make_unique<NotchWindowController>(
            m, &screens, &input, [this](const Managers& managers, NotchPanel*) {
                view = new NotchContentView(managers);
                return view;
            });
        controller->showWindow();
    }
    NotchPanel* panel() const { return controller->window(); }
    QRectF frame() const { return panel()->coreFrame(); }
    // The pointer moves onto the panel, as the window system says.
    void enter() {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(875, 5));
        QApplication::sendEvent(panel(), &event);
    }
    void settle() {
        view->advanceAnimations(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // What the window covers of the screen: its mask within its rectangle.
    QRegion covered() const {
        return (panel()->mask() & panel()->rect()).translated(panel()->geometry().topLeft());
    }
    // The notch the views draw, on the screen: centred, hanging from the top.
    QRegion notchOnScreen() const {
        const QSizeF size = view->displayedSize();
        const QPainterPath notch = view->displayedShape().path(
            QRectF(960 - size.width() / 2, 0, size.width(), size.height()));
        return QRegion(notch.toFillPolygon().toPolygon());
    }
};

// Checks, at every move and resize of the panel, that the notch the views
// draw (centred on the screen, hanging from its top) is covered by the
// window: a piece left uncovered is a piece the screen shows missing.
class CoverageWatch final : public QObject {
public:
    explicit CoverageWatch(ViewsFixture& f) : m_f(f) { f.panel()->installEventFilter(this); }
    ~CoverageWatch() override { m_f.panel()->removeEventFilter(this); }
    int checks = 0;
    QStringList holes;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            ++checks;
            const QRegion missing = m_f.notchOnScreen() - m_f.covered();
            if (!missing.isEmpty()) {
                holes.append(QStringLiteral("%1: %2 px of the notch uncovered")
                                 .arg(event->type() == QEvent::Move ? "move" : "resize")
                                 .arg(missing.boundingRect().width()));
            }
        }
        return false;
    }

private:
    ViewsFixture& m_f;
};
} // namespace

Q_DECLARE_METATYPE(NotchExpandedState)

class NotchWindowControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOverTheNotch();
    void pointerEnterHoversAndGrowsAtOnce();
    void framesForEveryState_data();
    void framesForEveryState();
    void leavingCollapsesAfterDelayUnlessPointerNearby();
    void reenteringCancelsTheCollapse();
    void hoverDelayFollowsTheSetting_data();
    void hoverDelayFollowsTheSetting();
    void leavingWithinTheHoverDelayOpensNothing();
    void collapseDelayClamps_data();
    void collapseDelayClamps();
    void shrinkWaitsForAnimationSpeed_data();
    void shrinkWaitsForAnimationSpeed();
    void pendingShrinkDroppedByNewerState();
    void enteringWhileShrinkingDoesNotReopen();
    void dragSessionKeepsHoverOpen();
    void keyboardWhileExpanded();
    void screenChangeReframesAndUpdatesState();
    void missingScreenLogsAndKeepsFrame();
    void windowFollowsTheHoverBarWhileHovering();
    void notchStaysCoveredWhileTheWindowChanges_data();
    void notchStaysCoveredWhileTheWindowChanges();
    void outlineMovesWithTheWindowToAnotherScreen();
    void expandingFromAWideHoverBarHoldsBothSizes();
};

void NotchWindowControllerTest::startsOverTheNotch() {
    Fixture f;
    QCOMPARE(f.frame(), hanging(180, 25));
    QCOMPARE(f.controller->window()->geometry(), QRect(870, 0, 180, 25));
    QVERIFY(f.controller->window()->isVisible());
}

void NotchWindowControllerTest::pointerEnterHoversAndGrowsAtOnce() {
    Fixture f;
    f.controller->mouseEntered();
    QCOMPARE(f.state.expandedState(), NotchExpandedState::hovering);
    // No widget has anything to show: each wing is the 24-point minimum.
    QCOMPARE(f.frame(), hanging(180 + 2 * 24 + 16, 25 + 36));
}

void NotchWindowControllerTest::framesForEveryState_data() {
    QTest::addColumn<NotchExpandedState>("state");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("hovering") << NotchExpandedState::hovering << QSizeF(244, 61);
    QTest::newRow("expanded") << NotchExpandedState::expanded << QSizeF(566, 220);
    QTest::newRow("fullExpanded") << NotchExpandedState::fullExpanded << QSizeF(566, 390);
}

void NotchWindowControllerTest::framesForEveryState() {
    QFETCH(NotchExpandedState, state);
    QFETCH(QSizeF, size);
    Fixture f;
    f.state.setExpandedState(state);
    QCOMPARE(f.frame(), hanging(size.width(), size.height()));
}

void NotchWindowControllerTest::leavingCollapsesAfterDelayUnlessPointerNearby() {
    Fixture f;
    f.controller->mouseEntered();
    const QRect panel = f.controller->window()->geometry();

    // Still within 8 points of the panel when the timer fires: stays open.
    f.cursor = panel.bottomLeft() + QPoint(-7, 7);
    f.controller->mouseExited();
    QVERIFY(f.controller->isCollapseTimerPending());
    f.controller->fireCollapseTimer();
    QCOMPARE(f.state.expandedState(), NotchExpandedState::hovering);
    QVERIFY(!f.controller->isCollapseTimerPending()); // no second check follows

    // Farther away: collapses, with the real timer.
    f.cursor = panel.bottomLeft() + QPoint(-20, 20);
    f.controller->mouseExited();
    QTRY_COMPARE_WITH_TIMEOUT(f.state.expandedState(), NotchExpandedState::collapsed, 2000);
}

void NotchWindowControllerTest::reenteringCancelsTheCollapse() {
    Fixture f;
    f.controller->mouseEntered();
    f.controller->mouseExited();
    f.controller->mouseEntered();
    QVERIFY(!f.controller->isCollapseTimerPending());
    QTest::qWait(250);
    QCOMPARE(f.state.expandedState(), NotchExpandedState::hovering);
}

void NotchWindowControllerTest::hoverDelayFollowsTheSetting_data() {
    QTest::addColumn<double>("stored"); // NaN: not stored
    QTest::addColumn<double>("seconds");
    QTest::newRow("absent: at once, as before the setting existed") << std::nan("") << 0.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("negative") << -1.0 << 0.0;
    QTest::newRow("0.3 s") << 0.3 << 0.3;
    QTest::newRow("beyond the slider") << 2.0 << 0.5;
}

void NotchWindowControllerTest::hoverDelayFollowsTheSetting() {
    QFETCH(double, stored);
    QFETCH(double, seconds);
    Fixture f;
    if (!std::isnan(stored))
        f.defaults.setDouble("hoverActivationDelay", stored);
    QCOMPARE(f.controller->hoverDelaySeconds(), seconds);

    QElapsedTimer clock;
    clock.start();
    f.enter();
    if (seconds == 0) {
        QCOMPARE(f.state.expandedState(), NotchExpandedState::hovering);
        return;
    }
    QCOMPARE(f.state.expandedState(), NotchExpandedState::collapsed);
    QVERIFY(f.controller->isHoverTimerPending());
    QTRY_COMPARE_WITH_TIMEOUT(f.state.expandedState(), NotchExpandedState::hovering, 2000);
    QVERIFY(clock.elapsed() >= seconds * 1000 - 20);
    QCOMPARE(f.frame(), hanging(180 + 2 * 24 + 16, 25 + 36));
}

void NotchWindowControllerTest::leavingWithinTheHoverDelayOpensNothing() {
    Fixture f;
    f.defaults.setDouble("hoverActivationDelay", 0.2);
    f.enter();
    f.leave();
    QVERIFY(!f.controller->isHoverTimerPending());
    QTest::qWait(300);
    QCOMPARE(f.state.expandedState(), NotchExpandedState::collapsed);
    // Read at each entry: a change counts from the next one.
    f.defaults.setDouble("hoverActivationDelay", 0);
    f.enter();
    QCOMPARE(f.state.expandedState(), NotchExpandedState::hovering);
}

void NotchWindowControllerTest::collapseDelayClamps_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("seconds");
    QTest::newRow("absent") << std::nan("") << 0.15;
    QTest::newRow("2 -> 0.5") << 2.0 << 0.5;
    QTest::newRow("0.01 -> 0.05") << 0.01 << 0.05;
    QTest::newRow("0 -> default") << 0.0 << 0.15;
    QTest::newRow("negative -> default") << -1.0 << 0.15;
    QTest::newRow("0.3 kept") << 0.3 << 0.3;
}

void NotchWindowControllerTest::collapseDelayClamps() {
    QFETCH(double, stored);
    QFETCH(double, seconds);
    Fixture f;
    if (!std::isnan(stored))
        f.defaults.setDouble("collapseDebounceInterval", stored);
    QCOMPARE(f.controller->collapseDelaySeconds(), seconds);
}

void NotchWindowControllerTest::shrinkWaitsForAnimationSpeed_data() {
    QTest::addColumn<QString>("speed");
    QTest::addColumn<double>("delay");
    QTest::newRow("slow") << "slow" << 0.45;
    QTest::newRow("fast") << "fast" << 0.18;
    QTest::newRow("normal") << "normal" << 0.32;
    QTest::newRow("absent") << "" << 0.32;
}

void NotchWindowControllerTest::shrinkWaitsForAnimationSpeed() {
    QFETCH(QString, speed);
    QFETCH(double, delay);
    Fixture f;
    if (!speed.isEmpty())
        f.defaults.setString("animationSpeed", speed);
    QCOMPARE(f.controller->shrinkDelaySeconds(), delay);

    f.state.setExpandedState(NotchExpandedState::hovering);
    const QRectF hover = f.frame();
    QElapsedTimer clock;
    clock.start();
    QSignalSpy done(f.controller.get(), &NotchWindowController::pendingShrinkFinished);
    f.state.setExpandedState(NotchExpandedState::collapsed);
    QCOMPARE(f.frame(), hover); // the views animate inside the larger panel first
    QVERIFY(f.controller->isAnimatingCollapse());
    QVERIFY(done.wait(2000));
    QVERIFY(clock.elapsed() >= delay * 1000 - 20);
    QCOMPARE(f.frame(), hanging(180, 25));
    QVERIFY(!f.controller->isAnimatingCollapse());
}

void NotchWindowControllerTest::pendingShrinkDroppedByNewerState() {
    Fixture f;
    f.defaults.setString("animationSpeed", "fast");
    f.state.setExpandedState(NotchExpandedState::hovering);
    QSignalSpy done(f.controller.get(), &NotchWindowController::pendingShrinkFinished);
    f.state.setExpandedState(NotchExpandedState::collapsed);
    f.state.setExpandedState(NotchExpandedState::expanded);
    QCOMPARE(f.frame(), hanging(566, 220)); // grows at once
    QVERIFY(done.wait(2000));
    QCOMPARE(f.frame(), hanging(566, 220)); // the old shrink was dropped
}

void NotchWindowControllerTest::enteringWhileShrinkingDoesNotReopen() {
    Fixture f;
    f.defaults.setString("animationSpeed", "fast");
    f.controller->mouseEntered();
    QSignalSpy done(f.controller.get(), &NotchWindowController::pendingShrinkFinished);
    f.state.setExpandedState(NotchExpandedState::collapsed);
    f.controller->mouseEntered();
    QCOMPARE(f.state.expandedState(), NotchExpandedState::collapsed);
    QVERIFY(done.wait(2000));
    f.controller->mouseEntered();
    QCOMPARE(f.state.expandedState(), NotchExpandedState::hovering);
}

void NotchWindowControllerTest::dragSessionKeepsHoverOpen() {
    Fixture f;
    f.controller->mouseEntered();
    f.state.setIsDragSessionActive(true);
    f.controller->mouseExited();
    QVERIFY(!f.controller->isCollapseTimerPending());
}

void NotchWindowControllerTest::keyboardWhileExpanded() {
    Fixture f;
    NotchPanel* panel = f.controller->window();
    // The user works in another window.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    f.state.setActivePanel(ActivePanel::media);
    f.state.setExpandedState(NotchExpandedState::hovering);
    QTest::qWait(20);
    QVERIFY(elsewhere.isActiveWindow()); // not for the hover bar
    // Every panel takes the keyboard, not only those with a text field.
    f.state.setExpandedState(NotchExpandedState::expanded);
    QTRY_VERIFY(panel->isActiveWindow());
    auto* field = panel->findChild<QLineEdit*>();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    f.state.setActivePanel(ActivePanel::notes);
    QVERIFY(field->hasFocus());
    f.state.setExpandedState(NotchExpandedState::collapsed);
    QVERIFY(!field->hasFocus()); // typing no longer goes to the closed panel
}

void NotchWindowControllerTest::screenChangeReframesAndUpdatesState() {
    Fixture f;
    f.state.setExpandedState(NotchExpandedState::expanded);
    // The virtual notch moves to a notched built-in screen listed second.
    f.screens.reconfigure(
        {FakeScreenProvider::screen("DP-1", {0, 0, 1920, 1080}, 25),
         FakeScreenProvider::notchedScreen("eDP-1", {1920, 0, 1512, 982}, 38, 200)});
    QTRY_COMPARE(f.state.notchSize(), QSizeF(200, 38));
    QVERIFY(f.state.hasNotch());
    QCOMPARE(f.state.currentScreen()->id, QString("eDP-1"));
    QCOMPARE(f.frame(), QRectF(1920 + 756 - 283, 982 - 220, 566, 220));
}

void NotchWindowControllerTest::missingScreenLogsAndKeepsFrame() {
    LogCapture log;
    Fixture f;
    // Every screen went away; the window system keeps the panel where it was.
    const QRect before = f.controller->window()->geometry();
    f.screens.reconfigure({});
    QTRY_VERIFY(
        log.contains("updateWindowFrame: cachedScreenInfo.screen is nil — cannot update frame"));
    QCOMPARE(f.controller->window()->geometry(), before);
}

void NotchWindowControllerTest::windowFollowsTheHoverBarWhileHovering() {
    ViewsFixture f;
    f.controller->mouseEntered();
    f.settle();
    const QRectF idle = f.frame();
    QCOMPARE(idle.size(), f.view->displayedSize());

    // A player starts while the pointer rests on the notch: the media widget
    // joins the hover bar and the window widens with it at once.
    f.media.serve(MediaTestFixture::Track());
    const QSizeF playing = f.view->targetSize();
    QVERIFY(playing.width() > idle.width());
    QCOMPARE(f.frame(), hanging(playing.width(), playing.height()));
    QCOMPARE(f.view->displayedSize(), playing);
    QCOMPARE(f.covered(), f.notchOnScreen());

    // It stops: the window narrows after the views have had their time.
    QSignalSpy done(f.controller.get(), &NotchWindowController::pendingShrinkFinished);
    f.media.serveNothing();
    QCOMPARE(f.frame(), hanging(playing.width(), playing.height()));
    QVERIFY(done.wait(2000));
    QCOMPARE(f.frame(), idle);

    // A widget that goes and comes back within the delay: the newer, wider
    // frame stays.
    f.media.serve(MediaTestFixture::Track());
    f.media.serveNothing();
    f.media.serve(MediaTestFixture::Track());
    QVERIFY(done.wait(2000));
    QCOMPARE(f.frame(), hanging(playing.width(), playing.height()));

    // Only while hovering: expanded, the hover bar's width changes nothing.
    f.state.setExpandedState(NotchExpandedState::expanded);
    f.media.serveNothing();
    QCOMPARE(f.frame(), hanging(566, 220));
}

void NotchWindowControllerTest::notchStaysCoveredWhileTheWindowChanges_data() {
    QTest::addColumn<NotchExpandedState>("from");
    QTest::addColumn<QString>("change");
    QTest::newRow("hover bar opens") << NotchExpandedState::collapsed << "hovering";
    QTest::newRow("hover bar closes") << NotchExpandedState::hovering << "collapsed";
    QTest::newRow("panel expands") << NotchExpandedState::hovering << "expanded";
    QTest::newRow("panel closes") << NotchExpandedState::expanded << "collapsed";
    QTest::newRow("player starts while hovering") << NotchExpandedState::hovering << "play";
    QTest::newRow("player stops while hovering") << NotchExpandedState::hovering << "stop";
}

void NotchWindowControllerTest::notchStaysCoveredWhileTheWindowChanges() {
    QFETCH(NotchExpandedState, from);
    QFETCH(QString, change);
    ViewsFixture f;
    if (!f.panel()->usesShapeMask())
        QSKIP("a compositor is running: the panel is translucent, not masked");
    if (change == "stop")
        f.media.serve(MediaTestFixture::Track());
    QSignalSpy done(f.controller.get(), &NotchWindowController::pendingShrinkFinished);
    f.state.setExpandedState(from);
    f.settle();
    QVERIFY(!f.controller->isAnimatingCollapse());

    CoverageWatch watch(f);
    if (change == "play")
        f.media.serve(MediaTestFixture::Track());
    else if (change == "stop")
        f.media.serveNothing();
    else
        f.state.setExpandedState(change == "hovering"   ? NotchExpandedState::hovering
                                 : change == "expanded" ? NotchExpandedState::expanded
                                                        : NotchExpandedState::collapsed);
    // A shrink waits for the views: they finish their animation first.
    f.settle();
    if (f.controller->isAnimatingCollapse())
        QVERIFY(done.wait(2000));
    QVERIFY(watch.checks > 0); // the window did change
    QCOMPARE(watch.holes, QStringList());
    // Afterwards the window covers exactly the notch.
    QCOMPARE(f.covered(), f.notchOnScreen());
}

void NotchWindowControllerTest::outlineMovesWithTheWindowToAnotherScreen() {
    ViewsFixture f;
    if (!f.panel()->usesShapeMask())
        QSKIP("a compositor is running: the panel is translucent, not masked");
    f.state.setExpandedState(NotchExpandedState::expanded);
    f.settle();
    // The notch screen becomes a narrower one: the panel keeps its size and
    // moves; the mask moves with it.
    f.screens.reconfigure({FakeScreenProvider::screen("DP-2", {0, 0, 1280, 800}, 25)});
    QTRY_COMPARE(f.panel()->geometry(), QRect(640 - 283, 0, 566, 220));
    const QRegion notch(f.view->surfaceOutline().toFillPolygon().toPolygon());
    QVERIFY(!notch.isEmpty());
    QCOMPARE(f.panel()->mask(), notch);
}

void NotchWindowControllerTest::expandingFromAWideHoverBarHoldsBothSizes() {
    ViewsFixture f;
    // The widest hover bar: a long title playing, the battery beside it.
    f.hover.changeZone("battery", HoverWidgetPosition::leftWing);
    f.media.serve(MediaTestFixture::Track().withTitle(QString(60, u'W')));
    f.enter();
    QCOMPARE(f.state.expandedState(), NotchExpandedState::hovering);
    f.settle();
    const QSizeF wide = f.frame().size();
    const QSizeF panel(566, 220);
    QVERIFY2(wide.width() > panel.width(), qPrintable(QString::number(wide.width())));
    QVERIFY(wide.height() < panel.height());

    // One notch of the wheel down opens the panel: taller and narrower than
    // the hover bar. The window takes the larger of both sizes at once.
    QSignalSpy done(f.controller.get(), &NotchWindowController::pendingShrinkFinished);
    WheelInput::turn(f.panel(), -1);
    QCOMPARE(f.state.expandedState(), NotchExpandedState::expanded);
    const QRectF held = hanging(wide.width(), panel.height());
    QCOMPARE(f.frame(), held);

    // Frame by frame, at 30 fps: the outline moves inside the window, which
    // keeps both sizes until the outline has arrived.
    int frames = 0;
    bool grew = false;
    while (f.view->surfaceAnimator()->isAnimating()) {
        QVERIFY(++frames < 300);
        f.view->advanceAnimations(1.0 / 30);
        const QSizeF outline = f.view->displayedSize();
        grew = grew || outline.height() > wide.height() + 1;
        QCOMPARE(f.frame(), held);
        const QRegion window =
            f.panel()->usesShapeMask() ? f.covered() : QRegion(f.panel()->geometry());
        const QRegion missing = f.notchOnScreen() - window;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("frame %1: %2 x %3 px uncovered")
                                                   .arg(frames)
                                                   .arg(missing.boundingRect().width())
                                                   .arg(missing.boundingRect().height())));
    }
    QVERIFY(grew);
    QVERIFY(frames > 3);
    QCOMPARE(f.view->displayedSize(), panel);
    // Then the window narrows to the panel.
    QVERIFY(done.wait(2000));
    QCOMPARE(f.frame(), hanging(panel.width(), panel.height()));
    QVERIFY(!f.controller->isAnimatingCollapse());
}

TARVELO_TEST_MAIN(NotchWindowControllerTest)
#include "tst_notchwindowcontroller.moc"
