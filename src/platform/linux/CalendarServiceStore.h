#pragma once

#include "platform/CalendarStore.h"
#include "platform/linux/CalendarServiceModule.h"

#include <QSet>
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
// Nothing happens until the store is first used (begin(), a fetch, a
// request for access, or something connecting to changed()). It then
// decides, asking the bus without blocking, whether to use the service:
//
//   its registry has an owner on the session bus (it runs)      used
//   it can be started and the user keeps calendars in it: a
//   source description of the user's own in
//   $XDG_CONFIG_HOME/evolution/sources, or a calendar under
//   $XDG_DATA_HOME/evolution/calendar that holds events         used (started)
//   otherwise                                                    waiting
//
// and says which in the log, once. Waiting, nothing of the service is asked
// or loaded: the store follows the bus and uses the service once its
// registry appears (a GNOME login where the program came first). Used, the
// module "tarvelo-calendar-service" is loaded (on a worker thread), which
// talks to the service; the store serves once the module has reached the
// service's registry. Without a session bus, without the module, or when
// the registry does not come up within timing.registryDeadlineMs, the
// store serves nothing. Waiting or serving nothing, its fetches answer an
// empty list and its status is restricted; while the service is being
// reached, they wait.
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
//
// An answer also says which calendars the service has handed over: those
// whose events it holds (opened and read) and those it keeps hidden. A
// calendar still opening, or not open again since the service went, is not
// handed over, and whoever can read it otherwise goes on doing so; while the
// service's registry answers, the answer names those calendars too, and one
// the registry does not list (deleted) is nobody's to read.
//
// Once nothing is connected to changed() any more (the calendar switched
// off), the service's clients and views are let go and the store is unused
// again: the next use finds out afresh.
class CalendarFileReader;
class ModuleLoader;
class QDBusServiceWatcher;

class CalendarServiceStore final : public CalendarStore {
    Q_OBJECT
public:
    // waiting: not used until the registry appears on the bus.
    enum class State { unused, probing, loading, serving, waiting, absent };
    Q_ENUM(State)

    static constexpr int defaultChangeDelayMs = 300;
    // How long the bus may take to say whether the service is there.
    static constexpr int probeTimeoutMs = 5000;

    // An answer, with the ids of the calendars it hands over and, while the
    // service's registry answers, of the calendars it lists but has not
    // handed over.
    struct Answer {
        QList<Event> events;
        QSet<QString> handedOver;
        std::optional<QSet<QString>> notHandedOver;
    };
    using AnswerHandler = std::function<void(const Answer& answer)>;

    struct Options {
        // The module's file; empty for the one beside the executable.
        QString modulePath;
        QString serviceName = QString::fromLatin1(CalendarServiceModule::registryService);
        // How long the registry may take to come up, how long an answer
        // waits for a calendar, and how often one that cannot be opened yet
        // is tried again; handed to the module as they are.
        CalendarServiceModule::Timing timing;
    };

    explicit CalendarServiceStore(QObject* parent = nullptr);
    explicit CalendarServiceStore(Options options, QObject* parent = nullptr);
    ~CalendarServiceStore() override;

    // The module beside the program's executable.
    static QString defaultModulePath();

    State state() const { return m_state; }
    bool isServing() const { return m_state == State::serving; }
    // Starts finding out whether to use the service; does nothing once begun.
    void begin();
    // Runs `done` on the GUI thread, never inside this call, once it is known
    // whether the service serves now; starts finding out. Dropped when the
    // store is destroyed first.
    void whenDecided(std::function<void()> done);

    AuthorizationStatus authorizationStatus() const override;
    void requestFullAccess(std::function<void()> done) override;
    void fetchEvents(const QDateTime& start, const QDateTime& end, EventsHandler done) override;
    // As fetchEvents(), with what the answer hands over.
    void fetch(const QDateTime& start, const QDateTime& end, AnswerHandler done);

    int changeDelay() const { return m_changeDelay->interval(); }
    void setChangeDelay(int milliseconds) { m_changeDelay->setInterval(milliseconds); }

Q_SIGNALS:
    // The service began or stopped serving.
    void servingChanged(bool serving);

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    struct Pending {
        quint64 request = 0;
        QDateTime start;
        QDateTime end;
        AnswerHandler done;
    };

    void probed(bool owned, bool activatable, bool keepsCalendars);
    void use();
    void loaded();
    void decide(State state);
    void answered(quint64 request, const QList<CalendarServiceModule::Calendar>& calendars,
                  const QStringList& hidden, const std::optional<QStringList>& notHandedOver);
    void failed(const QString& reason);
    void close();

    Options m_options;
    State m_state = State::unused;
    // Counts the uses: what comes for an earlier one (a probe's answer, a
    // module that finished loading) after close() is dropped.
    quint64 m_use = 0;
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
    QDBusServiceWatcher* m_appearance = nullptr;
    QTimer* m_changeDelay;
};
