#pragma once

#include "platform/CalendarStore.h"
#include "platform/linux/CalendarServiceStore.h"
#include "platform/linux/LocalCalendarStore.h"

#include <memory>
#include <optional>

// All of the user's calendars: those the desktop's calendar service serves
// (CalendarServiceStore) and those kept in local files (LocalCalendarStore).
//
// A fetch never waits on the service: the files answer at once, and the
// service is asked as well only while it serves; the answer holds the files'
// events first, then the service's, each in its own store's order. When
// the service begins or stops serving, a change is posted, and the next
// fetch has its calendars or goes without them. While the service serves,
// the file reader leaves out Evolution's own folders, whose calendars the
// service already has, so that nothing shows twice; otherwise it reads them.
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
        std::optional<QList<Event>> files;
        std::optional<QList<Event>> service;
        EventsHandler done;
    };

    void finish(quint64 fetch, const std::shared_ptr<Answer>& answer);

    std::unique_ptr<LocalCalendarStore> m_files;
    std::unique_ptr<CalendarServiceStore> m_service;
    quint64 m_latest = 0;
    bool m_forwarding = false;
    bool m_forwardingStatus = false;
};
