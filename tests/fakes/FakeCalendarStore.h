#pragma once

#include "platform/CalendarStore.h"

#include <QList>

#include <utility>

// A CalendarStore whose status a test sets. Requests are kept until the test
// answers them.
class FakeCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    using CalendarStore::CalendarStore;

    void setStatus(AuthorizationStatus status) { m_status = status; }
    // Sets the status, then runs every pending completion in request order.
    void answer(AuthorizationStatus status);
    int requestCount() const { return m_requests; }
    int pendingCount() const { return int(m_pending.size()); }

    AuthorizationStatus authorizationStatus() const override { return m_status; }
    void requestFullAccess(std::function<void()> done) override;

private:
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    int m_requests = 0;
    QList<std::function<void()>> m_pending;
};
