#include "harness/TestEnvironment.h"
#include "platform/linux/HelperCameraDevice.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <csignal>
#include <memory>

namespace {

using namespace std::chrono_literals;
using Status = CameraDevice::AuthorizationStatus;

// Long enough for the fake helper to start on a busy machine.
constexpr int kStartTimeoutMs = 20000;
// The real helper sets up the media framework, which may mean building its
// plugin registry.
constexpr int kRealHelperTimeoutMs = 60000;

// Whether a file whose name holds `part` is mapped into this process.
bool mapped(const char* part) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

// The fake helper with one behaviour (see FakeCameraHelper.cpp), writing
// what it reads to a journal.
struct FakeHelper {
    explicit FakeHelper(const QString& behaviour, std::chrono::milliseconds idleTime = 30s)
        : journalPath(testEnvironment().root() + QStringLiteral("/camera-journal-") + behaviour),
          camera(QStringLiteral(TARVELO_FAKE_CAMERA_HELPER), {behaviour, journalPath}, idleTime) {
        QFile::remove(journalPath);
        QFile::remove(journalPath + QStringLiteral(".stuck"));
    }

    QStringList journal() const {
        QFile file(journalPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Asks for access and waits for the answer.
    std::optional<bool> access() {
        std::optional<bool> granted;
        camera.requestAccess([&granted](bool answer) { granted = answer; });
        if (!QTest::qWaitFor([&granted] { return granted.has_value(); }, kStartTimeoutMs))
            return std::nullopt;
        return granted;
    }

    // Access, a capture and its first frame.
    bool capturing() {
        return access() == true && camera.startCapture() &&
               QTest::qWaitFor([this] { return !frames.isEmpty(); }, kStartTimeoutMs);
    }

    const QString journalPath;
    HelperCameraDevice camera;
    QSignalSpy frames{&camera, &CameraDevice::frameCaptured};
    QSignalSpy failures{&camera, &CameraDevice::captureFailed};
};

QColor colourOf(const QList<QVariant>& signal) {
    return signal.first().value<QImage>().pixelColor(0, 0);
}

} // namespace

class HelperCameraTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framesOfTheHelperReachTheGuiThread();
    void onlyTheNewestFrameOfABatchIsDelivered();
    void stoppingReleasesTheCameraAndIdleEndsTheHelper();
    void repliesOfAStoppedCaptureAreDropped();
    void aCaptureGivenUpEndsItsHelper();
    void aHelperThatCannotBeTrustedEndsTheCapture_data();
    void aHelperThatCannotBeTrustedEndsTheCapture();
    void withoutAnAnswerThereIsNoCamera_data();
    void withoutAnAnswerThereIsNoCamera();
    void aMachineWithoutACameraIsRestricted();
    void destroyingTheDeviceEndsTheHelper();
    void theRealHelperReportsNoCameraAndEndsWithItsInput();
};

void HelperCameraTest::framesOfTheHelperReachTheGuiThread() {
    FakeHelper helper(QStringLiteral("camera"));
    HelperCameraDevice& camera = helper.camera;
    QSignalSpy frames(&camera, &CameraDevice::frameCaptured);
    QVERIFY(!camera.isHelperRunning());
    // Asked before the helper answered: nothing known yet, nothing starts.
    QCOMPARE(camera.authorizationStatus(), Status::notDetermined);
    QVERIFY(camera.isHelperRunning());
    QVERIFY(camera.hasCamera());
    QVERIFY(!camera.startCapture());

    QCOMPARE(helper.access(), std::optional<bool>(true));
    QCOMPARE(camera.authorizationStatus(), Status::authorized);
    QVERIFY(camera.startCapture());
    QVERIFY(camera.isCapturing());
    QVERIFY(camera.startCapture()); // already runs
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 2, kStartTimeoutMs);
    const QImage frame = frames.first().first().value<QImage>();
    QCOMPARE(frame.size(), QSize(8, 6));
    QCOMPARE(frame.pixelColor(7, 5), QColor(1, 1, 0));
    QCOMPARE(colourOf(frames.at(1)), QColor(1, 2, 0));
    QCOMPARE(helper.journal().first(), QStringLiteral("start 1"));
}

void HelperCameraTest::onlyTheNewestFrameOfABatchIsDelivered() {
    FakeHelper helper(QStringLiteral("burst"));
    QSignalSpy frames(&helper.camera, &CameraDevice::frameCaptured);
    QCOMPARE(helper.access(), std::optional<bool>(true));
    QVERIFY(helper.camera.startCapture());
    QTRY_COMPARE(frames.size(), 1);
    QTest::qWait(50);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(colourOf(frames.first()), QColor(1, 5, 0));
}

void HelperCameraTest::stoppingReleasesTheCameraAndIdleEndsTheHelper() {
    FakeHelper helper(QStringLiteral("camera"), 300ms);
    HelperCameraDevice& camera = helper.camera;
    QSignalSpy& frames = helper.frames;
    QVERIFY(helper.capturing());

    // Stopped, and started again before the idle time: the same helper goes
    // on with the new capture.
    camera.stopCapture();
    QVERIFY(!camera.isCapturing());
    QVERIFY(camera.startCapture());
    const qsizetype delivered = frames.size();
    QTRY_VERIFY(frames.size() > delivered);
    QCOMPARE(colourOf(frames.last()).red(), 2);

    // Stopped: the helper is told at once.
    camera.stopCapture();
    QTRY_COMPARE(helper.journal(), (QStringList{"start 1", "stop", "start 2", "stop"}));

    // Idle for the idle time: the helper ends, and what it said is forgotten.
    QTRY_VERIFY(!camera.isHelperRunning());
    QTRY_COMPARE(helper.journal(), (QStringList{"start 1", "stop", "start 2", "stop", "exit"}));
    QCOMPARE(helper.failures.size(), 0);

    // Needed again: a new helper.
    QCOMPARE(camera.authorizationStatus(), Status::notDetermined);
    QVERIFY(camera.isHelperRunning());
    QCOMPARE(helper.access(), std::optional<bool>(true));
    QVERIFY(camera.startCapture());
    const qsizetype before = frames.size();
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() > before, kStartTimeoutMs);
    QCOMPARE(colourOf(frames.last()).red(), 3);
    QCOMPARE(helper.journal().mid(5), QStringList{"start 3"});
    QCOMPARE(helper.failures.size(), 0);
}

void HelperCameraTest::repliesOfAStoppedCaptureAreDropped() {
    // The helper answers every stop with a frame and a failure of the run
    // just stopped.
    FakeHelper helper(QStringLiteral("late"));
    HelperCameraDevice& camera = helper.camera;
    QSignalSpy& frames = helper.frames;
    QVERIFY(helper.capturing());

    // Stopped, and at once replaced by a newer capture.
    camera.stopCapture();
    QVERIFY(camera.startCapture());
    const qsizetype before = frames.size();
    QTRY_VERIFY(frames.size() > before + 1);
    for (qsizetype i = before; i < frames.size(); ++i)
        QCOMPARE(colourOf(frames.at(i)).red(), 2);

    // Stopped for good.
    camera.stopCapture();
    const qsizetype stopped = frames.size();
    QTRY_COMPARE(helper.journal().size(), 4);
    QTest::qWait(100);
    QCOMPARE(frames.size(), stopped);
    QCOMPARE(helper.failures.size(), 0);
    QVERIFY(camera.isHelperRunning());
}

void HelperCameraTest::aCaptureGivenUpEndsItsHelper() {
    // The first helper takes the start and never sends a picture; a later
    // one does.
    FakeHelper helper(QStringLiteral("stuck-once"));
    HelperCameraDevice& camera = helper.camera;
    QSignalSpy& frames = helper.frames;
    QCOMPARE(helper.access(), std::optional<bool>(true));
    QVERIFY(camera.startCapture());
    QTRY_COMPARE(helper.journal(), QStringList{"start 1"});
    const auto* stuck = camera.findChild<QProcess*>();
    QVERIFY(stuck);
    const qint64 pid = stuck->processId();
    QVERIFY(pid > 0);

    // Given up: the capture ends, and so does the helper that holds it, at
    // once, without a failure of its own.
    camera.abandonCapture();
    QVERIFY(!camera.isCapturing());
    QVERIFY(!camera.isHelperRunning());
    QTRY_COMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(helper.failures.size(), 0);
    camera.abandonCapture(); // nothing runs any more

    // Tried again: a fresh helper, and its picture.
    QCOMPARE(camera.authorizationStatus(), Status::notDetermined);
    QVERIFY(helper.capturing());
    QCOMPARE(colourOf(frames.last()).red(), 2);
    // (The stuck one may have read the end of its input before it was killed.)
    QCOMPARE(helper.journal().filter(QStringLiteral("start ")),
             (QStringList{"start 1", "start 2"}));
    QCOMPARE(helper.failures.size(), 0);
}

void HelperCameraTest::aHelperThatCannotBeTrustedEndsTheCapture_data() {
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QString>("logged");
    QTest::newRow("a frame beyond the size cap")
        << "oversized"
        << "The camera helper sent an unreadable line \"frame 1 5000 5000";
    QTest::newRow("a byte count that does not match the size")
        << "mismatched"
        << "The camera helper sent an unreadable line \"frame 1 10 10 7\"";
    QTest::newRow("a line of nonsense") << "garbled"
                                        << "The camera helper sent an unreadable line";
    QTest::newRow("exits mid-capture") << "dies"
                                       << "The camera helper ended (exit code 3)";
    QTest::newRow("crashes mid-capture") << "crashes"
                                         << "The camera helper crashed";
}

void HelperCameraTest::aHelperThatCannotBeTrustedEndsTheCapture() {
    QFETCH(QString, behaviour);
    QFETCH(QString, logged);
    LogCapture log;
    FakeHelper helper(behaviour);
    HelperCameraDevice& camera = helper.camera;
    QSignalSpy failures(&camera, &CameraDevice::captureFailed);
    QCOMPARE(helper.access(), std::optional<bool>(true));
    QVERIFY(camera.startCapture());
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kStartTimeoutMs);
    QVERIFY(failures.first().first().toString().startsWith(logged.left(20)));
    QVERIFY(!camera.isCapturing());
    QVERIFY(!camera.isHelperRunning());
    const QStringList lines = log.messages(QStringLiteral("CameraDevice"));
    QVERIFY2(!lines.filter(logged).isEmpty(), qPrintable(lines.join(u'\n')));

    // What the helper said goes with it: the next question starts a new one.
    QTest::qWait(50);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(camera.authorizationStatus(), Status::notDetermined);
    QVERIFY(camera.isHelperRunning());
}

void HelperCameraTest::withoutAnAnswerThereIsNoCamera_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("logged");
    QTest::newRow("no helper") << "/nonexistent/tarvelo-camera"
                               << "The camera helper could not be started";
    QTest::newRow("a helper that never answers")
        << TARVELO_FAKE_CAMERA_HELPER << "The camera helper did not answer";
}

void HelperCameraTest::withoutAnAnswerThereIsNoCamera() {
    QFETCH(QString, program);
    QFETCH(QString, logged);
    LogCapture log;
    // Also how long the missing answer is kept.
    HelperCameraDevice camera(program, {QStringLiteral("mute")}, 800ms);
    std::optional<bool> granted;
    camera.requestAccess([&granted](bool answer) { granted = answer; });
    QVERIFY(!granted);
    QTRY_COMPARE_WITH_TIMEOUT(granted, std::optional<bool>(false), kStartTimeoutMs);
    QVERIFY(!camera.isHelperRunning());
    QVERIFY(!log.messages(QStringLiteral("CameraDevice")).filter(logged).isEmpty());

    // Known now, and not tried again at once.
    QVERIFY(!camera.hasCamera());
    QCOMPARE(camera.authorizationStatus(), Status::restricted);
    QVERIFY(!camera.startCapture());
    QVERIFY(!camera.isHelperRunning());
    granted.reset();
    camera.requestAccess([&granted](bool answer) { granted = answer; });
    QVERIFY(!granted);
    QTRY_COMPARE(granted, std::optional<bool>(false));
    QVERIFY(!camera.isHelperRunning());

    // After a while it is tried again.
    QTest::qWait(850);
    QCOMPARE(camera.authorizationStatus(), Status::notDetermined);
}

void HelperCameraTest::aMachineWithoutACameraIsRestricted() {
    FakeHelper helper(QStringLiteral("no-camera"));
    HelperCameraDevice& camera = helper.camera;
    QSignalSpy failures(&camera, &CameraDevice::captureFailed);
    QCOMPARE(helper.access(), std::optional<bool>(false));
    QVERIFY(!camera.hasCamera());
    QCOMPARE(camera.authorizationStatus(), Status::restricted);
    QVERIFY(!camera.startCapture());
    QVERIFY(camera.isHelperRunning());
    QTest::qWait(50);
    QCOMPARE(failures.size(), 0);
    QVERIFY(helper.journal().isEmpty());
}

void HelperCameraTest::destroyingTheDeviceEndsTheHelper() {
    auto helper = std::make_unique<FakeHelper>(QStringLiteral("camera"));
    QCOMPARE(helper->access(), std::optional<bool>(true));
    QVERIFY(helper->camera.startCapture());
    const auto* process = helper->camera.findChild<QProcess*>();
    QVERIFY(process);
    const qint64 pid = process->processId();
    QVERIFY(pid > 0);
    helper.reset();
    QCOMPARE(::kill(pid_t(pid), 0), -1);
}

void HelperCameraTest::theRealHelperReportsNoCameraAndEndsWithItsInput() {
    QProcess probe;
    probe.start(QStringLiteral(TARVELO_CAMERA_HELPER), {});
    QVERIFY(probe.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine(), kRealHelperTimeoutMs);
    const QByteArray status = probe.readLine();
    if (status != "status 0 1\n") {
        probe.kill();
        probe.waitForFinished();
        QSKIP("this machine has a camera");
    }
    probe.write("start 1\n");
    // Its look at the cameras may also be told again.
    QByteArray answer = "status";
    while (answer.startsWith("status")) {
        QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine(), kRealHelperTimeoutMs);
        answer = probe.readLine();
    }
    QVERIFY2(answer.startsWith("failed 1 "), answer.constData());
    probe.closeWriteChannel();
    QVERIFY(probe.waitForFinished(kRealHelperTimeoutMs));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);

    // Through the device: no camera, and the media framework stays out of
    // this process.
    HelperCameraDevice camera(QStringLiteral(TARVELO_CAMERA_HELPER), {}, 30s);
    std::optional<bool> granted;
    camera.requestAccess([&granted](bool answer) { granted = answer; });
    QTRY_COMPARE_WITH_TIMEOUT(granted, std::optional<bool>(false), kRealHelperTimeoutMs);
    QVERIFY(!camera.hasCamera());
    QCOMPARE(camera.authorizationStatus(), Status::restricted);
    QVERIFY(!mapped("libgst"));
    QVERIFY(!mapped("libQt6Multimedia"));
}

TARVELO_TEST_MAIN(HelperCameraTest)
#include "tst_helpercamera.moc"
