/*
 * Puts Qt Multimedia's camera behind the CameraDevice interface. Authorization is answered from
 * the access rights of the camera devices. A capture chooses a camera and one of its formats, then
 * builds a QCamera, a QMediaCaptureSession and a QVideoSink under one parent object. Sink frames
 * go to a LatestFrameSlot, whose frames are re-emitted as frameCaptured while a camera is set.
 * startCapture and stopCapture share m_camera and m_capture, and stopping closes the slot before
 * it takes the pipeline apart.
 */
#include "platform/linux/camera/QtCameraDevice.h"

#include "platform/linux/camera/LatestFrameSlot.h"
#include "support/Log.h"

#include <QCamera>
#include <QCameraDevice>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

#include <cmath>
#include <tuple>
#include <unistd.h>

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("CameraDevice"));
    return log;
}

// 15 frames per second.
constexpr std::chrono::milliseconds kFrameInterval{66};
// Must agree with kFrameInterval: 1000 ms / 15 is about 66 ms.
constexpr float kFrameRate = 15;
constexpr double kMediumPixels = 480.0 * 360.0;

bool canOpen(const QString& id) {
    if (!id.startsWith(u'/'))
        return true;
    // The identifier is passed to access() as a local file name, and both read and write
    // permission must be granted for it to count.
    return ::access(QFile::encodeName(id).constData(), R_OK | W_OK) == 0;
}

// A front-facing camera when there is one, else the system's default.
QCameraDevice chooseCamera() {
    for (const QCameraDevice& camera : QMediaDevices::videoInputs()) {
        if (camera.position() == QCameraDevice::FrontFace)
            return camera;
    }
    return QMediaDevices::defaultVideoInput();
}
} // namespace

QtCameraDevice::QtCameraDevice(QObject* parent)
    : CameraDevice(parent), m_frames(new LatestFrameSlot(kFrameInterval, this)) {
    connect(m_frames, &LatestFrameSlot::frameReady, this, [this](const QImage& frame) {
        // Frames that reach the GUI thread after stopCapture has cleared m_camera are not passed
        // on.
        if (m_camera)
            Q_EMIT frameCaptured(frame);
    });
}

QtCameraDevice::~QtCameraDevice() {
    // The camera and its pipeline go before the frame slot they feed.
    QObject* capture = m_capture;
    stopCapture();
    delete capture;
}

CameraDevice::AuthorizationStatus QtCameraDevice::statusForDevices(const QStringList& deviceIds) {
    if (deviceIds.isEmpty())
        return AuthorizationStatus::restricted;
    for (const QString& id : deviceIds) {
        if (canOpen(id))
            return AuthorizationStatus::authorized;
    }
    return AuthorizationStatus::denied;
}

int QtCameraDevice::preferredFormat(const QList<FormatOffer>& offers) {
    int best = -1;
    // Default-constructed and never compared before the first offer sets it, because best < 0
    // takes that offer.
    std::tuple<bool, bool, double> bestRank;
    for (int i = 0; i < offers.size(); ++i) {
        const FormatOffer& offer = offers.at(i);
        const bool holdsRate = offer.minFrameRate <= kFrameRate && kFrameRate <= offer.maxFrameRate;
        const double pixels =
            double(std::max(offer.resolution.width(), 0)) * std::max(offer.resolution.height(), 0);
        // Smaller is better in every member.
        const std::tuple<bool, bool, double> rank{offer.compressed, !holdsRate,
                                                  std::abs(pixels - kMediumPixels)};
        // Tuples compare member by member. A 640x480 offer ranks (false, false, 134400) and a
        // 320x240 offer ranks (false, false, 96000), so the smaller one wins. On equal ranks the
        // earlier offer is kept.
        if (best < 0 || rank < bestRank) {
            best = i;
            bestRank = rank;
        }
    }
    return best;
}

CameraDevice::AuthorizationStatus QtCameraDevice::authorizationStatus() const {
    QStringList ids;
    for (const QCameraDevice& camera : QMediaDevices::videoInputs())
        ids.append(QString::fromUtf8(camera.id()));
    const AuthorizationStatus status = statusForDevices(ids);
    // A function-local static is shared by every instance, so the message is logged at most once
    // per process.
    static bool reported = false;
    if (status == AuthorizationStatus::restricted && !reported) {
        reported = true;
        logger().info("No camera on this machine");
    }
    return status;
}

bool QtCameraDevice::hasCamera() const {
    return !QMediaDevices::videoInputs().isEmpty();
}

void QtCameraDevice::requestAccess(std::function<void(bool granted)> done) {
    if (!done)
        return;
    // Queued, so done runs from the event loop after requestAccess has returned, never inside the
    // caller.
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done)] {
            done(authorizationStatus() == AuthorizationStatus::authorized);
        },
        Qt::QueuedConnection);
}

bool QtCameraDevice::startCapture() {
    if (m_camera)
        return true;
    const QCameraDevice device = chooseCamera();
    auto* capture = new QObject(this);
    // With no device the camera reports "No camera detected" at once.
    auto* camera = new QCamera(device, capture);
    // With no camera, chooseCamera returns the null default input.
    if (device.isNull() || camera->error() != QCamera::NoError) {
        const QString message = camera->errorString().isEmpty()
                                    ? QStringLiteral("No camera detected")
                                    : camera->errorString();
        delete capture;
        reportFailure(message);
        return false;
    }

    const QList<QCameraFormat> formats = device.videoFormats();
    QList<FormatOffer> offers;
    offers.reserve(formats.size());
    for (const QCameraFormat& format : formats)
        offers.append({format.resolution(), format.minFrameRate(), format.maxFrameRate(),
                       format.pixelFormat() == QVideoFrameFormat::Format_Jpeg});
    // For an empty format list, -1 leaves the camera on its own default format.
    if (const int chosen = preferredFormat(offers); chosen >= 0)
        camera->setCameraFormat(formats.at(chosen));

    auto* sink = new QVideoSink(capture);
    auto* session = new QMediaCaptureSession(capture);
    session->setCamera(camera);
    session->setVideoSink(sink);
    // The sink may report frames on a media thread: the slot takes them there.
    connect(sink, &QVideoSink::videoFrameChanged, sink, m_frames->offerFunction(),
            Qt::DirectConnection);
    connect(camera, &QCamera::errorOccurred, this,
            [this, camera](QCamera::Error error, const QString& message) {
                // Errors from a camera that is no longer the current one are ignored.
                if (error == QCamera::NoError || camera != m_camera)
                    return;
                stopCapture();
                reportFailure(message);
                Q_EMIT captureFailed(message);
            });

    // Both members are set before start() so that an error emitted during start() passes the check
    // above and stops this capture.
    m_capture = capture;
    m_camera = camera;
    m_frames->open();
    camera->start();
    // A camera that fails at once has already been stopped and reported.
    if (!isCapturing())
        return false;
    logger().debug("Camera capture started: %{public}s", device.description());
    return true;
}

void QtCameraDevice::stopCapture() {
    if (!m_camera)
        return;
    // Closing first drops frames still in flight, so nothing of this run is delivered.
    m_frames->close();
    QCamera* camera = m_camera;
    QObject* capture = m_capture;
    m_camera = nullptr;
    m_capture = nullptr;
    // Stopping releases the device at once; the objects go when control
    // returns to the event loop, since this may run inside one of their
    // own signals.
    for (QObject* part : capture->children())
        part->disconnect(this);
    if (auto* sink = capture->findChild<QVideoSink*>())
        sink->disconnect();
    camera->stop();
    if (auto* session = capture->findChild<QMediaCaptureSession*>())
        session->setCamera(nullptr);
    capture->deleteLater();
    logger().debug("Camera capture stopped");
}

bool QtCameraDevice::isCapturing() const {
    return !m_camera.isNull();
}

// Only a repeat of the last message is skipped: A, A, B, A logs A, B, A.
void QtCameraDevice::reportFailure(const QString& message) {
    // Each distinct failure is logged once in a row.
    if (message == m_lastReported)
        return;
    m_lastReported = message;
    logger().info("Camera capture unavailable: %{public}s", message);
}
