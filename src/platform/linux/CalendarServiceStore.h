#pragma once

#include "platform/CalendarStore.h"
#include "platform/linux/CalendarServiceModule.h"

#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The user's calendars as the desktop's calendar service
// (evolution-data-server) serves them: those GNOME Calendar and Evolution
// show, local ones, web subscriptions, CalDAV and online accounts alike.
// Only enabled and selected calendars are read.
//
// Nothing happens until the store is first used (a fetch, a request for
// access, or something connecting to changed()). It then asks the session
// bus, without waiting on it, whether the service's registry runs or can be
// started, and only then loads the module "tarvelo-calendar-service" (on a
// worker thread), which talks to the service; it serves once the module has
// reached the service's registry. Without a session bus, without the
// service or the module, or when the registry does not come up within
// Options::registryDeadlineMs, the store serves nothing:
// its fetches answer an empty list and its status is restricted.
//
// While the service serves, access counts as full: the service has the
// user's calendars, and its own settings say which are shown.
//
// What the service answers is read on a worker thread by the same reader as
// local files (CalendarFileReader), so repetitions and time zones are worked
// out alike; every event's calendar is kept by the desktop service. A newer
// fetch drops an older one still running, whose answer then never comes.
// Changes the service reports are posted as one changed(), changeDelay()
// after the last.
class CalendarFileReader;
class ModuleLoader;

class CalendarServiceStore final : public CalendarStore {
    Q_OBJECT
public:
    enum class State { unused, probing, loading, serving, absent };
    Q_ENUM(State)

    static constexpr int defaultChangeDelayMs = 300;
    // How long the bus may take to say whether the service is there.
    static constexpr int probeTimeoutMs = 5000;

    struct Options {
        // The module's file; empty for the one beside the executable.
        QString modulePath;
        QString serviceName = QString::fromLatin1(CalendarServiceModule::registryService);
        int registryDeadlineMs = CalendarServiceModule::registryDeadlineMs;
        // How long an answer waits for a calendar, and how often one that
        // cannot be opened yet is tried again (see CalendarServiceModule).
        int answerDeadlineMs = CalendarServiceModule::answerDeadlineMs;
        int firstRetryMs = CalendarServiceModule::firstRetryMs;
        int longestRetryMs = CalendarServiceModule::longestRetryMs;
    };

    explicit CalendarServiceStore(QObject* parent = nullptr);
    explicit CalendarServiceStore(Options options, QObject* parent = nullptr);
    ~CalendarServiceStore() override;

    // The module beside the program's executable.
    static QString defaultModulePath();

    State state() const { return m_state; }
    bool isServing() const { return m_state == State::serving; }
    // Runs `done` on the GUI thread, never inside this call, once it is known
    // whether the service serves; starts finding out. Dropped when the store
    // is destroyed first.
    void whenDecided(std::function<void()> done);

    AuthorizationStatus authorizationStatus() const override;
    void requestFullAccess(std::function<void()> done) override;
    void fetchEvents(const QDateTime& start, const QDateTime& end, EventsHandler done) override;

    int changeDelay() const { return m_changeDelay->interval(); }
    void setChangeDelay(int milliseconds) { m_changeDelay->setInterval(milliseconds); }

Q_SIGNALS:
    // The service began or stopped serving.
    void servingChanged(bool serving);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    struct Pending {
        quint64 request = 0;
        QDateTime start;
        QDateTime end;
        EventsHandler done;
    };

    void begin();
    void probed(bool present);
    void loaded(CalendarServiceModule::OpenFunction open, const QString& error);
    void decide(State state);
    void answered(quint64 request, const QList<CalendarServiceModule::Calendar>& calendars);
    void failed(const QString& reason);

    Options m_options;
    State m_state = State::unused;
    QList<std::function<void()>> m_waiting;
    std::unique_ptr<CalendarServiceModule::Connection> m_connection;
    std::optional<Pending> m_pending;
    quint64 m_latest = 0;
    // What the reading thread asks to know whether its work is still wanted.
    std::shared_ptr<std::atomic<quint64>> m_wanted;
    // Made on the GUI thread; reads on the pool's.
    CalendarFileReader* m_reader;
    QThreadPool m_pool;
    ModuleLoader* m_loader = nullptr;
    QTimer* m_changeDelay;
};
