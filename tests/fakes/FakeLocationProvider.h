#pragma once

#include "platform/LocationProvider.h"

// A LocationProvider whose status a test sets. Requests are counted and
// answered only when the test calls answer().
class FakeLocationProvider final : public LocationProvider {
    Q_OBJECT
public:
    using LocationProvider::LocationProvider;

    // Sets the status without announcing it (the state before anyone asked).
    void setStatus(AuthorizationStatus status) { m_status = status; }
    // The platform reports back: sets the status and emits authorizationChanged().
    void answer(AuthorizationStatus status);
    int requestCount() const { return m_requests; }

    AuthorizationStatus authorizationStatus() const override { return m_status; }
    void requestWhenInUseAuthorization() override { ++m_requests; }

private:
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    int m_requests = 0;
};
