/*
 * Tests MirrorManager against a FakeCameraDevice, without any window. Each test sets the fake's
 * access status, wraps it in a fresh manager and calls startSession or stopSession. It then drives
 * the fake by answering access requests, delivering frames or failing, and checks the manager's
 * state, QSignalSpy counts and the fake's start, stop, abandon and request counters. The camera is
 * declared before the manager, so it is destroyed after it. The timing tests shorten
 * pictureTimeout and let the event loop run so the manager gives up a capture that sends no
 * picture.
 */
#include "fakes/FakeCameraDevice.h"
#include "features/mirror/MirrorManager.h"
#include "harness/TestEnvironment.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

using Status = CameraDevice::AuthorizationStatus;

// Builds a picture filled with one colour, 8x6 by default. The tests read pixelColor(0, 0) to tell
// which delivered frame the manager kept.
QImage solidFrame(QColor color, QSize size = QSize(8, 6)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

// QtTest runs each private slot as a test case; a slot ending in _data supplies the rows for the
// test of the same name.
class MirrorManagerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identityAndLaunchState();
    void startFollowsTheAccessStatus_data();
    void startFollowsTheAccessStatus();
    void firstUseAsksOnceAndFollowsTheAnswer_data();
    void firstUseAsksOnceAndFollowsTheAnswer();
    void repeatedStartsAndStopsDoNothing();
    void stopClearsThePictureButKeepsPermissionAndFlip();
    void accessGrantedAfterTheStopStartsNothing();
    void onlyTheLatestWantedRequestStarts();
    void framesReachThePictureOnlyWhileRunning();
    void aCaptureThatCannotStartIsTriedAgain();
    void aFailingCaptureReturnsToIdle();
    void aCaptureThatSendsNoPictureIsGivenUp();
    void aCaptureThatFallsSilentIsGivenUp();
    void theWaitForAPictureEnds_data();
    void theWaitForAPictureEnds();
    void anAnswerAfterTheManagerIsGoneIsDropped();
};

// Checks the fixed identity strings and the launch defaults: disabled, mirrored, no permission, no
// frame and no session.
void MirrorManagerTest::identityAndLaunchState() {
    FakeCameraDevice camera;
    MirrorManager manager(&camera);
    QCOMPARE(manager.featureID(), QStringLiteral("mirror"));
    QCOMPARE(manager.featureName(), QStringLiteral("Mirror"));
    QCOMPARE(manager.iconName(), QStringLiteral("person.crop.square"));
    QVERIFY(!manager.isEnabled());
    QVERIFY(manager.isMirrored());
    QVERIFY(!manager.hasPermission());
    QVERIFY(manager.latestFrame().isNull());
    QVERIFY(!manager.isSessionRunning());

    // The switch is a plain value: it starts nothing, and neither does start().
    QSignalSpy enabled(&manager, &MirrorManager::isEnabledChanged);
    manager.setIsEnabled(true);
    manager.setIsEnabled(true);
    manager.start();
    // Two calls with the same value give one isEnabledChanged, so setting an unchanged value emits
    // nothing.
    QCOMPARE(enabled.size(), 1);
    // Neither the switch nor start() asks for access or opens a capture; the tests below reach the
    // camera only through startSession.
    QCOMPARE(camera.requestCount(), 0);
    QCOMPARE(camera.captureStartCount(), 0);
}

// One row per access status, with the expected permission, running state and number of access
// requests. Only notDetermined asks, and it asks once.
void MirrorManagerTest::startFollowsTheAccessStatus_data() {
    QTest::addColumn<Status>("status");
    QTest::addColumn<bool>("permission");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("requests");
    QTest::newRow("authorized") << Status::authorized << true << true << 0;
    QTest::newRow("denied") << Status::denied << false << false << 0;
    QTest::newRow("restricted") << Status::restricted << false << false << 0;
    QTest::newRow("not determined") << Status::notDetermined << false << false << 1;
}

void MirrorManagerTest::startFollowsTheAccessStatus() {
    QFETCH(Status, status);
    QFETCH(bool, permission);
    QFETCH(bool, running);
    QFETCH(int, requests);
    FakeCameraDevice camera;
    camera.setStatus(status);
    MirrorManager manager(&camera);
    // A known status is handled at once: authorized opens the capture, while denied and restricted
    // leave the manager idle without asking.
    manager.startSession();
    QCOMPARE(manager.hasPermission(), permission);
    QCOMPARE(manager.isSessionRunning(), running);
    QCOMPARE(camera.isCapturing(), running);
    QCOMPARE(camera.requestCount(), requests);
}

// answer is what the fake reports when the pending request is answered, and present is whether it
// then reports a camera.
void MirrorManagerTest::firstUseAsksOnceAndFollowsTheAnswer_data() {
    QTest::addColumn<Status>("answer");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("granted");
    QTest::newRow("granted") << Status::authorized << true << true;
    QTest::newRow("refused") << Status::denied << true << false;
    // A device that learns about its cameras only when asked (the camera
    // layer loads then) counts one until it answers.
    QTest::newRow("no camera, learnt with the answer") << Status::restricted << false << false;
}

void MirrorManagerTest::firstUseAsksOnceAndFollowsTheAnswer() {
    QFETCH(Status, answer);
    QFETCH(bool, present);
    QFETCH(bool, granted);
    FakeCameraDevice camera;
    MirrorManager manager(&camera);
    QSignalSpy permission(&manager, &MirrorManager::hasPermissionChanged);
    QSignalSpy awaiting(&manager, &MirrorManager::isAwaitingAccessChanged);
    manager.startSession();
    // While a request is pending, a second start adds no question, so requestCount stays at 1.
    manager.startSession(); // still waiting: no second question
    QCOMPARE(camera.requestCount(), 1);
    QVERIFY(!manager.isSessionRunning());
    QVERIFY(manager.isAwaitingAccess());
    // The manager counts a camera as present while waiting, even in the row where the answer will
    // say there is none.
    QVERIFY(manager.hasCamera());

    camera.setHasCamera(present);
    camera.answer(answer);
    QVERIFY(!manager.isAwaitingAccess());
    // isAwaitingAccessChanged fires twice: once when the request goes out and once when the answer
    // ends the wait.
    QCOMPARE(awaiting.size(), 2);
    QCOMPARE(manager.hasCamera(), present);
    QCOMPARE(manager.hasPermission(), granted);
    // Permission starts false, so only a grant changes it and emits; a refusal emits nothing.
    QCOMPARE(permission.size(), granted ? 1 : 0);
    QCOMPARE(manager.isSessionRunning(), granted);
    QCOMPARE(camera.captureStartCount(), granted ? 1 : 0);
}

void MirrorManagerTest::repeatedStartsAndStopsDoNothing() {
    FakeCameraDevice camera;
    camera.setStatus(Status::authorized);
    MirrorManager manager(&camera);
    QSignalSpy frames(&manager, &MirrorManager::latestFrameChanged);
    manager.stopSession();
    // Stopping an idle manager does not touch the camera, and emits no frame change because the
    // frame is already null.
    QCOMPARE(camera.captureStopCount(), 0);
    QCOMPARE(frames.size(), 0);

    manager.startSession();
    manager.startSession();
    // A start while running opens no second capture; likewise the second stop below stops nothing
    // more.
    QCOMPARE(camera.captureStartCount(), 1);
    manager.stopSession();
    manager.stopSession();
    QCOMPARE(camera.captureStopCount(), 1);
}

void MirrorManagerTest::stopClearsThePictureButKeepsPermissionAndFlip() {
    FakeCameraDevice camera;
    camera.setStatus(Status::authorized);
    MirrorManager manager(&camera);
    manager.startSession();
    manager.setIsMirrored(false);
    camera.deliverFrame(solidFrame(Qt::red));
    QVERIFY(!manager.latestFrame().isNull());

    QSignalSpy frames(&manager, &MirrorManager::latestFrameChanged);
    manager.stop(); // the feature module's stop is stopSession()
    QVERIFY(!camera.isCapturing());
    QVERIFY(!manager.isSessionRunning());
    QVERIFY(manager.latestFrame().isNull());
    // Clearing the frame on stop emits latestFrameChanged exactly once.
    QCOMPARE(frames.size(), 1);
    // Stopping drops the picture only: the learnt permission and the mirror switch survive.
    QVERIFY(manager.hasPermission());
    QVERIFY(!manager.isMirrored());
}

void MirrorManagerTest::accessGrantedAfterTheStopStartsNothing() {
    // The panel asked, then closed before the user answered: the camera must
    // not run with nothing on screen.
    FakeCameraDevice camera;
    MirrorManager manager(&camera);
    manager.startSession();
    manager.stopSession();
    camera.answer(Status::authorized);
    QVERIFY(manager.hasPermission()); // the answer itself is news
    QVERIFY(!manager.isSessionRunning());
    QCOMPARE(camera.captureStartCount(), 0);

    // The next appearance starts at once.
    manager.startSession();
    QVERIFY(manager.isSessionRunning());
    QCOMPARE(camera.captureStartCount(), 1);
    // The access is now known to be authorized, so this start asks nothing and the request count
    // stays at 1.
    QCOMPARE(camera.requestCount(), 1);
}

void MirrorManagerTest::onlyTheLatestWantedRequestStarts() {
    // Open, close, open again, all before the answer: both requests are
    // answered at once, and exactly one capture starts.
    FakeCameraDevice camera;
    MirrorManager manager(&camera);
    manager.startSession();
    manager.stopSession();
    manager.startSession();
    // The stop does not cancel the first request, and the second start asks again, so two requests
    // are pending.
    QCOMPARE(camera.requestCount(), 2);
    camera.answer(Status::authorized);
    QVERIFY(manager.isSessionRunning());
    // Two grants arrive, but the session only needs starting once; the first answer starts it, and
    // a start while running does nothing.
    QCOMPARE(camera.captureStartCount(), 1);
}

void MirrorManagerTest::framesReachThePictureOnlyWhileRunning() {
    FakeCameraDevice camera;
    camera.setStatus(Status::authorized);
    MirrorManager manager(&camera);
    QSignalSpy frames(&manager, &MirrorManager::latestFrameChanged);

    camera.deliverFrame(solidFrame(Qt::red)); // before any session
    // A frame before any session is ignored.
    QVERIFY(manager.latestFrame().isNull());

    manager.startSession();
    camera.deliverFrame(solidFrame(Qt::green));
    camera.deliverFrame(solidFrame(Qt::blue));
    QCOMPARE(manager.latestFrame().pixelColor(0, 0), QColor(Qt::blue));
    // Each frame while running replaces the picture and emits once, so the last one, blue, is
    // kept.
    QCOMPARE(frames.size(), 2);

    manager.stopSession();
    frames.clear();
    camera.deliverFrame(solidFrame(Qt::yellow)); // was on its way at the stop
    QVERIFY(manager.latestFrame().isNull());
    QCOMPARE(frames.size(), 0);
}

void MirrorManagerTest::aCaptureThatCannotStartIsTriedAgain() {
    FakeCameraDevice camera;
    camera.setStatus(Status::authorized);
    // With capture unavailable, a start fails at once: permission is known, but there is no
    // session.
    camera.setCaptureAvailable(false);
    MirrorManager manager(&camera);
    QSignalSpy failed(&manager, &MirrorManager::hasCaptureFailedChanged);
    manager.startSession();
    QVERIFY(manager.hasPermission());
    QVERIFY(!manager.isSessionRunning());
    QVERIFY(manager.hasCaptureFailed());
    // The panel went: nothing failed any more.
    manager.stopSession();
    QVERIFY(!manager.hasCaptureFailed());
    // The failed start left nothing running, so this stop calls no captureStop on the camera.
    QCOMPARE(camera.captureStopCount(), 0);

    manager.startSession();
    QVERIFY(manager.hasCaptureFailed());
    camera.setCaptureAvailable(true);
    manager.startSession();
    QVERIFY(manager.isSessionRunning());
    QVERIFY(!manager.hasCaptureFailed());
    // Three starts: the first and second fail, and the third, with capture available, runs.
    QCOMPARE(camera.captureStartCount(), 3);
    // Four changes of hasCaptureFailed: true on the first start, false on the stop, true on the
    // second start, and false on the third.
    QCOMPARE(failed.size(), 4);
}

void MirrorManagerTest::aFailingCaptureReturnsToIdle() {
    FakeCameraDevice camera;
    camera.setStatus(Status::authorized);
    MirrorManager manager(&camera);
    manager.startSession();
    camera.deliverFrame(solidFrame(Qt::red));
    QVERIFY(!manager.hasCaptureFailed());
    // A failure while running takes the manager back to idle with no frame, but permission stays
    // and the failure flag is raised.
    camera.fail(QStringLiteral("device unplugged"));
    QVERIFY(!manager.isSessionRunning());
    QVERIFY(manager.latestFrame().isNull());
    QVERIFY(manager.hasPermission());
    QVERIFY(manager.hasCaptureFailed());

    manager.startSession();
    QVERIFY(manager.isSessionRunning());
    QVERIFY(!manager.hasCaptureFailed());
    // A start after a failure opens a fresh capture, the second one counted.
    QCOMPARE(camera.captureStartCount(), 2);
}

void MirrorManagerTest::aCaptureThatSendsNoPictureIsGivenUp() {
    // A camera that opens but never delivers: the panel must not wait for good.
    using std::chrono::milliseconds;
    FakeCameraDevice camera;
    camera.setStatus(Status::authorized);
    MirrorManager manager(&camera);
    QCOMPARE(manager.pictureTimeout(), milliseconds(10000));
    // The default ten seconds is cut to 20 ms so the give-up happens within QTRY_VERIFY's polling.
    manager.setPictureTimeout(milliseconds(20));
    QSignalSpy frames(&manager, &MirrorManager::latestFrameChanged);
    LogCapture logs;
    manager.startSession();
    QVERIFY(manager.isSessionRunning());
    QVERIFY(!manager.hasCaptureFailed());

    // QTRY_VERIFY keeps the event loop running, which lets the picture timer fire.
    QTRY_VERIFY(manager.hasCaptureFailed());
    QVERIFY(!manager.isSessionRunning());
    // The capture is given up with whatever serves it (a stuck helper must
    // not take the next start), and the access is still known.
    QVERIFY(!camera.isCapturing());
    QCOMPARE(camera.captureAbandonCount(), 1);
    // The capture is given up through abandon rather than stop: one abandon and no stop.
    QCOMPARE(camera.captureStopCount(), 0);
    QVERIFY(manager.hasPermission());
    // The give-up is reported as exactly one message under MirrorManager.
    QCOMPARE(logs.messages(QStringLiteral("MirrorManager")).size(), 1);

    // The given-up start's picture comes after all: dropped.
    camera.deliverFrame(solidFrame(Qt::red));
    QVERIFY(manager.latestFrame().isNull());
    QCOMPARE(frames.size(), 0);
    QVERIFY(manager.hasCaptureFailed());

    // Tried again: a new start, with a wait of its own.
    manager.startSession();
    QVERIFY(manager.isSessionRunning());
    QVERIFY(!manager.hasCaptureFailed());
    QCOMPARE(camera.captureStartCount(), 2);
    QTRY_VERIFY(manager.hasCaptureFailed());
    // The second start timed out on its own timer, so the abandon count reaches 2.
    QCOMPARE(camera.captureAbandonCount(), 2);

    // The panel goes: the failure with it; a stop now stops nothing more.
    manager.stopSession();
    QVERIFY(!manager.hasCaptureFailed());
    QCOMPARE(camera.captureStopCount(), 0);
    // After the give-up nothing is open, so the stop neither stops nor abandons anything.
    QCOMPARE(camera.captureAbandonCount(), 2);
}

void MirrorManagerTest::aCaptureThatFallsSilentIsGivenUp() {
    // Pictures came, then none while the camera still runs: the same failure
    // as no picture at all, and the last picture is not left on show as live.
    using std::chrono::milliseconds;
    FakeCameraDevice camera;
    camera.setStatus(Status::authorized);
    MirrorManager manager(&camera);
    // With a 400 ms timeout, the frames below come about every 10 ms for 1000 ms, two and a half
    // timeouts. Each frame restarts the wait, so the capture is never given up.
    manager.setPictureTimeout(milliseconds(400));
    LogCapture logs;
    manager.startSession();

    // A steady stream over several timeouts is never given up.
    QElapsedTimer streaming;
    streaming.start();
    while (streaming.elapsed() < 1000) {
        camera.deliverFrame(solidFrame(Qt::green));
        QTest::qWait(10);
    }
    QVERIFY(manager.isSessionRunning());
    QVERIFY(!manager.hasCaptureFailed());
    QCOMPARE(camera.captureAbandonCount(), 0);

    QElapsedTimer silence;
    silence.start();
    camera.deliverFrame(solidFrame(Qt::blue));
    QCOMPARE(manager.latestFrame().pixelColor(0, 0), QColor(Qt::blue));
    QTRY_VERIFY(manager.hasCaptureFailed());
    // The give-up comes no sooner than one timeout, 400 ms, after the last frame.
    QVERIFY(silence.elapsed() >= 400);
    QVERIFY(!manager.isSessionRunning());
    // The last picture is cleared, so a stalled capture is not shown as live.
    QVERIFY(manager.latestFrame().isNull());
    QVERIFY(!camera.isCapturing());
    QCOMPARE(camera.captureAbandonCount(), 1);
    QCOMPARE(camera.captureStopCount(), 0);
    // The log says for how long nothing came.
    const QStringList lines = logs.messages(QStringLiteral("MirrorManager"));
    QCOMPARE(lines.size(), 1);
    // The regular expression is built once and captures the reported silence in ms, which must be
    // at least the 400 ms timeout.
    static const QRegularExpression said(
        QStringLiteral("^The camera sent no picture for (\\d+) ms"));
    const QRegularExpressionMatch match = said.match(lines.first());
    QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
    QVERIFY(match.captured(1).toInt() >= 400);
}

// Each row pairs how the wait ends, by a stop or by a camera failure, with whether a picture came
// first.
void MirrorManagerTest::theWaitForAPictureEnds_data() {
    QTest::addColumn<QString>("by");
    QTest::addColumn<bool>("picture"); // whether a picture came before
    QTest::newRow("a stop") << "stop" << false;
    QTest::newRow("a stop after a picture") << "stop" << true;
    QTest::newRow("a failing camera") << "failure" << false;
    QTest::newRow("a failing camera after a picture") << "failure" << true;
}

void MirrorManagerTest::theWaitForAPictureEnds() {
    QFETCH(QString, by);
    QFETCH(bool, picture);
    using std::chrono::milliseconds;
    FakeCameraDevice camera;
    camera.setStatus(Status::authorized);
    MirrorManager manager(&camera);
    manager.setPictureTimeout(milliseconds(20));
    // The manager's wait is the child QTimer named pictureTimer; it is idle until a session
    // starts.
    auto* wait = manager.findChild<QTimer*>(QStringLiteral("pictureTimer"));
    QVERIFY(wait);
    QVERIFY(!wait->isActive());
    manager.startSession();
    QVERIFY(wait->isActive());
    if (picture)
        camera.deliverFrame(solidFrame(Qt::green));

    if (by == QLatin1String("stop"))
        manager.stopSession();
    else
        camera.fail(QStringLiteral("device unplugged"));
    // Whether or not a picture came, both a stop and a failure must halt the timer.
    QVERIFY(!wait->isActive());
    // Waiting 80 ms, four times the 20 ms timeout, shows that no late timeout fires and abandons
    // the camera.
    QTest::qWait(80);

    QVERIFY(!manager.isSessionRunning());
    QVERIFY(!camera.isCapturing());
    QCOMPARE(manager.hasCaptureFailed(), by == QLatin1String("failure"));
    QVERIFY(manager.latestFrame().isNull());
    // Only a stop counts as a captureStop, and since the timer never fired, no row has an abandon.
    QCOMPARE(camera.captureStopCount(), by == QLatin1String("stop") ? 1 : 0);
    QCOMPARE(camera.captureAbandonCount(), 0);
}

void MirrorManagerTest::anAnswerAfterTheManagerIsGoneIsDropped() {
    FakeCameraDevice camera;
    // The manager lives on the heap so it can be destroyed mid-test while the camera lives on.
    auto manager = std::make_unique<MirrorManager>(&camera);
    manager->startSession();
    manager.reset();
    // The answer to a request made by the destroyed manager opens no capture.
    camera.answer(Status::authorized);
    QCOMPARE(camera.captureStartCount(), 0);

    // A manager that goes while capturing releases the camera.
    manager = std::make_unique<MirrorManager>(&camera);
    manager->startSession();
    QVERIFY(camera.isCapturing());
    manager.reset();
    // Destroying a manager while it captures stops the camera.
    QVERIFY(!camera.isCapturing());
}

TARVELO_TEST_MAIN(MirrorManagerTest)
#include "tst_mirror.moc"
