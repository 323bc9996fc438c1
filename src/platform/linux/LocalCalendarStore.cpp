#include "platform/linux/LocalCalendarStore.h"

#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/CalendarFolderAccess.h"
#include "support/HeapRelease.h"
#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("LocalCalendarStore"));
    return instance;
}

std::unique_ptr<CalendarFileReader::File> readFile(CalendarFileReader& reader, const QString& path,
                                                   const LocalCalendarLayout::Stamp& stamp,
                                                   const std::function<bool()>& cancelled) {
    if (!stamp.regular) {
        log().error("Skipping %s: not a regular file", path);
        return nullptr;
    }
    QFile file;
    if (const std::optional<QString> error = LocalCalendarLayout::openRegularFile(file, path)) {
        log().error("Cannot read %s: %s", path, *error);
        return nullptr;
    }
    return reader.read(file, path, cancelled);
}

} // namespace

// What the worker thread keeps: the files read so far, and the jobs asked of
// it. Jobs run one at a time, in the order they were asked, on a thread of
// the worker's own that ends once the store has gone and the job at hand
// has stopped.
struct LocalCalendarStore::Worker : std::enable_shared_from_this<Worker> {
    struct Cached {
        LocalCalendarLayout::Stamp stamp;
        std::shared_ptr<CalendarFileReader::File> file;
    };

    LocalCalendarLayout::Roots roots;
    // Made on the GUI thread; reads on this one.
    CalendarFileReader* reader = &CalendarFileReader::shared();
    std::mutex mutex;
    std::map<QString, Cached> files;
    std::atomic<bool> closing{false};
    std::atomic<quint64> latestFetch{0};
    std::atomic<int> filesRead{0};
    std::atomic<bool> readerFailureAnnounced{false};

    std::mutex jobsMutex;
    std::condition_variable wake;
    std::deque<std::function<void(Worker&)>> jobs;
    bool running = false;

    // The store answers go to; none once it is gone.
    std::mutex storeMutex;
    LocalCalendarStore* store = nullptr;

    void start(std::function<void(Worker&)> job) {
        const std::lock_guard lock(jobsMutex);
        if (closing)
            return;
        jobs.push_back(std::move(job));
        if (running) {
            wake.notify_one();
            return;
        }
        running = true;
        std::thread([self = shared_from_this()] { self->run(); }).detach();
    }

    void run() {
        for (;;) {
            std::function<void(Worker&)> job;
            {
                std::unique_lock lock(jobsMutex);
                wake.wait(lock, [this] { return closing || !jobs.empty(); });
                if (closing) {
                    jobs.clear();
                    running = false;
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job(*this);
        }
    }

    void close() {
        {
            const std::lock_guard lock(jobsMutex);
            closing = true;
            jobs.clear();
        }
        wake.notify_all();
        const std::lock_guard lock(storeMutex);
        store = nullptr;
    }

    // Runs `call` on the store's thread later, unless the store is gone by then.
    void post(std::function<void(LocalCalendarStore&)> call) {
        const std::lock_guard lock(storeMutex);
        if (!store)
            return;
        LocalCalendarStore* target = store;
        QMetaObject::invokeMethod(
            target, [target, call = std::move(call)] { call(*target); }, Qt::QueuedConnection);
    }

    // Once the reader has been found unusable, tells whoever follows the
    // store's access status, once.
    void announceReader() {
        if (reader->hasFailed() && !readerFailureAnnounced.exchange(true))
            post([](LocalCalendarStore& store) { Q_EMIT store.authorizationStatusChanged(); });
    }

    bool isRead(const QString& path, const LocalCalendarLayout::Stamp& stamp) const {
        const auto cached = files.find(path);
        return cached != files.end() && cached->second.stamp == stamp;
    }

    // The events of [start, end) of every calendar file, each file read
    // unless it is read already and unchanged. A large file not read yet is
    // put off into `deferred` when there are other files to answer with:
    // those are not kept waiting for it.
    QList<Event> read(const QDateTime& start, const QDateTime& end,
                      const std::function<bool()>& cancelled, LocalCalendarLayout& layout,
                      QStringList& deferred) {
        const std::lock_guard lock(mutex);
        layout = LocalCalendarLayout::scan(roots);
        QSet<QString> large;
        qsizetype others = 0;
        for (const LocalCalendarLayout::Source& source : std::as_const(layout.sources)) {
            for (const QString& path : source.files) {
                const auto stamp = layout.stamps.constFind(path);
                if (stamp == layout.stamps.constEnd() || !stamp->regular)
                    continue;
                if (stamp->size >= largeFileSize && !isRead(path, *stamp))
                    large.insert(path);
                else
                    ++others;
            }
        }
        if (others == 0)
            large.clear();
        QList<Event> events;
        QSet<QString> present;
        for (const LocalCalendarLayout::Source& source : std::as_const(layout.sources)) {
            for (const QString& path : source.files) {
                if (cancelled())
                    return {};
                const auto stamp = layout.stamps.constFind(path);
                if (stamp == layout.stamps.constEnd())
                    continue; // gone since the folder was listed
                present.insert(path);
                if (large.contains(path)) {
                    deferred.append(path);
                    continue;
                }
                auto cached = files.find(path);
                if (cached == files.end() || !(cached->second.stamp == *stamp)) {
                    ++filesRead;
                    // What is read does not depend on the window, and a newer
                    // fetch needs the file as much: only quitting stops it.
                    std::shared_ptr<CalendarFileReader::File> file =
                        readFile(*reader, path, *stamp, [this] { return closing.load(); });
                    if (closing)
                        return {};
                    cached = files.insert_or_assign(path, Cached{*stamp, std::move(file)}).first;
                    if (cancelled())
                        return {};
                }
                if (cached->second.file) {
                    events.append(
                        cached->second.file->eventsBetween(start, end, source.calendar, cancelled));
                }
            }
        }
        for (auto it = files.begin(); it != files.end();)
            it = present.contains(it->first) ? std::next(it) : files.erase(it);
        return events;
    }

    // Reads the files read() put off; true when one of them holds events.
    bool readDeferred(const QStringList& paths, const LocalCalendarLayout& layout) {
        const std::lock_guard lock(mutex);
        bool any = false;
        for (const QString& path : paths) {
            const auto stamp = layout.stamps.constFind(path);
            if (stamp == layout.stamps.constEnd() || isRead(path, *stamp))
                continue;
            ++filesRead;
            std::shared_ptr<CalendarFileReader::File> file =
                readFile(*reader, path, *stamp, [this] { return closing.load(); });
            if (closing)
                return false;
            any = any || (file && file->eventCount() > 0);
            files.insert_or_assign(path, Cached{*stamp, std::move(file)});
        }
        return any;
    }
};

LocalCalendarStore::LocalCalendarStore(QObject* parent)
    : CalendarStore(parent), m_worker(std::make_shared<Worker>()), m_changeDelay(new QTimer(this)),
      m_longestChangeDelay(new QTimer(this)) {
    const QStringList folders = localCalendarFolders();
    m_worker->roots.evolutionCalendars = folders.value(0);
    m_worker->roots.evolutionSources = evolutionSourcesFolder();
    m_worker->roots.vdirs = folders.value(1);
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    const QDir home = QDir::home();
    m_worker->roots.khalConfigs = {config.filePath(QStringLiteral("khal/config")),
                                   home.filePath(QStringLiteral(".khal/khal.conf"))};
    m_worker->roots.vdirsyncerConfigs = {home.filePath(QStringLiteral(".vdirsyncer/config")),
                                         config.filePath(QStringLiteral("vdirsyncer/config"))};
    m_worker->store = this;
    m_changeDelay->setSingleShot(true);
    m_changeDelay->setInterval(defaultChangeDelayMs);
    connect(m_changeDelay, &QTimer::timeout, this, &LocalCalendarStore::lookForChanges);
    m_longestChangeDelay->setSingleShot(true);
    m_longestChangeDelay->setInterval(defaultLongestChangeDelayMs);
    connect(m_longestChangeDelay, &QTimer::timeout, this, &LocalCalendarStore::lookForChanges);
}

LocalCalendarStore::~LocalCalendarStore() {
    // No waiting: a job at hand stops at its next look at `closing`, and
    // whatever it would post is dropped.
    m_worker->close();
}

QStringList LocalCalendarStore::localCalendarFolders() {
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return {data.filePath(QStringLiteral("evolution/calendar")),
            data.filePath(QStringLiteral("calendars"))};
}

QString LocalCalendarStore::evolutionSourcesFolder() {
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return config.filePath(QStringLiteral("evolution/sources"));
}

QString LocalCalendarStore::accessProblem() {
    if (CalendarFileReader::shared().hasFailed())
        return CalendarFileReader::failureText;
    return CalendarFolderAccess::problem(localCalendarFolders());
}

CalendarStore::AuthorizationStatus LocalCalendarStore::authorizationStatus() const {
    if (m_worker->reader->hasFailed())
        return AuthorizationStatus::denied;
    bool anyUsable = false;
    for (const QString& folder : localCalendarFolders()) {
        switch (CalendarFolderAccess::of(folder)) {
        case CalendarFolderAccess::Access::unreadable:
            return AuthorizationStatus::denied;
        case CalendarFolderAccess::Access::usable:
            anyUsable = true;
            break;
        case CalendarFolderAccess::Access::impossible:
            break;
        }
    }
    return anyUsable ? AuthorizationStatus::fullAccess : AuthorizationStatus::restricted;
}

void LocalCalendarStore::requestFullAccess(std::function<void()> done) {
    if (!done)
        return;
    // Nothing is granted on Linux: what can be read decides. The reader is
    // tried first, on the worker (loading it maps libical), so that the
    // answer already knows a missing or damaged one.
    m_worker->start([done = std::move(done)](Worker& worker) {
        worker.reader->load();
        worker.announceReader();
        worker.post([done](LocalCalendarStore&) { done(); });
    });
}

void LocalCalendarStore::fetchEvents(const QDateTime& start, const QDateTime& end,
                                     EventsHandler done) {
    const quint64 fetch = ++m_worker->latestFetch;
    m_worker->start([fetch, start, end, done = std::move(done)](Worker& worker) {
        const auto cancelled = [&worker, fetch] {
            return worker.closing || worker.latestFetch != fetch;
        };
        if (cancelled())
            return;
        const int readBefore = worker.filesRead;
        // What reading left in the heap's free lists goes back to the
        // system once the job is over, however it ends.
        const auto releaseHeap = qScopeGuard([&worker, readBefore] {
            if (worker.filesRead != readBefore)
                HeapRelease::now();
        });
        LocalCalendarLayout layout;
        QStringList deferred;
        QList<Event> events = worker.read(start, end, cancelled, layout, deferred);
        worker.announceReader();
        if (cancelled())
            return;
        worker.post([done, events = std::move(events), layout](LocalCalendarStore& store) {
            if (store.m_watcher)
                store.layoutSeen(layout, false);
            if (done)
                done(events);
        });
        // The large files after the answer; their events come with the
        // fetch that the change asks for.
        if (!deferred.isEmpty() && worker.readDeferred(deferred, layout))
            worker.post([](LocalCalendarStore& store) { Q_EMIT store.changed(); });
    });
}

void LocalCalendarStore::setEvolutionCalendars(const EvolutionCalendars& calendars) {
    if (calendars == m_evolutionCalendars)
        return;
    m_evolutionCalendars = calendars;
    // Jobs run one after the other: every read asked from now on sees it.
    m_worker->start([calendars](Worker& worker) { worker.roots.evolutionRead = calendars; });
    // What is watched follows; what now differs is not news in itself.
    if (m_watcher) {
        m_knownStamps.reset();
        lookForChanges();
    }
}

QStringList LocalCalendarStore::watchedPaths() const {
    if (!m_watcher)
        return {};
    return m_watcher->directories() + m_watcher->files();
}

int LocalCalendarStore::filesRead() const {
    return m_worker->filesRead;
}

void LocalCalendarStore::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&CalendarStore::changed) && !m_watcher)
        startWatching();
    else if (signal == QMetaMethod::fromSignal(&CalendarStore::authorizationStatusChanged))
        tryReader();
}

void LocalCalendarStore::tryReader() {
    if (m_readerTried)
        return;
    m_readerTried = true;
    // Loading maps libical: on the worker, never on the GUI thread.
    m_worker->start([](Worker& worker) {
        if (worker.closing)
            return;
        worker.reader->load();
        worker.announceReader();
    });
}

void LocalCalendarStore::disconnectNotify(const QMetaMethod& signal) {
    whenChangedUnobserved(signal, [this] {
        if (m_watcher)
            stopWatching();
    });
}

void LocalCalendarStore::startWatching() {
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &LocalCalendarStore::changeSeen);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &LocalCalendarStore::changeSeen);
    m_knownStamps.reset();
    // The first look only sets what counts as unchanged.
    lookForChanges();
}

void LocalCalendarStore::stopWatching() {
    m_changeDelay->stop();
    m_longestChangeDelay->stop();
    delete m_watcher;
    m_watcher = nullptr;
    m_knownStamps.reset();
    ++m_scans;
}

void LocalCalendarStore::changeSeen() {
    // Each change puts the look off a little, a steady stream of them no
    // longer than the longest delay.
    m_changeDelay->start();
    if (!m_longestChangeDelay->isActive())
        m_longestChangeDelay->start();
}

void LocalCalendarStore::lookForChanges() {
    m_changeDelay->stop();
    m_longestChangeDelay->stop();
    const quint64 scan = ++m_scans;
    m_worker->start([scan](Worker& worker) {
        if (worker.closing)
            return;
        const LocalCalendarLayout layout = LocalCalendarLayout::scan(worker.roots);
        worker.post([scan, layout](LocalCalendarStore& store) {
            if (scan == store.m_scans && store.m_watcher)
                store.layoutSeen(layout, true);
        });
    });
}

void LocalCalendarStore::layoutSeen(const LocalCalendarLayout& layout, bool report) {
    QSet<QString> wanted(layout.folders.begin(), layout.folders.end());
    int files = 0;
    for (auto it = layout.stamps.constBegin();
         it != layout.stamps.constEnd() && files < maximumWatchedFiles; ++it, ++files)
        wanted.insert(it.key());
    const QStringList current = m_watcher->directories() + m_watcher->files();
    QStringList gone;
    for (const QString& path : current) {
        if (!wanted.remove(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    if (!wanted.isEmpty()) {
        const QStringList asked(wanted.begin(), wanted.end());
        const QStringList refused = m_watcher->addPaths(asked);
        // What was written into a new folder before its watch began is only
        // seen by looking once more.
        for (const QString& path : asked) {
            if (layout.folders.contains(path) && !refused.contains(path)) {
                changeSeen();
                break;
            }
        }
    }

    const bool differs = m_knownStamps && *m_knownStamps != layout.stamps;
    m_knownStamps = layout.stamps;
    if (report && differs)
        Q_EMIT changed();
}
