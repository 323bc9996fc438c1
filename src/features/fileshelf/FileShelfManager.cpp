/*
 * Keeps copies of dropped local files in a private shelf folder, each listed as an item with an
 * expiry time. A drop is checked, then copied on a one-thread pool into a staging subfolder; the
 * result comes back to the manager's thread, which renames it into the shelf folder and lists it.
 * After each change the item paths and times are saved as JSON through a StoreWriter, and the
 * constructor reads them back. start() runs a timer that deletes expired copies. stop() cuts short
 * running copies through a shared flag and a generation counter, so their results are thrown away.
 */
#include "features/fileshelf/FileShelfManager.h"

#include "features/fileshelf/ShelfCopy.h"
#include "models/ShelfItemMetadata.h"
#include "platform/FileTypes.h"
#include "support/AppFolder.h"
#include "support/JsonCodec.h"
#include "support/SafeNumber.h"
#include "support/StoreWriter.h"
#include "support/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Whether `path` is `folder` itself or lies somewhere inside it (both canonical).
bool isSameOrInside(const QString& path, const QString& folder) {
    // An empty canonical path, as for a file that has vanished, is never treated as inside.
    if (path.isEmpty() || folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    // The trailing slash keeps "/a/shelf2" from counting as inside "/a/shelf".
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

QString quoted(const QString& name) {
    return QStringLiteral("\u201C%1\u201D").arg(name);
}

// A whole-number setting kept to its slider's range (see SafeNumber::setting).
int wholeSetting(const UserDefaults* defaults, const QString& key, int fallback, int lower,
                 int upper) {
    // The constructor without defaults leaves this null, so every setting falls back to its
    // default.
    const auto stored = defaults ? defaults->numberValue(key) : std::nullopt;
    return SafeNumber::toInt(SafeNumber::setting(stored, lower, upper, fallback), fallback);
}
} // namespace

namespace {
constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The shelf's folders hold copies of the user's files: only the user may look
// inside, from the moment they exist. A folder of ours found open to others
// is closed.
bool makePrivateFolder(const QString& path) {
    const QFileInfo info(path);
    // A link is neither followed for a permission change nor altered; it is accepted only when it
    // leads to a folder.
    if (info.isSymLink())
        return info.isDir();
    if (info.isDir()) {
        const auto permissions =
            info.permissions() &
            (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        // Permissions are rewritten only when some group or other bit is set, and then to owner
        // read, write and search only.
        return permissions == 0 || QFile::setPermissions(path, ownerOnly);
    }
    // The parent folders get ordinary permissions; the shelf folder itself is created owner-only
    // in one step.
    return QDir().mkpath(info.absolutePath()) && QDir().mkdir(path, ownerOnly);
}
} // namespace

FileShelfManager::FileShelfManager(FileTypes* fileTypes, const QString& storageDirectory,
                                   QObject* parent)
    : FileShelfManager(fileTypes, nullptr, storageDirectory, parent) {}

FileShelfManager::FileShelfManager(FileTypes* fileTypes, UserDefaults* defaults,
                                   const QString& storageDirectory, QObject* parent)
    : QObject(parent), m_fileTypes(fileTypes), m_defaults(defaults),
      m_storageDirectory(QDir::cleanPath(
          storageDirectory.isEmpty() ? AppFolder::filePath(folderName) : storageDirectory)),
      m_metadataPath(QDir(m_storageDirectory).filePath(metadataFileName)),
      m_cancelled(std::make_shared<std::atomic_bool>(false)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); }) {
    Q_ASSERT(m_fileTypes);
    // One copy at a time, so copies finish in the order they were dropped.
    m_copyPool.setMaxThreadCount(1);
    if (!makePrivateFolder(m_storageDirectory))
        m_log.error("Cannot create the shelf folder %{public}s", m_storageDirectory);
    // Made before loadMetadata, which may set an unreadable list aside through it.
    m_metadataWriter = new StoreWriter(m_metadataPath, m_log, this);
    // Copies that were still in progress when the program last ended.
    clearStagingFolder();
    loadMetadata();
}

FileShelfManager::~FileShelfManager() {
    m_cancelled->store(true);
    // The copy thread captures this object, so it must finish before the members go.
    m_copyPool.waitForDone();
    clearStagingFolder();
}

ShelfItem::Kind FileShelfManager::kindOf(const QString& path) const {
    return {m_fileTypes->typeOf(path), m_fileTypes->iconFor(path)};
}

int FileShelfManager::maxItems() const {
    // The cap is held to 5–50, so there is always at least one slot.
    return wholeSetting(m_defaults, maxItemsKey, defaultMaxItems, 5, 50);
}

int FileShelfManager::retentionHours() const {
    return wholeSetting(m_defaults, retentionHoursKey, defaultRetentionHours, 1, 72);
}

void FileShelfManager::setIsEnabled(bool enabled) {
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

void FileShelfManager::start() {
    if (!m_isEnabled)
        return;
    // A second start replaces the timer instead of running two.
    if (m_cleanupTimer) {
        m_cleanupTimer->stop();
        delete m_cleanupTimer;
    }
    m_cleanupTimer = new QTimer(this);
    m_cleanupTimer->setInterval(cleanupIntervalSeconds * 1000);
    connect(m_cleanupTimer, &QTimer::timeout, this, &FileShelfManager::cleanupExpired);
    m_cleanupTimer->start();
    // Sweeps at once, so items that expired while stopped go now and not one interval later.
    cleanupExpired();
}

void FileShelfManager::stop() {
    if (m_cleanupTimer) {
        m_cleanupTimer->stop();
        delete m_cleanupTimer;
        m_cleanupTimer = nullptr;
    }
    // Copies in progress are cut short and their results dropped; drops made
    // after this start afresh.
    ++m_generation;
    // The old flag is raised for the jobs that hold it; new jobs get a fresh, lowered one.
    m_cancelled->store(true);
    m_cancelled = std::make_shared<std::atomic_bool>(false);
}

QString FileShelfManager::shelfCanonicalPath() const {
    // The canonical path is empty while the folder does not exist; it is created and resolved once
    // more. Callers treat an empty result as "no shelf".
    QString canonical = QFileInfo(m_storageDirectory).canonicalFilePath();
    if (canonical.isEmpty() && makePrivateFolder(m_storageDirectory))
        canonical = QFileInfo(m_storageDirectory).canonicalFilePath();
    return canonical;
}

QString FileShelfManager::stagingFolder() const {
    // The reserved prefix keeps this folder from being taken for a kept copy or clashing with a
    // dropped file's name.
    return QDir(m_storageDirectory).filePath(reservedPrefix + QStringLiteral("incoming"));
}

bool FileShelfManager::moveStagingAside() {
    const QString path = stagingFolder();
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".moved-aside-") + stamp;
    // exists() follows links, so a link that points nowhere is caught by isSymLink. A name already
    // taken gets "-2", then "-3", and so on.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + QStringLiteral(".moved-aside-") + stamp + u'-' + QString::number(n);
    // rename(2) moves a link itself, also one that points nowhere.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) !=
        0) {
        m_log.error(
            "Cannot move %{public}s aside, which is not a folder of the shelf's: %{public}s", path,
            QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_log.error("Moved %{public}s aside to %{public}s: it is not a folder of the shelf's", path,
                target);
    return true;
}

bool FileShelfManager::prepareStagingFolder() {
    const QString path = stagingFolder();
    const QFileInfo info(path);
    // Only a real folder is used: a link would send the copies, and the
    // clean-up after them, somewhere else.
    if ((info.isSymLink() || (info.exists() && !info.isDir())) && !moveStagingAside())
        return false;
    // Checked again, because makePrivateFolder accepts an existing link that leads to a folder.
    return makePrivateFolder(path) && !QFileInfo(path).isSymLink();
}

void FileShelfManager::clearStagingFolder() {
    const QString path = stagingFolder();
    const QFileInfo info(path);
    // exists() is false for a dangling link, so the link check keeps one from being left behind.
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isSymLink() || !info.isDir()) {
        // A link or stray file is moved aside instead of deleted, so nothing outside the shelf is
        // removed.
        moveStagingAside();
        return;
    }
    // Links inside are deleted as links; nothing they point to is touched.
    QDir(path).removeRecursively();
}

bool FileShelfManager::isKeptCopyPath(const QString& path) const {
    if (path.isEmpty())
        return false;
    const QFileInfo info(QDir::cleanPath(path));
    if (!info.isAbsolute())
        return false;
    const QString name = info.fileName();
    if (name.isEmpty() || name == u"." || name == u".." || name.startsWith(reservedPrefix))
        return false;
    const QString shelf = shelfCanonicalPath();
    // Only direct children count: with the shelf at /s, /s/a.txt passes but /s/sub/a.txt does not.
    // The parent is resolved but the entry itself is not, so a link kept in the shelf is judged,
    // and later deleted, as the link.
    return !shelf.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == shelf;
}

bool FileShelfManager::deleteKeptCopy(const QString& path, QString* error) const {
    if (!isKeptCopyPath(path)) {
        m_log.error("Refusing to delete %{private}s: not a copy inside the shelf folder", path);
        if (error)
            *error = QStringLiteral("%1 is not a copy inside the shelf folder").arg(quoted(path));
        return false;
    }
    const QFileInfo info(QDir::cleanPath(path));
    bool removed = false;
    // Links and files are removed as entries; only a real folder is emptied recursively.
    if (info.isSymLink() || !info.isDir())
        removed = QFile::remove(info.filePath());
    else
        removed = QDir(info.filePath()).removeRecursively();
    if (!removed && error)
        *error = QStringLiteral("Cannot delete %1").arg(quoted(info.fileName()));
    return removed;
}

void FileShelfManager::failCopy(const QString& description) const {
    m_log.print("Failed to copy file: %{public}s", description);
}

void FileShelfManager::setPendingCopies(int value) {
    if (m_pendingCopies == value)
        return;
    // Emits only on a real change.
    m_pendingCopies = value;
    Q_EMIT pendingCopiesChanged(value);
}

void FileShelfManager::finishCopy(const CopyJob& job, bool ok, const QString& error, qint64 size) {
    placeCopy(job, ok, error, size);
    // Decremented only after placing, so the cap check in addFile still counts the copy while it
    // is placed.
    setPendingCopies(m_pendingCopies - 1);
    // The staging folder is only there while copies are made.
    if (m_pendingCopies == 0)
        QDir().rmdir(stagingFolder());
}

void FileShelfManager::addFile(const QUrl& url) {
    // Copies still under way count against the cap. For example, with a cap of 10, 8 items and 2
    // copies pending, a further drop is refused silently.
    if (m_items.size() + m_pendingCopies >= maxItems())
        return;
    if (!url.isLocalFile()) {
        m_log.info("Ignoring a drop that is not a local file");
        return;
    }
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QFileInfo source(path);
    const QString name = source.fileName();
    // A path such as "/" has no file name, so it is refused here.
    if (!source.isAbsolute() || name.isEmpty() || name == u"." || name == u"..") {
        failCopy(QStringLiteral("%1 has no file name to keep it under").arg(quoted(path)));
        return;
    }
    if (name.startsWith(reservedPrefix)) {
        failCopy(
            QStringLiteral("The name %1 is reserved for the shelf's own files").arg(quoted(name)));
        return;
    }
    if (!source.exists()) {
        failCopy(QStringLiteral("%1 does not exist").arg(quoted(name)));
        return;
    }
    if (!source.isFile() && !source.isDir()) {
        failCopy(QStringLiteral("%1 is neither a file nor a folder").arg(quoted(name)));
        return;
    }
    const QString shelf = shelfCanonicalPath();
    if (shelf.isEmpty()) {
        failCopy(QStringLiteral("Cannot create the shelf folder"));
        return;
    }
    // The resolved path is used for both checks and for the copy, so a link dropped onto the shelf
    // is judged by what it leads to.
    const QString canonical = source.canonicalFilePath();
    if (isSameOrInside(canonical, shelf)) {
        failCopy(QStringLiteral("%1 is already inside the shelf folder").arg(quoted(name)));
        return;
    }
    // Copying a folder that holds the shelf would copy the shelf into itself.
    if (isSameOrInside(shelf, canonical)) {
        failCopy(QStringLiteral("%1 contains the shelf folder").arg(quoted(name)));
        return;
    }
    if (!prepareStagingFolder()) {
        failCopy(QStringLiteral("Cannot create a folder for the copy"));
        return;
    }

    CopyJob job;
    // The generation is captured so that placeCopy can tell whether a stop came in between.
    job.generation = m_generation;
    job.name = name;
    // A unique staging name lets copies of files with the same name wait side by side; the final
    // name comes from job.name.
    job.stagingPath =
        QDir(stagingFolder()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Counted before the job starts, so the next drop's cap check already sees it.
    setPendingCopies(m_pendingCopies + 1);

    // The job keeps its own reference to the current flag; stop() raises this same object before
    // swapping in a new one.
    std::shared_ptr<std::atomic_bool> cancelled = m_cancelled;
    m_copyPool.start([this, job, canonical, cancelled] {
        const ShelfCopy::Result result = ShelfCopy::copy(canonical, job.stagingPath, *cancelled);
        // The manager waits for this thread before it goes, so it is still
        // there to post to; the result is handled on the manager's thread.
        QMetaObject::invokeMethod(
            this, [this, job, result] { finishCopy(job, result.ok, result.error, result.size); },
            Qt::QueuedConnection);
    });
}

void FileShelfManager::placeCopy(const CopyJob& job, bool ok, const QString& error, qint64 size) {
    // A staged folder is emptied recursively unless it is a link; anything else, links included,
    // is removed as a single entry.
    auto discardStaging = [&job] {
        const QFileInfo staged(job.stagingPath);
        if (staged.isDir() && !staged.isSymLink())
            QDir(job.stagingPath).removeRecursively();
        else
            QFile::remove(job.stagingPath);
    };
    // The job was started before a stop, so its result is dropped even when the copy succeeded.
    if (job.generation != m_generation) {
        discardStaging();
        return;
    }
    if (!ok) {
        failCopy(error);
        discardStaging();
        return;
    }
    // A copy of zero bytes counts as a failure and is not listed.
    if (size < 1) {
        m_log.print("Copy produced 0-byte file, removing");
        discardStaging();
        return;
    }

    // The copy takes the source's file name, so dropping another file with the same name replaces
    // the earlier item.
    const QString destination = QDir(m_storageDirectory).filePath(job.name);
    const auto sameDestination = [&destination](const ShelfItem& item) {
        return QDir::cleanPath(item.url.toLocalFile()) == destination;
    };
    const bool replacesItem = std::any_of(m_items.cbegin(), m_items.cend(), sameDestination);
    // The cap is checked again here, because items may have been added since the drop. A
    // replacement does not add an item, so it is allowed even at the cap.
    if (!replacesItem && m_items.size() >= maxItems()) {
        discardStaging();
        return;
    }

    const QFileInfo existing(destination);
    // isSymLink catches a dangling link that exists() misses.
    if (existing.exists() || existing.isSymLink()) {
        QString deleteError;
        if (!deleteKeptCopy(destination, &deleteError)) {
            failCopy(deleteError);
            discardStaging();
            return;
        }
    }
    // The old item leaves the list before the rename. If the rename fails, its copy is already
    // deleted, so the shorter list is still published and saved.
    const bool removedItem = m_items.removeIf(sameDestination) > 0;
    if (!QDir().rename(job.stagingPath, destination)) {
        failCopy(QStringLiteral("Cannot move the copy of %1 into the shelf folder")
                     .arg(quoted(job.name)));
        discardStaging();
        if (removedItem) {
            Q_EMIT itemsChanged();
            saveMetadata();
        }
        return;
    }
    // New items go at the end, so the list runs from oldest to newest drop.
    m_items.append(ShelfItem::make(QUrl::fromLocalFile(destination), retentionHours(),
                                   kindOf(destination), m_clock()));
    Q_EMIT itemsChanged();
    saveMetadata();
}

void FileShelfManager::removeFile(const ShelfItem& item) {
    // Looks up by id, not by path.
    const auto found = std::find_if(m_items.cbegin(), m_items.cend(),
                                    [&item](const ShelfItem& kept) { return kept.id == item.id; });
    // An item that has left the shelf may share its name with a newer copy:
    // only a kept item's copy is deleted.
    if (found != m_items.cend())
        deleteKeptCopy(found->url.toLocalFile());
    // Signals and saves even when no item had this id.
    m_items.removeIf([&item](const ShelfItem& kept) { return kept.id == item.id; });
    Q_EMIT itemsChanged();
    saveMetadata();
}

void FileShelfManager::cleanupExpired() {
    const QDateTime now = m_clock();
    // Expired items are collected first, so the list is not changed while it is read.
    QList<ShelfItem> expired;
    for (const ShelfItem& item : std::as_const(m_items)) {
        // The comparison is strict, so an item expiring exactly now stays until the next sweep.
        if (item.expiresAt < now)
            expired.append(item);
    }
    if (expired.isEmpty())
        return;
    for (const ShelfItem& item : std::as_const(expired))
        deleteKeptCopy(item.url.toLocalFile());
    // The same moment is used here, so exactly the collected items leave the list.
    m_items.removeIf([&now](const ShelfItem& item) { return item.expiresAt < now; });
    Q_EMIT itemsChanged();
    saveMetadata();
}

QStringList FileShelfManager::acceptedDropTypes() const {
    return {QStringLiteral("text/uri-list")};
}

bool FileShelfManager::receiveDrop(const QList<QUrl>& urls) {
    // Returns true when any local file was offered, even if addFile then turned every one away.
    bool anyFile = false;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        anyFile = true;
        addFile(url);
    }
    return anyFile;
}

void FileShelfManager::saveMetadata() {
    // Only the path and the two times are stored; the kind is worked out again on load through
    // kindOf.
    const QByteArray bytes = JsonCodec::array(m_items, [](const ShelfItem& item) {
        return ShelfItemMetadata{item.url.toLocalFile(), item.addedAt, item.expiresAt}.toJson();
    });
    // A failure is logged by the writer, once while it lasts, and retried
    // (an unreadable list that could not be moved aside is moved first).
    m_metadataWriter->save(bytes);
}

void FileShelfManager::loadMetadata() {
    const JsonCodec::FileRead read = JsonCodec::readFile(m_metadataPath);
    // A missing list just means an empty shelf; nothing is set aside.
    if (read.status == JsonCodec::ReadStatus::Missing)
        return;
    std::optional<QList<ShelfItemMetadata>> entries;
    if (read.status == JsonCodec::ReadStatus::Read)
        entries =
            JsonCodec::decodeArray<ShelfItemMetadata>(read.bytes, &ShelfItemMetadata::fromJson);
    if (!entries) {
        // Kept for the user, and never overwritten by a save: one made
        // while it cannot be moved aside waits until it is.
        m_metadataWriter->setAside();
        return;
    }

    const QDateTime now = m_clock();
    QSet<QString> livePaths;
    QList<QString> expiredPaths;
    for (const ShelfItemMetadata& entry : std::as_const(*entries)) {
        const QString path = QDir::cleanPath(entry.urlPath);
        // Entries that point outside the shelf are never listed, so their paths can never reach
        // deleteKeptCopy.
        if (!isKeptCopyPath(path)) {
            m_log.error("Ignoring a shelf entry outside the shelf folder: %{private}s",
                        entry.urlPath);
            continue;
        }
        // exists() follows links, so an entry whose link leads nowhere is dropped without being
        // deleted.
        if (!QFileInfo::exists(path))
            continue;
        if (entry.expiresAt < now) {
            // Expired copies are deleted only after the loop, and only if no live entry lists the
            // same path.
            expiredPaths.append(path);
            continue;
        }
        // Each copy belongs to one item at most.
        if (livePaths.contains(path))
            continue;
        livePaths.insert(path);
        m_items.append(ShelfItem::restore(QUrl::fromLocalFile(path), entry.addedAt, entry.expiresAt,
                                          kindOf(path)));
    }
    // A list longer than the cap (written by a run with a higher one, or by
    // hand) keeps its newest entries; the others' copies stay in the folder.
    const int cap = maxItems();
    if (m_items.size() > cap) {
        QList<QDateTime> added;
        for (const ShelfItem& item : std::as_const(m_items))
            added.append(item.addedAt);
        std::sort(added.begin(), added.end(), std::greater<>());
        // Safe to index at cap - 1: the cap is at least 5 and the list is longer than the cap. For
        // example, with a cap of 3 and addedAt times [4, 7, 4, 9] in list order, sorting gives 9,
        // 7, 4, 4. So oldestKept is 4 and sameMoment is 1. Walking back from the end keeps 9, the
        // later 4 (which uses up sameMoment) and 7, which leaves [7, 4, 9].
        const QDateTime oldestKept = added.at(cap - 1);
        // Entries added at the same moment as the oldest one kept go in
        // list order, the later ones first.
        qsizetype sameMoment = std::count(added.cbegin(), added.cbegin() + cap, oldestKept);
        QList<ShelfItem> kept;
        for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
            if (it->addedAt > oldestKept || (it->addedAt == oldestKept && sameMoment-- > 0))
                kept.prepend(*it);
        }
        m_log.error("The shelf list holds %ld entries, more than its %d: keeping the newest",
                    m_items.size(), cap);
        m_items = kept;
    }

    // The copies of entries that expired while the program was not running go
    // the way the sweep would have sent them.
    for (const QString& path : std::as_const(expiredPaths)) {
        // A path that one expired entry and one live entry share belongs to the live one and is
        // kept.
        if (!livePaths.contains(path))
            deleteKeptCopy(path);
    }
}
