#pragma once

#include "platform/CalendarStore.h"
#include "platform/linux/CalendarServiceStore.h"
#include "platform/linux/LocalCalendarStore.h"

#include <memory>
#include <optional>

// All of the user's calendars: those the desktop's calendar service serves
// (CalendarServiceStore) and those kept in local files (LocalCalendarStore).
//
// The files answer at once; while the service serves, an answer waits for
// its answer too (which itself waits for slow calendars only so long) and
// holds the files' events first, then the service's, each in its own store's
// order. Evolution's local calendars are files the service reads as well:
// each is read from its file until the service has handed it over (opened
// and read, or kept hidden), and again once the service no longer does (it
// went, or lost the calendar), so that no calendar goes missing while the
// service is slow or gone, and none shows twice. While the service's
// registry answers, only the calendars it lists are read from their files:
// one deleted there is read no more, though the service keeps its folder
// until it next starts. When the service begins or stops serving, a change
// is posted.
//
// Access is full while the service serves; otherwise it is what the files
// allow. changed() of either store is posted while something is connected
// to this one's; the files' authorizationStatusChanged() once something has
// connected to this one's.
class DesktopCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    explicit DesktopCalendarStore(QObject* parent = nullptr);
    explicit DesktopCalendarStore(CalendarServiceStore::Options service, QObject* parent = nullptr);
    ~DesktopCalendarStore() override;

    LocalCalendarStore& files() { return *m_files; }
    CalendarServiceStore& service() { return *m_service; }

    AuthorizationStatus authorizationStatus() const override;
    void requestFullAccess(std::function<void()> done) override;
    void fetchEvents(const QDateTime& start, const QDateTime& end, EventsHandler done) override;

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    struct Answer {
        QDateTime start;
        QDateTime end;
        // Which of Evolution's calendars the files were read with.
        LocalCalendarStore::EvolutionCalendars filesRead;
        std::optional<QList<Event>> files;
        std::optional<CalendarServiceStore::Answer> service;
        EventsHandler done;
    };

    void fetchFiles(quint64 fetch, const std::shared_ptr<Answer>& answer);
    void finish(quint64 fetch, const std::shared_ptr<Answer>& answer);

    std::unique_ptr<LocalCalendarStore> m_files;
    std::unique_ptr<CalendarServiceStore> m_service;
    quint64 m_latest = 0;
    bool m_forwarding = false;
    bool m_forwardingStatus = false;
};
