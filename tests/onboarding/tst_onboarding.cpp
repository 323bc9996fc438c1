/*
 * GUI tests for the onboarding window: a seven-step walk with Back, Skip and a main button,
 * permission pages for location, calendar and camera, an automation page, a launch-at-login switch
 * and a closing page. A Fixture builds the view over fake platform services and a fresh settings
 * file, and counts completions through the callback it passes in. Tests drive the view with
 * clicks, keys and page walks, then read labels, pixels, accessibility nodes and the fakes'
 * request logs. Page changes are animated, so tests that read geometry or pixels first wait in
 * settle() for the transition to end.
 */
#include "fakes/FakeCalendarStore.h"
#include "fakes/FakeCameraDevice.h"
#include "fakes/FakeLocationProvider.h"
#include "fakes/FakeLoginItem.h"
#include "fakes/FakeWorkspace.h"
#include "harness/AccessibleWalk.h"
#include "harness/DamagedCalendarReader.h"
#include "harness/TestEnvironment.h"
#include "onboarding/OnboardingView.h"
#include "platform/linux/LocalCalendarStore.h"
#include "platform/linux/location/QtLocationProvider.h"
#include "support/Symbols.h"
#include "support/UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGeoPositionInfoSource>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>

namespace {

// An accent colour no other part of the view uses.
const QColor kAccent(200, 30, 160);
// The green in which a granted status and its checkmark are drawn; colours and pixmaps are
// compared against it.
const QColor kGreen(52, 199, 89);

// Step indexes as currentStep() reports them, from welcome at 0 to done at 6.
enum Step { welcome, location, calendar, camera, automation, launchAtLogin, done };

// The fakes are declared before view, so they are destroyed after it, since members are destroyed
// in reverse order.
struct Fixture {
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    FakeLocationProvider location;
    FakeCalendarStore calendarStore;
    FakeCameraDevice cameraDevice;
    FakeLoginItem loginItem;
    FakeWorkspace workspace;
    // What keeps the calendars from being read, as the platform says it.
    QString calendarProblem;
    // Whether the desktop has a tray to show the status menu.
    bool tray = false;
    // How many times the view has called its completion callback.
    int completions = 0;
    std::unique_ptr<OnboardingView> view;

    // Each call replaces any earlier view, destroying it. The three lambdas capture this, so the
    // Fixture must outlive the view; its member order ensures that.
    OnboardingView& make() {
        view = std::make_unique<OnboardingView>(
            &defaults, &location, &calendarStore, &cameraDevice, &loginItem, &workspace,
            [this] { ++completions; }, [this] { return calendarProblem; }, [this] { return tray; });
        view->show();
        return *view;
    }

    // Made and shown as the window the keyboard goes to.
    bool makeActive() {
        make();
        view->activateWindow();
        // Key tests need the active window, or focus and key events do not reach the view; this
        // returns false if activation never happens.
        return QTest::qWaitForWindowActive(view.get());
    }

    QPushButton* button(const char* name) const {
        return view->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Looks only inside the page now shown, so a child with the same name on a page still sliding
    // out is not found.
    template <typename T> T* onPage(const char* name) const {
        return view->currentPage()->findChild<T*>(QString::fromLatin1(name));
    }
    QString pageText(const char* name) const {
        QLabel* label = onPage<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    bool hasRequestButton() const {
        auto* b = onPage<QPushButton>("requestButton");
        // A hidden request button counts as absent, the same as a page that has none.
        return b && b->isVisible();
    }
    QColor statusColor() const {
        return onPage<QLabel>("statusLabel")->palette().color(QPalette::WindowText);
    }

    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    void clickOnPage(const char* name) {
        QTest::mouseClick(onPage<QAbstractButton>(name), Qt::LeftButton);
    }
    // Walks forward with the main button until the given step is shown.
    void walkTo(int step) {
        // Each press moves one step on; the loop does not wait for transitions, and a view already
        // at or past the step is left as it is.
        while (view->currentStep() < step)
            click("mainButton");
    }
    // Waits until the page transition is over.
    bool settle() const {
        // The transition is over once the current page sits at the origin and is the only direct
        // child of its parent, the outgoing page having been removed.
        return QTest::qWaitFor([this] {
            QWidget* page = view->currentPage();
            return page->pos() == QPoint(0, 0) &&
                   page->parentWidget()
                           ->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)
                           .size() == 1;
        });
    }
};

// Draws the named symbol as a square of side pixels in one colour, for exact comparison with a
// label's pixmap.
QImage symbolImage(const QString& name, int side, const QColor& color) {
    return Symbols::pixmap(name, QSize(side, side), color).toImage();
}

// A position source that takes every request and never answers.
class SilentSource final : public QGeoPositionInfoSource {
public:
    explicit SilentSource(QObject* parent) : QGeoPositionInfoSource(parent) {}
    // Accepts the request and emits nothing, so only the provider's own time limit can end it.
    void requestUpdate(int) override {}
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override {
        return AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
};

// Compares red, green and blue only, each within the tolerance, to allow for blending and
// rounding.
bool colorsClose(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class OnboardingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void walkThroughThePages();
    void finishSetupOnlyCompletes();
    void lastTipNamesWhereTheStatusMenuIs_data();
    void lastTipNamesWhereTheStatusMenuIs();
    void closingDoesNotComplete();
    void lastPageSkipIsHiddenAndInert();
    void pagesEnterFromTheTrailingEdge();
    void permissionPageShowsStatus_data();
    void permissionPageShowsStatus();
    void statusFollowsTheAnswerToARequest_data();
    void statusFollowsTheAnswerToARequest();
    void answersAfterTheViewIsGoneAreDropped();
    void automationPageAsksForNothing();
    void noCameraSaysSoAndAsksNothing();
    void unreadableCalendarFolderSaysSoAndAsksNothing_data();
    void unreadableCalendarFolderSaysSoAndAsksNothing();
    void calendarStepFollowsWhatTheStoreLearns_data();
    void calendarStepFollowsWhatTheStoreLearns();
    void locationServiceThatNeverAnswers();
    void launchAtLoginSwitch_data();
    void launchAtLoginSwitch();
    void skipLeavesLaunchAtLoginAlone();
    void progressCapsulesOnTheCameraPage();
    void tabWalksEveryButtonInVisualOrder_data();
    void tabWalksEveryButtonInVisualOrder();
    void keysPressTheButtonHoldingTheKeyboard();
    void ringOnTheMainButtonStandsApartFromIt();
};

// Sets the application palette's Highlight to kAccent before any test, so accent pixels can be
// told apart from everything else drawn.
void OnboardingTest::initTestCase() {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Highlight, kAccent);
    QGuiApplication::setPalette(palette);
}

void OnboardingTest::walkThroughThePages() {
    // Every page lays out without a complaint (a wrapped label's size once
    // came out negative).
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^QWidget::")));
    Fixture f;
    OnboardingView& view = f.make();
    // The window has a fixed size of 480 by 380; the capsule arithmetic further down relies on the
    // 480 width.
    QCOMPARE(view.size(), QSize(480, 380));

    struct Expected {
        const char* title;
        bool back;
        bool skip;
        const char* main;
    };
    // One entry per step, indexed by Step: the title, which navigation buttons show, and the main
    // button's text.
    const Expected pages[] = {
        {"Welcome to Tarvelo", false, false, "Get Started"},
        {"Location Access", true, true, "Next"},
        {"Calendar Access", true, true, "Next"},
        {"Camera Access", true, true, "Next"},
        {"Automation Access", true, true, "Next"},
        {"Launch at Login", true, true, "Next"},
        // Skip keeps its place there, hidden (lastPageSkipIsHiddenAndInert).
        {"You're All Set!", false, false, "Finish Setup"},
    };
    auto check = [&](int step) {
        QCOMPARE(view.currentStep(), step);
        const Expected& page = pages[step];
        QCOMPARE(f.pageText("titleLabel"), QString::fromUtf8(page.title));
        QCOMPARE(f.button("backButton")->isVisible(), page.back);
        QCOMPARE(f.button("skipButton")->isVisible(), page.skip);
        QCOMPARE(f.button("mainButton")->text(), QString::fromLatin1(page.main));
    };

    // The walk covers Back and Skip as well as the main button: Back from step 1 returns to
    // welcome, and Skip moves on one step like the main button.
    check(0);
    f.click("mainButton");
    check(1);
    f.click("backButton");
    check(0);
    f.click("mainButton");
    f.click("skipButton");
    check(2);
    f.click("mainButton");
    check(3);
    f.click("backButton");
    check(2);
    // Odd steps are reached with Skip and even ones with the main button, so both are checked
    // moving forward from 2 to 6.
    for (int step = 3; step <= 6; ++step) {
        f.click(step % 2 ? "skipButton" : "mainButton");
        check(step);
    }

    // Moving through the pages asks for nothing.
    QCOMPARE(f.location.requestCount(), 0);
    QCOMPARE(f.calendarStore.requestCount(), 0);
    QCOMPARE(f.cameraDevice.requestCount(), 0);
    QVERIFY(f.workspace.openedPanes().isEmpty());
    QVERIFY(f.loginItem.calls().isEmpty());
    QCOMPARE(f.completions, 0);
}

// Finish Setup only calls the completion callback. The view stays on the last step and visible,
// writes neither setting and calls nothing on the login item; a second press completes again.
void OnboardingTest::finishSetupOnlyCompletes() {
    Fixture f;
    OnboardingView& view = f.make();
    f.walkTo(done);
    f.click("mainButton");
    QCOMPARE(f.completions, 1);
    QCOMPARE(view.currentStep(), int(done));
    QVERIFY(view.isVisible());
    QVERIFY(!f.defaults.contains(QStringLiteral("hasCompletedOnboarding")));
    QVERIFY(!f.defaults.contains(QStringLiteral("launchAtLogin")));
    QVERIFY(f.loginItem.calls().isEmpty());
    f.click("mainButton");
    QCOMPARE(f.completions, 2); // each press is one completion, nothing more
}

void OnboardingTest::lastTipNamesWhereTheStatusMenuIs_data() {
    QTest::addColumn<bool>("tray");
    QTest::addColumn<QString>("tip");
    QTest::newRow("a tray") << true << "Right-click the tray icon for settings";
    // No tray: the notch's right-click opens the status menu.
    QTest::newRow("no tray") << false << "Right-click the notch for settings and to quit";
}

void OnboardingTest::lastTipNamesWhereTheStatusMenuIs() {
    QFETCH(bool, tray);
    QFETCH(QString, tip);
    Fixture f;
    f.tray = tray;
    OnboardingView& view = f.make();
    f.walkTo(done);
    QStringList tips;
    // The tips are the labels named tipText inside the widget named tips, in child order; only the
    // third depends on whether a tray is reported.
    for (const QLabel* label : view.findChild<QWidget*>("tips")->findChildren<QLabel*>(
             QStringLiteral("tipText")))
        tips << label->text();
    QCOMPARE(tips, (QStringList{"Hover the notch to see quick widgets",
                                "Swipe down to expand the full panel", tip}));
}

void OnboardingTest::closingDoesNotComplete() {
    // Closing and destroying the view never counts as completion, whether on the first step, a
    // middle one or the last.
    for (int step : {int(welcome), int(camera), int(done)}) {
        Fixture f;
        OnboardingView& view = f.make();
        f.walkTo(step);
        view.close();
        f.view.reset();
        QCOMPARE(f.completions, 0);
    }
}

// Skip on the last page is checked against the page before it. Its area becomes one plain colour,
// a screen reader no longer reaches it, and neither a click on its spot nor a direct click() does
// anything.
void OnboardingTest::lastPageSkipIsHiddenAndInert() {
    Fixture f;
    OnboardingView& view = f.make();
    QPushButton* skip = f.button("skipButton");
    QPushButton* finish = f.button("mainButton");
    auto skipArea = [&] {
        // Cuts Skip's rectangle out of the grabbed window, converted to RGB32 so pixels compare as
        // plain colours.
        QImage area =
            view.grab().toImage().copy(skip->geometry()).convertToFormat(QImage::Format_RGB32);
        // The keyboard's ring round the main button beside it is not Skip's.
        if (auto* ring = view.findChild<QWidget*>("keyboardFocusRing"); ring && ring->isVisible()) {
            QPainter painter(&area);
            // Painted over with the area's top-left pixel, taken as the background, so that only
            // Skip's own drawing remains.
            painter.fillRect(ring->geometry().translated(-skip->pos()), area.pixel(0, 0));
        }
        return area;
    };
    // True when every pixel equals the top-left one: nothing is drawn on the plain background.
    auto isPlain = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return false;
        return true;
    };

    // Walks every accessible node reachable from the view, looking for one named Skip.
    const auto readsSkip = [&view] {
        for (QAccessibleInterface* node :
             AccessibleWalk::reachable(AccessibleWalk::accessible(&view)))
            if (node->text(QAccessible::Name) == QLatin1String("Skip"))
                return true;
        return false;
    };

    f.walkTo(launchAtLogin);
    QVERIFY(f.settle());
    QVERIFY2(!isPlain(skipArea()), "Skip is drawn before the last page");
    QVERIFY(readsSkip());
    const QRect finishPlace = finish->geometry();
    const QSize skipSize = skip->size();
    // The gap between Skip's right edge and the main button's left edge, used to check that the
    // row keeps its layout on the last page.
    const int gap = finishPlace.left() - skip->geometry().right();

    f.click("mainButton");
    QVERIFY(f.settle());
    // It keeps its place in the row, beside the main button at the edge.
    QCOMPARE(finish->geometry().right(), finishPlace.right());
    QCOMPARE(skip->size(), skipSize);
    QCOMPARE(finish->geometry().left() - skip->geometry().right(), gap);
    QVERIFY2(isPlain(skipArea()), "Skip is drawn on the last page");
    // Nor is it offered to a screen reader.
    QVERIFY(!readsSkip());
    const QPoint skipMiddle = skip->geometry().center();
    // The widget at Skip's centre is not Skip, so a click there cannot reach it.
    QVERIFY(view.childAt(skipMiddle) != skip);
    QTest::mouseClick(&view, Qt::LeftButton, {}, skipMiddle);
    QCOMPARE(view.currentStep(), int(done));
    QCOMPARE(f.completions, 0);
    // Invoked anyway, it does nothing.
    skip->click();
    QCOMPARE(view.currentStep(), int(done));
    QCOMPARE(f.completions, 0);
}

void OnboardingTest::pagesEnterFromTheTrailingEdge() {
    Fixture f;
    OnboardingView& view = f.make();
    f.walkTo(calendar);
    QVERIFY(f.settle());

    // Both directions are checked: Back and the main button each bring the new page in from the
    // right, after which the old one slides left and is deleted.
    for (const char* name : {"backButton", "mainButton"}) {
        // The QPointer turns null once the page is deleted, which is how the loop tells that the
        // old page is gone.
        QPointer<QWidget> leaving = view.currentPage();
        f.click(name);
        QPointer<QWidget> coming = view.currentPage();
        QVERIFY(coming != leaving);
        // The new page starts right of the old one, which has not moved yet.
        QVERIFY2(coming->x() > 0, name);
        QCOMPARE(coming->x(), leaving->x() + leaving->width());
        // Then the old page moves out to the left (or is already gone).
        QVERIFY(QTest::qWaitFor([&] { return !leaving || leaving->x() < 0; }));
        if (leaving)
            QVERIFY2(coming->x() > 0 && coming->x() == leaving->x() + leaving->width(), name);
        QVERIFY(f.settle());
        QVERIFY(!leaving);
        QCOMPARE(coming->pos(), QPoint(0, 0));
    }
    // One step back and one forward leaves the view on the calendar step it started from.
    QCOMPARE(view.currentStep(), int(calendar));
}

// The status column holds the platform's raw authorization value as an int, and the same number
// means different things per service. 1 means no service for location but denied for calendar and
// camera, and 4 means unknown for location but write-only for calendar. Values beyond each enum
// read as Unknown.
void OnboardingTest::permissionPageShowsStatus_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("granted");

    const QString notYet = QStringLiteral("Not yet requested");
    const QString denied = QStringLiteral("Denied - enable in System Settings");
    const QString unknown = QStringLiteral("Unknown");
    const QString granted = QStringLiteral("Granted");
    QTest::newRow("location notDetermined") << int(location) << 0 << notYet << false;
    QTest::newRow("location restricted: no service")
        << int(location) << 1 << QStringLiteral("Unavailable - no location service answered")
        << false;
    QTest::newRow("location denied") << int(location) << 2 << denied << false;
    QTest::newRow("location authorizedAlways") << int(location) << 3 << granted << true;
    QTest::newRow("location authorizedWhenInUse") << int(location) << 4 << unknown << false;
    QTest::newRow("location other value") << int(location) << 9 << unknown << false;
    QTest::newRow("calendar notDetermined") << int(calendar) << 0 << notYet << false;
    QTest::newRow("calendar restricted") << int(calendar) << 1 << denied << false;
    QTest::newRow("calendar denied") << int(calendar) << 2 << denied << false;
    QTest::newRow("calendar fullAccess") << int(calendar) << 3 << granted << true;
    QTest::newRow("calendar writeOnly")
        << int(calendar) << 4
        << QStringLiteral("Write-only - enable full access in System Settings") << false;
    QTest::newRow("calendar other value") << int(calendar) << 5 << unknown << false;
    QTest::newRow("camera notDetermined") << int(camera) << 0 << notYet << false;
    QTest::newRow("camera restricted") << int(camera) << 1 << denied << false;
    QTest::newRow("camera denied") << int(camera) << 2 << denied << false;
    QTest::newRow("camera authorized") << int(camera) << 3 << granted << true;
    QTest::newRow("camera other value") << int(camera) << 4 << unknown << false;
    // For the automation page the status is set to 3 on every service. The page still says that no
    // permission is needed, and it is not shown as granted.
    QTest::newRow("automation, everything else granted")
        << int(automation) << 3 << QStringLiteral("No permission needed") << false;
}

void OnboardingTest::permissionPageShowsStatus() {
    QFETCH(int, step);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(bool, granted);

    Fixture f;
    // The status is read when the view is made.
    const bool allFacilities = step == automation;
    if (step == location || allFacilities)
        f.location.setStatus(LocationProvider::AuthorizationStatus(status));
    if (step == calendar || allFacilities)
        f.calendarStore.setStatus(CalendarStore::AuthorizationStatus(status));
    if (step == camera || allFacilities)
        f.cameraDevice.setStatus(CameraDevice::AuthorizationStatus(status));
    f.make();
    f.walkTo(step);

    QCOMPARE(f.pageText("statusLabel"), text);
    // The automation page has nothing to ask for.
    QCOMPARE(f.hasRequestButton(), !granted && step != automation);
    QCOMPARE(f.statusColor() == kGreen, granted);

    // Tables indexed by step give the icon and colour of a page not yet granted. Index 0, welcome,
    // is unused, and index 4, automation, uses the music note.
    static const char* icons[] = {"", "location.fill", "calendar", "camera.fill", "music.note"};
    static const QColor colors[] = {{}, {0, 122, 255}, {255, 59, 48}, kGreen, {255, 45, 85}};
    // A granted page swaps its own icon for a green checkmark.
    const QImage expected = granted
                                ? symbolImage(QStringLiteral("checkmark.circle.fill"), 36, kGreen)
                                : symbolImage(QString::fromLatin1(icons[step]), 36, colors[step]);
    QCOMPARE(f.onPage<QLabel>("symbolLabel")->pixmap().toImage(), expected);
}

// before is set on all three services before the view is made, and answer is what the chosen
// service reports after the request. An undecided answer is ignored, leaving the earlier text.
void OnboardingTest::statusFollowsTheAnswerToARequest_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");

    const QString denied = QStringLiteral("Denied - enable in System Settings");
    QTest::newRow("location granted") << int(location) << 0 << 3 << QStringLiteral("Granted");
    QTest::newRow("location denied") << int(location) << 0 << 2 << denied;
    QTest::newRow("location still undecided is ignored") << int(location) << 2 << 0 << denied;
    QTest::newRow("calendar granted") << int(calendar) << 0 << 3 << QStringLiteral("Granted");
    QTest::newRow("calendar write-only")
        << int(calendar) << 0 << 4
        << QStringLiteral("Write-only - enable full access in System Settings");
    QTest::newRow("calendar asked again while denied") << int(calendar) << 2 << 2 << denied;
    QTest::newRow("camera granted") << int(camera) << 0 << 3 << QStringLiteral("Granted");
    QTest::newRow("camera restricted") << int(camera) << 0 << 1 << denied;
    QTest::newRow("location: no service answers")
        << int(location) << 0 << 1 << QStringLiteral("Unavailable - no location service answered");
}

void OnboardingTest::statusFollowsTheAnswerToARequest() {
    QFETCH(int, step);
    QFETCH(int, before);
    QFETCH(int, answer);
    QFETCH(QString, text);

    Fixture f;
    f.location.setStatus(LocationProvider::AuthorizationStatus(before));
    f.calendarStore.setStatus(CalendarStore::AuthorizationStatus(before));
    f.cameraDevice.setStatus(CameraDevice::AuthorizationStatus(before));
    f.make();
    f.walkTo(step);
    const QString shownBefore = f.pageText("statusLabel");

    f.clickOnPage("requestButton");
    // Nothing changes until the platform reports back.
    QCOMPARE(f.pageText("statusLabel"), shownBefore);
    // Each fake must have counted exactly one request before it answers with the row's status.
    switch (step) {
    case location:
        QCOMPARE(f.location.requestCount(), 1);
        f.location.answer(LocationProvider::AuthorizationStatus(answer));
        break;
    case calendar:
        QCOMPARE(f.calendarStore.requestCount(), 1);
        f.calendarStore.answer(CalendarStore::AuthorizationStatus(answer));
        break;
    default:
        QCOMPARE(f.cameraDevice.requestCount(), 1);
        f.cameraDevice.answer(CameraDevice::AuthorizationStatus(answer));
        break;
    }
    // The text follows the answer; only Granted removes the request button and turns the status
    // green.
    QCOMPARE(f.pageText("statusLabel"), text);
    const bool granted = text == QStringLiteral("Granted");
    QCOMPARE(f.hasRequestButton(), !granted);
    QCOMPARE(f.statusColor() == kGreen, granted);
    QCOMPARE(f.view->currentStep(), step); // no automatic advance
}

// Leaves two calendar requests and one camera request pending. Answers that arrive after the view
// is destroyed must not reach it.
void OnboardingTest::answersAfterTheViewIsGoneAreDropped() {
    Fixture f;
    OnboardingView& view = f.make();
    f.walkTo(calendar);
    f.clickOnPage("requestButton");
    f.clickOnPage("requestButton"); // asked again before the first answer
    f.click("mainButton");
    f.clickOnPage("requestButton");
    QCOMPARE(view.currentStep(), int(camera));

    // Both calendar answers arrive; the latest one is shown when going back.
    f.calendarStore.answer(CalendarStore::AuthorizationStatus::fullAccess);
    f.click("backButton");
    QCOMPARE(f.pageText("statusLabel"), QStringLiteral("Granted"));

    // The window is gone before the camera answers.
    f.view.reset();
    f.cameraDevice.answer(CameraDevice::AuthorizationStatus::authorized);
    // Location was never asked on this walk; answering it after the view is gone must not reach
    // the view either.
    f.location.answer(LocationProvider::AuthorizationStatus::denied);
    // The camera fake holds no unanswered request once answer() has run.
    QCOMPARE(f.cameraDevice.pendingCount(), 0);
}

void OnboardingTest::automationPageAsksForNothing() {
    // Linux has no automation permission: the page says so and offers no
    // button that would open nothing.
    Fixture f;
    f.make();
    f.walkTo(automation);
    QVERIFY(!f.hasRequestButton());
    QCOMPARE(f.pageText("statusLabel"), QStringLiteral("No permission needed"));
    // The description mentions no prompt, as none is ever shown.
    QVERIFY(!f.pageText("descriptionLabel").contains(QStringLiteral("prompt")));
    QVERIFY(f.workspace.openedPanes().isEmpty());
}

// Without a camera the page says so even though the status is restricted. It shows the camera icon
// in green and never asks.
void OnboardingTest::noCameraSaysSoAndAsksNothing() {
    Fixture f;
    f.cameraDevice.setHasCamera(false);
    f.cameraDevice.setStatus(CameraDevice::AuthorizationStatus::restricted);
    f.make();
    f.walkTo(camera);
    QCOMPARE(f.pageText("statusLabel"), QStringLiteral("No camera detected"));
    QVERIFY(!f.hasRequestButton());
    QCOMPARE(f.onPage<QLabel>("symbolLabel")->pixmap().toImage(),
             symbolImage(QStringLiteral("camera.fill"), 36, kGreen));
    QCOMPARE(f.cameraDevice.requestCount(), 0);
}

// Each calendar status comes with the platform's problem text, which the page shows instead of the
// usual denied message.
void OnboardingTest::unreadableCalendarFolderSaysSoAndAsksNothing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("problem");
    QTest::newRow("denied: a folder cannot be read")
        << int(CalendarStore::AuthorizationStatus::denied)
        << "The calendars folder ~/.local/share/evolution/calendar/with/a/rather/long/path/in/it "
           "cannot be read.";
    QTest::newRow("restricted: no folder can be made")
        << int(CalendarStore::AuthorizationStatus::restricted)
        << "The calendars folder /nonexistent/evolution/calendar does not exist and cannot be "
           "created.";
}

void OnboardingTest::unreadableCalendarFolderSaysSoAndAsksNothing() {
    QFETCH(int, status);
    QFETCH(QString, problem);
    Fixture f;
    f.calendarStore.setStatus(CalendarStore::AuthorizationStatus(status));
    f.calendarProblem = problem;
    f.make();
    f.walkTo(calendar);
    QVERIFY(f.settle());
    // Nothing on Linux grants access: the page says what is wrong and offers
    // no button that could not help.
    QCOMPARE(f.pageText("statusLabel"), problem);
    QVERIFY(!f.hasRequestButton());
    // The whole text shows, wrapped inside the page.
    QLabel* label = f.onPage<QLabel>("statusLabel");
    // The long path must wrap: the label stays inside the page and is at least as tall as its
    // wrapped text needs.
    QVERIFY(f.view->currentPage()->rect().contains(label->geometry()));
    QVERIFY(label->height() >= label->heightForWidth(label->width()));

    // Once the folder is put right, the calendar reads as usual.
    f.calendarStore.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
    f.calendarProblem.clear();
    // make() builds a new view, which reads the status and the problem afresh.
    f.make();
    f.walkTo(calendar);
    QCOMPARE(f.pageText("statusLabel"), QStringLiteral("Granted"));
}

// Rows where the calendar status changes while its page is open; the view must pick the change up
// without a request.
void OnboardingTest::calendarStepFollowsWhatTheStoreLearns_data() {
    QTest::addColumn<bool>("damagedReader");
    QTest::addColumn<int>("learnt");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("button");
    // The calendars' own store with its reader module damaged: nothing told
    // it so when the view was made.
    QTest::newRow("a damaged calendar reader")
        << true << 0 << QString() << CalendarFileReader::failureText << false;
    QTest::newRow("a folder found unreadable")
        << false << int(CalendarStore::AuthorizationStatus::denied)
        << "The calendars folder ~/.local/share/calendars cannot be read."
        << "The calendars folder ~/.local/share/calendars cannot be read." << false;
    QTest::newRow("still full access")
        << false << int(CalendarStore::AuthorizationStatus::fullAccess) << QString() << "Granted"
        << false;
}

void OnboardingTest::calendarStepFollowsWhatTheStoreLearns() {
    QFETCH(bool, damagedReader);
    QFETCH(int, learnt);
    QFETCH(QString, problem);
    QFETCH(QString, shown);
    QFETCH(bool, button);
    // Declared before the Fixture, so it is destroyed after the view, which holds a pointer to the
    // store.
    std::unique_ptr<LocalCalendarStore> files;
    Fixture f;
    f.calendarStore.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
    CalendarStore* store = &f.calendarStore;
    std::function<QString()> accessProblem = [&f] { return f.calendarProblem; };
    // This row swaps in the real store with a damaged reader installed, and takes the problem text
    // from LocalCalendarStore itself.
    if (damagedReader) {
        DamagedCalendarReader::install();
        files = std::make_unique<LocalCalendarStore>();
        store = files.get();
        accessProblem = [] { return LocalCalendarStore::accessProblem(); };
    }
    // Built directly, not with make(), to pass the chosen store and problem source; no tray
    // callback is given.
    f.view = std::make_unique<OnboardingView>(
        &f.defaults, &f.location, store, &f.cameraDevice, &f.loginItem, &f.workspace, [] {},
        accessProblem);
    f.view->show();
    f.walkTo(calendar);
    QVERIFY(f.settle());
    // With the fake, the page starts at Granted. A new problem text is then set and the status
    // announced, as if the store had learnt it.
    if (!damagedReader) {
        QCOMPARE(f.pageText("statusLabel"), QStringLiteral("Granted"));
        f.calendarProblem = problem;
        f.calendarStore.announceStatus(CalendarStore::AuthorizationStatus(learnt));
    }
    // The page says what the store learnt, with nothing asked of the user.
    QTRY_COMPARE(f.pageText("statusLabel"), shown);
    QCOMPARE(f.hasRequestButton(), button);
    // The fake's request count stays at 0 on every row; the damaged row never uses the fake at
    // all.
    QCOMPARE(f.calendarStore.requestCount(), 0);
    QLabel* label = f.onPage<QLabel>("statusLabel");
    QVERIFY(f.view->currentPage()->rect().contains(label->geometry()));
}

void OnboardingTest::locationServiceThatNeverAnswers() {
    // The desktop's position service is there but never replies (GeoClue
    // without a system bus): once the request runs out, the page says so.
    Fixture f;
    // The provider builds its position source from this factory, so every request goes to a source
    // that never answers.
    QtLocationProvider provider([](QObject* parent) { return new SilentSource(parent); }, 100,
                                nullptr);
    f.view = std::make_unique<OnboardingView>(&f.defaults, &provider, &f.calendarStore,
                                              &f.cameraDevice, &f.loginItem, &f.workspace, [] {});
    f.view->show();
    f.walkTo(location);
    QCOMPARE(f.pageText("statusLabel"), QStringLiteral("Not yet requested"));
    f.clickOnPage("requestButton");
    // Retried while events run, until the provider's request runs out.
    QTRY_COMPARE(f.pageText("statusLabel"),
                 QStringLiteral("Unavailable - no location service answered"));
    // It may be asked again.
    QVERIFY(f.hasRequestButton());
}

// Columns: whether the login item starts registered, whether it fails, how many clicks are made,
// the calls expected on the fake, the stored launchAtLogin setting and the switch's final state.
void OnboardingTest::launchAtLoginSwitch_data() {
    QTest::addColumn<bool>("alreadyRegistered");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QVariant>("stored"); // invalid: nothing written
    QTest::addColumn<bool>("on");

    const QStringList reg{QStringLiteral("register")};
    const QStringList regUnreg{QStringLiteral("register"), QStringLiteral("unregister")};
    QTest::newRow("on") << false << false << 1 << reg << QVariant(true) << true;
    QTest::newRow("on then off") << false << false << 2 << regUnreg << QVariant(false) << false;
    // The switch starts off even when the item is already registered, and turning it on registers
    // again.
    QTest::newRow("starts off although registered")
        << true << false << 1 << reg << QVariant(true) << true;
    // A refused registration writes nothing and puts the switch back off; a second click tries
    // again and is refused again.
    QTest::newRow("failing registration puts the switch back")
        << false << true << 1 << reg << QVariant() << false;
    QTest::newRow("tried twice, failing both times")
        << false << true << 2 << QStringList{reg + reg} << QVariant() << false;
}

void OnboardingTest::launchAtLoginSwitch() {
    QFETCH(bool, alreadyRegistered);
    QFETCH(bool, fails);
    QFETCH(int, clicks);
    QFETCH(QStringList, calls);
    QFETCH(QVariant, stored);
    QFETCH(bool, on);

    Fixture f;
    f.loginItem.setRegistered(alreadyRegistered);
    if (fails)
        f.loginItem.setFailure(QStringLiteral("refused"));
    f.make();
    f.walkTo(launchAtLogin);
    auto* toggle = f.onPage<QAbstractButton>("launchAtLoginSwitch");
    QVERIFY(toggle);
    // Reaching the page makes no call and shows the switch off.
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->text(), QStringLiteral("Off"));
    QVERIFY(f.loginItem.calls().isEmpty());

    for (int i = 0; i < clicks; ++i)
        f.clickOnPage("launchAtLoginSwitch");

    QCOMPARE(f.loginItem.calls(), calls);
    // An invalid QVariant here means that no key was written.
    QCOMPARE(f.defaults.object(QStringLiteral("launchAtLogin")), stored);
    QCOMPARE(toggle->isChecked(), on);
    QCOMPARE(toggle->text(), on ? QStringLiteral("Launches at Login") : QStringLiteral("Off"));
    // A screen reader reads what it switches and whether it is on.
    QAccessibleInterface* read = AccessibleWalk::accessible(toggle);
    QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Launch at Login"));
    QCOMPARE(read->role(), QAccessible::CheckBox);
    QCOMPARE(bool(read->state().checked), on);
    QCOMPARE(f.pageText("statusLabel"),
             on ? QStringLiteral("Tarvelo will start automatically")
                : QStringLiteral("You can change this later in Settings"));
    // Shown whole, not squeezed to nothing.
    auto* status = f.onPage<QLabel>("statusLabel");
    // The status label must be at least one line tall, so its text is not squeezed out.
    QVERIFY2(status->height() >= status->fontMetrics().height(),
             qPrintable(QString::number(status->height())));
    QCOMPARE(f.statusColor() == kGreen, on);
    const QImage symbol =
        on ? symbolImage(QStringLiteral("checkmark.circle.fill"), 36, kGreen)
           : symbolImage(QStringLiteral("arrow.right.circle.fill"), 36, QColor(255, 149, 0));
    QCOMPARE(f.onPage<QLabel>("symbolLabel")->pixmap().toImage(), symbol);

    // The page comes back with the switch where it was left, without a call.
    f.click("backButton");
    f.click("mainButton");
    QCOMPARE(f.view->currentStep(), int(launchAtLogin));
    QCOMPARE(f.onPage<QAbstractButton>("launchAtLoginSwitch")->isChecked(), on);
    QCOMPARE(f.loginItem.calls(), calls);
}

// Skip moves on without touching the switch: no call is made and nothing is stored.
void OnboardingTest::skipLeavesLaunchAtLoginAlone() {
    Fixture f;
    OnboardingView& view = f.make();
    f.walkTo(launchAtLogin);
    f.click("skipButton");
    QCOMPARE(view.currentStep(), int(done));
    QVERIFY(f.loginItem.calls().isEmpty());
    QVERIFY(!f.defaults.contains(QStringLiteral("launchAtLogin")));
}

// Reads the seven progress capsules at y = 17 of the grabbed window. The first four, up to the
// camera step, are in the accent colour; the rest are 30% gray over 70% window colour.
void OnboardingTest::progressCapsulesOnTheCameraPage() {
    Fixture f;
    OnboardingView& view = f.make();
    f.walkTo(camera);
    QVERIFY(f.settle());

    const QImage image = view.grab().toImage();
    QColor gray(142, 142, 147);
    const QColor background = view.palette().color(QPalette::Window);
    const QColor translucentGray =
        QColor::fromRgbF(0.3f * gray.redF() + 0.7f * background.redF(),
                         0.3f * gray.greenF() + 0.7f * background.greenF(),
                         0.3f * gray.blueF() + 0.7f * background.blueF());
    // The capsule width is 480 less a 24-pixel margin on each side and six 4-pixel gaps, shared by
    // seven: (480 - 48 - 24) / 7 = 58.29 pixels.
    const double capsule = (480.0 - 48 - 6 * 4) / 7;
    for (int i = 0; i < 7; ++i) {
        // The centre of capsule i is 24, plus i widths and gaps, plus half a width; for i = 1 that
        // is int(24 + 62.29 + 29.14) = 115.
        const int x = int(24 + i * (capsule + 4) + capsule / 2);
        const QColor pixel = image.pixelColor(x, 17);
        const QColor expected = i <= 3 ? kAccent : translucentGray;
        QVERIFY2(colorsClose(pixel, expected),
                 qPrintable(QStringLiteral("capsule %1 is %2").arg(i).arg(pixel.name())));
    }
    // Between the capsules and around the row the window shows through.
    QVERIFY(colorsClose(image.pixelColor(24 + int(capsule) + 2, 17), background));
    // (240, 8) is at the centre of the width, above the capsule row.
    QVERIFY(colorsClose(image.pixelColor(240, 8), background));
}

// The focus order expected from Tab presses: the page's own control first, if it has one, then
// Back, Skip and the main button.
void OnboardingTest::tabWalksEveryButtonInVisualOrder_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("welcome") << int(welcome) << QStringList{"mainButton"};
    QTest::newRow("location") << int(location)
                              << QStringList{"requestButton", "backButton", "skipButton",
                                             "mainButton"};
    QTest::newRow("launch at login")
        << int(launchAtLogin)
        << QStringList{"launchAtLoginSwitch", "backButton", "skipButton", "mainButton"};
    // Skip keeps its place there, transparent and inert: the keys pass it by.
    QTest::newRow("done") << int(done) << QStringList{"mainButton"};
}

void OnboardingTest::tabWalksEveryButtonInVisualOrder() {
    QFETCH(int, step);
    QFETCH(QStringList, order);
    Fixture f;
    // Fails the test if the window never becomes active.
    QVERIFY(f.makeActive());
    OnboardingView& view = *f.view;
    f.walkTo(step);
    QVERIFY(f.settle());
    // Focus starts on the main button, the last in the order, so the first Tab wraps round to the
    // first entry.
    f.button("mainButton")->setFocus(Qt::OtherFocusReason);

    QStringList walked;
    for (int press = 0; press < order.size(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        walked << focus->objectName();
        // Each one ringed while it has the keyboard.
        auto* ring = view.findChild<QWidget*>("keyboardFocusRing");
        QVERIFY(ring && ring->isVisible());
        // The ring must enclose the focused widget's rectangle in view coordinates.
        QVERIFY(ring->geometry().contains(QRect(focus->mapTo(&view, QPoint()), focus->size())));
    }
    QCOMPARE(walked, order);
    // Shift+Tab walks back.
    if (order.size() > 1) {
        // Shift+Tab from the last entry lands on the entry before it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), order.at(order.size() - 2));
    }
}

// Return and Space press the focused button, not a default one. Back goes back, Skip goes on, and
// the request button asks once without leaving the page.
void OnboardingTest::keysPressTheButtonHoldingTheKeyboard() {
    Fixture f;
    QVERIFY(f.makeActive());
    OnboardingView& view = *f.view;
    f.walkTo(calendar);
    QVERIFY(f.settle());
    f.button("backButton")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.button("backButton"), Qt::Key_Return);
    QCOMPARE(view.currentStep(), int(location));
    QVERIFY(f.settle());
    f.button("skipButton")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.button("skipButton"), Qt::Key_Space);
    QCOMPARE(view.currentStep(), int(calendar));
    QVERIFY(f.settle());
    QWidget* request = f.onPage<QPushButton>("requestButton");
    request->setFocus(Qt::TabFocusReason);
    QTest::keyClick(request, Qt::Key_Return);
    QCOMPARE(f.calendarStore.requestCount(), 1);
    QCOMPARE(view.currentStep(), int(calendar));
}

void OnboardingTest::ringOnTheMainButtonStandsApartFromIt() {
    Fixture f;
    QVERIFY(f.makeActive());
    OnboardingView& view = *f.view;
    QPushButton* next = f.button("mainButton");
    next->setFocus(Qt::TabFocusReason);
    // Pixels are read on the button's middle row, 8 pixels inside its left edge and 2 and 4 pixels
    // outside it, and then 4 pixels below its bottom edge.
    const QImage image = view.grab().toImage();
    const QRect button = next->geometry();
    const int middle = button.center().y();
    // The button is the accent colour: a light ring round it, the accent ring round that.
    QCOMPARE(image.pixelColor(button.left() + 8, middle).rgb(), kAccent.rgb());
    QCOMPARE(image.pixelColor(button.left() - 2, middle).rgb(), QColor(Qt::white).rgb());
    QCOMPARE(image.pixelColor(button.left() - 4, middle).rgb(), kAccent.rgb());
    QCOMPARE(image.pixelColor(button.center().x(), button.bottom() + 4).rgb(), kAccent.rgb());
}

TARVELO_TEST_MAIN(OnboardingTest)
#include "tst_onboarding.moc"
