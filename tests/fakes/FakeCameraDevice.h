#pragma once

#include "platform/CameraDevice.h"

#include <QList>

#include <utility>

// A CameraDevice whose status a test sets. Requests are kept until the test
// answers them.
class FakeCameraDevice final : public CameraDevice {
    Q_OBJECT
public:
    using CameraDevice::CameraDevice;

    void setStatus(AuthorizationStatus status) { m_status = status; }
    // Sets the status, then runs every pending completion in request order with
    // whether the status is authorized.
    void answer(AuthorizationStatus status);
    int requestCount() const { return m_requests; }
    int pendingCount() const { return int(m_pending.size()); }

    AuthorizationStatus authorizationStatus() const override { return m_status; }
    void requestAccess(std::function<void(bool granted)> done) override;

private:
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    int m_requests = 0;
    QList<std::function<void(bool)>> m_pending;
};
