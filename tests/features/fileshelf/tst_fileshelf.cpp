/*
 * Tests FileShelfManager, which copies dropped files and folders into a private shelf folder on
 * worker threads. It keeps each copy for a set number of hours, up to a cap on the number of
 * items, saves the list as JSON and restores it. It also refuses drops that would touch the
 * shelf's own files or reach outside it. Each test gets a fresh temporary folder holding the shelf
 * and a sources folder, fresh settings, fake file types and a clock m_now that every manager from
 * makeManager reads. Copies finish asynchronously, so tests wait for pendingCopies to reach zero
 * before checking items, files on disk and the list file, often by comparing snapshots of whole
 * folders.
 */
#include "features/fileshelf/FileShelfManager.h"
#include "platform/linux/MimeFileTypes.h"
#include "support/JsonCodec.h"
#include "support/UserDefaults.h"

#include "fakes/FakeFileTypes.h"
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"

#include "models/ShelfItemMetadata.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <cmath>
#include <memory>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The log category whose messages LogCapture collects for these checks.
const QString kCategory = QStringLiteral("FileShelfManager");
// The exact line logged when a copy comes out empty and is deleted.
const QString kZeroByteLine = QStringLiteral("Copy produced 0-byte file, removing");
// 2024-01-01 00:00:00 UTC, 725760000 s after the reference date.
const QDateTime kStart = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as "<missing>", which tells it apart from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList names(const QList<ShelfItem>& items) {
    QStringList out;
    for (const ShelfItem& item : items)
        out << item.name;
    return out;
}

// Every entry under a folder, with the contents of files, so that a test can
// see that nothing in it changed.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Keys are relative to the folder. Without FollowSymlinks, links to folders are recorded
        // by their target and not descended into. Folders and special files are recorded by a
        // marker only.
        out.insert(QDir(folder).relativeFilePath(path),
                   info.isSymLink() ? "link:" + info.symLinkTarget().toUtf8()
                   : info.isDir()   ? QByteArray("<dir>")
                   : info.isFile()  ? readFile(path)
                                    : QByteArray("<special>"));
    }
    return out;
}

// The permission bits of `path` itself (a link is not followed).
int modeOf(const QString& path) {
    struct stat info {};
    // Masks to the permission bits, including setuid, setgid and sticky. Returns -1 when lstat
    // fails.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

// The entries of `folder`, waiting (up to ten seconds) for the first one to be made.
QStringList firstEntries(const QString& folder) {
    const auto list = [&folder] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    };
    // The watch is set before the first listing, so an entry created between that listing and the
    // poll still wakes the poll.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 ||
        ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE) < 0)
        return list();
    QStringList entries = list();
    pollfd ready{watch, POLLIN, 0};
    // Waits only when the folder is empty. poll returns 1 once a create event is readable, and the
    // folder is then listed again.
    if (entries.isEmpty() && ::poll(&ready, 1, 10000) == 1)
        entries = list();
    ::close(watch);
    return entries;
}

} // namespace

class FileShelfTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void addKeepsACopyAndWritesTheList();
    void copiesRunOffTheGuiThreadAndJoinInDropOrder();
    void shelfHoldsAtMostTwentyItems();
    void capAndLifeFollowTheSettings_data();
    void capAndLifeFollowTheSettings();
    void settingsAreReadAtEachDrop();
    void overlongListLoadsTheNewestUpToTheCap();
    void sameNameReplacesTheEarlierCopy();
    void emptyFileLeavesNothing();
    void folderIsCopiedWithItsLinksAsLinks();
    void resultAfterStopIsDropped();
    void copiesArePrivateFromTheirFirstByte_data();
    void copiesArePrivateFromTheirFirstByte();
    void sweepRemovesOnlyExpiredItems();
    void startSchedulesOneSweepTimer();
    void removeDeletesOnlyAKeptItemsCopy();
    void restoreSkipsMissingExpiredAndForeignEntries();
    void unreadableListIsMovedAsideAndKept_data();
    void unreadableListIsMovedAsideAndKept();
    void dangerousDropsChangeNothing_data();
    void dangerousDropsChangeNothing();
    void stagingThatIsNoFolderOfOursIsMovedAside_data();
    void stagingThatIsNoFolderOfOursIsMovedAside();
    void mimeFileTypes_data();
    void mimeFileTypes();
    void typesShowTheThemesIcons();

private:
    std::unique_ptr<FileShelfManager> makeManager();
    void addAndWait(FileShelfManager& manager, const QString& path);
    QString source(const QString& name, const QByteArray& bytes);

    // Owns the whole test tree, which is deleted with everything under it in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The shelf path inside the temporary folder. init does not make it; the manager does, as
    // addKeepsACopyAndWritesTheList checks.
    QString m_shelf;
    QString m_sources;
    FakeFileTypes m_types;
    std::unique_ptr<UserDefaults> m_defaults;
    // The clock read by every manager from makeManager. Tests move time by assigning it.
    QDateTime m_now;
};

void FileShelfTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_shelf = m_dir->filePath(QStringLiteral("Tarvelo/FileShelf"));
    m_sources = m_dir->filePath(QStringLiteral("sources"));
    QDir().mkpath(m_sources);
    m_defaults = std::make_unique<UserDefaults>(testEnvironment().freshSettingsPath());
    // Every test starts at kStart unless it sets the clock itself.
    m_now = kStart;
}

void FileShelfTest::cleanup() {
    // The settings go before the temporary folder that holds the sources and shelf.
    m_defaults.reset();
    m_dir.reset();
}

std::unique_ptr<FileShelfManager> FileShelfTest::makeManager() {
    // The manager holds the fake types and settings by pointer. It is local to each test, so it is
    // destroyed before cleanup frees the settings.
    auto manager = std::make_unique<FileShelfManager>(&m_types, m_defaults.get(), m_shelf);
    // The clock is set after construction, so anything the constructor does runs on the real
    // clock.
    manager->setClock([this] { return m_now; });
    return manager;
}

void FileShelfTest::addAndWait(FileShelfManager& manager, const QString& path) {
    manager.addFile(QUrl::fromLocalFile(path));
    // QTRY_ runs the event loop while polling, which lets finished copies join the shelf.
    QTRY_COMPARE(manager.pendingCopies(), 0);
}

QString FileShelfTest::source(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(m_sources).filePath(name);
    writeFile(path, bytes);
    return path;
}

void FileShelfTest::addKeepsACopyAndWritesTheList() {
    auto manager = makeManager();
    QCOMPARE(manager->featureID(), QStringLiteral("fileShelf"));
    QCOMPARE(manager->featureName(), QStringLiteral("File Shelf"));
    QCOMPARE(manager->iconName(), QStringLiteral("tray.fill"));
    QVERIFY(manager->isEnabled());
    // The manager makes the shelf folder when it is constructed.
    QVERIFY(QFileInfo(m_shelf).isDir());

    const QString original = source(QStringLiteral("report.txt"), "hello");
    addAndWait(*manager, original);

    QCOMPARE(manager->items().size(), 1);
    const ShelfItem item = manager->items().first();
    const QString copy = QDir(m_shelf).filePath(QStringLiteral("report.txt"));
    QCOMPARE(item.url, QUrl::fromLocalFile(copy));
    QCOMPARE(item.name, QStringLiteral("report.txt"));
    // The type is what the fake file types report for a .txt name.
    QCOMPARE(item.fileType, std::optional<QString>(QStringLiteral("test/txt")));
    QCOMPARE(item.size, 5);
    QVERIFY(!item.icon.isNull());
    QCOMPARE(item.addedAt, kStart);
    // The default life is 24 hours from the moment of adding.
    QCOMPARE(item.expiresAt, kStart.addSecs(24 * 3600));
    // A copy, and the dropped file stays where it was.
    QCOMPARE(readFile(copy), QByteArray("hello"));
    QCOMPARE(readFile(original), QByteArray("hello"));

    // The list escapes each "/" as "\/", so the expected JSON escapes the path the same way.
    const QByteArray escapedPath = copy.toUtf8().replace("/", "\\/");
    // Dates are stored as whole seconds, and expiresAt is 86400 seconds, 24 hours, after addedAt.
    QCOMPARE(readFile(manager->metadataPath()),
             "[{\"urlPath\":\"" + escapedPath +
                 "\",\"addedAt\":725760000,\"expiresAt\":725846400}]");
    // No staging leftovers once the copy has joined the shelf.
    QCOMPARE(snapshot(m_shelf).keys(),
             QStringList({QStringLiteral(".shelf_metadata.json"), QStringLiteral("report.txt")}));
}

void FileShelfTest::copiesRunOffTheGuiThreadAndJoinInDropOrder() {
    auto manager = makeManager();
    QSignalSpy itemsChanged(manager.get(), &FileShelfManager::itemsChanged);
    // 8 << 20 is 8 MiB of "x".
    const QString big = source(QStringLiteral("big.bin"), QByteArray(8 << 20, 'x'));
    const QString small = source(QStringLiteral("small.txt"), "s");

    // The web address between the two files is skipped. receiveDrop returns true because the drop
    // holds local files.
    QVERIFY(manager->receiveDrop({QUrl::fromLocalFile(big), QUrl(QStringLiteral("https://a.b/c")),
                                  QUrl::fromLocalFile(small)}));
    // Nothing has been copied on this thread yet.
    QCOMPARE(manager->pendingCopies(), 2);
    QVERIFY(manager->items().isEmpty());

    QTRY_COMPARE(manager->pendingCopies(), 0);
    // Items join in drop order, whichever copy finishes first.
    QCOMPARE(names(manager->items()), QStringList({"big.bin", "small.txt"}));
    QCOMPARE(manager->items().first().size, 8 << 20);
    // One itemsChanged signal for each copy that joins.
    QCOMPARE(itemsChanged.count(), 2);
    // A drop with no local file is refused.
    QVERIFY(!manager->receiveDrop({QUrl(QStringLiteral("https://a.b/c"))}));
}

void FileShelfTest::shelfHoldsAtMostTwentyItems() {
    auto manager = makeManager();
    QList<QUrl> drop;
    // 22 files named f00 to f21, zero-padded to two digits.
    for (int i = 0; i < 22; ++i)
        drop << QUrl::fromLocalFile(
            source(QStringLiteral("f%1.txt").arg(i, 2, 10, QChar(u'0')), "x"));
    LogCapture log;
    manager->receiveDrop(drop);
    // Only 20 copies start: the cap is applied when the drop is received, so f20 and f21 are never
    // copied.
    QCOMPARE(manager->pendingCopies(), FileShelfManager::defaultMaxItems);
    QTRY_COMPARE(manager->pendingCopies(), 0);

    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("f%1.txt").arg(i, 2, 10, QChar(u'0'));
    QCOMPARE(names(manager->items()), expected);
    QVERIFY(!QFileInfo::exists(QDir(m_shelf).filePath(QStringLiteral("f20.txt"))));
    QVERIFY(!QFileInfo::exists(QDir(m_shelf).filePath(QStringLiteral("f21.txt"))));
    // Going over the cap is not logged as a failure.
    QVERIFY(log.messages(kCategory).isEmpty());

    // A full shelf ignores even a name it already holds; one removal makes room.
    const QUuid firstID = manager->items().first().id;
    // f00.txt is already kept, yet on a full shelf it is not copied again, and the first item
    // keeps its ID.
    addAndWait(*manager, QDir(m_sources).filePath(QStringLiteral("f00.txt")));
    QCOMPARE(manager->items().first().id, firstID);
    manager->removeFile(manager->items().first());
    // The removal frees one place, so f21 joins at the end.
    addAndWait(*manager, QDir(m_sources).filePath(QStringLiteral("f21.txt")));
    QCOMPARE(manager->items().size(), 20);
    QCOMPARE(manager->items().last().name, QStringLiteral("f21.txt"));
}

void FileShelfTest::capAndLifeFollowTheSettings_data() {
    QTest::addColumn<double>("storedCap");   // NaN: not stored
    QTest::addColumn<double>("storedHours"); // NaN: not stored
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("hours");
    const double none = std::nan("");
    // Nothing stored gives the defaults of 20 items and 24 hours.
    QTest::newRow("nothing stored") << none << none << 20 << 24;
    QTest::newRow("the page's ends") << 5.0 << 72.0 << 5 << 72;
    // Zero or negative stored values fall back to 20 items and 24 hours.
    QTest::newRow("zero and less mean the default") << 0.0 << -3.0 << 20 << 24;
    // Oversized values are clamped to 50 items and 72 hours.
    QTest::newRow("too large") << 400.0 << 1e300 << 50 << 72;
    // A cap of 2 is raised to 5, while half an hour becomes 1 hour.
    QTest::newRow("below the page's range") << 2.0 << 0.5 << 5 << 1;
}

void FileShelfTest::capAndLifeFollowTheSettings() {
    QFETCH(double, storedCap);
    QFETCH(double, storedHours);
    QFETCH(int, cap);
    QFETCH(int, hours);
    if (!std::isnan(storedCap))
        m_defaults->setDouble(FileShelfManager::maxItemsKey, storedCap);
    if (!std::isnan(storedHours))
        m_defaults->setDouble(FileShelfManager::retentionHoursKey, storedHours);

    auto manager = makeManager();
    QList<QUrl> drop;
    // cap + 2 files, so two are always beyond the cap.
    for (int i = 0; i < cap + 2; ++i)
        drop << QUrl::fromLocalFile(source(QStringLiteral("f%1.txt").arg(i), "x"));
    manager->receiveDrop(drop);
    QTRY_COMPARE(manager->pendingCopies(), 0);
    QCOMPARE(manager->items().size(), cap);
    QCOMPARE(manager->items().first().expiresAt, kStart.addSecs(qint64(hours) * 3600));

    // Kept until its own time is up, and no longer.
    m_now = kStart.addSecs(qint64(hours) * 3600);
    manager->cleanupExpired();
    QCOMPARE(manager->items().size(), cap);
    m_now = m_now.addSecs(1);
    manager->cleanupExpired();
    QVERIFY(manager->items().isEmpty());
}

void FileShelfTest::settingsAreReadAtEachDrop() {
    auto manager = makeManager();
    for (int i = 0; i < 6; ++i)
        addAndWait(*manager, source(QStringLiteral("f%1.txt").arg(i), "x"));
    QCOMPARE(manager->items().size(), 6);

    // Lowered below what the shelf holds: later drops wait for room, and
    // nothing already kept is thrown away.
    m_defaults->setDouble(FileShelfManager::maxItemsKey, 5);
    // late.txt is not added, because 6 items already exceed the new cap of 5.
    addAndWait(*manager, source(QStringLiteral("late.txt"), "x"));
    QCOMPARE(manager->items().size(), 6);
    m_defaults->setDouble(FileShelfManager::maxItemsKey, 7);
    m_defaults->setDouble(FileShelfManager::retentionHoursKey, 72);
    // Dropped again after the cap is raised to 7, late.txt joins and is given 72 hours.
    addAndWait(*manager, QDir(m_sources).filePath(QStringLiteral("late.txt")));
    QCOMPARE(manager->items().size(), 7);
    QCOMPARE(manager->items().last().expiresAt, kStart.addSecs(72 * 3600));
    // Copies made before keep the life they were given.
    QCOMPARE(manager->items().first().expiresAt, kStart.addSecs(24 * 3600));
    // At 25 hours the six items with 24 hours are past expiry, while late.txt is kept until 72.
    m_now = kStart.addSecs(25 * 3600);
    manager->cleanupExpired();
    QCOMPARE(names(manager->items()), QStringList{"late.txt"});
}

void FileShelfTest::overlongListLoadsTheNewestUpToTheCap() {
    // Real time in whole milliseconds and UTC. The list is loaded in the constructor, before
    // setClock, so the entries are dated around the real time.
    const QDateTime start =
        QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), QTimeZone::utc());
    QList<QByteArray> entries;
    for (int i = 0; i < 200; ++i) {
        const QString path =
            QDir(m_shelf).filePath(QStringLiteral("f%1.txt").arg(i, 3, 10, QChar(u'0')));
        writeFile(path, "x");
        // Stored oldest first, as the shelf writes it; two entries share a moment.
        const QDateTime added = start.addSecs(-3600 + (i == 199 ? 180 : i));
        entries << ShelfItemMetadata{path, added, added.addSecs(24 * 3600)}.toJson();
    }
    const QString list = QDir(m_shelf).filePath(QStringLiteral(".shelf_metadata.json"));
    writeFile(list, JsonCodec::array(entries));

    auto manager = makeManager();
    QStringList newest;
    for (int i = 180; i < 200; ++i)
        newest << QStringLiteral("f%1.txt").arg(i, 3, 10, QChar(u'0'));
    // The twenty newest by addedAt, listed in stored order: f180 to f198 at offsets 180 to 198,
    // plus f199, which ties with f180 at 180.
    QCOMPARE(names(manager->items()), newest);
    // The copies left out stay where they are.
    QVERIFY(QFileInfo::exists(QDir(m_shelf).filePath(QStringLiteral("f000.txt"))));

    // Full, so a drop waits; one removal makes room, as on any full shelf.
    m_now = start;
    // 20 items are already kept, so new.txt is not added.
    addAndWait(*manager, source(QStringLiteral("new.txt"), "x"));
    QCOMPARE(manager->items().size(), 20);
    manager->removeFile(manager->items().first());
    addAndWait(*manager, QDir(m_sources).filePath(QStringLiteral("new.txt")));
    QCOMPARE(manager->items().size(), 20);
    QCOMPARE(manager->items().last().name, QStringLiteral("new.txt"));

    // A lower cap loads fewer; the entry stored last is older than these.
    m_defaults->setDouble(FileShelfManager::maxItemsKey, 5);
    // Restores the 200 entries, because the removal and the add above rewrote the list.
    writeFile(list, JsonCodec::array(entries));
    // Assigning destroys the previous manager before the new one keeps its place.
    manager = makeManager();
    // With a cap of 5, offsets 198 down to 194 are the newest, and f199 at 180 is older than all
    // of them.
    QCOMPARE(names(manager->items()),
             (QStringList{"f194.txt", "f195.txt", "f196.txt", "f197.txt", "f198.txt"}));
}

void FileShelfTest::sameNameReplacesTheEarlierCopy() {
    auto manager = makeManager();
    addAndWait(*manager, source(QStringLiteral("a.txt"), "one"));
    addAndWait(*manager, source(QStringLiteral("b.txt"), "bee"));
    const QUuid firstID = manager->items().first().id;

    // An hour later, a different file with the same name is dropped.
    m_now = kStart.addSecs(3600);
    const QString other = m_dir->filePath(QStringLiteral("elsewhere/a.txt"));
    writeFile(other, "second");
    addAndWait(*manager, other);

    // The replacement moves to the end with a new ID and new times, and its copy holds the new
    // content under the same name.
    QCOMPARE(names(manager->items()), QStringList({"b.txt", "a.txt"}));
    const ShelfItem replaced = manager->items().last();
    QVERIFY(replaced.id != firstID);
    QCOMPARE(replaced.addedAt, m_now);
    QCOMPARE(replaced.expiresAt, m_now.addSecs(24 * 3600));
    QCOMPARE(readFile(replaced.url.toLocalFile()), QByteArray("second"));
    // The source of the first drop is left untouched.
    QCOMPARE(readFile(QDir(m_sources).filePath(QStringLiteral("a.txt"))), QByteArray("one"));

    // A copy that fails keeps the earlier copy of that name. (Reading the
    // process's own memory file from its start fails, even for root.)
    const QString unreadable = m_dir->filePath(QStringLiteral("broken/b.txt"));
    QDir().mkpath(QFileInfo(unreadable).absolutePath());
    // The link makes the dropped b.txt a path whose read fails.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
    LogCapture log;
    addAndWait(*manager, unreadable);
    // Exactly one failure line is logged for the failed copy.
    QCOMPARE(log.messages(kCategory).size(), 1);
    QVERIFY(log.messages(kCategory).first().startsWith(QStringLiteral("Failed to copy file: ")));
    QCOMPARE(names(manager->items()), QStringList({"b.txt", "a.txt"}));
    // The first item is still the earlier b.txt, holding "bee".
    QCOMPARE(readFile(manager->items().first().url.toLocalFile()), QByteArray("bee"));
}

void FileShelfTest::emptyFileLeavesNothing() {
    auto manager = makeManager();
    LogCapture log;
    addAndWait(*manager, source(QStringLiteral("empty.txt"), ""));
    // The empty copy is logged and deleted. No list file is written either, as the empty snapshot
    // shows.
    QCOMPARE(log.messages(kCategory), QStringList{kZeroByteLine});
    QVERIFY(manager->items().isEmpty());
    QVERIFY(snapshot(m_shelf).isEmpty());
}

void FileShelfTest::folderIsCopiedWithItsLinksAsLinks() {
    auto manager = makeManager();
    const QString folder = QDir(m_sources).filePath(QStringLiteral("project"));
    writeFile(folder + QStringLiteral("/notes/todo.md"), "- ship");
    const QString outside = source(QStringLiteral("outside.txt"), "outside");
    // link.txt points outside the dropped folder, to outside.txt.
    QVERIFY(QFile::link(outside, folder + QStringLiteral("/link.txt")));
    // A link to a folder above would make a loop if it were followed.
    QVERIFY(QFile::link(m_sources, folder + QStringLiteral("/up")));

    addAndWait(*manager, folder);
    QCOMPARE(names(manager->items()), QStringList{"project"});
    // A folder's size is checked only to be above zero.
    QVERIFY(manager->items().first().size > 0);
    const QString copy = QDir(m_shelf).filePath(QStringLiteral("project"));
    QCOMPARE(readFile(copy + QStringLiteral("/notes/todo.md")), QByteArray("- ship"));
    QVERIFY(QFileInfo(copy + QStringLiteral("/link.txt")).isSymLink());
    // Both links stay links in the copy, so neither outside.txt nor the parent folder is copied
    // into the shelf.
    QVERIFY(QFileInfo(copy + QStringLiteral("/up")).isSymLink());

    // Removing the folder copy deletes the links, never what they point at.
    manager->removeFile(manager->items().first());
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(readFile(outside), QByteArray("outside"));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/notes/todo.md")));
}

void FileShelfTest::resultAfterStopIsDropped() {
    auto manager = makeManager();
    // A 1 MiB copy begins, and stop is called before the event loop can let it join.
    manager->start();
    manager->addFile(
        QUrl::fromLocalFile(source(QStringLiteral("late.bin"), QByteArray(1 << 20, 'l'))));
    manager->stop();
    // Once the copy's worker returns, nothing remains in the shelf folder, not even a list or a
    // staging folder.
    QTRY_COMPARE(manager->pendingCopies(), 0);
    QVERIFY(manager->items().isEmpty());
    QVERIFY(snapshot(m_shelf).isEmpty());

    // A drop after the stop is a new request and is kept.
    addAndWait(*manager, QDir(m_sources).filePath(QStringLiteral("late.bin")));
    QCOMPARE(names(manager->items()), QStringList{"late.bin"});
}

void FileShelfTest::copiesArePrivateFromTheirFirstByte_data() {
    QTest::addColumn<bool>("folder");
    QTest::newRow("file") << false;
    QTest::newRow("folder") << true;
}

void FileShelfTest::copiesArePrivateFromTheirFirstByte() {
    QFETCH(bool, folder);
    // A file only its owner may read, large enough (and sparse, so it takes no
    // room) that its copy is still under way when it is looked at.
    const QString dropped = QDir(m_sources).filePath(folder ? "album" : "big.bin");
    const QString big = folder ? QDir(dropped).filePath("big.bin") : dropped;
    QVERIFY(QDir().mkpath(QFileInfo(big).absolutePath()));
    {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Resizing an empty file makes a sparse file of 1 GiB (1 << 30 bytes).
        QVERIFY(file.resize(qint64(1) << 30));
    }
    // 0600: only the owner may read or write it.
    QVERIFY(QFile::setPermissions(big, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The dropped folder gets 0705, readable by others, so the checks below show the copy does not
    // take over the source's mode.
    if (folder)
        QVERIFY(QFile::setPermissions(dropped, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));

    // A shelf folder that an earlier version left open to others is closed.
    QVERIFY(QDir().mkpath(m_shelf));
    // The shelf is opened to 0705 before the manager is made.
    QVERIFY(QFile::setPermissions(m_shelf, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther));
    auto manager = makeManager();
    // Making the manager tightens the shelf folder to 0700.
    QCOMPARE(modeOf(m_shelf), 0700);
    manager->addFile(QUrl::fromLocalFile(dropped));
    // The staging folder, where copies are written before they join the shelf.
    const QString staging = QDir(m_shelf).filePath(FileShelfManager::reservedPrefix + "incoming");
    QCOMPARE(modeOf(staging), 0700);
    // Waits for the first entry in staging, which is the copy still being written.
    const QStringList copies = firstEntries(staging);
    QCOMPARE(copies.size(), 1);
    // 0600 for a file and 0700 for a folder while the copy is still under way.
    QCOMPARE(modeOf(QDir(staging).filePath(copies.first())), folder ? 0700 : 0600);

    // Stopping discards the unfinished copy. pendingCopies reaches zero once its worker returns.
    manager->stop();
    QTRY_COMPARE(manager->pendingCopies(), 0);
    QVERIFY(manager->items().isEmpty());
}

void FileShelfTest::sweepRemovesOnlyExpiredItems() {
    auto manager = makeManager();
    addAndWait(*manager, source(QStringLiteral("old.txt"), "old"));
    m_now = kStart.addSecs(2 * 3600);
    addAndWait(*manager, source(QStringLiteral("new.txt"), "new"));

    // Nothing expired: the list file is not written.
    QFile::remove(manager->metadataPath());
    m_now = kStart.addSecs(24 * 3600); // exactly at expiry is not yet past it
    manager->cleanupExpired();
    QCOMPARE(manager->items().size(), 2);
    QVERIFY(!QFileInfo::exists(manager->metadataPath()));

    m_now = kStart.addSecs(25 * 3600);
    // The spy starts after the sweep that removed nothing.
    QSignalSpy itemsChanged(manager.get(), &FileShelfManager::itemsChanged);
    manager->cleanupExpired();
    QCOMPARE(names(manager->items()), QStringList{"new.txt"});
    // Exactly one itemsChanged signal for this sweep.
    QCOMPARE(itemsChanged.count(), 1);
    QVERIFY(!QFileInfo::exists(QDir(m_shelf).filePath(QStringLiteral("old.txt"))));
    QVERIFY(QFileInfo::exists(QDir(m_shelf).filePath(QStringLiteral("new.txt"))));
    const QByteArray list = readFile(manager->metadataPath());
    QVERIFY(list.contains("new.txt"));
    // The list is rewritten without the swept item.
    QVERIFY(!list.contains("old.txt"));
}

void FileShelfTest::startSchedulesOneSweepTimer() {
    auto manager = makeManager();
    addAndWait(*manager, source(QStringLiteral("a.txt"), "a"));
    // No timer exists before start is called.
    QCOMPARE(manager->cleanupTimer(), nullptr);

    // Two days on, a.txt is past its 24 hours.
    m_now = kStart.addDays(2);
    // Switched off, the shelf neither sweeps nor schedules a sweep.
    manager->setIsEnabled(false);
    manager->start();
    QCOMPARE(manager->items().size(), 1);
    QCOMPARE(manager->cleanupTimer(), nullptr);
    manager->setIsEnabled(true);
    manager->start();
    QVERIFY(manager->items().isEmpty()); // swept at once
    QVERIFY(manager->cleanupTimer());
    QVERIFY(manager->cleanupTimer()->isActive());
    // The shelf sweeps every 300 seconds, five minutes.
    QCOMPARE(manager->cleanupTimer()->interval(), 300 * 1000);

    // A second start leaves one timer, not two.
    manager->start();
    QCOMPARE(manager->findChildren<QTimer*>().size(), 1);
    manager->stop();
    // stop deletes the timer, so no QTimer child remains.
    QCOMPARE(manager->cleanupTimer(), nullptr);
    QVERIFY(manager->findChildren<QTimer*>().isEmpty());
}

void FileShelfTest::removeDeletesOnlyAKeptItemsCopy() {
    auto manager = makeManager();
    addAndWait(*manager, source(QStringLiteral("a.txt"), "a"));
    addAndWait(*manager, source(QStringLiteral("b.txt"), "b"));
    // Kept so it can be removed later, after its copy has been replaced.
    const ShelfItem staleA = manager->items().first();

    // Removing an item whose copy is already gone still takes it off the list.
    QFile::remove(manager->items().last().url.toLocalFile());
    manager->removeFile(manager->items().last());
    QCOMPARE(names(manager->items()), QStringList{"a.txt"});
    QVERIFY(!readFile(manager->metadataPath()).contains("b.txt"));

    // A view still holding the replaced item does not delete the new copy.
    writeFile(m_dir->filePath(QStringLiteral("again/a.txt")), "newer");
    addAndWait(*manager, m_dir->filePath(QStringLiteral("again/a.txt")));
    // staleA carries the replaced item's ID, so nothing is removed and the new copy at the same
    // path survives.
    manager->removeFile(staleA);
    QCOMPARE(names(manager->items()), QStringList{"a.txt"});
    QCOMPARE(readFile(QDir(m_shelf).filePath(QStringLiteral("a.txt"))), QByteArray("newer"));

    // An item that claims a copy outside the shelf deletes nothing.
    ShelfItem forged = manager->items().first();
    const QString victim = source(QStringLiteral("victim.txt"), "mine");
    forged.url = QUrl::fromLocalFile(victim);
    // The forged item shares the kept item's ID, so the entry leaves the list, yet the file it
    // names outside the shelf is not deleted.
    manager->removeFile(forged);
    QVERIFY(manager->items().isEmpty());
    QCOMPARE(readFile(victim), QByteArray("mine"));
}

void FileShelfTest::restoreSkipsMissingExpiredAndForeignEntries() {
    // The list is read as the manager is made, on the real clock.
    const QDateTime start =
        QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), QTimeZone::utc());
    QDir().mkpath(m_shelf);
    const QString live = QDir(m_shelf).filePath(QStringLiteral("live.txt"));
    const QString expired = QDir(m_shelf).filePath(QStringLiteral("expired.txt"));
    const QString missing = QDir(m_shelf).filePath(QStringLiteral("missing.txt"));
    const QString foreign = source(QStringLiteral("foreign.txt"), "not the shelf's");
    // A path that starts in the shelf but climbs out of it with ".." to the foreign file in
    // sources.
    const QString traversal = m_shelf + QStringLiteral("/../../sources/foreign.txt");
    writeFile(live, "live");
    writeFile(expired, "expired");
    const QDateTime added = start.addSecs(-3600);
    const QDateTime later = start.addSecs(3600);
    const QDateTime past = start.addSecs(-60);
    auto entry = [](const QString& path, const QDateTime& addedAt, const QDateTime& expiresAt) {
        return ShelfItemMetadata{path, addedAt, expiresAt}.toJson();
    };
    // The entries in order are: a missing copy, a foreign file, the traversal, live twice, an
    // expired copy, and the list file itself.
    writeFile(
        QDir(m_shelf).filePath(QStringLiteral(".shelf_metadata.json")),
        JsonCodec::array(QList<QByteArray>{
            entry(missing, added, later), entry(foreign, added, past),
            entry(traversal, added, past), entry(live, added, later), entry(live, added, later),
            entry(expired, added, past),
            entry(QDir(m_shelf).filePath(QStringLiteral(".shelf_metadata.json")), added, past)}));
    const QByteArray stored =
        readFile(QDir(m_shelf).filePath(QStringLiteral(".shelf_metadata.json")));

    auto manager = makeManager();
    // live.txt appears once, so the duplicate entry is dropped.
    QCOMPARE(names(manager->items()), QStringList{"live.txt"});
    QCOMPARE(manager->items().first().addedAt, added);
    QCOMPARE(manager->items().first().expiresAt, later);
    // The size, 4 bytes for "live", is read from disk.
    QCOMPARE(manager->items().first().size, 4);
    // Loading writes nothing; an expired copy goes, files outside the shelf stay.
    QCOMPARE(readFile(manager->metadataPath()), stored);
    // The expired copy inside the shelf is deleted on load.
    QVERIFY(!QFileInfo::exists(expired));
    QCOMPARE(readFile(foreign), QByteArray("not the shelf's"));

    // Sweeping and removing later never reach the refused entries either.
    m_now = start.addDays(3);
    manager->cleanupExpired();
    QVERIFY(manager->items().isEmpty());
    QCOMPARE(readFile(foreign), QByteArray("not the shelf's"));
    QVERIFY(!QFileInfo::exists(live));
}

void FileShelfTest::unreadableListIsMovedAsideAndKept_data() {
    QTest::addColumn<QByteArray>("content");
    // The urlPath field shared by the malformed lists below.
    const QByteArray path = "\"urlPath\":\"\\/tmp\\/x\"";
    QTest::newRow("element without expiresAt") << "[{" + path + ",\"addedAt\":1}]";
    QTest::newRow("date of the wrong type") << "[{" + path + ",\"addedAt\":1,\"expiresAt\":\"1\"}]";
    // An object where an array is expected.
    QTest::newRow("not an array") << "{" + path + ",\"addedAt\":1,\"expiresAt\":2}";
    // JSON that is cut off.
    QTest::newRow("not JSON") << QByteArray("[{\"urlPath\":");
}

void FileShelfTest::unreadableListIsMovedAsideAndKept() {
    QFETCH(QByteArray, content);
    const QString list = QDir(m_shelf).filePath(QStringLiteral(".shelf_metadata.json"));
    writeFile(list, content);

    auto manager = makeManager();
    // Nothing is loaded from an unreadable list.
    QVERIFY(manager->items().isEmpty());
    // The list is renamed with an ".unreadable-" suffix rather than deleted.
    const QStringList aside = QDir(m_shelf).entryList(
        {QStringLiteral(".shelf_metadata.json.unreadable-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(QDir(m_shelf).filePath(aside.first())), content);

    // A later add writes a fresh list and leaves the moved-aside file as it was.
    addAndWait(*manager, source(QStringLiteral("new.txt"), "n"));
    QVERIFY(readFile(list).contains("new.txt"));
    QCOMPARE(readFile(QDir(m_shelf).filePath(aside.first())), content);
}

void FileShelfTest::dangerousDropsChangeNothing_data() {
    QTest::addColumn<QString>("kind");
    // reported tells whether the refusal logs a "Failed to copy file" line. Web and empty
    // addresses are skipped without one.
    QTest::addColumn<bool>("reported");
    QTest::newRow("file named like the list") << "listName" << true;
    QTest::newRow("file named like a list moved aside") << "asideName" << true;
    QTest::newRow("the list itself") << "listItself" << true;
    QTest::newRow("a kept copy dropped back") << "keptCopy" << true;
    QTest::newRow("a link to a kept copy") << "linkToCopy" << true;
    QTest::newRow("the shelf folder") << "shelf" << true;
    QTest::newRow("a folder that contains the shelf") << "ancestor" << true;
    QTest::newRow("the root folder") << "root" << true;
    QTest::newRow("a path ending in ..") << "dotDot" << true;
    QTest::newRow("a missing file") << "missing" << true;
    QTest::newRow("a named pipe") << "pipe" << true;
    QTest::newRow("a web address") << "web" << false;
    QTest::newRow("an empty address") << "empty" << false;
}

void FileShelfTest::dangerousDropsChangeNothing() {
    QFETCH(QString, kind);
    QFETCH(bool, reported);
    auto manager = makeManager();
    // A kept copy and a list exist, so each refusal can be checked against them.
    addAndWait(*manager, source(QStringLiteral("keep.txt"), "keep"));
    const QString kept = manager->items().first().url.toLocalFile();
    const QString list = manager->metadataPath();

    QUrl url;
    if (kind == u"listName") {
        url = QUrl::fromLocalFile(source(QStringLiteral(".shelf_metadata.json"), "[]"));
    } else if (kind == u"asideName") {
        // A moved-aside list holding user data is already on the shelf, and a file with the same
        // name is then dropped.
        writeFile(list + QStringLiteral(".unreadable-20240101-000000"), "user data");
        url = QUrl::fromLocalFile(
            source(QStringLiteral(".shelf_metadata.json.unreadable-20240101-000000"), "x"));
    } else if (kind == u"listItself") {
        url = QUrl::fromLocalFile(list);
    } else if (kind == u"keptCopy") {
        url = QUrl::fromLocalFile(kept);
    } else if (kind == u"linkToCopy") {
        const QString link = QDir(m_sources).filePath(QStringLiteral("keep.txt.link"));
        QVERIFY(QFile::link(kept, link));
        url = QUrl::fromLocalFile(link);
    } else if (kind == u"shelf") {
        url = QUrl::fromLocalFile(m_shelf);
    } else if (kind == u"ancestor") {
        url = QUrl::fromLocalFile(m_dir->path());
    } else if (kind == u"root") {
        url = QUrl(QStringLiteral("file:///"));
    } else if (kind == u"dotDot") {
        // This resolves to the temporary folder, which contains the shelf.
        url = QUrl::fromLocalFile(m_sources + QStringLiteral("/.."));
    } else if (kind == u"missing") {
        url = QUrl::fromLocalFile(QDir(m_sources).filePath(QStringLiteral("gone.txt")));
    } else if (kind == u"pipe") {
        const QString pipe = QDir(m_sources).filePath(QStringLiteral("pipe"));
        // A named pipe (FIFO) with mode 0600 in sources.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        url = QUrl::fromLocalFile(pipe);
    } else if (kind == u"web") {
        url = QUrl(QStringLiteral("https://example.com/keep.txt"));
    }
    // For "empty", url stays a default, empty QUrl.
    const QMap<QString, QByteArray> shelfBefore = snapshot(m_shelf);
    const QMap<QString, QByteArray> sourcesBefore = snapshot(m_sources);
    const QList<ShelfItem> itemsBefore = manager->items();

    LogCapture log;
    manager->addFile(url);
    // The refusal still goes through the copy machinery, so the test waits for it to settle.
    QTRY_COMPARE(manager->pendingCopies(), 0);

    QCOMPARE(manager->items(), itemsBefore);
    QCOMPARE(snapshot(m_shelf), shelfBefore);
    QCOMPARE(snapshot(m_sources), sourcesBefore);
    const QStringList lines = log.messages(kCategory);
    if (reported) {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Failed to copy file: ")),
                 qPrintable(lines.first()));
    } else {
        // Unreported kinds must log no failure line. Other lines are allowed.
        QVERIFY(lines.filter(QStringLiteral("Failed")).isEmpty());
    }
}

void FileShelfTest::stagingThatIsNoFolderOfOursIsMovedAside_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a folder of the user's") << "folder link";
    QTest::newRow("link that points nowhere") << "dangling link";
    QTest::newRow("a file") << "file";
}

void FileShelfTest::stagingThatIsNoFolderOfOursIsMovedAside() {
    QFETCH(QString, kind);
    // A folder of the user's, with a subfolder, that must survive every start,
    // drop and exit of the shelf.
    const QString mine = m_dir->filePath(QStringLiteral("Documents"));
    writeFile(mine + QStringLiteral("/thesis.tex"), "chapter one");
    writeFile(mine + QStringLiteral("/figures/plot.png"), "png");
    const QMap<QString, QByteArray> before = snapshot(mine);
    // The staging path that plant occupies with a link or a file.
    const QString staging = QDir(m_shelf).filePath(QStringLiteral(".shelf_incoming"));
    const auto plant = [&] {
        QDir().mkpath(m_shelf);
        if (kind == "folder link")
            QVERIFY(QFile::link(mine, staging));
        else if (kind == "dangling link")
            QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("gone")), staging));
        else
            writeFile(staging, "not a folder");
    };
    // Moved-aside staging entries carry a ".moved-aside-" suffix.
    const auto movedAside = [&] {
        return QDir(m_shelf).entryList({QStringLiteral(".shelf_incoming.moved-aside-*")},
                                       QDir::AllEntries | QDir::Hidden | QDir::System);
    };

    plant();
    LogCapture log;
    // Making the manager moves the planted entry aside and logs it.
    auto manager = makeManager();
    QCOMPARE(snapshot(mine), before);
    QCOMPARE(movedAside().size(), 1);
    // Staging is no longer a link, so nothing is written through it into the user's folder.
    QVERIFY(!QFileInfo(staging).isSymLink());
    QVERIFY(!log.messages(kCategory).isEmpty());

    // Put back while the shelf runs: a drop moves it aside again and copies
    // in a folder of its own.
    plant();
    addAndWait(*manager, source(QStringLiteral("a.txt"), "a"));
    QCOMPARE(names(manager->items()), QStringList{"a.txt"});
    QCOMPARE(snapshot(mine), before);
    QCOMPARE(movedAside().size(), 2);

    // And at exit.
    plant();
    // Destroying the manager moves a planted entry aside too.
    manager.reset();
    QCOMPARE(snapshot(mine), before);
    QCOMPARE(movedAside().size(), 3);
}

void FileShelfTest::mimeFileTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<QString>("type");
    QTest::newRow("text") << "notes.txt" << false << "text/plain";
    QTest::newRow("picture") << "photo.png" << false << "image/png";
    // An unknown extension gives no type, which compares as empty.
    QTest::newRow("unknown extension") << "blob.zqxw" << false << "";
    QTest::newRow("folder") << "project" << true << "inode/directory";
}

void FileShelfTest::mimeFileTypes() {
    QFETCH(QString, name);
    QFETCH(bool, isFolder);
    QFETCH(QString, type);
    const QString path = QDir(m_sources).filePath(name);
    if (isFolder)
        QDir().mkpath(path);
    else
        writeFile(path, "\x01\x02");
    const MimeFileTypes types(Qt::gray);
    QCOMPARE(types.typeOf(path).value_or(QString()), type);
    // Every path gets some icon, even one with no known type.
    QVERIFY(!types.iconFor(path).isNull());
}

void FileShelfTest::typesShowTheThemesIcons() {
    const QString theme =
        QStringLiteral("icons/%1/index.theme").arg(MimeFileTypes::fallbackIconTheme);
    // Skipped where the fallback icon theme is not installed.
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation, theme).isEmpty())
        QSKIP("No icon theme is installed");
    // No desktop names a theme here: the installed one is found all the same.
    const MimeFileTypes types(Qt::gray);
    const QIcon pdf = types.iconFor(QDir(m_sources).filePath(QStringLiteral("Report.pdf")));
    const QIcon text = types.iconFor(QDir(m_sources).filePath(QStringLiteral("notes.txt")));
    QVERIFY2(QIcon::hasThemeIcon(pdf.name()), qPrintable(pdf.name()));
    QVERIFY2(QIcon::hasThemeIcon(text.name()), qPrintable(text.name()));
    // A PDF and a text file get different theme icons.
    QVERIFY(pdf.name() != text.name());
    // The PDF icon renders at 40 pixels.
    QVERIFY(!pdf.pixmap(40).isNull());
}

TARVELO_TEST_MAIN(FileShelfTest)
#include "tst_fileshelf.moc"
