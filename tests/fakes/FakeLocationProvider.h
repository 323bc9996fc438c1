#pragma once

#include "platform/LocationProvider.h"

// A LocationProvider whose status a test sets. Requests are counted and
// answered only when the test calls answer(), deliverLocation() or fail().
class FakeLocationProvider final : public LocationProvider {
    Q_OBJECT
public:
    using LocationProvider::LocationProvider;

    // Sets the status without announcing it (the state before anyone asked).
    void setStatus(AuthorizationStatus status) { m_status = status; }
    // The platform reports back: sets the status and emits authorizationChanged().
    void answer(AuthorizationStatus status);
    // The service reports a position, or that it has none.
    void deliverLocation(double latitude, double longitude) {
        Q_EMIT locationUpdated(latitude, longitude);
    }
    void fail(const QString& description) { Q_EMIT locationFailed(description); }

    int requestCount() const { return m_requests; }
    int locationRequests() const { return m_locationRequests; }
    int updateStarts() const { return m_updateStarts; }
    int updateStops() const { return m_updateStops; }
    bool isUpdating() const { return m_updating; }

    AuthorizationStatus authorizationStatus() const override { return m_status; }
    void requestWhenInUseAuthorization() override { ++m_requests; }
    void startUpdatingLocation() override {
        ++m_updateStarts;
        m_updating = true;
    }
    void stopUpdatingLocation() override {
        ++m_updateStops;
        m_updating = false;
    }
    void requestLocation() override { ++m_locationRequests; }

private:
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    int m_requests = 0;
    int m_locationRequests = 0;
    int m_updateStarts = 0;
    int m_updateStops = 0;
    bool m_updating = false;
};
