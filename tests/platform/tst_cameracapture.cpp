/*
 * Exercises the Linux camera pieces: QtCameraDevice on a machine without a camera, its static
 * choice among format offers, and LatestFrameSlot, which accepts video frames offered from any
 * thread and emits frameReady with a QImage on the thread that owns it. Every frame is built by
 * solidFrame in a single colour, so a test can tell which offered frame was delivered by reading
 * one pixel. The slot tests cover the open/close gate, dropping frames while one is still pending,
 * offers made from another thread or after the slot is destroyed, and a minimum interval between
 * deliveries.
 */
#include "harness/TestEnvironment.h"
#include "platform/linux/camera/LatestFrameSlot.h"
#include "platform/linux/camera/QtCameraDevice.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QThread>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

namespace {

using namespace std::chrono_literals;
using Offer = QtCameraDevice::FormatOffer;

// A BGRA frame of one colour, as a camera would hand it to the sink.
QVideoFrame solidFrame(QColor color, QSize size = QSize(16, 8)) {
    // Format_BGRA8888 keeps each pixel's bytes in blue, green, red, alpha order, which is why the
    // pixel array below starts with blue.
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    // If mapping fails, a null frame is returned, so a test sees no usable image rather than an
    // unwritten one.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    uchar* bits = frame.bits(0);
    for (int y = 0; y < size.height(); ++y) {
        // Rows are found through bytesPerLine because the stride may be wider than four bytes
        // times the width; with the default 16 × 8 size, a row needs at least 64 bytes.
        uchar* row = bits + y * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x) {
            const uchar pixel[4] = {uchar(color.blue()), uchar(color.green()), uchar(color.red()),
                                    255};
            std::memcpy(row + 4 * x, pixel, 4);
        }
    }
    frame.unmap();
    return frame;
}

} // namespace

class CameraCaptureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutACameraTheCaptureIsUnavailable();
    void theFormatNearestMediumAt15FramesIsChosen_data();
    void theFormatNearestMediumAt15FramesIsChosen();
    void framesReachTheGuiThreadConverted();
    void framesOfferedOnAnotherThreadAreConvertedThere();
    void framesComingWhileOneIsOnItsWayAreDropped();
    void closingDropsTheFrameOnItsWay();
    void framesComeNoFasterThanTheInterval();
};

// Runs only where no video input exists. Starting twice and then stopping must produce no frames
// within 20 ms. The inner block destroys the camera before the log is read, and the message is
// expected exactly once even though startCapture failed twice.
void CameraCaptureTest::withoutACameraTheCaptureIsUnavailable() {
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    LogCapture log;
    {
        QtCameraDevice camera;
        QSignalSpy frames(&camera, &CameraDevice::frameCaptured);
        QCOMPARE(camera.authorizationStatus(), CameraDevice::AuthorizationStatus::restricted);
        QVERIFY(!camera.startCapture());
        QVERIFY(!camera.isCapturing());
        QVERIFY(!camera.startCapture());
        camera.stopCapture();
        QTest::qWait(20);
        QCOMPARE(frames.size(), 0);
    }
    // Reported once, in the camera's own words.
    QCOMPARE(log.messages(QStringLiteral("CameraDevice"))
                 .filter(QStringLiteral("Camera capture unavailable: No camera detected"))
                 .size(),
             1);
}

// The expected value is the index of the offer that preferredFormat returns, or -1 for an empty
// list.
void CameraCaptureTest::theFormatNearestMediumAt15FramesIsChosen_data() {
    QTest::addColumn<QList<Offer>>("offers");
    QTest::addColumn<int>("chosen");
    QTest::newRow("none") << QList<Offer>{} << -1;
    QTest::newRow("nearest to medium") << QList<Offer>{{QSize(1280, 720), 5, 30, false},
                                                       {QSize(640, 480), 5, 30, false},
                                                       {QSize(160, 120), 5, 30, false}}
                                       << 1;
    // The first offer's two rates are 30 and 30 and the second's are 15 and 15, so an offer at 15
    // fps wins over one whose size is nearer medium.
    QTest::newRow("15 fps before size")
        << QList<Offer>{{QSize(640, 480), 30, 30, false}, {QSize(1280, 720), 15, 15, false}} << 1;
    // Index 1 wins although index 0 is the only offer whose last field is true, and index 1 is the
    // largest size at 30 fps.
    QTest::newRow("uncompressed before everything")
        << QList<Offer>{{QSize(640, 480), 5, 30, true}, {QSize(1920, 1080), 30, 30, false}} << 1;
    // A (-1, -1) size is treated as no area, which leaves 320 × 240 as the offer nearest medium.
    QTest::newRow("broken sizes count as empty")
        << QList<Offer>{{QSize(-1, -1), 5, 30, false}, {QSize(320, 240), 5, 30, false}} << 1;
}

void CameraCaptureTest::theFormatNearestMediumAt15FramesIsChosen() {
    QFETCH(QList<Offer>, offers);
    QFETCH(int, chosen);
    QCOMPARE(QtCameraDevice::preferredFormat(offers), chosen);
}

void CameraCaptureTest::framesReachTheGuiThreadConverted() {
    // A zero interval turns off throttling, so a frame is handed over as soon as the event loop
    // runs.
    LatestFrameSlot slot(0ms);
    QSignalSpy ready(&slot, &LatestFrameSlot::frameReady);
    slot.offer(solidFrame(Qt::red)); // closed: nothing is taken
    QTest::qWait(20);
    QCOMPARE(ready.size(), 0);

    slot.open();
    QThread* receivedOn = nullptr;
    // Giving `this` as the context makes the lambda run in the test's thread, and it records the
    // thread on which frameReady actually arrives.
    connect(&slot, &LatestFrameSlot::frameReady, this,
            [&receivedOn] { receivedOn = QThread::currentThread(); });
    slot.offer(solidFrame(QColor(10, 200, 30)));
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(receivedOn, QThread::currentThread());
    // The first element is the first emission; its first argument is the converted QImage.
    const QImage image = ready.first().first().value<QImage>();
    QCOMPARE(image.size(), QSize(16, 8));
    QCOMPARE(image.pixelColor(3, 3), QColor(10, 200, 30));
}

void CameraCaptureTest::framesOfferedOnAnotherThreadAreConvertedThere() {
    LatestFrameSlot slot(0ms);
    slot.open();
    QSignalSpy ready(&slot, &LatestFrameSlot::frameReady);
    // offerFunction returns a copyable callable. It is captured by value together with the frame,
    // so the media thread holds no references into this test's stack.
    const LatestFrameSlot::Offer offer = slot.offerFunction();
    const QVideoFrame frame = solidFrame(Qt::blue);
    std::unique_ptr<QThread> media(QThread::create([offer, frame] { offer(frame); }));
    media->start();
    // Joining the thread only guarantees that the offer was made; delivery happens later through
    // the event loop, hence the QTRY below.
    QVERIFY(media->wait(5000));
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(ready.first().first().value<QImage>().pixelColor(0, 0), QColor(Qt::blue));
}

void CameraCaptureTest::framesComingWhileOneIsOnItsWayAreDropped() {
    LatestFrameSlot slot(0ms);
    slot.open();
    QSignalSpy ready(&slot, &LatestFrameSlot::frameReady);
    slot.offer(solidFrame(Qt::red));
    slot.offer(solidFrame(Qt::green));
    slot.offer(solidFrame(Qt::blue));
    // All three offers happen before the event loop runs. Only red arrives, and the extra 30 ms
    // wait shows that green and blue were dropped rather than queued.
    QTRY_COMPARE(ready.size(), 1);
    QTest::qWait(30);
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.first().first().value<QImage>().pixelColor(0, 0), QColor(Qt::red));

    // Once handed over, the slot takes the next one.
    slot.offer(solidFrame(Qt::blue));
    QTRY_COMPARE(ready.size(), 2);
    QCOMPARE(ready.last().first().value<QImage>().pixelColor(0, 0), QColor(Qt::blue));
}

void CameraCaptureTest::closingDropsTheFrameOnItsWay() {
    LatestFrameSlot slot(0ms);
    QSignalSpy ready(&slot, &LatestFrameSlot::frameReady);
    slot.open();
    slot.offer(solidFrame(Qt::red));
    // Closing while red is still pending discards it, and reopening straight away does not revive
    // it.
    slot.close();
    slot.open();
    QTest::qWait(50);
    QCOMPARE(ready.size(), 0);

    // The new run delivers its own frames.
    slot.offer(solidFrame(Qt::green));
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(ready.first().first().value<QImage>().pixelColor(0, 0), QColor(Qt::green));

    // A frame offered after the slot is gone goes nowhere.
    LatestFrameSlot::Offer offer;
    {
        // The offer callable is kept past the slot's lifetime. One frame is pending when the slot
        // is destroyed, and another is offered afterwards; neither may be delivered or touch the
        // destroyed slot.
        LatestFrameSlot gone(0ms);
        gone.open();
        offer = gone.offerFunction();
        offer(solidFrame(Qt::red)); // on its way when the slot goes
    }
    offer(solidFrame(Qt::blue));
    // The wait lets any queued delivery run, so a dangling one would show up inside this test.
    QTest::qWait(20);
}

void CameraCaptureTest::framesComeNoFasterThanTheInterval() {
    LatestFrameSlot slot(400ms);
    slot.open();
    QSignalSpy ready(&slot, &LatestFrameSlot::frameReady);
    slot.offer(solidFrame(Qt::red));
    QTRY_COMPARE(ready.size(), 1);
    // Green comes within 400 ms of red. If it were only delayed, it would be the second delivery
    // during the 400 ms wait and the blue check below would fail, so this shows it is dropped.
    slot.offer(solidFrame(Qt::green)); // too soon
    QTest::qWait(30);
    QCOMPARE(ready.size(), 1);
    QTest::qWait(400);
    slot.offer(solidFrame(Qt::blue));
    QTRY_COMPARE(ready.size(), 2);
    QCOMPARE(ready.last().first().value<QImage>().pixelColor(0, 0), QColor(Qt::blue));
}

TARVELO_TEST_MAIN(CameraCaptureTest)
#include "tst_cameracapture.moc"
