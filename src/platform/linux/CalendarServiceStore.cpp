/*
 * Serves calendar events from the desktop's calendar service through a module that is loaded only
 * when the service is worth using. begin() asks the session bus whether the name is owned and
 * whether it can be activated, and looks into the user's folders off the GUI thread; probed() then
 * either calls use(), which loads and opens the module, or waits for the name to appear. State
 * moves from unused through probing and loading to serving, or to waiting or absent, and decide()
 * releases callers parked by whenDecided(). Each fetch gets a rising request number; only the
 * newest is answered.
 */
#include "platform/linux/CalendarServiceStore.h"

#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/LocalCalendarLayout.h"
#include "platform/linux/LocalCalendarStore.h"
#include "platform/linux/ModuleLoader.h"
#include "support/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaMethod>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("CalendarService"));
    return instance;
}

// Calls a method of the bus daemon itself without blocking; the reply comes through the pending
// call, limited to probeTimeoutMs.
QDBusPendingCall askBus(QDBusConnection& bus, const QString& method,
                        const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    return bus.asyncCall(message, CalendarServiceStore::probeTimeoutMs);
}

// The source description the service's registry writes by itself when it
// first starts: it says nothing of the user's calendars.
const QString kRegistrysOwnSource = QStringLiteral("system-proxy.source");
// How many of Evolution's calendar folders are looked into at most, and how
// much of each calendar is read at most, for its first event.
constexpr int kCalendarsLookedAt = 256;
constexpr qint64 kReadPerCalendar = 16 * 1024 * 1024;
constexpr qint64 kReadAtOnce = 64 * 1024;

// Whether the iCalendar file at `path` holds an event.
bool holdsEvent(const QString& path) {
    QFile file;
    // A file that cannot be opened as a regular file counts as holding no event.
    if (LocalCalendarLayout::openRegularFile(file, path))
        return false;
    static const QByteArray marker = QByteArrayLiteral("BEGIN:VEVENT");
    QByteArray tail;
    // Reads in 64 KiB chunks up to 16 MiB; a file whose first event begins past that counts as
    // holding none.
    for (qint64 read = 0; read < kReadPerCalendar;) {
        const QByteArray chunk = file.read(kReadAtOnce);
        if (chunk.isEmpty())
            return false;
        read += chunk.size();
        // Names of iCalendar are alike in either case.
        const QByteArray text = (tail + chunk).toUpper();
        if (text.contains(marker))
            return true;
        // Keeps the last 11 bytes (the marker's length minus one) so a marker split across chunks
        // is still found, e.g. BEGIN:VE at the end of one chunk and VENT at the start of the next.
        tail = text.right(marker.size() - 1);
    }
    return false;
}

// Whether the user keeps calendars in the service: a source description of
// their own, or one of its local calendars that holds events. Only names are
// listed, and calendars read up to their first event.
bool keepsCalendars(const QString& sources, const QString& calendars) {
    QDirIterator descriptions(sources, {QStringLiteral("*.source")}, QDir::Files);
    while (descriptions.hasNext()) {
        descriptions.next();
        // Any description but the one the registry writes for itself counts as the user's.
        if (descriptions.fileName() != kRegistrysOwnSource)
            return true;
    }
    QDirIterator folders(calendars, QDir::Dirs | QDir::NoDotAndDotDot);
    // At most kCalendarsLookedAt subfolders are checked, each only by its calendar.ics.
    for (int looked = 0; looked < kCalendarsLookedAt && folders.hasNext(); ++looked) {
        if (holdsEvent(QDir(folders.next()).filePath(QStringLiteral("calendar.ics"))))
            return true;
    }
    return false;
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
        // Logged on every answer in which this calendar was cut short.
        if (calendar.truncated)
            log().error("Leaving out events of %s: more than one answer may hold", name);
        for (const QByteArray& text : calendar.events) {
            // Checked before each event so a newer request stops the work; the answer is then
            // empty, never partial.
            if (cancelled())
                return {};
            // An event text the reader cannot parse, or any text when the reader module is
            // unusable, is skipped.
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
    connect(m_loader, &ModuleLoader::finished, this, &CalendarServiceStore::loaded);
    // One reader: answers are read in the order they came.
    m_pool.setMaxThreadCount(1);
    // The same single thread also runs the folder look of begin(), which queues behind any answer
    // being read.
    m_changeDelay->setSingleShot(true);
    // Each change notice restarts this single-shot timer, so a burst of notices yields one changed
    // signal defaultChangeDelayMs after the last.
    m_changeDelay->setInterval(defaultChangeDelayMs);
    connect(m_changeDelay, &QTimer::timeout, this, &CalendarStore::changed);
}

// Zeroing the wanted request makes a running read see itself cancelled; queued tasks are dropped
// and the running one awaited before the connection and members go.
CalendarServiceStore::~CalendarServiceStore() {
    *m_wanted = 0;
    m_pool.clear();
    m_pool.waitForDone();
    // No hook of the module runs after this.
    m_connection.reset();
}

QString CalendarServiceStore::defaultModulePath() {
    return ModuleLoader::pathBesideExecutable(QString::fromLatin1(CalendarServiceModule::fileName));
}

// Starts the probe when unused. Once decided, done is queued rather than called, so it never runs
// inside this call; otherwise it waits in m_waiting until decide() or close().
void CalendarServiceStore::whenDecided(std::function<void()> done) {
    begin();
    if (m_state == State::serving || m_state == State::waiting || m_state == State::absent) {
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
    // Waiting and absent both read as restricted: the service is not used now, though waiting may
    // still turn to serving when the name appears.
    case State::waiting:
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
    fetch(start, end, [done = std::move(done)](const Answer& answer) {
        if (done)
            done(answer.events);
    });
}

void CalendarServiceStore::fetch(const QDateTime& start, const QDateTime& end,
                                 AnswerHandler done) {
    // Each fetch takes a fresh number and hands it to the workers at once, which cancels any read
    // of an older answer still running.
    const quint64 request = ++m_latest;
    *m_wanted = request;
    whenDecided([this, request, start, end, done = std::move(done)] {
        // A fetch overtaken by a newer one before the decision came gets no answer at all.
        if (request != m_latest)
            return;
        // Without a connection (waiting, absent, or let go of) the answer is empty.
        if (!m_connection) {
            if (done)
                done({});
            return;
        }
        // Only one request is pending; a newer one replaces it, and answered() drops replies that
        // do not match it.
        m_pending = Pending{request, start, end, done};
        m_connection->fetch(request, start, end);
    });
}

void CalendarServiceStore::connectNotify(const QMetaMethod& signal) {
    // Observing changed starts the probe, so a listener learns of the service without fetching
    // first.
    if (signal == QMetaMethod::fromSignal(&CalendarStore::changed))
        begin();
}

void CalendarServiceStore::disconnectNotify(const QMetaMethod& signal) {
    whenChangedUnobserved(signal, [this] { close(); });
}

void CalendarServiceStore::close() {
    if (m_state == State::unused)
        return;
    // Raising m_use makes the probe and failure callbacks of the old run ignore their results;
    // raising m_latest keeps any queued answer from reaching its caller.
    ++m_use;
    ++m_latest;
    *m_wanted = 0;
    m_pending.reset();
    m_changeDelay->stop();
    delete m_appearance;
    m_appearance = nullptr;
    // Closes the service's views and clients, on the module's thread.
    const bool wasConnected = m_connection != nullptr;
    m_connection.reset();
    const bool wasServing = m_state == State::serving;
    m_state = State::unused;
    if (wasConnected)
        log().info("Calendars are no longer read: the desktop's calendar service is let go");
    // Whoever waited for a decision hears there is none to be had.
    for (const std::function<void()>& done : std::exchange(m_waiting, {}))
        QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    if (wasServing)
        Q_EMIT servingChanged(false);
}

void CalendarServiceStore::begin() {
    if (m_state != State::unused)
        return;
    const quint64 run = ++m_use;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log().info("No session bus: the desktop's calendar service is not used");
        decide(State::absent);
        return;
    }
    m_state = State::probing;
    struct Probe {
        int answers = 0;
        bool owned = false;
        bool activatable = false;
        bool keepsCalendars = false;
    };
    const auto probe = std::make_shared<Probe>();
    // Three answers are awaited: the owner question, the activatable list and the folder look; the
    // third to arrive calls probed(), unless close() has begun another run meanwhile.
    const auto settle = [this, probe, run] {
        if (++probe->answers == 3 && run == m_use)
            probed(probe->owned, probe->activatable, probe->keepsCalendars);
    };
    // Followed from before the first question, so that the registry coming
    // up in between is not missed.
    m_appearance = new QDBusServiceWatcher(m_options.serviceName, bus,
                                           QDBusServiceWatcher::WatchForRegistration, this);
    // During the probe an appearance only marks the name owned; while waiting it starts use() at
    // once; in other states it is ignored.
    connect(m_appearance, &QDBusServiceWatcher::serviceRegistered, this, [this, probe] {
        if (m_state == State::probing) {
            probe->owned = true;
        } else if (m_state == State::waiting) {
            log().info("The desktop's calendar service has started: its calendars are read");
            use();
        }
    });
    auto* owner = new QDBusPendingCallWatcher(
        askBus(bus, QStringLiteral("NameHasOwner"), {m_options.serviceName}), this);
    connect(owner, &QDBusPendingCallWatcher::finished, this,
            [probe, settle](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<bool> reply = *w;
                // Combined with a registration seen meanwhile; a failed or timed-out reply counts
                // as not owned.
                probe->owned = probe->owned || (reply.isValid() && reply.value());
                settle();
            });
    auto* activatable =
        new QDBusPendingCallWatcher(askBus(bus, QStringLiteral("ListActivatableNames"), {}), this);
    connect(activatable, &QDBusPendingCallWatcher::finished, this,
            [this, probe, settle](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QStringList> reply = *w;
                probe->activatable =
                    reply.isValid() && reply.value().contains(m_options.serviceName);
                settle();
            });
    // The user's folders are looked at off the GUI thread.
    m_pool.start([this, probe, settle, sources = LocalCalendarStore::evolutionSourcesFolder(),
                  calendars = LocalCalendarStore::localCalendarFolders().value(0)] {
        // The folder paths were taken on the GUI thread when the task was queued; value(0) gives
        // an empty path when there are no local calendar folders.
        const bool keeps = keepsCalendars(sources, calendars);
        // The result is posted back so the probe and settle() are touched only on the GUI thread.
        QMetaObject::invokeMethod(
            this,
            [probe, settle, keeps] {
                probe->keepsCalendars = keeps;
                settle();
            },
            Qt::QueuedConnection);
    });
}

void CalendarServiceStore::probed(bool owned, bool activatable, bool keepsCalendars) {
    if (owned) {
        log().info("The desktop's calendar service runs: its calendars are read");
        use();
    } else if (keepsCalendars && activatable) {
        log().info("The user keeps calendars in the desktop's calendar service: it is started "
                   "and its calendars are read");
        use();
    } else {
        log().info("The desktop's calendar service is not running and %s: it is left alone "
                   "until it starts",
                   keepsCalendars ? QStringLiteral("cannot be started")
                                  : QStringLiteral("keeps no calendars of the user's"));
        // Waiting keeps the watcher, whose registration signal later calls use().
        decide(State::waiting);
    }
}

void CalendarServiceStore::use() {
    // Once used, whether it comes and goes is the module's business.
    m_appearance->deleteLater();
    m_appearance = nullptr;
    m_state = State::loading;
    // Loading the module maps the service's libraries: not on the GUI thread.
    // Loaded by an earlier use, it is opened at once (never inside this call).
    const ModuleLoader::State module = m_loader->state();
    // A module already loaded, or already failed, is not loaded again; loaded() then works from
    // the stored outcome.
    if (module == ModuleLoader::State::loaded || module == ModuleLoader::State::failed)
        QMetaObject::invokeMethod(this, &CalendarServiceStore::loaded, Qt::QueuedConnection);
    else
        m_loader->load();
}

void CalendarServiceStore::loaded() {
    // Let go of while the module loaded.
    if (m_state != State::loading || m_connection)
        return;
    const auto open =
        reinterpret_cast<CalendarServiceModule::OpenFunction>(m_loader->openFunction());
    const QString error = m_loader->errorString();
    CalendarServiceModule::Hooks hooks;
    // ready moves to serving, which decide() turns into servingChanged and the release of the
    // waiters.
    hooks.ready = [this] { decide(State::serving); };
    hooks.fetched = [this](quint64 request,
                           const QList<CalendarServiceModule::Calendar>& calendars,
                           const QStringList& hidden,
                           const std::optional<QStringList>& notHandedOver) {
        answered(request, calendars, hidden, notHandedOver);
    };
    hooks.changed = [this] { m_changeDelay->start(); };
    hooks.failed = [this](const QString& reason) { failed(reason); };
    hooks.problem = [](const QString& message) { log().error("%s", message); };
    hooks.notice = [](const QString& message) { log().info("%s", message); };
    if (open)
        m_connection.reset(
            open(CalendarServiceModule::interfaceVersion, &hooks, &m_options.timing));
    if (!m_connection) {
        // A null open function means the load failed and errorString says why; one that gave no
        // connection refused the version or the timing.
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
    // Waiters are taken out and queued, never called here, so a waiter that fetches again runs
    // after decide() has finished.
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
                                    const QList<CalendarServiceModule::Calendar>& calendars,
                                    const QStringList& hidden,
                                    const std::optional<QStringList>& notHandedOver) {
    // Dropped when nothing is pending, when it answers another request, or when a newer fetch has
    // been made since.
    if (!m_pending || m_pending->request != request || request != m_latest)
        return;
    Pending pending = std::move(*m_pending);
    m_pending.reset();
    // handedOver holds every calendar the answer speaks for, shown or hidden; notYet stays unset
    // when the module sent no notHandedOver list.
    QSet<QString> handedOver(hidden.begin(), hidden.end());
    for (const CalendarServiceModule::Calendar& calendar : calendars)
        handedOver.insert(calendar.id);
    std::optional<QSet<QString>> notYet;
    if (notHandedOver)
        notYet.emplace(notHandedOver->begin(), notHandedOver->end());
    const std::shared_ptr<std::atomic<quint64>> wanted = m_wanted;
    // The worker gets copies of the lists and the shared counter, so close() or a newer fetch can
    // cancel it while it runs.
    m_pool.start([this, wanted, pending, calendars, handedOver, notYet, reader = m_reader] {
        const auto cancelled = [&wanted, &pending] { return *wanted != pending.request; };
        if (cancelled())
            return;
        Answer answer{read(*reader, calendars, pending.start, pending.end, cancelled), handedOver,
                      notYet};
        // Checked again after reading, and once more on the GUI thread against m_latest, since a
        // newer fetch may come at any step.
        if (cancelled())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, pending, answer = std::move(answer)] {
                if (pending.request == m_latest && pending.done)
                    pending.done(answer);
            },
            Qt::QueuedConnection);
    });
}

void CalendarServiceStore::failed(const QString& reason) {
    log().error("The desktop's calendar service cannot be used: %s", reason);
    // Not from inside the connection's own call.
    QMetaObject::invokeMethod(
        this,
        [this, run = m_use] {
            // A failure from a run already closed is ignored.
            if (run != m_use)
                return;
            m_connection.reset();
            // The pending caller, if any, hears an empty answer before the store turns absent.
            if (std::optional<Pending> pending = std::exchange(m_pending, std::nullopt)) {
                if (pending->done)
                    pending->done({});
            }
            decide(State::absent);
        },
        Qt::QueuedConnection);
}
