#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

// One Tarvelo per user. The lock is "tarvelo.lock" in the runtime folder.
// When no lock can be had there (a folder that cannot be written, a lock file
// that nothing holds and nothing can replace), a lock in the next folder
// stands in, and when none can be had at all Tarvelo runs without one: a lock
// that cannot be made is not a running Tarvelo. Only a lock held by a live
// process of this user means that Tarvelo already runs.
//
// The lock is held while the object lives.
class InstanceLock {
public:
    enum class Outcome {
        acquired,       // this process holds the lock
        alreadyRunning, // another process of this user holds it
        unlocked,       // no lock could be made anywhere: run without one
    };

    // The runtime folder (when there is one), then the temporary folder.
    static QStringList defaultFolders();
    // The lock file's name in a folder: "tarvelo.lock" in a folder of this
    // user's own, "tarvelo-<user id>.lock" in the shared temporary folder.
    static QString lockPath(const QString& folder);

    // Tries the folders in order and keeps the first lock it gets.
    explicit InstanceLock(const QStringList& folders = defaultFolders());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome outcome() const { return m_outcome; }
    // The process that holds the lock when Tarvelo already runs, else 0.
    qint64 runningProcess() const { return m_runningProcess; }
    // The lock this process holds; empty unless acquired.
    QString path() const { return m_path; }

private:
    std::unique_ptr<QLockFile> m_lock;
    Outcome m_outcome = Outcome::unlocked;
    qint64 m_runningProcess = 0;
    QString m_path;
};
