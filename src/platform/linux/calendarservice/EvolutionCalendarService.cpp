// The module "tarvelo-calendar-service": the user's calendars as
// evolution-data-server serves them (GNOME Calendar's and Evolution's, local,
// web subscriptions, CalDAV and online accounts alike).
//
// All of the service's client library runs on one thread of the module's
// own, around a GLib main loop of its own; the opener's thread only posts
// requests to it and receives answers and changes through its event loop.

// GLib's headers use Qt's keywords as names; the target builds with
// QT_NO_KEYWORDS.
#include <libecal/libecal.h>
#include <libical/ical.h>

#include "platform/linux/CalendarServiceModule.h"

#include <QObject>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace CalendarServiceModule;

// Time zones asked of one calendar for one answer; an event naming others
// is read with the zones the reader knows by name.
constexpr int kMaximumZoneLookups = 100;
// The view is asked a day more on either side, so that all-day and
// floating events, which the service places in its own zone, are not missed;
// the reader cuts the window exactly.
constexpr gint64 kViewMargin = 86400;

std::string takeString(char* text) {
    std::string out = text ? text : "";
    free(text);
    return out;
}

icalcomponent* nativeOf(gpointer object) {
    return static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(object)));
}

// The zones a component names (TZID parameters of any property).
std::set<std::string> zonesNamedBy(icalcomponent* component) {
    std::set<std::string> zones;
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY);
         property; property = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        const char* name = tzid ? icalparameter_get_tzid(tzid) : nullptr;
        if (name && *name)
            zones.insert(name);
    }
    return zones;
}

struct Component {
    std::string uid;
    std::string text;
    bool repeating = false;
    std::set<std::string> zones;
};

std::optional<Component> componentOf(ICalComponent* object) {
    icalcomponent* native = nativeOf(object);
    if (!native || icalcomponent_isa(native) != ICAL_VEVENT_COMPONENT)
        return std::nullopt;
    Component component;
    const char* uid = icalcomponent_get_uid(native);
    component.uid = uid ? uid : "";
    component.text = takeString(icalcomponent_as_ical_string_r(native));
    component.repeating = icalcomponent_get_first_property(native, ICAL_RRULE_PROPERTY) ||
                          icalcomponent_get_first_property(native, ICAL_RDATE_PROPERTY);
    component.zones = zonesNamedBy(native);
    return component;
}

// The key the service's change notices name a component by.
std::string keyOf(const std::string& uid, const char* rid) {
    return uid + '\n' + (rid ? rid : "");
}

std::string keyOf(ICalComponent* object) {
    const char* uid = i_cal_component_get_uid(object);
    char* rid = e_cal_util_component_get_recurid_as_string(object);
    std::string key = keyOf(uid ? uid : "", rid);
    g_free(rid);
    return key;
}

std::string utcText(gint64 seconds) {
    GDateTime* time = g_date_time_new_from_unix_utc(seconds);
    if (!time)
        return {};
    char* text = g_date_time_format(time, "%Y%m%dT%H%M%SZ");
    g_date_time_unref(time);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// A GObject reference that lets go of itself. Letting go may run this
// thread's loop (the registry's does), so the reference is cleared first:
// nothing that runs meanwhile finds the object being let go of.
template <typename T> struct Ref {
    T* object = nullptr;
    Ref() = default;
    explicit Ref(T* adopted) : object(adopted) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }
    void reset(T* adopted = nullptr) {
        if (T* old = std::exchange(object, adopted))
            g_object_unref(old);
    }
    T* get() const { return object; }
    explicit operator bool() const { return object != nullptr; }
};

class Service;

// The service's client library does not bear one connection being let go of
// while the next is made: a registry made meanwhile may never come up, or
// miss calendars added later. A connection therefore begins once those let
// go of before it have ended.
std::mutex g_closingMutex;
std::condition_variable g_closingEnded;
int g_closing = 0;

struct Calendar {
    Service* service = nullptr;
    std::string id;
    Ref<ESource> source;
    std::string title;
    std::string color;
    Ref<GCancellable> cancellable{g_cancellable_new()};
    Ref<ECalClient> client;
    // A connection is being made; answers wait for it (unless late).
    bool connecting = false;
    // Counts the tries: what comes for an older one is dropped.
    quint64 attempt = 0;
    Ref<GCancellable> attemptCancellable;
    // The next try after a failure, or the end of an answer's wait for a
    // try that has not come back; and how long the next wait after a
    // failure is.
    GSource* retry = nullptr;
    int retryMs = 0;
    // Missed an answer's deadline, or came back after its client was lost:
    // later answers do not wait for it until it has answered once.
    bool late = false;
    // What was said of it, so that each is said once.
    bool toldSlow = false;
    bool toldLate = false;
    bool toldUnreadable = false;

    // The view over the window of `request`, and what it matched.
    Ref<ECalClientView> view;
    quint64 request = 0;
    // Counts the views asked for: what comes for an older one is dropped.
    quint64 viewNumber = 0;
    bool complete = false;
    std::map<std::string, Component> components;
    qint64 bytes = 0;
    bool truncated = false;

    // Gathered once the view is complete: every component of the repeating
    // events (their changed occurrences may lie outside the window), and
    // the time zones the components name.
    int lookups = 0;
    bool gathered = false;
    // What the view covers, and whether what was gathered still stands
    // (nothing changed since): a request inside that range is answered
    // from it without a new view. A calendar whose view always takes longer
    // than an answer's deadline thus still shows once it has been gathered.
    gint64 viewStart = 0;
    gint64 viewEnd = 0;
    bool current = false;
    std::map<std::string, std::vector<Component>> series;
    std::map<std::string, std::optional<std::string>> zones;

    ~Calendar() {
        silence();
        dropClient();
    }

    // Nothing under way for it reaches the service any more: its tries and
    // waits end, what they and its view bring is dropped, and its client
    // and view signal nothing. Runs no loop, so calendars let go of together
    // are all silenced before any of them is let go of.
    void silence() {
        g_cancellable_cancel(cancellable.get());
        stopRetry();
        stopConnecting();
        ++viewNumber;
        if (view)
            g_signal_handlers_disconnect_by_data(view.get(), this);
        if (client)
            g_signal_handlers_disconnect_by_data(client.get(), this);
    }

    void stopRetry() {
        if (retry) {
            g_source_destroy(retry);
            retry = nullptr;
        }
    }

    void stopConnecting() {
        if (attemptCancellable)
            g_cancellable_cancel(attemptCancellable.get());
        attemptCancellable.reset();
        connecting = false;
        ++attempt;
    }

    void dropClient() {
        dropView();
        if (client) {
            g_signal_handlers_disconnect_by_data(client.get(), this);
            client.reset();
        }
    }

    void dropView() {
        ++viewNumber;
        if (view) {
            g_signal_handlers_disconnect_by_data(view.get(), this);
            e_cal_client_view_stop(view.get(), nullptr);
            view.reset();
        }
        complete = false;
        gathered = false;
        current = false;
        lookups = 0;
        components.clear();
        series.clear();
        bytes = 0;
        truncated = false;
    }

    // Keeps a component the view sent, within the limits.
    void keep(ICalComponent* object) {
        std::optional<Component> component = componentOf(object);
        if (!component)
            return;
        const std::string key = keyOf(object);
        const auto existing = components.find(key);
        if (existing != components.end()) {
            bytes -= qint64(existing->second.text.size());
            components.erase(existing);
        }
        if (int(components.size()) >= maximumEventsPerCalendar ||
            bytes + qint64(component->text.size()) > maximumTextPerCalendar) {
            truncated = true;
            return;
        }
        bytes += qint64(component->text.size());
        components.emplace(key, std::move(*component));
    }
};

// What an asynchronous call needs back; the calendar may be gone by then.
struct Call {
    std::weak_ptr<Calendar> calendar;
    // The calendar's view or connection try it was made for.
    quint64 number = 0;
    std::string zone;
};

// Lives on a thread of its own: made by the opener, it ends itself on that
// thread once close() has been called and what it held is let go of.
class Service final {
public:
    Service(const Hooks& hooks, const Timing& timing);
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    void fetch(quint64 request, const QDateTime& start, const QDateTime& end);
    // Called once, on the opener's thread, instead of deleting. Returns at
    // once: letting go of the calendars may wait on a service that does not
    // answer, and nothing of that keeps the opener waiting. No hook runs
    // after this.
    void close();

private:
    struct Request {
        quint64 id = 0;
        gint64 start = 0;
        gint64 end = 0;
        bool answered = false;
    };

    // Runs `work` on the service's thread.
    void post(std::function<void()> work);
    // Runs `work` on the opener's thread, unless the connection is gone by then.
    void postBack(std::function<void()> work);

    ~Service();
    void run();
    void registryReady(GAsyncResult* result);
    void fail(const QString& reason);
    void review(bool report);
    void reportChange();
    void tell(const QString& message);
    void connectClient(const std::shared_ptr<Calendar>& calendar);
    void clientConnected(GAsyncResult* result, std::unique_ptr<Call> call);
    void connectLater(const std::shared_ptr<Calendar>& calendar);
    int backOff(int& next, int first) const;
    void slow(Calendar& calendar);
    GSource* timeout(int milliseconds, const std::shared_ptr<Calendar>& calendar,
                     void (*then)(Calendar&));
    void lost(Calendar& calendar);
    void unreadable(Calendar& calendar, const GError* error);
    void factoryAppeared();
    void factoryVanished();
    void registryAppeared();
    void registryVanished();
    void outageBegins(const char* what);
    void outageMayEnd();
    void startAgain();
    void refreshWhenOnline(Calendar& calendar);
    void openView(Calendar& calendar);
    void viewOpened(GObject* client, GAsyncResult* result, std::unique_ptr<Call> call);
    void viewComplete(Calendar& calendar);
    void lookUpZones(Calendar& calendar);
    void lookupDone(Calendar& calendar);
    void tryAnswer();
    void answer();
    void stopDeadline();

    Hooks m_hooks;
    Timing m_timing;
    // Where answers go; none once closed.
    std::mutex m_openerMutex;
    QObject* m_opener;
    // Set by close(), under g_closingMutex.
    bool m_closed = false;
    GMainContext* m_context;
    GMainLoop* m_loop;
    Ref<GCancellable> m_cancellable{g_cancellable_new()};
    std::thread m_thread;

    // Only on the service's thread:
    Ref<ESourceRegistry> m_registry;
    GSource* m_registryDeadline = nullptr;
    bool m_failed = false;
    std::map<std::string, std::shared_ptr<Calendar>> m_calendars;
    std::optional<Request> m_request;
    GSource* m_deadline = nullptr;
    // The ids of the calendars the registry keeps switched off or not
    // selected.
    std::set<std::string> m_hidden;
    // The watch on the calendar factory's name, and whether it went away
    // after it had been there: its clients are gone with it, and calendars
    // are opened again once it is back.
    guint m_factoryWatch = 0;
    bool m_factorySeen = false;
    bool m_factoryGone = false;
    // The same for the registry: once gone, its calendars are dropped, and
    // it is asked for them anew once it is back.
    guint m_registryWatch = 0;
    bool m_registryGone = false;
    // A registry made while the one gone is being let go of lists no
    // calendars: one back meanwhile is asked for once that is done.
    bool m_lettingGoOfRegistry = false;
    bool m_registryBack = false;
    bool m_readySent = false;
    // While the service is gone: it is started again at once, then a second
    // later and twice as long after each next try, and what happens is said
    // once per outage.
    bool m_outage = false;
    bool m_toldCannotStart = false;
    int m_restartMs = 0;
    GSource* m_restart = nullptr;
};

Service::Service(const Hooks& hooks, const Timing& timing)
    : m_hooks(hooks), m_timing(timing), m_opener(new QObject), m_context(g_main_context_new()),
      m_loop(g_main_loop_new(m_context, FALSE)) {
    m_thread = std::thread([this] {
        {
            std::unique_lock lock(g_closingMutex);
            g_closingEnded.wait(lock, [this] { return g_closing == (m_closed ? 1 : 0); });
        }
        run();
        {
            const std::lock_guard lock(g_closingMutex);
            --g_closing;
        }
        g_closingEnded.notify_all();
        delete this;
    });
}

void Service::close() {
    {
        const std::lock_guard lock(g_closingMutex);
        m_closed = true;
        ++g_closing;
    }
    {
        // Answers still on their way to the opener go with it.
        const std::lock_guard lock(m_openerMutex);
        delete m_opener;
        m_opener = nullptr;
    }
    g_cancellable_cancel(m_cancellable.get());
    // Before the loop can end: the thread deletes this once it has.
    m_thread.detach();
    post([this] { g_main_loop_quit(m_loop); });
}

Service::~Service() {
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void Service::post(std::function<void()> work) {
    auto* job = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        m_context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void Service::postBack(std::function<void()> work) {
    const std::lock_guard lock(m_openerMutex);
    if (m_opener)
        QMetaObject::invokeMethod(m_opener, std::move(work), Qt::QueuedConnection);
}

// What the opener holds: closing it lets the service end on its own thread.
class Handle final : public Connection {
public:
    explicit Handle(Service* service) : m_service(service) {}
    ~Handle() override { m_service->close(); }

    void fetch(quint64 request, const QDateTime& start, const QDateTime& end) override {
        m_service->fetch(request, start, end);
    }

private:
    Service* m_service;
};

void Service::fetch(quint64 request, const QDateTime& start, const QDateTime& end) {
    const gint64 from = start.toSecsSinceEpoch();
    const gint64 to = end.toSecsSinceEpoch();
    post([this, request, from, to] {
        stopDeadline();
        m_request = Request{request, from, to, false};
        m_deadline = g_timeout_source_new(guint(m_timing.answerDeadlineMs));
        g_source_set_callback(
            m_deadline,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<Service*>(data);
                self->m_deadline = nullptr;
                self->answer();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(m_deadline, m_context);
        g_source_unref(m_deadline);
        if (m_registry) {
            for (auto& [id, calendar] : m_calendars) {
                if (!calendar->client)
                    continue;
                if (calendar->current && calendar->view && from >= calendar->viewStart &&
                    to <= calendar->viewEnd)
                    calendar->request = request;
                else
                    openView(*calendar);
            }
        }
        tryAnswer();
    });
}

void Service::stopDeadline() {
    if (m_deadline) {
        g_source_destroy(m_deadline);
        m_deadline = nullptr;
    }
}

void Service::run() {
    g_main_context_push_thread_default(m_context);
    e_source_registry_new(
        m_cancellable.get(),
        [](GObject*, GAsyncResult* result, gpointer data) {
            static_cast<Service*>(data)->registryReady(result);
        },
        this);
    m_registryDeadline = g_timeout_source_new(guint(m_timing.registryDeadlineMs));
    g_source_set_callback(
        m_registryDeadline,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Service*>(data);
            self->m_registryDeadline = nullptr;
            self->fail(QStringLiteral("its registry did not come up within %1 ms")
                           .arg(self->m_timing.registryDeadlineMs));
            // What still comes of the attempt is dropped.
            g_cancellable_cancel(self->m_cancellable.get());
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(m_registryDeadline, m_context);
    g_source_unref(m_registryDeadline);
    g_main_loop_run(m_loop);

    if (m_factoryWatch)
        g_bus_unwatch_name(m_factoryWatch);
    if (m_registryWatch)
        g_bus_unwatch_name(m_registryWatch);
    if (m_restart)
        g_source_destroy(m_restart);
    if (m_registryDeadline)
        g_source_destroy(m_registryDeadline);
    stopDeadline();
    if (m_registry)
        g_signal_handlers_disconnect_by_data(m_registry.get(), this);
    {
        const auto calendars = std::exchange(m_calendars, {});
        for (const auto& [id, calendar] : calendars)
            calendar->silence();
    }
    m_registry.reset();
    g_main_context_pop_thread_default(m_context);
}

void Service::registryReady(GAsyncResult* result) {
    if (m_registryDeadline) {
        g_source_destroy(m_registryDeadline);
        m_registryDeadline = nullptr;
    }
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_finish(result, &error);
    if (m_failed) {
        g_clear_error(&error);
        if (registry)
            g_object_unref(registry);
        return;
    }
    if (!registry) {
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        const QString reason = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        // Else the connection is closing; a registry that is asked for again
        // after it went is asked once more when it is back.
        if (!cancelled && !m_readySent)
            fail(reason);
        return;
    }
    if (m_registry) {
        // Asked twice while it came back: the first answer stands.
        g_object_unref(registry);
        return;
    }
    m_registry.reset(registry);
    if (!std::exchange(m_readySent, true)) {
        const auto watch = [this](const char* name, void (Service::*appeared)(),
                                  void (Service::*vanished)()) {
            struct Watch {
                Service* self;
                void (Service::*appeared)();
                void (Service::*vanished)();
            };
            return g_bus_watch_name(
                G_BUS_TYPE_SESSION, name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
                    auto* watch = static_cast<Watch*>(data);
                    (watch->self->*watch->appeared)();
                },
                [](GDBusConnection*, const gchar*, gpointer data) {
                    auto* watch = static_cast<Watch*>(data);
                    (watch->self->*watch->vanished)();
                },
                new Watch{this, appeared, vanished},
                [](gpointer data) { delete static_cast<Watch*>(data); });
        };
        m_factoryWatch =
            watch(calendarFactoryService, &Service::factoryAppeared, &Service::factoryVanished);
        m_registryWatch =
            watch(registryService, &Service::registryAppeared, &Service::registryVanished);
        postBack([this] {
            if (m_hooks.ready)
                m_hooks.ready();
        });
    }
    const auto changed = +[](ESourceRegistry*, ESource*, gpointer data) {
        static_cast<Service*>(data)->review(true);
    };
    for (const char* signal :
         {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
        g_signal_connect(m_registry.get(), signal, G_CALLBACK(changed), this);
    review(m_registryGone);
    m_registryGone = false;
    outageMayEnd();
    tryAnswer();
}

void Service::fail(const QString& reason) {
    m_failed = true;
    stopDeadline();
    postBack([this, reason] {
        if (m_hooks.failed)
            m_hooks.failed(reason);
    });
}

// Brings the calendars in line with the registry: the enabled (with all
// their parents) and selected calendars, with their titles and colours.
void Service::review(bool report) {
    struct Wanted {
        ESource* source;
        std::string title;
        std::string color;
    };
    std::map<std::string, Wanted> wanted;
    std::set<std::string> hidden;
    GList* sources = e_source_registry_list_sources(m_registry.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* item = sources; item; item = item->next) {
        auto* source = static_cast<ESource*>(item->data);
        auto* extension = static_cast<ESourceSelectable*>(
            e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
        if (!e_source_registry_check_enabled(m_registry.get(), source) ||
            !e_source_selectable_get_selected(extension)) {
            hidden.insert(e_source_get_uid(source));
            continue;
        }
        char* title = e_source_dup_display_name(source);
        char* color = e_source_selectable_dup_color(extension);
        wanted[e_source_get_uid(source)] = {source, title ? title : "", color ? color : ""};
        g_free(title);
        g_free(color);
    }

    bool differs = hidden != m_hidden;
    m_hidden = std::move(hidden);
    // Let go of at the end, once the calendars are as the registry says.
    std::vector<std::shared_ptr<Calendar>> gone;
    for (auto it = m_calendars.begin(); it != m_calendars.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        it->second->silence();
        gone.push_back(std::move(it->second));
        it = m_calendars.erase(it);
        differs = true;
    }
    for (auto& [id, entry] : wanted) {
        auto existing = m_calendars.find(id);
        if (existing != m_calendars.end()) {
            Calendar& calendar = *existing->second;
            if (calendar.title != entry.title || calendar.color != entry.color) {
                calendar.title = entry.title;
                calendar.color = entry.color;
                differs = true;
            }
            continue;
        }
        auto calendar = std::make_shared<Calendar>();
        calendar->service = this;
        calendar->id = id;
        calendar->source.reset(E_SOURCE(g_object_ref(entry.source)));
        calendar->title = entry.title;
        calendar->color = entry.color;
        m_calendars.emplace(id, calendar);
        connectClient(calendar);
        differs = true;
    }
    g_list_free_full(sources, g_object_unref);

    if (report && differs)
        reportChange();
    tryAnswer();
}

void Service::reportChange() {
    postBack([this] {
        if (m_hooks.changed)
            m_hooks.changed();
    });
}

void Service::tell(const QString& message) {
    postBack([this, message] {
        if (m_hooks.problem)
            m_hooks.problem(message);
    });
}

void Service::connectClient(const std::shared_ptr<Calendar>& calendar) {
    calendar->stopRetry();
    if (calendar->connecting || calendar->client)
        return;
    calendar->connecting = true;
    calendar->attemptCancellable.reset(g_cancellable_new());
    auto* call = new Call{calendar, calendar->attempt, {}};
    // (guint32) -1: opened without waiting for the backend to reach its
    // server, so that a web calendar offline answers from the service's
    // copy (0 would wait without end for a connection that may never come).
    e_cal_client_connect(
        calendar->source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1),
        calendar->attemptCancellable.get(),
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            const auto calendar = call->calendar.lock();
            if (calendar && call->number == calendar->attempt)
                calendar->service->clientConnected(result, std::move(call));
            else if (EClient* client = e_cal_client_connect_finish(result, nullptr))
                g_object_unref(client);
        },
        call);
    // A large calendar, or a service slow at login, can take minutes to
    // open: past an answer's wait it is said to be slow, and waited for.
    calendar->retry = timeout(m_timing.answerDeadlineMs, calendar,
                              [](Calendar& calendar) { calendar.service->slow(calendar); });
}

void Service::clientConnected(GAsyncResult* result, std::unique_ptr<Call> call) {
    const auto calendar = call->calendar.lock();
    GError* error = nullptr;
    EClient* client = e_cal_client_connect_finish(result, &error);
    calendar->stopRetry();
    calendar->stopConnecting();
    if (!client) {
        if (!std::exchange(calendar->toldUnreadable, true))
            tell(QStringLiteral("Cannot open the calendar \"%1\": %2; trying again")
                     .arg(QString::fromStdString(calendar->title),
                          QString::fromUtf8(error ? error->message : "unknown error")));
        g_clear_error(&error);
        // Answers do not wait for it meanwhile; once open, it is reported
        // as a change.
        connectLater(calendar);
        tryAnswer();
        return;
    }
    calendar->retryMs = 0;
    calendar->client.reset(E_CAL_CLIENT(client));
    // The backend went away (the service stopped, or its part that serves
    // this calendar ended): the client is of no use any more.
    g_signal_connect(client, "backend-died", G_CALLBACK(+[](EClient*, gpointer data) {
                         auto* calendar = static_cast<Calendar*>(data);
                         calendar->service->lost(*calendar);
                     }),
                     calendar.get());
    // Opened offline, it answers from the service's copy; once its backend
    // is online again, it is asked to bring that copy up to date (what
    // changes reaches the view).
    g_signal_connect(client, "notify::online", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                         auto* calendar = static_cast<Calendar*>(data);
                         calendar->service->refreshWhenOnline(*calendar);
                     }),
                     calendar.get());
    if (m_request)
        openView(*calendar);
}

void Service::refreshWhenOnline(Calendar& calendar) {
    EClient* client = calendar.client ? E_CLIENT(calendar.client.get()) : nullptr;
    if (!client || !e_client_is_online(client) || !e_client_check_refresh_supported(client))
        return;
    e_client_refresh(client, calendar.cancellable.get(),
                     [](GObject* client, GAsyncResult* result, gpointer) {
                         // A refresh that fails leaves the copy as it was.
                         e_client_refresh_finish(E_CLIENT(client), result, nullptr);
                     },
                     nullptr);
}

// The wait `next` says, or `first`; twice as long the next time, up to the
// longest.
int Service::backOff(int& next, int first) const {
    const int wait = std::min(next > 0 ? next : first, m_timing.longestRetryMs);
    next = std::min(wait, m_timing.longestRetryMs / 2) * 2;
    return wait;
}

void Service::slow(Calendar& calendar) {
    if (!std::exchange(calendar.toldSlow, true))
        tell(QStringLiteral("The calendar \"%1\" is slow to open; its events show once the "
                            "service has opened it")
                 .arg(QString::fromStdString(calendar.title)));
}

GSource* Service::timeout(int milliseconds, const std::shared_ptr<Calendar>& calendar,
                          void (*then)(Calendar&)) {
    struct Pending {
        std::weak_ptr<Calendar> calendar;
        void (*then)(Calendar&);
    };
    GSource* source = g_timeout_source_new(guint(milliseconds));
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            if (const auto calendar = pending->calendar.lock()) {
                calendar->retry = nullptr;
                pending->then(*calendar);
            }
            return G_SOURCE_REMOVE;
        },
        new Pending{calendar, then}, [](gpointer data) { delete static_cast<Pending*>(data); });
    g_source_attach(source, m_context);
    g_source_unref(source);
    return source;
}

void Service::connectLater(const std::shared_ptr<Calendar>& calendar) {
    calendar->stopRetry();
    // While the factory is gone, the calendars wait for it to come back.
    if (m_factoryGone)
        return;
    calendar->retry = timeout(
        backOff(calendar->retryMs, m_timing.firstRetryMs), calendar, [](Calendar& calendar) {
            calendar.service->connectClient(calendar.service->m_calendars.at(calendar.id));
        });
}

// The calendar's client no longer reaches the service: it is opened again,
// now or once the factory is back, and answers do not wait for it until it
// has answered again.
void Service::lost(Calendar& calendar) {
    if (!calendar.client)
        return;
    calendar.dropClient();
    calendar.late = true;
    connectLater(m_calendars.at(calendar.id));
    // Its events are no longer the service's to hand over.
    reportChange();
    tryAnswer();
}

void Service::unreadable(Calendar& calendar, const GError* error) {
    if (std::exchange(calendar.toldUnreadable, true))
        return;
    tell(QStringLiteral("Cannot read the calendar \"%1\": %2")
             .arg(QString::fromStdString(calendar.title),
                  QString::fromUtf8(error ? error->message : "unknown error")));
}

void Service::factoryAppeared() {
    m_factorySeen = true;
    if (!std::exchange(m_factoryGone, false))
        return;
    for (auto& [id, calendar] : m_calendars) {
        calendar->retryMs = 0;
        connectClient(calendar);
    }
    outageMayEnd();
}

void Service::factoryVanished() {
    if (!m_factorySeen || m_factoryGone)
        return;
    m_factoryGone = true;
    for (auto& [id, calendar] : m_calendars) {
        calendar->stopRetry();
        calendar->stopConnecting();
        if (calendar->client) {
            calendar->dropClient();
            calendar->late = true;
        }
    }
    outageBegins("the part that opens calendars");
    reportChange();
    tryAnswer();
}

void Service::registryAppeared() {
    if (!m_registryGone || m_registry)
        return;
    if (m_lettingGoOfRegistry) {
        m_registryBack = true;
        return;
    }
    // Its calendars are asked for anew; they join once it has answered.
    e_source_registry_new(
        m_cancellable.get(),
        [](GObject*, GAsyncResult* result, gpointer data) {
            static_cast<Service*>(data)->registryReady(result);
        },
        this);
}

void Service::registryVanished() {
    if (!m_registry)
        return;
    m_registryGone = true;
    g_signal_handlers_disconnect_by_data(m_registry.get(), this);
    Ref<ESourceRegistry> registry(std::exchange(m_registry.object, nullptr));
    // What it said of its calendars no longer holds.
    auto calendars = std::exchange(m_calendars, {});
    for (const auto& [id, calendar] : calendars)
        calendar->silence();
    m_hidden.clear();
    outageBegins("its registry of calendars");
    reportChange();
    tryAnswer();
    // Let go of once the outage is under way: letting go of the registry
    // runs this thread's loop, in which it may already be back.
    m_lettingGoOfRegistry = true;
    calendars.clear();
    registry.reset();
    m_lettingGoOfRegistry = false;
    if (std::exchange(m_registryBack, false))
        registryAppeared();
}

void Service::outageBegins(const char* what) {
    if (std::exchange(m_outage, true))
        return;
    tell(QStringLiteral("The desktop's calendar service has stopped (%1 left the session bus); "
                        "the calendars it keeps in files are read from them meanwhile")
             .arg(QString::fromUtf8(what)));
    m_toldCannotStart = false;
    m_restartMs = 0;
    if (!m_restart)
        startAgain();
}

void Service::outageMayEnd() {
    if (!m_outage || m_factoryGone || m_registryGone)
        return;
    m_outage = false;
    if (m_restart) {
        g_source_destroy(m_restart);
        m_restart = nullptr;
    }
    postBack([this] {
        if (m_hooks.notice)
            m_hooks.notice(QStringLiteral(
                "The desktop's calendar service is back: its calendars are read from it again"));
    });
}

// Asks the bus to start what is gone of the service, and again later until
// it is back. What it starts is seen by the watches on its names.
void Service::startAgain() {
    m_restart = nullptr;
    if (!m_outage)
        return;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return;
    for (const auto& [name, gone] :
         {std::pair{registryService, m_registryGone}, std::pair{calendarFactoryService, m_factoryGone}}) {
        if (!gone)
            continue;
        g_dbus_connection_call(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "StartServiceByName", g_variant_new("(su)", name, 0u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, m_cancellable.get(),
            [](GObject* bus, GAsyncResult* result, gpointer data) {
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
                if (reply)
                    g_variant_unref(reply);
                auto* self = static_cast<Service*>(data);
                if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) &&
                    self->m_outage && !std::exchange(self->m_toldCannotStart, true)) {
                    g_dbus_error_strip_remote_error(error);
                    self->tell(QStringLiteral("The desktop's calendar service cannot be started "
                                              "again: %1; trying again")
                                   .arg(QString::fromUtf8(error->message)));
                }
                g_clear_error(&error);
            },
            this);
    }
    g_object_unref(bus);
    m_restart = g_timeout_source_new(guint(backOff(m_restartMs, m_timing.firstRetryMs)));
    g_source_set_callback(
        m_restart,
        [](gpointer data) -> gboolean {
            static_cast<Service*>(data)->startAgain();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(m_restart, m_context);
    g_source_unref(m_restart);
}

void Service::openView(Calendar& calendar) {
    calendar.dropView();
    calendar.request = m_request->id;
    calendar.viewStart = m_request->start - kViewMargin;
    calendar.viewEnd = m_request->end + kViewMargin;
    const std::string sexp = "(occur-in-time-range? (make-time \"" +
                             utcText(m_request->start - kViewMargin) + "\") (make-time \"" +
                             utcText(m_request->end + kViewMargin) + "\"))";
    auto* call = new Call{m_calendars.at(calendar.id), calendar.viewNumber, {}};
    e_cal_client_get_view(
        calendar.client.get(), sexp.c_str(), calendar.cancellable.get(),
        [](GObject* client, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            if (const auto calendar = call->calendar.lock()) {
                calendar->service->viewOpened(client, result, std::move(call));
                return;
            }
            ECalClientView* view = nullptr;
            if (e_cal_client_get_view_finish(E_CAL_CLIENT(client), result, &view, nullptr))
                g_object_unref(view);
        },
        call);
}

void Service::viewOpened(GObject* client, GAsyncResult* result, std::unique_ptr<Call> call) {
    const auto calendar = call->calendar.lock();
    ECalClientView* opened = nullptr;
    GError* error = nullptr;
    const bool ok = e_cal_client_get_view_finish(E_CAL_CLIENT(client), result, &opened, &error);
    Ref<ECalClientView> view(ok ? opened : nullptr);
    if (call->number != calendar->viewNumber) {
        g_clear_error(&error);
        return; // a view for a newer window is on its way
    }
    if (!ok) {
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (!cancelled)
            unreadable(*calendar, error);
        g_clear_error(&error);
        // Most often its backend is gone (the service was started again):
        // it is opened anew.
        if (!cancelled)
            lost(*calendar);
        return;
    }
    calendar->view.reset(view.object);
    view.object = nullptr;
    ECalClientView* live = calendar->view.get();

    const auto added = +[](ECalClientView*, const GSList* objects, gpointer data) {
        auto* calendar = static_cast<Calendar*>(data);
        for (const GSList* item = objects; item; item = item->next)
            calendar->keep(static_cast<ICalComponent*>(item->data));
        if (calendar->complete) {
            calendar->current = false;
            calendar->service->reportChange();
        }
    };
    const auto removed = +[](ECalClientView*, const GSList* ids, gpointer data) {
        auto* calendar = static_cast<Calendar*>(data);
        for (const GSList* item = ids; item; item = item->next) {
            const auto* id = static_cast<const ECalComponentId*>(item->data);
            const char* uid = e_cal_component_id_get_uid(id);
            const char* rid = e_cal_component_id_get_rid(id);
            const auto found = calendar->components.find(keyOf(uid ? uid : "", rid));
            if (found != calendar->components.end()) {
                calendar->bytes -= qint64(found->second.text.size());
                calendar->components.erase(found);
            }
        }
        if (calendar->complete) {
            calendar->current = false;
            calendar->service->reportChange();
        }
    };
    const auto complete = +[](ECalClientView*, const GError* error, gpointer data) {
        auto* calendar = static_cast<Calendar*>(data);
        if (error)
            calendar->service->unreadable(*calendar, error);
        if (!calendar->complete)
            calendar->service->viewComplete(*calendar);
    };
    g_signal_connect(live, "objects-added", G_CALLBACK(added), calendar.get());
    g_signal_connect(live, "objects-modified", G_CALLBACK(added), calendar.get());
    g_signal_connect(live, "objects-removed", G_CALLBACK(removed), calendar.get());
    g_signal_connect(live, "complete", G_CALLBACK(complete), calendar.get());
    e_cal_client_view_start(live, &error);
    if (error) {
        unreadable(*calendar, error);
        g_clear_error(&error);
        lost(*calendar);
    }
}

void Service::viewComplete(Calendar& calendar) {
    calendar.complete = true;
    std::set<std::string> repeating;
    for (const auto& [key, component] : calendar.components) {
        if (component.repeating && !component.uid.empty())
            repeating.insert(component.uid);
    }
    if (repeating.empty() || !calendar.client) {
        lookUpZones(calendar);
        return;
    }
    // Every component of the repeating events, in one question.
    GString* sexp = g_string_new("(or");
    for (const std::string& uid : repeating) {
        g_string_append(sexp, " (uid? ");
        e_sexp_encode_string(sexp, uid.c_str());
        g_string_append(sexp, ")");
    }
    g_string_append(sexp, ")");
    ++calendar.lookups;
    auto* call = new Call{m_calendars.at(calendar.id), calendar.viewNumber, {}};
    e_cal_client_get_object_list(
        calendar.client.get(), sexp->str, calendar.cancellable.get(),
        [](GObject* client, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GSList* objects = nullptr;
            GError* error = nullptr;
            e_cal_client_get_object_list_finish(E_CAL_CLIENT(client), result, &objects, &error);
            const auto calendar = call->calendar.lock();
            if (calendar && call->number == calendar->viewNumber && calendar->complete) {
                if (error)
                    calendar->service->unreadable(*calendar, error);
                int kept = 0;
                qint64 bytes = 0;
                for (GSList* item = objects; item; item = item->next) {
                    std::optional<Component> component =
                        componentOf(static_cast<ICalComponent*>(item->data));
                    if (!component)
                        continue;
                    bytes += qint64(component->text.size());
                    if (kept >= maximumEventsPerCalendar || bytes > maximumTextPerCalendar) {
                        calendar->truncated = true;
                        break;
                    }
                    ++kept;
                    calendar->series[component->uid].push_back(std::move(*component));
                }
                --calendar->lookups;
                calendar->service->lookUpZones(*calendar);
            }
            g_clear_error(&error);
            g_slist_free_full(objects, g_object_unref);
        },
        call);
    g_string_free(sexp, TRUE);
}

void Service::lookUpZones(Calendar& calendar) {
    if (calendar.lookups > 0)
        return;
    std::set<std::string> named;
    for (const auto& [key, component] : calendar.components)
        named.insert(component.zones.begin(), component.zones.end());
    for (const auto& [uid, components] : calendar.series) {
        for (const Component& component : components)
            named.insert(component.zones.begin(), component.zones.end());
    }
    int asked = 0;
    for (const std::string& zone : named) {
        if (calendar.zones.count(zone) || !calendar.client)
            continue;
        if (asked++ >= kMaximumZoneLookups)
            break;
        ++calendar.lookups;
        auto* call = new Call{m_calendars.at(calendar.id), calendar.viewNumber, zone};
        e_cal_client_get_timezone(
            calendar.client.get(), zone.c_str(), calendar.cancellable.get(),
            [](GObject* client, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Call> call(static_cast<Call*>(data));
                ICalTimezone* found = nullptr;
                const bool ok =
                    e_cal_client_get_timezone_finish(E_CAL_CLIENT(client), result, &found, nullptr);
                const auto calendar = call->calendar.lock();
                if (!calendar || call->number != calendar->viewNumber)
                    return;
                std::optional<std::string> text;
                if (ok && found) {
                    auto* zone =
                        static_cast<icaltimezone*>(i_cal_object_get_native(I_CAL_OBJECT(found)));
                    if (icalcomponent* component =
                            zone ? icaltimezone_get_component(zone) : nullptr)
                        text = takeString(icalcomponent_as_ical_string_r(component));
                }
                calendar->zones[call->zone] = text;
                --calendar->lookups;
                calendar->service->lookupDone(*calendar);
            },
            call);
    }
    lookupDone(calendar);
}

void Service::lookupDone(Calendar& calendar) {
    if (calendar.lookups > 0 || calendar.gathered)
        return;
    calendar.gathered = true;
    calendar.current = true;
    calendar.late = false;
    calendar.toldUnreadable = false;
    if (m_request && m_request->answered && m_request->id == calendar.request)
        reportChange(); // too late for the answer
    tryAnswer();
}

void Service::tryAnswer() {
    // Before the registry first answers there is nothing to answer with;
    // while it is gone, there is nothing to wait for.
    if (!m_request || m_request->answered || (!m_registry && !m_registryGone))
        return;
    for (const auto& [id, calendar] : m_calendars) {
        const bool ready =
            calendar->client && calendar->request == m_request->id && calendar->gathered;
        const bool opening = calendar->connecting || calendar->client;
        if (!ready && opening && !calendar->late)
            return;
    }
    answer();
}

void Service::answer() {
    if (!m_request || m_request->answered || m_failed)
        return;
    stopDeadline();
    m_request->answered = true;
    QList<CalendarServiceModule::Calendar> calendars;
    // Said only while the registry answers for its calendars.
    std::optional<QStringList> notHandedOver;
    if (m_registry)
        notHandedOver.emplace();
    for (const auto& [id, calendar] : m_calendars) {
        if (!calendar->gathered || calendar->request != m_request->id) {
            if (notHandedOver)
                notHandedOver->append(QString::fromStdString(id));
            if (calendar->connecting) {
                slow(*calendar);
            } else if (calendar->client && !calendar->late &&
                       !std::exchange(calendar->toldLate, true)) {
                tell(QStringLiteral("The calendar \"%1\" did not answer within %2 ms; its "
                                    "events show once it has")
                         .arg(QString::fromStdString(calendar->title))
                         .arg(m_timing.answerDeadlineMs));
            }
            calendar->late = true;
            continue;
        }
        CalendarServiceModule::Calendar out;
        out.id = QString::fromStdString(id);
        out.title = QString::fromStdString(calendar->title);
        out.color = QString::fromStdString(calendar->color);
        out.truncated = calendar->truncated;

        // The components by event; a repeating event with all of its own.
        std::map<std::string, std::vector<const Component*>> events;
        for (const auto& [key, component] : calendar->components) {
            const auto series = calendar->series.find(component.uid);
            if (series != calendar->series.end() && !component.uid.empty()) {
                auto& list = events[component.uid];
                if (list.empty()) {
                    for (const Component& member : series->second)
                        list.push_back(&member);
                }
            } else {
                events[component.uid.empty() ? key : component.uid].push_back(&component);
            }
        }
        qint64 total = 0;
        for (const auto& [uid, components] : events) {
            std::set<std::string> named;
            for (const Component* component : components)
                named.insert(component->zones.begin(), component->zones.end());
            QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                              "PRODID:-//Tarvelo//Desktop calendar service//EN\r\n";
            for (const std::string& zone : named) {
                const auto found = calendar->zones.find(zone);
                if (found != calendar->zones.end() && found->second)
                    text += QByteArray::fromStdString(*found->second);
            }
            for (const Component* component : components)
                text += QByteArray::fromStdString(component->text);
            text += "END:VCALENDAR\r\n";
            total += text.size();
            if (total > maximumTextPerCalendar) {
                out.truncated = true;
                break;
            }
            out.events.append(text);
        }
        calendars.append(out);
    }
    std::stable_sort(calendars.begin(), calendars.end(), [](const auto& a, const auto& b) {
        return a.title != b.title ? a.title < b.title : a.id < b.id;
    });
    QStringList hidden;
    for (const std::string& id : m_hidden)
        hidden.append(QString::fromStdString(id));
    const quint64 request = m_request->id;
    postBack([this, request, calendars, hidden, notHandedOver] {
        if (m_hooks.fetched)
            m_hooks.fetched(request, calendars, hidden, notHandedOver);
    });
}

} // namespace

extern "C" Q_DECL_EXPORT CalendarServiceModule::Connection*
tarvelo_calendar_service_open(int version, const CalendarServiceModule::Hooks* hooks,
                              const CalendarServiceModule::Timing* timing) {
    if (version != CalendarServiceModule::interfaceVersion || !hooks || !timing ||
        timing->registryDeadlineMs <= 0 || timing->answerDeadlineMs <= 0 ||
        timing->firstRetryMs <= 0 || timing->longestRetryMs < timing->firstRetryMs)
        return nullptr;
    return new Handle(new Service(*hooks, *timing));
}
