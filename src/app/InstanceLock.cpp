/*
 * Holds one lock file per user. The constructor walks the candidate folders, keeps the first
 * QLockFile it takes, and stops early when a live process of the same user holds the lock there.
 * Otherwise it logs why each folder failed and ends unlocked. lockPath gives the shared temporary
 * folder a per-user file name. The helpers below tell a live process of this user from a gone or
 * foreign holder, and word the reason that is logged.
 */
#include "app/InstanceLock.h"

#include "support/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("InstanceLock"));
    return log;
}

// Whether a process of this user runs under that number.
bool isOurLiveProcess(qint64 pid) {
    // A number that does not fit pid_t would be cut by the cast. Zero and negative numbers would
    // address process groups in kill(), so they count as not running.
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return false;
    if (pid == ::getpid())
        return true;
    // Without permission to signal it, it belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

QString reasonFor(QLockFile::LockError error, const QString& path) {
    // Folder problems are checked first because they explain any lock error.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists())
        return QStringLiteral("the folder does not exist");
    if (!folder.isDir())
        return QStringLiteral("the folder is not a folder");
    switch (error) {
    case QLockFile::PermissionError:
        return QStringLiteral("the folder cannot be written");
    case QLockFile::LockFailedError:
        return QStringLiteral("the lock file is held by no running Tarvelo and cannot be "
                              "replaced");
    default:
        return QStringLiteral("the lock file cannot be created");
    }
}

} // namespace

QStringList InstanceLock::defaultFolders() {
    QStringList folders;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        folders.append(runtime);
    // When the runtime folder is the temporary folder itself, it is listed once; the comparison is
    // on the exact string.
    if (!folders.contains(QDir::tempPath()))
        folders.append(QDir::tempPath());
    return folders;
}

QString InstanceLock::lockPath(const QString& folder) {
    // The temporary folder is every user's: the lock there names its user.
    if (QDir::cleanPath(folder) == QDir::cleanPath(QDir::tempPath()))
        return QDir(folder).filePath(QStringLiteral("tarvelo-%1.lock").arg(::geteuid()));
    return QDir(folder).filePath(QStringLiteral("tarvelo.lock"));
}

InstanceLock::InstanceLock(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString path = lockPath(folder);
        auto lock = std::make_unique<QLockFile>(path);
        // A lock whose process has gone is taken over at once.
        lock->setStaleLockTime(0);
        // A zero timeout: the attempt never waits for another holder.
        if (lock->tryLock(0)) {
            // The QLockFile moves into the member, so the lock stays held until this object is
            // destroyed.
            m_lock = std::move(lock);
            m_outcome = Outcome::acquired;
            m_path = path;
            return;
        }
        const QLockFile::LockError error = lock->error();
        // Only LockFailedError means a lock file is already there. Every other error is logged,
        // and the next folder is tried.
        if (error == QLockFile::LockFailedError) {
            qint64 pid = 0;
            // Another user's file in a shared folder is not our Tarvelo.
            const bool ours = QFileInfo(path).ownerId() == ::geteuid();
            // When the lock information cannot be read, or the file or process is not this user's,
            // the search goes on to the next folder instead of reporting a running instance.
            if (lock->getLockInfo(&pid, nullptr, nullptr) && ours && isOurLiveProcess(pid)) {
                m_outcome = Outcome::alreadyRunning;
                m_runningProcess = pid;
                return;
            }
        }
        logger().error("Cannot lock %{public}s: %{public}s", path, reasonFor(error, path));
    }
    logger().error("Running without a single-instance lock");
    // Also reached with an empty folder list.
    m_outcome = Outcome::unlocked;
}

// Defined here, where QLockFile is a complete type, so that the unique_ptr can delete it.
InstanceLock::~InstanceLock() = default;
