#pragma once

#include "platform/CameraDevice.h"

#include <QList>

#include <utility>

// A CameraDevice whose status a test sets. Requests are kept until the test
// answers them. The capture is only a flag; the test delivers the frames.
class FakeCameraDevice final : public CameraDevice {
    Q_OBJECT
public:
    using CameraDevice::CameraDevice;

    void setStatus(AuthorizationStatus status) { m_status = status; }
    // Whether the machine has a camera (true by default).
    void setHasCamera(bool present) { m_hasCamera = present; }
    // Sets the status, then runs every pending completion in request order with
    // whether the status is authorized.
    void answer(AuthorizationStatus status);
    int requestCount() const { return m_requests; }
    int pendingCount() const { return int(m_pending.size()); }

    // Whether startCapture() succeeds (true by default).
    void setCaptureAvailable(bool available) { m_captureAvailable = available; }
    int captureStartCount() const { return m_captureStarts; }
    int captureStopCount() const { return m_captureStops; }
    // Captures given up through abandonCapture(), not counted as stops.
    int captureAbandonCount() const { return m_captureAbandons; }
    // Emits a frame as the camera would, whether or not a capture runs.
    void deliverFrame(const QImage& frame) { Q_EMIT frameCaptured(frame); }
    // Ends the running capture as a failing camera would.
    void fail(const QString& message);

    AuthorizationStatus authorizationStatus() const override { return m_status; }
    bool hasCamera() const override { return m_hasCamera; }
    void requestAccess(std::function<void(bool granted)> done) override;

    bool startCapture() override;
    void stopCapture() override;
    void abandonCapture() override;
    bool isCapturing() const override { return m_capturing; }

private:
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    bool m_hasCamera = true;
    int m_requests = 0;
    QList<std::function<void(bool)>> m_pending;
    bool m_captureAvailable = true;
    bool m_capturing = false;
    int m_captureStarts = 0;
    int m_captureStops = 0;
    int m_captureAbandons = 0;
};
