/*
 * Access requests queue their completions until answer() runs them. Fetches are logged and then
 * answered either by a queued call on the event loop or by the test through answerFetch().
 */
#include "fakes/FakeCalendarStore.h"

#include <QMetaMethod>

void FakeCalendarStore::answer(AuthorizationStatus status) {
    m_status = status;
    // The list is taken out first, so a completion that asks again lands in a fresh m_pending and
    // waits for the next answer().
    const QList<std::function<void()>> pending = std::exchange(m_pending, {});
    for (const auto& done : pending) {
        if (done)
            done();
    }
}

void FakeCalendarStore::announceStatus(AuthorizationStatus status) {
    m_status = status;
    Q_EMIT authorizationStatusChanged();
}

void FakeCalendarStore::requestFullAccess(std::function<void()> done) {
    ++m_requests;
    m_pending.append(std::move(done));
}

bool FakeCalendarStore::hasObservers() const {
    return isSignalConnected(QMetaMethod::fromSignal(&CalendarStore::changed));
}

bool FakeCalendarStore::hasStatusFollowers() const {
    return isSignalConnected(QMetaMethod::fromSignal(&CalendarStore::authorizationStatusChanged));
}

void FakeCalendarStore::fetchEvents(const QDateTime& start, const QDateTime& end,
                                    EventsHandler done) {
    // Every fetch is logged, held or not, so answerFetch() indexes the same list.
    fetches.append({start, end, done});
    if (holdFetches)
        return;
    QMetaObject::invokeMethod(
        this,
        [done, events = m_events] {
            if (done)
                done(events);
        },
        Qt::QueuedConnection);
}

void FakeCalendarStore::answerFetch(int index, const QList<Event>& events) {
    if (const EventsHandler& done = fetches.at(index).done)
        done(events);
}
