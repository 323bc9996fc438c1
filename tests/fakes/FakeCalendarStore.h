#pragma once

#include "platform/CalendarStore.h"

#include <QList>

#include <utility>

// A CalendarStore whose status and events a test sets. Access requests are
// kept until the test answers them. A fetch answers with the events set at
// the time of the call, on the next turn of the event loop, unless the test
// holds the answers back (holdFetches), in which case it answers them itself.
class FakeCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    struct Fetch {
        QDateTime start;
        QDateTime end;
        EventsHandler done;
    };

    using CalendarStore::CalendarStore;

    void setStatus(AuthorizationStatus status) { m_status = status; }
    // Sets the status, then runs every pending completion in request order.
    void answer(AuthorizationStatus status);
    // Sets the status and says so (authorizationStatusChanged), as a store
    // does that learns its status only after some work of its own.
    void announceStatus(AuthorizationStatus status);
    int requestCount() const { return m_requests; }
    int pendingCount() const { return int(m_pending.size()); }

    void setEvents(const QList<Event>& events) { m_events = events; }
    // Raises changed(), as the store does when a calendar changes.
    void postChange() { Q_EMIT changed(); }
    bool hasObservers() const;
    // Whether anything follows the status (authorizationStatusChanged).
    bool hasStatusFollowers() const;

    AuthorizationStatus authorizationStatus() const override { return m_status; }
    void requestFullAccess(std::function<void()> done) override;
    void fetchEvents(const QDateTime& start, const QDateTime& end, EventsHandler done) override;

    // Every fetch asked, in order.
    QList<Fetch> fetches;
    bool holdFetches = false;
    // Answers the held fetch at `index` with `events`.
    void answerFetch(int index, const QList<Event>& events);

private:
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    int m_requests = 0;
    QList<std::function<void()>> m_pending;
    QList<Event> m_events;
};
