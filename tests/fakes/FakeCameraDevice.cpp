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
