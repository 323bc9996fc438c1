#include "fakes/FakeCameraDevice.h"
#include "fakes/FakeWorkspace.h"
#include "features/mirror/MirrorCollapsedView.h"
#include "features/mirror/MirrorExpandedView.h"
#include "features/mirror/MirrorManager.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/HelperCameraDevice.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <csignal>
#include <memory>

namespace {

using Status = CameraDevice::AuthorizationStatus;

// The texts of the labels the user can see in the view.
QStringList shownTexts(QWidget& view) {
    QStringList texts;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&view) && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

// Red on the left half, blue on the right.
QImage halves(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::blue);
    return image;
}

const QString kFilled =
    QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right.fill");
const QString kOutlined =
    QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right");

// Whether the button draws this symbol, 12 points in white.
bool showsSymbol(QAbstractButton* button, const QString& symbol) {
    const QImage expected = Symbols::pixmap(symbol, QSize(12, 12), Qt::white).toImage();
    return !expected.isNull() &&
           button->icon().pixmap(QSize(12, 12)).toImage().convertToFormat(expected.format()) ==
               expected;
}

struct Fixture {
    explicit Fixture(Status status) {
        camera.setStatus(status);
        view = std::make_unique<MirrorExpandedView>(&manager, &workspace);
        view->resize(200, 100);
    }
    // On screen, with the capture's start (after the first frame) run.
    void show() {
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents();
    }
    QWidget* child(const char* name) const {
        return view->findChild<QWidget*>(QString::fromLatin1(name));
    }
    bool showsPreview() const { return child("cameraPreview")->isVisibleTo(view.get()); }
    bool showsNotice() const { return child("permissionView")->isVisibleTo(view.get()); }
    QAbstractButton* mirrorButton() const {
        return view->findChild<QAbstractButton*>(QStringLiteral("mirrorButton"));
    }

    FakeCameraDevice camera;
    FakeWorkspace workspace;
    MirrorManager manager{&camera};
    std::unique_ptr<MirrorExpandedView> view;
};

} // namespace

class MirrorViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theCameraRunsOnlyWhileThePanelIsOnScreen();
    void aPanelFadingOutLeavesTheNewPanelsCaptureRunning();
    void theCaptureStartsAfterThePanelAppears();
    void withoutAccessTheNoticeOpensThePrivacySettings_data();
    void withoutAccessTheNoticeOpensThePrivacySettings();
    void withoutACameraTheNoticeSaysSo();
    void anAnswerSwitchesTheNoticeToThePreview_data();
    void anAnswerSwitchesTheNoticeToThePreview();
    void aGrantAfterThePanelClosedStartsNothing();
    void theFrameIsShownMirroredUntilTheSwitchIsClicked();
    void aFailedCaptureOffersToTryAgain_data();
    void aFailedCaptureOffersToTryAgain();
    void aHelperThatEndsMidCaptureIsStartedAgainByTryAgain();
    void aCameraThatSendsNoPictureShowsTheFailure();
    void aHelperThatSendsNoPictureIsGivenUpAndTriedAgain_data();
    void aHelperThatSendsNoPictureIsGivenUpAndTriedAgain();
    void theHoverWidgetShowsTheSymbolOnly();
};

void MirrorViewsTest::theCameraRunsOnlyWhileThePanelIsOnScreen() {
    Fixture f(Status::authorized);
    QCOMPARE(f.camera.captureStartCount(), 0); // made, not yet shown
    f.show();
    QVERIFY(f.camera.isCapturing());
    QVERIFY(f.showsPreview());
    QVERIFY(shownTexts(*f.view).contains(QStringLiteral("Starting camera...")));

    f.camera.deliverFrame(halves(QSize(20, 10)));
    QVERIFY(!shownTexts(*f.view).contains(QStringLiteral("Starting camera...")));

    f.view->hide();
    QVERIFY(!f.camera.isCapturing());
    QCOMPARE(f.camera.captureStopCount(), 1);

    // Back on screen: a new capture, waiting again for its first frame.
    f.show();
    QCOMPARE(f.camera.captureStartCount(), 2);
    QVERIFY(shownTexts(*f.view).contains(QStringLiteral("Starting camera...")));

    // Taken down while on screen.
    f.view.reset();
    QVERIFY(!f.camera.isCapturing());
    QCOMPARE(f.camera.captureStopCount(), 2);
}

void MirrorViewsTest::aPanelFadingOutLeavesTheNewPanelsCaptureRunning() {
    // The notch collapsed and expanded again at once: the old panel is still
    // fading out when the new one appears, and is destroyed after.
    Fixture f(Status::authorized);
    f.show();
    MirrorExpandedView next(&f.manager, &f.workspace);
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QCoreApplication::processEvents();
    f.view.reset();
    QVERIFY(f.camera.isCapturing());
    f.camera.deliverFrame(halves(QSize(20, 10)));
    QVERIFY(!shownTexts(next).contains(QStringLiteral("Starting camera...")));

    next.hide();
    QVERIFY(!f.camera.isCapturing());
    QCOMPARE(f.camera.captureStartCount(), 1);
    QCOMPARE(f.camera.captureStopCount(), 1);
}

void MirrorViewsTest::theCaptureStartsAfterThePanelAppears() {
    // Showing the panel sets nothing up: it draws the spinner, and the
    // capture starts once that has been drawn.
    Fixture f(Status::authorized);
    f.view->show();
    QVERIFY(!f.camera.isCapturing());
    QVERIFY(f.showsPreview());
    QVERIFY(shownTexts(*f.view).contains(QStringLiteral("Starting camera...")));
    QTRY_VERIFY(f.camera.isCapturing());
    QCOMPARE(f.camera.captureStartCount(), 1);

    // Gone again before its start came: nothing starts, nothing is left running.
    f.view->hide();
    f.view->show();
    f.view->hide();
    QCoreApplication::processEvents();
    QVERIFY(!f.camera.isCapturing());
    QCOMPARE(f.camera.captureStartCount(), 1);
}

void MirrorViewsTest::withoutAccessTheNoticeOpensThePrivacySettings_data() {
    QTest::addColumn<Status>("status");
    QTest::newRow("denied") << Status::denied;
    QTest::newRow("restricted") << Status::restricted;
}

void MirrorViewsTest::withoutAccessTheNoticeOpensThePrivacySettings() {
    QFETCH(Status, status);
    Fixture f(status);
    f.show();
    QVERIFY(f.showsNotice());
    QVERIFY(!f.showsPreview());
    QVERIFY(!f.camera.isCapturing());
    const QStringList texts = shownTexts(*f.view);
    QVERIFY(texts.contains(QStringLiteral("Camera Access Required")));
    QVERIFY(texts.contains(QStringLiteral("Grant camera access to use the Mirror widget.")));

    auto* open = f.view->findChild<QPushButton*>(QStringLiteral("openSettingsButton"));
    QVERIFY(open && open->isVisibleTo(f.view.get()));
    QCOMPARE(open->text(), QStringLiteral("Open System Settings"));
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(f.workspace.openedPanes(),
             QList<Workspace::SettingsPane>{Workspace::SettingsPane::camera});
}

void MirrorViewsTest::withoutACameraTheNoticeSaysSo() {
    // No camera at all (what Linux reports as restricted): there is no
    // access to ask for and no settings page that could give one.
    Fixture f(Status::restricted);
    f.camera.setHasCamera(false);
    f.show();
    QVERIFY(f.showsNotice());
    QVERIFY(!f.camera.isCapturing());
    const QStringList texts = shownTexts(*f.view);
    QVERIFY(texts.contains(QStringLiteral("No camera detected")));
    QVERIFY(!texts.contains(QStringLiteral("Camera Access Required")));
    auto* open = f.view->findChild<QPushButton*>(QStringLiteral("openSettingsButton"));
    QVERIFY(!open->isVisibleTo(f.view.get()));

    // A camera plugged in meanwhile is found when the panel comes back.
    f.view->hide();
    f.camera.setHasCamera(true);
    f.camera.setStatus(Status::authorized);
    f.show();
    QVERIFY(f.showsPreview());
    QVERIFY(f.camera.isCapturing());
}

void MirrorViewsTest::anAnswerSwitchesTheNoticeToThePreview_data() {
    QTest::addColumn<Status>("answer");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("notice"); // empty: the preview
    QTest::newRow("granted") << Status::authorized << true << QString();
    QTest::newRow("refused") << Status::denied << true << QStringLiteral("Camera Access Required");
    QTest::newRow("no camera") << Status::restricted << false
                               << QStringLiteral("No camera detected");
}

void MirrorViewsTest::anAnswerSwitchesTheNoticeToThePreview() {
    QFETCH(Status, answer);
    QFETCH(bool, present);
    QFETCH(QString, notice);
    Fixture f(Status::notDetermined);
    f.show();
    QCOMPARE(f.camera.requestCount(), 1);
    // Until the answer comes the camera is being started: no notice yet.
    QVERIFY(f.showsPreview());
    QVERIFY(!f.showsNotice());
    QVERIFY(shownTexts(*f.view).contains(QStringLiteral("Starting camera...")));

    f.camera.setHasCamera(present);
    f.camera.answer(answer);
    QCOMPARE(f.showsPreview(), notice.isEmpty());
    QCOMPARE(f.showsNotice(), !notice.isEmpty());
    QCOMPARE(f.camera.isCapturing(), notice.isEmpty());
    if (notice.isEmpty())
        QVERIFY(shownTexts(*f.view).contains(QStringLiteral("Starting camera...")));
    else
        QVERIFY(shownTexts(*f.view).contains(notice));
}

void MirrorViewsTest::aGrantAfterThePanelClosedStartsNothing() {
    Fixture f(Status::notDetermined);
    f.show();
    f.view->hide();
    f.camera.answer(Status::authorized);
    QCOMPARE(f.camera.captureStartCount(), 0);

    f.show();
    QVERIFY(f.showsPreview());
    QVERIFY(f.camera.isCapturing());
}

void MirrorViewsTest::theFrameIsShownMirroredUntilTheSwitchIsClicked() {
    Fixture f(Status::authorized);
    f.show();
    // The access notice, shown before access was learnt, needed more height.
    f.view->resize(200, 100);
    QTRY_COMPARE(f.view->size(), QSize(200, 100));
    // Twice as wide as high, like the panel: the picture fills it uncut.
    f.camera.deliverFrame(halves(QSize(40, 20)));

    QAbstractButton* button = f.mirrorButton();
    QVERIFY(button && button->isVisibleTo(f.view.get()));
    QCOMPARE(button->toolTip(), QStringLiteral("Disable mirror"));
    QVERIFY(showsSymbol(button, kFilled));
    QVERIFY(!showsSymbol(button, kOutlined));
    // The switch sits in the bottom-right corner, 8 points in.
    const QRect corner = button->geometry();
    QCOMPARE(corner.bottomRight() + QPoint(1, 1), QPoint(200 - 8, 100 - 8));

    QImage shot = f.view->grab().toImage();
    QCOMPARE(shot.pixelColor(40, 50), QColor(Qt::blue));
    QCOMPARE(shot.pixelColor(150, 50), QColor(Qt::red));

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!f.manager.isMirrored());
    QCOMPARE(button->toolTip(), QStringLiteral("Enable mirror"));
    QVERIFY(showsSymbol(button, kOutlined));
    shot = f.view->grab().toImage();
    QCOMPARE(shot.pixelColor(40, 50), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(150, 50), QColor(Qt::blue));

    // A square picture fills the width and is cut at top and bottom: the
    // top half of its left quarter shows at the panel's top-left.
    QImage square(40, 40, QImage::Format_RGB32);
    square.fill(Qt::green);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            square.setPixelColor(x, y, Qt::yellow);
    f.camera.deliverFrame(square);
    shot = f.view->grab().toImage();
    QCOMPARE(shot.pixelColor(100, 20), QColor(Qt::yellow));
    QCOMPARE(shot.pixelColor(100, 80), QColor(Qt::green));
}

void MirrorViewsTest::aFailedCaptureOffersToTryAgain_data() {
    QTest::addColumn<bool>("setUpFails"); // else it ends while running
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("ended while running, clicked") << false << false;
    QTest::newRow("could not be set up, clicked") << true << false;
    QTest::newRow("ended while running, Tab and Space") << false << true;
}

void MirrorViewsTest::aFailedCaptureOffersToTryAgain() {
    QFETCH(bool, setUpFails);
    QFETCH(bool, byKeyboard);
    Fixture f(Status::authorized);
    f.camera.setCaptureAvailable(!setUpFails);
    f.show();
    if (!setUpFails) {
        f.camera.deliverFrame(halves(QSize(20, 10)));
        f.camera.fail(QStringLiteral("device unplugged"));
    }
    // No spinner waiting for a picture that cannot come: the failure, and a way on.
    QVERIFY(f.showsPreview());
    QStringList texts = shownTexts(*f.view);
    QVERIFY(!texts.contains(QStringLiteral("Starting camera...")));
    QVERIFY(texts.contains(QStringLiteral("Camera Unavailable")));
    QVERIFY(texts.contains(QStringLiteral("The camera stopped or could not be started.")));
    auto* retry = f.view->findChild<QPushButton*>(QStringLiteral("retryButton"));
    QVERIFY(retry && retry->isVisibleTo(f.view.get()));
    QCOMPARE(retry->text(), QStringLiteral("Try Again"));
    QCOMPARE(Accessibility::nameOf(retry), QStringLiteral("Try again to start the camera"));
    QCOMPARE(f.camera.captureStartCount(), 1);

    f.camera.setCaptureAvailable(true);
    if (byKeyboard) {
        f.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
        QTest::keyClick(f.view.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), retry);
        QTest::keyClick(retry, Qt::Key_Space);
    } else {
        QTest::mouseClick(retry, Qt::LeftButton);
    }
    QCOMPARE(f.camera.captureStartCount(), 2);
    QVERIFY(f.camera.isCapturing());
    texts = shownTexts(*f.view);
    QVERIFY(texts.contains(QStringLiteral("Starting camera...")));
    QVERIFY(!texts.contains(QStringLiteral("Camera Unavailable")));
    f.camera.deliverFrame(halves(QSize(20, 10)));
    QVERIFY(!shownTexts(*f.view).contains(QStringLiteral("Starting camera...")));
}

// The camera helper ends in the middle of a capture: the panel says so, and
// "Try Again" starts a new helper and a new capture.
void MirrorViewsTest::aHelperThatEndsMidCaptureIsStartedAgainByTryAgain() {
    const QString journalPath = testEnvironment().root() + QStringLiteral("/mirror-views-journal");
    QFile::remove(journalPath);
    HelperCameraDevice camera(QStringLiteral(TARVELO_FAKE_CAMERA_HELPER),
                              {QStringLiteral("dies"), journalPath}, std::chrono::seconds(30));
    const auto starts = [&journalPath] {
        QFile file(journalPath);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll())
            .split(u'\n', Qt::SkipEmptyParts)
            .filter(QStringLiteral("start "));
    };
    FakeWorkspace workspace;
    MirrorManager manager(&camera);
    MirrorExpandedView view(&manager, &workspace);
    view.resize(200, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* retry = view.findChild<QPushButton*>(QStringLiteral("retryButton"));
    QTRY_VERIFY_WITH_TIMEOUT(retry->isVisibleTo(&view), 20000);
    QVERIFY(shownTexts(view).contains(QStringLiteral("Camera Unavailable")));
    QCOMPARE(starts(), QStringList{QStringLiteral("start 1")});

    QTest::mouseClick(retry, Qt::LeftButton);
    QVERIFY(!retry->isVisibleTo(&view));
    QVERIFY(shownTexts(view).contains(QStringLiteral("Starting camera...")));
    QTRY_VERIFY_WITH_TIMEOUT(retry->isVisibleTo(&view), 20000);
    QCOMPARE(starts(), (QStringList{QStringLiteral("start 1"), QStringLiteral("start 2")}));
}

// A camera that starts and then sends nothing: after the wait for its first
// picture the panel says it failed, in place of the spinner.
void MirrorViewsTest::aCameraThatSendsNoPictureShowsTheFailure() {
    Fixture f(Status::authorized);
    f.manager.setPictureTimeout(std::chrono::milliseconds(30));
    f.show();
    QVERIFY(f.camera.isCapturing());
    QVERIFY(shownTexts(*f.view).contains(QStringLiteral("Starting camera...")));
    auto* retry = f.view->findChild<QPushButton*>(QStringLiteral("retryButton"));
    QVERIFY(!retry->isVisibleTo(f.view.get()));

    QTRY_VERIFY(retry->isVisibleTo(f.view.get()));
    QStringList texts = shownTexts(*f.view);
    QVERIFY(!texts.contains(QStringLiteral("Starting camera...")));
    QVERIFY(texts.contains(QStringLiteral("Camera Unavailable")));
    QVERIFY(!f.camera.isCapturing());

    // A picture of the given-up start, late: the failure stays, nothing is drawn.
    f.camera.deliverFrame(halves(QSize(40, 20)));
    QVERIFY(retry->isVisibleTo(f.view.get()));
    QVERIFY(shownTexts(*f.view).contains(QStringLiteral("Camera Unavailable")));
    QVERIFY(f.manager.latestFrame().isNull());

    // Try Again, by keyboard: waiting again, and this time the picture comes.
    f.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
    QTest::keyClick(f.view.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), retry);
    QTest::keyClick(retry, Qt::Key_Space);
    QCOMPARE(f.camera.captureStartCount(), 2);
    texts = shownTexts(*f.view);
    QVERIFY(texts.contains(QStringLiteral("Starting camera...")));
    QVERIFY(!texts.contains(QStringLiteral("Camera Unavailable")));
    f.camera.deliverFrame(halves(QSize(40, 20)));
    texts = shownTexts(*f.view);
    QVERIFY(!texts.contains(QStringLiteral("Starting camera...")));
    QVERIFY(!texts.contains(QStringLiteral("Camera Unavailable")));
    QCOMPARE(f.view->grab().toImage().pixelColor(40, 50), QColor(Qt::blue));
}

// The same with the camera helper: its first process takes the start and
// never sends a picture, or stops sending them while it keeps running. The
// panel gives it up with its helper, so "Try Again" starts a fresh helper,
// whose picture shows.
void MirrorViewsTest::aHelperThatSendsNoPictureIsGivenUpAndTriedAgain_data() {
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<bool>("picturesFirst");
    QTest::newRow("no picture at all") << "stuck-once" << false;
    QTest::newRow("pictures, then none") << "stalls-once" << true;
}

void MirrorViewsTest::aHelperThatSendsNoPictureIsGivenUpAndTriedAgain() {
    QFETCH(QString, behaviour);
    QFETCH(bool, picturesFirst);
    const QString journalPath =
        testEnvironment().root() + QStringLiteral("/mirror-views-stuck-journal");
    QFile::remove(journalPath);
    QFile::remove(journalPath + QStringLiteral(".stuck"));
    HelperCameraDevice camera(QStringLiteral(TARVELO_FAKE_CAMERA_HELPER), {behaviour, journalPath},
                              std::chrono::seconds(30));
    const auto commands = [&journalPath] {
        QFile file(journalPath);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    };
    FakeWorkspace workspace;
    MirrorManager manager(&camera);
    manager.setPictureTimeout(std::chrono::milliseconds(300));
    MirrorExpandedView view(&manager, &workspace);
    view.resize(200, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* retry = view.findChild<QPushButton*>(QStringLiteral("retryButton"));
    QTRY_VERIFY_WITH_TIMEOUT(camera.isCapturing(), 20000);
    const qint64 stuck = camera.findChild<QProcess*>()->processId();
    if (picturesFirst) {
        QTRY_VERIFY_WITH_TIMEOUT(!manager.latestFrame().isNull(), 20000);
        QVERIFY(!shownTexts(view).contains(QStringLiteral("Starting camera...")));
    } else {
        QVERIFY(shownTexts(view).contains(QStringLiteral("Starting camera...")));
    }

    QTRY_VERIFY_WITH_TIMEOUT(retry->isVisibleTo(&view), 20000);
    QVERIFY(shownTexts(view).contains(QStringLiteral("Camera Unavailable")));
    QVERIFY(!shownTexts(view).contains(QStringLiteral("Starting camera...")));
    // No picture of the given-up capture stays on show.
    QVERIFY(manager.latestFrame().isNull());
    // The stuck helper is gone with the capture.
    QVERIFY(!camera.isHelperRunning());
    QTRY_COMPARE(::kill(pid_t(stuck), 0), -1);

    // "Try Again" at once: a fresh helper, and the picture.
    QTest::mouseClick(retry, Qt::LeftButton);
    QVERIFY(!retry->isVisibleTo(&view));
    QVERIFY(shownTexts(view).contains(QStringLiteral("Starting camera...")));
    QTRY_VERIFY_WITH_TIMEOUT(!manager.latestFrame().isNull(), 20000);
    QVERIFY(!retry->isVisibleTo(&view));
    QVERIFY(!shownTexts(view).contains(QStringLiteral("Starting camera...")));
    QVERIFY(!shownTexts(view).contains(QStringLiteral("Camera Unavailable")));
    QCOMPARE(commands().filter(QStringLiteral("start ")),
             (QStringList{QStringLiteral("start 1"), QStringLiteral("start 2")}));
}

void MirrorViewsTest::theHoverWidgetShowsTheSymbolOnly() {
    MirrorCollapsedView widget;
    const QList<QLabel*> labels = widget.findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    QLabel* symbol = labels.first();
    QCOMPARE(symbol->size(), QSize(10, 10));
    QColor tint(Qt::white);
    tint.setAlphaF(0.7);
    const QImage expected = Symbols::pixmap(QStringLiteral("person.crop.square"), QSize(10, 10),
                                            tint, widget.devicePixelRatioF())
                                .toImage();
    QVERIFY(!expected.isNull());
    QCOMPARE(symbol->pixmap().toImage(), expected);
}

TARVELO_TEST_MAIN(MirrorViewsTest)
#include "tst_mirrorviews.moc"
