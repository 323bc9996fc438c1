#include "platform/linux/CalendarServiceStore.h"

#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/LocalCalendarLayout.h"
#include "platform/linux/ModuleLoader.h"
#include "support/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaMethod>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("CalendarService"));
    return instance;
}

QDBusPendingCall askBus(QDBusConnection& bus, const QString& method,
                        const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    return bus.asyncCall(message, CalendarServiceStore::probeTimeoutMs);
}

// The events of the service's answer that overlap [start, end).
QList<CalendarStore::Event> read(CalendarFileReader& reader,
                                 const QList<CalendarServiceModule::Calendar>& calendars,
                                 const QDateTime& start, const QDateTime& end,
                                 const std::function<bool()>& cancelled) {
    QList<CalendarStore::Event> events;
    for (const CalendarServiceModule::Calendar& calendar : calendars) {
        CalendarStore::Calendar owner;
        owner.title = calendar.title;
        owner.color = LocalCalendarLayout::parseColor(calendar.color);
        owner.keeper = CalendarStore::Calendar::Keeper::desktopService;
        const QString name = QStringLiteral("the calendar service's \"%1\"").arg(calendar.title);
        if (calendar.truncated)
            log().error("Leaving out events of %s: more than one answer may hold", name);
        for (const QByteArray& text : calendar.events) {
            if (cancelled())
                return {};
            if (const std::unique_ptr<CalendarFileReader::File> file = reader.parse(text, name))
                events.append(file->eventsBetween(start, end, owner, cancelled));
        }
    }
    return events;
}

} // namespace

CalendarServiceStore::CalendarServiceStore(QObject* parent)
    : CalendarServiceStore(Options{}, parent) {}

CalendarServiceStore::CalendarServiceStore(Options options, QObject* parent)
    : CalendarStore(parent), m_options(std::move(options)),
      m_wanted(std::make_shared<std::atomic<quint64>>(0)), m_reader(&CalendarFileReader::shared()),
      m_changeDelay(new QTimer(this)) {
    if (m_options.modulePath.isEmpty())
        m_options.modulePath = defaultModulePath();
    m_loader = new ModuleLoader(m_options.modulePath, {}, CalendarServiceModule::entryPoint,
                                CalendarServiceModule::interfaceVersion, this);
    connect(m_loader, &ModuleLoader::finished, this, [this] {
        loaded(reinterpret_cast<CalendarServiceModule::OpenFunction>(m_loader->openFunction()),
               m_loader->errorString());
    });
    // One reader: answers are read in the order they came.
    m_pool.setMaxThreadCount(1);
    m_changeDelay->setSingleShot(true);
    m_changeDelay->setInterval(defaultChangeDelayMs);
    connect(m_changeDelay, &QTimer::timeout, this, &CalendarStore::changed);
}

CalendarServiceStore::~CalendarServiceStore() {
    *m_wanted = 0;
    m_pool.clear();
    m_pool.waitForDone();
    // Stops the module's thread; nothing of it runs after this.
    m_connection.reset();
}

QString CalendarServiceStore::defaultModulePath() {
    return ModuleLoader::pathBesideExecutable(QString::fromLatin1(CalendarServiceModule::fileName));
}

void CalendarServiceStore::whenDecided(std::function<void()> done) {
    begin();
    if (m_state == State::serving || m_state == State::absent) {
        if (done)
            QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        return;
    }
    if (done)
        m_waiting.append(std::move(done));
}

CalendarStore::AuthorizationStatus CalendarServiceStore::authorizationStatus() const {
    switch (m_state) {
    case State::serving:
        return AuthorizationStatus::fullAccess;
    case State::absent:
        return AuthorizationStatus::restricted;
    case State::unused:
    case State::probing:
    case State::loading:
        break;
    }
    return AuthorizationStatus::notDetermined;
}

void CalendarServiceStore::requestFullAccess(std::function<void()> done) {
    whenDecided(std::move(done));
}

void CalendarServiceStore::fetchEvents(const QDateTime& start, const QDateTime& end,
                                       EventsHandler done) {
    const quint64 request = ++m_latest;
    *m_wanted = request;
    whenDecided([this, request, start, end, done = std::move(done)] {
        if (request != m_latest)
            return;
        if (!m_connection) {
            if (done)
                done({});
            return;
        }
        m_pending = Pending{request, start, end, done};
        m_connection->fetch(request, start, end);
    });
}

void CalendarServiceStore::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&CalendarStore::changed))
        begin();
}

void CalendarServiceStore::begin() {
    if (m_state != State::unused)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log().info("No session bus: the desktop's calendar service is not used");
        decide(State::absent);
        return;
    }
    m_state = State::probing;
    struct Probe {
        int replies = 0;
        bool present = false;
    };
    const auto probe = std::make_shared<Probe>();
    const auto settle = [this, probe](QDBusPendingCallWatcher* watcher, bool present) {
        watcher->deleteLater();
        probe->present = probe->present || present;
        if (++probe->replies == 2)
            probed(probe->present);
    };
    auto* owner = new QDBusPendingCallWatcher(
        askBus(bus, QStringLiteral("NameHasOwner"), {m_options.serviceName}), this);
    connect(owner, &QDBusPendingCallWatcher::finished, this, [settle](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<bool> reply = *w;
        settle(w, reply.isValid() && reply.value());
    });
    auto* activatable =
        new QDBusPendingCallWatcher(askBus(bus, QStringLiteral("ListActivatableNames"), {}), this);
    connect(activatable, &QDBusPendingCallWatcher::finished, this,
            [this, settle](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<QStringList> reply = *w;
                settle(w, reply.isValid() && reply.value().contains(m_options.serviceName));
            });
}

void CalendarServiceStore::probed(bool present) {
    if (!present) {
        log().info("The desktop's calendar service is not there");
        decide(State::absent);
        return;
    }
    m_state = State::loading;
    // Loading the module maps the service's libraries: not on the GUI thread.
    m_loader->load();
}

void CalendarServiceStore::loaded(CalendarServiceModule::OpenFunction open, const QString& error) {
    CalendarServiceModule::Hooks hooks;
    hooks.ready = [this] { decide(State::serving); };
    hooks.fetched = [this](quint64 request,
                           const QList<CalendarServiceModule::Calendar>& calendars) {
        answered(request, calendars);
    };
    hooks.changed = [this] { m_changeDelay->start(); };
    hooks.failed = [this](const QString& reason) { failed(reason); };
    hooks.problem = [](const QString& message) { log().error("%s", message); };
    CalendarServiceModule::Timing timing;
    timing.registryDeadlineMs = m_options.registryDeadlineMs;
    timing.answerDeadlineMs = m_options.answerDeadlineMs;
    timing.firstRetryMs = m_options.firstRetryMs;
    timing.longestRetryMs = m_options.longestRetryMs;
    if (open)
        m_connection.reset(open(CalendarServiceModule::interfaceVersion, &hooks, &timing));
    if (!m_connection) {
        log().error("Cannot load %s: %s", m_options.modulePath,
                    open ? QStringLiteral("another version of the module") : error);
        decide(State::absent);
    }
    // It serves once the module has reached the service's registry.
}

void CalendarServiceStore::decide(State state) {
    const bool wasServing = m_state == State::serving;
    m_state = state;
    const bool serving = m_state == State::serving;
    const QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
    if (serving != wasServing) {
        Q_EMIT servingChanged(serving);
        // A status that was read before is out of date: those who only
        // fetch on a change hear of it.
        if (waiting.isEmpty())
            m_changeDelay->start();
    }
    for (const std::function<void()>& done : waiting)
        QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
}

void CalendarServiceStore::answered(quint64 request,
                                    const QList<CalendarServiceModule::Calendar>& calendars) {
    if (!m_pending || m_pending->request != request || request != m_latest)
        return;
    Pending pending = std::move(*m_pending);
    m_pending.reset();
    const std::shared_ptr<std::atomic<quint64>> wanted = m_wanted;
    m_pool.start([this, wanted, pending, calendars, reader = m_reader] {
        const auto cancelled = [&wanted, &pending] { return *wanted != pending.request; };
        if (cancelled())
            return;
        QList<Event> events = read(*reader, calendars, pending.start, pending.end, cancelled);
        if (cancelled())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, pending, events = std::move(events)] {
                if (pending.request == m_latest && pending.done)
                    pending.done(events);
            },
            Qt::QueuedConnection);
    });
}

void CalendarServiceStore::failed(const QString& reason) {
    log().error("The desktop's calendar service cannot be used: %s", reason);
    // Not from inside the connection's own call.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_connection.reset();
            if (std::optional<Pending> pending = std::exchange(m_pending, std::nullopt)) {
                if (pending->done)
                    pending->done({});
            }
            decide(State::absent);
        },
        Qt::QueuedConnection);
}
