#include "platform/linux/DesktopCalendarStore.h"

#include "platform/linux/CalendarFileReader.h"
#include "support/Log.h"

#include <QMetaMethod>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("DesktopCalendarStore"));
    return instance;
}

QString named(const QSet<QString>& ids) {
    QStringList sorted(ids.begin(), ids.end());
    sorted.sort();
    return sorted.isEmpty() ? QStringLiteral("none") : sorted.join(QStringLiteral(", "));
}

} // namespace

DesktopCalendarStore::DesktopCalendarStore(QObject* parent)
    : DesktopCalendarStore(CalendarServiceStore::Options{}, parent) {}

DesktopCalendarStore::DesktopCalendarStore(CalendarServiceStore::Options service, QObject* parent)
    : CalendarStore(parent), m_files(std::make_unique<LocalCalendarStore>()),
      m_service(std::make_unique<CalendarServiceStore>(std::move(service))) {
    // Not serving, the service hands nothing over.
    connect(m_service.get(), &CalendarServiceStore::servingChanged, this, [this](bool serving) {
        if (!serving)
            m_files->setEvolutionCalendars({});
    });
}

DesktopCalendarStore::~DesktopCalendarStore() = default;

CalendarStore::AuthorizationStatus DesktopCalendarStore::authorizationStatus() const {
    // The service's events are read by the same reader as the files.
    if (CalendarFileReader::shared().hasFailed())
        return AuthorizationStatus::denied;
    if (m_service->isServing())
        return AuthorizationStatus::fullAccess;
    return m_files->authorizationStatus();
}

void DesktopCalendarStore::requestFullAccess(std::function<void()> done) {
    if (!done)
        return;
    // Answered once the file reader has been tried and it is known whether
    // the service serves.
    const auto waiting = std::make_shared<int>(2);
    const auto answered = [waiting, done = std::move(done)] {
        if (--*waiting == 0)
            done();
    };
    m_files->requestFullAccess(answered);
    m_service->requestFullAccess(answered);
}

void DesktopCalendarStore::fetchEvents(const QDateTime& start, const QDateTime& end,
                                       EventsHandler done) {
    const quint64 fetch = ++m_latest;
    m_service->begin();
    const auto answer = std::make_shared<Answer>();
    answer->start = start;
    answer->end = end;
    answer->done = std::move(done);
    const bool serving = m_service->isServing();
    // Not serving yet, the service's calendars join when it does, with a change.
    if (!serving)
        answer->service = CalendarServiceStore::Answer{};
    fetchFiles(fetch, answer);
    if (!serving)
        return;
    m_service->fetch(start, end,
                     [this, fetch, answer](const CalendarServiceStore::Answer& service) {
                         answer->service = service;
                         finish(fetch, answer);
                     });
}

void DesktopCalendarStore::fetchFiles(quint64 fetch, const std::shared_ptr<Answer>& answer) {
    answer->files.reset();
    answer->filesRead = m_files->evolutionCalendars();
    m_files->fetchEvents(answer->start, answer->end,
                         [this, fetch, answer](const QList<Event>& events) {
                             answer->files = events;
                             finish(fetch, answer);
                         });
}

void DesktopCalendarStore::finish(quint64 fetch, const std::shared_ptr<Answer>& answer) {
    if (fetch != m_latest || !answer->files || !answer->service || !answer->done)
        return;
    // The files were read without what the service had handed over before
    // (and, while its registry answered, with only what it listed and had
    // not handed over); when that differs now, they are read again as this
    // answer says (files read before are not read again, only a calendar
    // the service no longer holds is).
    const LocalCalendarStore::EvolutionCalendars evolution{answer->service->handedOver,
                                                           answer->service->notHandedOver};
    if (evolution != answer->filesRead) {
        log().debug("Calendars the desktop's calendar service holds, not read from files: %s",
                    named(evolution.leftOut));
        if (evolution.only)
            log().debug("Calendars the desktop's calendar service lists, read from files until "
                        "it holds them: %s",
                        named(*evolution.only));
        m_files->setEvolutionCalendars(evolution);
        fetchFiles(fetch, answer);
        return;
    }
    answer->done(*answer->files + answer->service->events);
}

void DesktopCalendarStore::connectNotify(const QMetaMethod& signal) {
    // Following the status follows the files' reader, which both stores read with.
    if (signal == QMetaMethod::fromSignal(&CalendarStore::authorizationStatusChanged) &&
        !m_forwardingStatus) {
        m_forwardingStatus = true;
        connect(m_files.get(), &CalendarStore::authorizationStatusChanged, this,
                &CalendarStore::authorizationStatusChanged);
        return;
    }
    if (signal != QMetaMethod::fromSignal(&CalendarStore::changed) || m_forwarding)
        return;
    m_forwarding = true;
    connect(m_files.get(), &CalendarStore::changed, this, &CalendarStore::changed);
    connect(m_service.get(), &CalendarStore::changed, this, &CalendarStore::changed);
}

void DesktopCalendarStore::disconnectNotify(const QMetaMethod& signal) {
    whenChangedUnobserved(signal, [this] {
        if (!m_forwarding)
            return;
        m_forwarding = false;
        disconnect(m_files.get(), &CalendarStore::changed, this, &CalendarStore::changed);
        disconnect(m_service.get(), &CalendarStore::changed, this, &CalendarStore::changed);
    });
}
