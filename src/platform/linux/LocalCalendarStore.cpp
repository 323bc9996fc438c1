#include "platform/linux/LocalCalendarStore.h"

#include "platform/linux/ICalendarFile.h"
#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaMethod>
#include <QSet>
#include <QStandardPaths>

#include <atomic>
#include <map>
#include <mutex>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("LocalCalendarStore"));
    return instance;
}

enum class FolderAccess { usable, unreadable, impossible };

FolderAccess accessTo(const QString& path) {
    const QFileInfo folder(path);
    if (folder.exists()) {
        return folder.isDir() && folder.isReadable() && folder.isExecutable()
                   ? FolderAccess::usable
                   : FolderAccess::unreadable;
    }
    // Absent: usable when it can be made inside the nearest existing parent.
    QString parent = folder.absolutePath();
    while (!QFileInfo::exists(parent)) {
        const QString up = QFileInfo(parent).absolutePath();
        if (up == parent)
            return FolderAccess::impossible;
        parent = up;
    }
    const QFileInfo existing(parent);
    return existing.isDir() && existing.isWritable() && existing.isExecutable()
               ? FolderAccess::usable
               : FolderAccess::impossible;
}

std::unique_ptr<ICalendarFile> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log().error("Cannot read %s: %s", path, file.errorString());
        return nullptr;
    }
    if (file.size() > ICalendarFile::maximumSize) {
        log().error("Skipping %s: larger than %lld bytes", path, ICalendarFile::maximumSize);
        return nullptr;
    }
    // Read one byte more than allowed, for a file that grew since its size was taken.
    return ICalendarFile::parse(file.read(ICalendarFile::maximumSize + 1), path);
}

} // namespace

// What the worker thread keeps: the files read so far. Only one job runs at a
// time; the mutex makes that plain to whoever reads the counters.
struct LocalCalendarStore::Worker {
    struct Cached {
        LocalCalendarLayout::Stamp stamp;
        std::shared_ptr<ICalendarFile> file;
    };

    LocalCalendarLayout::Roots roots;
    std::mutex mutex;
    std::map<QString, Cached> files;
    std::atomic<bool> closing{false};
    std::atomic<quint64> latestFetch{0};
    std::atomic<int> filesRead{0};

    QList<Event> read(const QDateTime& start, const QDateTime& end,
                      const std::function<bool()>& cancelled, LocalCalendarLayout& layout) {
        const std::lock_guard lock(mutex);
        layout = LocalCalendarLayout::scan(roots);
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
                auto cached = files.find(path);
                if (cached == files.end() || !(cached->second.stamp == *stamp)) {
                    ++filesRead;
                    cached = files.insert_or_assign(path, Cached{*stamp, readFile(path)}).first;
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
};

LocalCalendarStore::LocalCalendarStore(QObject* parent)
    : CalendarStore(parent), m_worker(std::make_shared<Worker>()), m_changeDelay(new QTimer(this)) {
    const QStringList folders = localCalendarFolders();
    m_worker->roots = {folders.value(0), evolutionSourcesFolder(), folders.value(1)};
    // One reader: jobs run in the order they were asked.
    m_pool.setMaxThreadCount(1);
    m_changeDelay->setSingleShot(true);
    m_changeDelay->setInterval(defaultChangeDelayMs);
    connect(m_changeDelay, &QTimer::timeout, this, &LocalCalendarStore::lookForChanges);
}

LocalCalendarStore::~LocalCalendarStore() {
    m_worker->closing = true;
    m_pool.clear();
    m_pool.waitForDone();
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

CalendarStore::AuthorizationStatus LocalCalendarStore::authorizationStatus() const {
    bool anyUsable = false;
    for (const QString& folder : localCalendarFolders()) {
        switch (accessTo(folder)) {
        case FolderAccess::unreadable:
            return AuthorizationStatus::denied;
        case FolderAccess::usable:
            anyUsable = true;
            break;
        case FolderAccess::impossible:
            break;
        }
    }
    return anyUsable ? AuthorizationStatus::fullAccess : AuthorizationStatus::restricted;
}

void LocalCalendarStore::requestFullAccess(std::function<void()> done) {
    if (!done)
        return;
    QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

void LocalCalendarStore::fetchEvents(const QDateTime& start, const QDateTime& end,
                                     EventsHandler done) {
    const std::shared_ptr<Worker> worker = m_worker;
    const quint64 fetch = ++worker->latestFetch;
    m_pool.start([this, worker, fetch, start, end, done = std::move(done)] {
        const auto cancelled = [&worker, fetch] {
            return worker->closing || worker->latestFetch != fetch;
        };
        if (cancelled())
            return;
        LocalCalendarLayout layout;
        QList<Event> events = worker->read(start, end, cancelled, layout);
        if (cancelled())
            return;
        // The store outlives every job (its destructor waits for them), and
        // a call posted to it is dropped if it is destroyed before the call runs.
        QMetaObject::invokeMethod(
            this,
            [this, done, events = std::move(events), layout = std::move(layout)] {
                if (m_watcher)
                    layoutSeen(layout, false);
                if (done)
                    done(events);
            },
            Qt::QueuedConnection);
    });
}

void LocalCalendarStore::setIncludesEvolutionFolders(bool include) {
    if (include == m_includesEvolutionFolders)
        return;
    m_includesEvolutionFolders = include;
    const QString calendars = include ? localCalendarFolders().value(0) : QString();
    const QString sources = include ? evolutionSourcesFolder() : QString();
    // Jobs run one after the other: every read asked from now on sees it.
    m_pool.start([worker = m_worker, calendars, sources] {
        worker->roots.evolutionCalendars = calendars;
        worker->roots.evolutionSources = sources;
    });
    if (m_watcher) {
        m_knownStamps.reset();
        lookForChanges();
    }
    Q_EMIT changed();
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
}

void LocalCalendarStore::disconnectNotify(const QMetaMethod& signal) {
    if (signal.isValid() && signal != QMetaMethod::fromSignal(&CalendarStore::changed))
        return;
    // Qt may call this with its connection lock held, where asking who still
    // listens would deadlock: look once the disconnection is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_watcher && !isSignalConnected(QMetaMethod::fromSignal(&CalendarStore::changed)))
                stopWatching();
        },
        Qt::QueuedConnection);
}

void LocalCalendarStore::startWatching() {
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_changeDelay,
            qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_changeDelay,
            qOverload<>(&QTimer::start));
    m_knownStamps.reset();
    // The first look only sets what counts as unchanged.
    lookForChanges();
}

void LocalCalendarStore::stopWatching() {
    m_changeDelay->stop();
    delete m_watcher;
    m_watcher = nullptr;
    m_knownStamps.reset();
    ++m_scans;
}

void LocalCalendarStore::lookForChanges() {
    const quint64 scan = ++m_scans;
    const std::shared_ptr<Worker> worker = m_worker;
    m_pool.start([this, worker, scan] {
        if (worker->closing)
            return;
        const LocalCalendarLayout layout = LocalCalendarLayout::scan(worker->roots);
        QMetaObject::invokeMethod(
            this,
            [this, scan, layout] {
                if (scan == m_scans && m_watcher)
                    layoutSeen(layout, true);
            },
            Qt::QueuedConnection);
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
                m_changeDelay->start();
                break;
            }
        }
    }

    const bool differs = m_knownStamps && *m_knownStamps != layout.stamps;
    m_knownStamps = layout.stamps;
    if (report && differs)
        Q_EMIT changed();
}
