#include "features/mirror/MirrorManager.h"

#include "platform/CameraDevice.h"
#include "support/Log.h"

#include <algorithm>
#include <limits>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("MirrorManager"));
    return instance;
}

} // namespace

MirrorManager::MirrorManager(CameraDevice* camera, QObject* parent)
    : QObject(parent), m_camera(camera), m_pictureTimer(new QTimer(this)) {
    m_pictureTimer->setObjectName(QStringLiteral("pictureTimer"));
    m_pictureTimer->setSingleShot(true);
    connect(m_pictureTimer, &QTimer::timeout, this, &MirrorManager::pictureOverdue);
    if (m_camera) {
        connect(m_camera, &CameraDevice::frameCaptured, this, &MirrorManager::frameCaptured);
        connect(m_camera, &CameraDevice::captureFailed, this, &MirrorManager::captureFailed);
    }
}

MirrorManager::~MirrorManager() {
    stopSession();
}

void MirrorManager::setIsEnabled(bool enabled) {
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

void MirrorManager::stop() {
    stopSession();
}

void MirrorManager::setIsMirrored(bool mirrored) {
    if (m_isMirrored == mirrored)
        return;
    m_isMirrored = mirrored;
    Q_EMIT isMirroredChanged(mirrored);
}

void MirrorManager::setPictureTimeout(std::chrono::milliseconds timeout) {
    using std::chrono::milliseconds;
    m_pictureTimeout =
        std::clamp(timeout, milliseconds(0), milliseconds(std::numeric_limits<int>::max()));
}

void MirrorManager::startSession() {
    if (m_isSessionRunning || m_pendingRequest != 0 || !m_camera)
        return;
    // A new attempt: an earlier failure no longer holds.
    setHasCaptureFailed(false);
    // Asked at every start: a camera plugged in since shows at the next one.
    setHasCamera(m_camera->hasCamera());
    switch (m_camera->authorizationStatus()) {
    case CameraDevice::AuthorizationStatus::notDetermined: {
        const quint64 request = ++m_lastRequest;
        setPendingRequest(request);
        const QPointer<MirrorManager> self(this);
        m_camera->requestAccess([self, request](bool granted) {
            if (self)
                self->accessAnswered(request, granted);
        });
        break;
    }
    case CameraDevice::AuthorizationStatus::authorized:
        setHasPermission(true);
        setupAndRunSession();
        break;
    case CameraDevice::AuthorizationStatus::denied:
    case CameraDevice::AuthorizationStatus::restricted:
        setHasPermission(false);
        break;
    }
}

void MirrorManager::accessAnswered(quint64 request, bool granted) {
    // The answer is news whenever it comes; it starts the capture only for
    // the start that is still wanted (no stop, no newer request since).
    const bool wanted = request == m_pendingRequest;
    if (wanted)
        setPendingRequest(0);
    // A device that learns about its cameras only when asked (the camera
    // helper starts when first needed) knows now whether there is one.
    if (m_camera)
        setHasCamera(m_camera->hasCamera());
    setHasPermission(granted);
    if (granted && wanted)
        setupAndRunSession();
}

void MirrorManager::setupAndRunSession() {
    if (m_isSessionRunning || !m_camera)
        return;
    // A capture that cannot be set up leaves the manager idle, failed; the
    // next startSession() tries again.
    if (!m_camera->startCapture()) {
        setHasCaptureFailed(true);
        return;
    }
    m_isSessionRunning = true;
    m_sinceLastPicture.start();
    m_pictureTimer->start(m_pictureTimeout);
}

void MirrorManager::stopSession() {
    setPendingRequest(0);
    setHasCaptureFailed(false);
    if (!m_isSessionRunning)
        return;
    m_isSessionRunning = false;
    m_pictureTimer->stop();
    if (m_camera)
        m_camera->stopCapture();
    setLatestFrame(QImage());
}

void MirrorManager::frameCaptured(const QImage& frame) {
    // A frame that was on its way when the capture stopped is dropped.
    if (!m_isSessionRunning || frame.isNull())
        return;
    m_sinceLastPicture.start();
    setLatestFrame(frame);
}

void MirrorManager::captureFailed() {
    if (!m_isSessionRunning)
        return;
    m_isSessionRunning = false;
    m_pictureTimer->stop();
    setLatestFrame(QImage());
    setHasCaptureFailed(true);
}

void MirrorManager::pictureOverdue() {
    if (!m_isSessionRunning)
        return;
    const std::chrono::milliseconds silent(m_sinceLastPicture.elapsed());
    if (silent < m_pictureTimeout) {
        // A picture came meanwhile: wait for the rest of the time from it.
        m_pictureTimer->start(m_pictureTimeout - silent);
        return;
    }
    log().error("The camera sent no picture for %lld ms since its %s; the capture is stopped",
                qlonglong(silent.count()), m_latestFrame.isNull() ? "start" : "last one");
    // Given up at the device too, with whatever serves the capture: what this
    // start still sends is dropped there, and the next attempt ("Try Again")
    // does not go to what got stuck. Its last picture is not live any more.
    m_isSessionRunning = false;
    if (m_camera)
        m_camera->abandonCapture();
    setLatestFrame(QImage());
    setHasCaptureFailed(true);
}

void MirrorManager::setHasPermission(bool granted) {
    if (m_hasPermission == granted)
        return;
    m_hasPermission = granted;
    Q_EMIT hasPermissionChanged(granted);
}

void MirrorManager::setHasCamera(bool present) {
    if (m_hasCamera == present)
        return;
    m_hasCamera = present;
    Q_EMIT hasCameraChanged(present);
}

void MirrorManager::setPendingRequest(quint64 request) {
    const bool awaiting = request != 0;
    const bool changed = awaiting != isAwaitingAccess();
    m_pendingRequest = request;
    if (changed)
        Q_EMIT isAwaitingAccessChanged(awaiting);
}

void MirrorManager::setLatestFrame(const QImage& frame) {
    if (frame.isNull() && m_latestFrame.isNull())
        return;
    m_latestFrame = frame;
    Q_EMIT latestFrameChanged();
}

void MirrorManager::setHasCaptureFailed(bool failed) {
    if (m_hasCaptureFailed == failed)
        return;
    m_hasCaptureFailed = failed;
    Q_EMIT hasCaptureFailedChanged(failed);
}
