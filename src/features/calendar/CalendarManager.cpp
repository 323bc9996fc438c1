#include "features/calendar/CalendarManager.h"

#include <algorithm>

CalendarManager::CalendarManager(CalendarStore* store, QObject* parent)
    : QObject(parent), m_store(store) {
    if (m_store)
        m_authorizationStatus = m_store->authorizationStatus();
}

CalendarManager::~CalendarManager() {
    stop();
}

void CalendarManager::setIsEnabled(bool enabled) {
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

QDateTime CalendarManager::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void CalendarManager::start() {
    if (!m_store)
        return;
    if (m_observer)
        disconnect(m_observer);
    // Each change fetches later, on a turn of the event loop of its own.
    m_observer = connect(
        m_store.data(), &CalendarStore::changed, this,
        [this] {
            if (m_observer)
                fetchEvents();
        },
        Qt::QueuedConnection);
    setAuthorizationStatus(m_store->authorizationStatus());
    if (m_authorizationStatus == CalendarStore::AuthorizationStatus::fullAccess)
        fetchEvents();
}

void CalendarManager::stop() {
    if (m_observer) {
        disconnect(m_observer);
        m_observer = {};
    }
    // An answer still on its way belongs to the run that ended.
    ++m_fetches;
}

void CalendarManager::fetchEvents() {
    if (!m_store)
        return;
    const quint64 fetch = ++m_fetches;
    const QDateTime start = now();
    QPointer<CalendarManager> self(this);
    m_store->fetchEvents(start, start.addSecs(windowSeconds),
                         [self, fetch](const QList<CalendarStore::Event>& events) {
                             if (self && self->m_fetches == fetch)
                                 self->publish(events);
                         });
}

void CalendarManager::publish(const QList<CalendarStore::Event>& events) {
    QList<CalendarEventModel> models;
    models.reserve(events.size());
    for (const CalendarStore::Event& event : events)
        models.append(CalendarEventModel::fromStoreEvent(event));
    std::stable_sort(models.begin(), models.end(),
                     [](const CalendarEventModel& a, const CalendarEventModel& b) {
                         return a.startDate < b.startDate;
                     });
    if (models == m_events)
        return;
    m_events = std::move(models);
    Q_EMIT eventsChanged();
}

void CalendarManager::setAuthorizationStatus(CalendarStore::AuthorizationStatus status) {
    if (m_authorizationStatus == status)
        return;
    m_authorizationStatus = status;
    Q_EMIT authorizationStatusChanged(status);
}

bool CalendarManager::isInProgress(const CalendarEventModel& event, const QDateTime& now) {
    return event.startDate <= now && event.endDate >= now;
}

bool CalendarManager::isUpcoming(const CalendarEventModel& event, const QDateTime& now) {
    return event.startDate > now;
}

std::optional<CalendarEventModel> CalendarManager::nextUpcomingEvent() const {
    const QDateTime current = now();
    for (const CalendarEventModel& event : m_events) {
        if (isInProgress(event, current) || isUpcoming(event, current))
            return event;
    }
    return std::nullopt;
}
