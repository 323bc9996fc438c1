/*
 * Access requests wait until answer() reports whether the new status is authorized. Capture is a
 * flag whose starts, stops and abandons are counted separately.
 */
#include "fakes/FakeCameraDevice.h"

void FakeCameraDevice::answer(AuthorizationStatus status) {
    m_status = status;
    const QList<std::function<void(bool)>> pending = std::exchange(m_pending, {});
    for (const auto& done : pending) {
        if (done)
            done(status == AuthorizationStatus::authorized);
    }
}

void FakeCameraDevice::requestAccess(std::function<void(bool granted)> done) {
    ++m_requests;
    m_pending.append(std::move(done));
}

bool FakeCameraDevice::startCapture() {
    // A start while capturing returns true without counting again.
    if (m_capturing)
        return true;
    ++m_captureStarts;
    // An unavailable capture still counts a start but returns false.
    m_capturing = m_captureAvailable;
    return m_capturing;
}

void FakeCameraDevice::stopCapture() {
    if (!m_capturing)
        return;
    ++m_captureStops;
    m_capturing = false;
}

void FakeCameraDevice::abandonCapture() {
    if (!m_capturing)
        return;
    ++m_captureAbandons;
    m_capturing = false;
}

void FakeCameraDevice::fail(const QString& message) {
    // Clears the flag without counting a stop or an abandon.
    m_capturing = false;
    Q_EMIT captureFailed(message);
}
