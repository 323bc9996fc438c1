/*
 * Keeps the sorted list of store events for the coming day and signals views when it changes.
 * start() wires up store changes, wakes and status changes, each of which ends in fetchEvents().
 * Every answer goes through answered(), which drops the lookahead day, publishes the list and,
 * while started, arms the single-shot timer through planRefresh(). The counter m_fetches ties each
 * answer to its fetch, so answers that are out of date are dropped. stop() removes every
 * connection but the status follower and empties the list.
 */
#include "features/calendar/CalendarManager.h"

#include "platform/SleepMonitor.h"

#include <QTimer>

#include <algorithm>

CalendarManager::CalendarManager(CalendarStore* store, SleepMonitor* sleep, QObject* parent)
    : QObject(parent), m_store(store), m_sleep(sleep), m_refreshTimer(new QTimer(this)) {
    if (m_store)
        m_authorizationStatus = m_store->authorizationStatus();
    m_refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    m_refreshTimer->setSingleShot(true);
    // Never early: an event that has not quite ended would be fetched again.
    m_refreshTimer->setTimerType(Qt::PreciseTimer);
    connect(m_refreshTimer, &QTimer::timeout, this, &CalendarManager::fetchEvents);
}

CalendarManager::~CalendarManager() {
    stopWatching();
}

void CalendarManager::setIsEnabled(bool enabled) {
    if (m_isEnabled == enabled)
        return;
    // It only records the flag and emits; it neither starts nor stops watching.
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

QDateTime CalendarManager::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void CalendarManager::start() {
    // Switched off, the calendars are neither watched nor read: the store
    // (and the desktop's calendar service behind it) is not asked anything.
    if (!m_store || !m_isEnabled)
        return;
    // Disconnecting first lets start() run again without doubling the connections.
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
    if (m_wakes)
        disconnect(m_wakes);
    if (m_sleep) {
        m_wakes = connect(m_sleep.data(), &SleepMonitor::resumed, this, [this] {
            if (m_observer)
                fetchEvents();
        });
    }
    // The store may learn its status later (its reader tried on a worker):
    // what it learns is published, and a grant while started fetches.
    if (!m_statusFollower) {
        // Connected once and kept by stop(), so status changes are still published while stopped.
        // They fetch only while m_observer is set.
        m_statusFollower =
            connect(m_store.data(), &CalendarStore::authorizationStatusChanged, this, [this] {
                const bool wasFull =
                    m_authorizationStatus == CalendarStore::AuthorizationStatus::fullAccess;
                readAuthorization();
                if (m_observer && !wasFull &&
                    m_authorizationStatus == CalendarStore::AuthorizationStatus::fullAccess)
                    fetchEvents();
            });
    }
    readAuthorization();
    // Only full access fetches; any other status leaves the list as it is.
    if (m_authorizationStatus == CalendarStore::AuthorizationStatus::fullAccess)
        fetchEvents();
}

void CalendarManager::stop() {
    stopWatching();
    if (!m_events.isEmpty()) {
        m_events.clear();
        Q_EMIT eventsChanged();
    }
}

void CalendarManager::stopWatching() {
    if (m_observer) {
        disconnect(m_observer);
        m_observer = {};
    }
    if (m_wakes) {
        disconnect(m_wakes);
        m_wakes = {};
    }
    m_refreshTimer->stop();
    // An answer still on its way belongs to the run that ended.
    ++m_fetches;
}

void CalendarManager::fetchEvents() {
    if (!m_store)
        return;
    // Each fetch takes a new number. The callback keeps the answer only if no later fetch or
    // stopWatching() has bumped the counter, and the QPointer drops the answer if the manager is
    // gone. The request spans the window plus the lookahead day.
    const quint64 fetch = ++m_fetches;
    const QDateTime start = now();
    QPointer<CalendarManager> self(this);
    m_store->fetchEvents(start, start.addSecs(windowSeconds + lookaheadSeconds),
                         [self, fetch, start](const QList<CalendarStore::Event>& events) {
                             if (self && self->m_fetches == fetch)
                                 self->answered(start, events);
                         });
}

void CalendarManager::answered(const QDateTime& start, const QList<CalendarStore::Event>& events) {
    const QDateTime windowEnd = start.addSecs(windowSeconds);
    QList<CalendarStore::Event> shown;
    shown.reserve(events.size());
    for (const CalendarStore::Event& event : events) {
        // Events starting at or after the window's end stay out of the list but still reach
        // planRefresh().
        if (!(event.startDate >= windowEnd))
            shown.append(event);
    }
    publish(shown);
    if (m_observer)
        planRefresh(start, events);
}

void CalendarManager::planRefresh(const QDateTime& start,
                                  const QList<CalendarStore::Event>& events) {
    const QDateTime windowEnd = start.addSecs(windowSeconds);
    // With nothing sooner: when the window reaches the end of what was fetched.
    QDateTime next = start.addSecs(lookaheadSeconds);
    for (const CalendarStore::Event& event : events) {
        if (!event.startDate.isValid() || !event.endDate.isValid())
            continue;
        // Example: fetched at 10:00, an event starting at 14:00 the next day enters the window at
        // 14:00:00.001 today, so next becomes that time. An event ending at 10:30 today would set
        // next to 10:30 instead.
        if (event.startDate >= windowEnd) {
            // The window ends before its end: the event is in it just after
            // it is a window's length away.
            next = std::min(next, event.startDate.addSecs(-windowSeconds).addMSecs(1));
        } else if (event.endDate > start) {
            next = std::min(next, event.endDate);
        }
    }
    const QDateTime current = now();
    // The delay is clamped between 60 s and 24 h: an event ending 20 s from now still waits 60 s.
    // The upper bound of 86,400,000 ms fits the int that the timer takes.
    const qint64 delay =
        std::clamp(current.msecsTo(next), qint64(minimumRefreshMs), lookaheadSeconds * 1000);
    m_nextRefresh = current.addMSecs(delay);
    m_refreshTimer->start(int(delay));
}

std::optional<QDateTime> CalendarManager::nextRefresh() const {
    if (!m_refreshTimer->isActive())
        return std::nullopt;
    return m_nextRefresh;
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
    // An unchanged list emits nothing, so views are not rebuilt for a fetch that found nothing
    // new.
    if (models == m_events)
        return;
    m_events = std::move(models);
    Q_EMIT eventsChanged();
}

void CalendarManager::readAuthorization() {
    using Status = CalendarStore::AuthorizationStatus;
    const Status status = m_store->authorizationStatus();
    const bool refused = status == Status::denied || status == Status::restricted;
    // The problem text is asked for only while access is refused; otherwise it is empty.
    const QString problem = refused && m_problemSource ? m_problemSource() : QString();
    if (status == m_authorizationStatus && problem == m_accessProblem)
        return;
    m_authorizationStatus = status;
    m_accessProblem = problem;
    Q_EMIT authorizationStatusChanged(status);
}

bool CalendarManager::isInProgress(const CalendarEventModel& event, const QDateTime& now) {
    // Both ends are inclusive, so an event ending exactly at now still counts. isUpcoming() needs
    // a strictly later start, so no event is both.
    return event.startDate <= now && event.endDate >= now;
}

bool CalendarManager::isUpcoming(const CalendarEventModel& event, const QDateTime& now) {
    return event.startDate > now;
}

std::optional<CalendarEventModel> CalendarManager::nextUpcomingEvent() const {
    const QDateTime current = now();
    // The list is sorted by start, so the first match is the earliest-starting event that has not
    // ended. One already in progress comes before any still to come.
    for (const CalendarEventModel& event : m_events) {
        if (isInProgress(event, current) || isUpcoming(event, current))
            return event;
    }
    return std::nullopt;
}
