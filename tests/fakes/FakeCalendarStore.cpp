#include "fakes/FakeCalendarStore.h"

void FakeCalendarStore::answer(AuthorizationStatus status) {
    m_status = status;
    const QList<std::function<void()>> pending = std::exchange(m_pending, {});
    for (const auto& done : pending) {
        if (done)
            done();
    }
}

void FakeCalendarStore::requestFullAccess(std::function<void()> done) {
    ++m_requests;
    m_pending.append(std::move(done));
}
