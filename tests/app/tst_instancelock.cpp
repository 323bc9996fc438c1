/*
 * Tests the single-instance lock, which takes an ordered list of folders and tries them in turn.
 * init() gives each test its own temporary directory with empty runtime and temp folders. Each
 * test builds InstanceLock objects on a folder list and reads outcome(), path() and
 * runningProcess(). Because the first lock stays alive while a second one is built in the same
 * process, the second is expected to report alreadyRunning with this process's own id. Unusable
 * first folders are expected to pass to the next folder with one log line, and no usable folder at
 * all yields unlocked.
 */
#include "app/InstanceLock.h"
#include "harness/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

// One Tarvelo per user, and a lock that cannot be made is never taken for a
// running Tarvelo.
class InstanceLockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void aHeldLockMeansTarveloRuns();
    void unusableFolderFallsBackToTheNext_data();
    void unusableFolderFallsBackToTheNext();
    void noUsableFolderRunsWithoutALock();

private:
    QString folder(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void InstanceLockTest::init() {
    // init() runs before every test function, so each test starts from fresh, empty folders;
    // replacing the pointer destroys the previous QTemporaryDir, which removes its tree.
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(folder("runtime"));
    QDir().mkpath(folder("temp"));
}

void InstanceLockTest::aHeldLockMeansTarveloRuns() {
    const QStringList folders{folder("runtime"), folder("temp")};
    InstanceLock first(folders);
    QCOMPARE(first.outcome(), InstanceLock::Outcome::acquired);
    // The lock is expected in the first listed folder under the fixed name tarvelo.lock, not in
    // temp.
    QCOMPARE(first.path(), QDir(folder("runtime")).filePath("tarvelo.lock"));

    // Built while first still holds the lock; both live in this process, so the holder it reports
    // is getpid().
    const InstanceLock second(folders);
    QCOMPARE(second.outcome(), InstanceLock::Outcome::alreadyRunning);
    QCOMPARE(second.runningProcess(), qint64(::getpid()));
    // A lock that was not acquired reports no path.
    QVERIFY(second.path().isEmpty());
}

void InstanceLockTest::unusableFolderFallsBackToTheNext_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("runtime folder is a file") << "file";
    QTest::newRow("runtime folder is missing") << "missing";
    QTest::newRow("lock path taken by a folder") << "lock is a folder";
}

void InstanceLockTest::unusableFolderFallsBackToTheNext() {
    QFETCH(QString, kind);
    QString runtime = folder("runtime");
    // Three ways to spoil the first folder: a plain file sits at its path, its path was never
    // created, or a directory sits where the lock file would go.
    if (kind == "file") {
        runtime = folder("not-a-folder");
        QFile file(runtime);
        // Opening for writing creates an empty file; the QFile closes it when it goes out of scope
        // at the end of this branch.
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == "missing") {
        runtime = folder("gone");
    } else {
        QVERIFY(QDir().mkpath(QDir(runtime).filePath("tarvelo.lock")));
    }
    const QStringList folders{runtime, folder("temp")};

    LogCapture log;
    InstanceLock first(folders);
    // Not "already running (process 0)": the next folder stands in.
    QCOMPARE(first.outcome(), InstanceLock::Outcome::acquired);
    QCOMPARE(first.path(), QDir(folder("temp")).filePath("tarvelo.lock"));
    // Exactly one InstanceLock message is expected, and it must name the folder that failed; on
    // failure the message itself is printed.
    QCOMPARE(log.messages("InstanceLock").size(), 1);
    QVERIFY2(log.messages("InstanceLock").first().startsWith("Cannot lock " + runtime),
             qPrintable(log.messages("InstanceLock").first()));

    // And still keeps a second Tarvelo out.
    const InstanceLock second(folders);
    // The fallback lock in temp still counts as held, so a second lock on the same list must see
    // it.
    QCOMPARE(second.outcome(), InstanceLock::Outcome::alreadyRunning);
    QCOMPARE(second.runningProcess(), qint64(::getpid()));
}

void InstanceLockTest::noUsableFolderRunsWithoutALock() {
    LogCapture log;
    // Neither folder exists, so there is nothing to fall back to.
    const InstanceLock lock({folder("gone"), folder("also-gone")});
    QCOMPARE(lock.outcome(), InstanceLock::Outcome::unlocked);
    QCOMPARE(lock.runningProcess(), 0);
    QCOMPARE(log.messages("InstanceLock").last(),
             QStringLiteral("Running without a single-instance lock"));
}

TARVELO_TEST_MAIN(InstanceLockTest)
#include "tst_instancelock.moc"
