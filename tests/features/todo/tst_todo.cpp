#include "features/todo/TodoManager.h"

#include "harness/HeldUntilSetAside.h"
#include "harness/TestEnvironment.h"
#include "support/AppFolder.h"
#include "support/JsonCodec.h"
#include "support/StoreWriter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Seconds after 2001-01-01 00:00:00 UTC of the first task; each later task is
// 1.25 s younger.
constexpr double kFirstSeconds = 726062400.5;

// Builds a valid id whose last two hex digits are `n` written as two decimal digits: 1 gives
// ...c0ff01 and 12 gives ...c0ff12. Only 0 to 99 keep the id at its proper length.
QUuid fixedID(int n) {
    return QUuid::fromString(
        QStringLiteral("7d44b2a0-1f3e-4c1a-9b0e-52a9d1c0ff%1").arg(n, 2, 10, QChar(u'0')));
}

// The form in which the file stores ids: upper case, without braces.
QByteArray upperID(int n) {
    return fixedID(n).toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

// A to-do store on its own file, with numbered ids and a clock that ticks 1.25 s per task.
struct Store {
    // Removed with all its files when the Store goes out of scope.
    QTemporaryDir dir;
    QString path = dir.filePath(TodoManager::fileName);
    // Counts ids handed out across every manager this Store opens.
    int madeIDs = 0;
    // Counts dates handed out across every manager this Store opens.
    int ticks = 0;

    // The counters live in the Store, so a second manager continues where the first stopped: after
    // two tasks the next id is fixedID(3) and its date is kFirstSeconds + 2.5.
    std::unique_ptr<TodoManager> open() {
        return std::make_unique<TodoManager>(
            path, [this] { return fixedID(++madeIDs); },
            [this] { return JsonCodec::dateFromReferenceSeconds(kFirstSeconds + 1.25 * ticks++); });
    }
    QByteArray bytes() const {
        QFile file(path);
        // A missing file reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QByteArray& content) const {
        QFile file(path);
        // A failed QVERIFY returns only from this helper; the test goes on and fails at its next
        // check.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    bool exists() const { return QFile::exists(path); }
    bool removeFile() const { return QFile::remove(path); }
    // Lists the files an unreadable store was moved to: the store's name followed by
    // ".unreadable-" and a suffix.
    QStringList setAside() const {
        return QDir(dir.path())
            .entryList({TodoManager::fileName + QStringLiteral(".unreadable-*")}, QDir::Files);
    }
};

// "title" for an open task, "title+" for a done one.
QStringList marks(const TodoManager& manager) {
    QStringList out;
    for (const TodoItem& item : manager.items())
        out.append(item.title + (item.isCompleted ? QStringLiteral("+") : QString()));
    return out;
}

} // namespace

class TodoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trimming_data();
    void trimming();
    void tasksKeepTheOrderOfAddition();
    void toggleFlipsByIdAndWritesEachTime();
    void toggleOfAnUnknownTaskDoesNothing();
    void removeKeepsOrderAndAlwaysWrites();
    void clearCompleted();
    void removeAndToggleTakeTheListsOwnElement();
    void storedListReadsBack();
    void unreadableFileIsSetAside_data();
    void unreadableFileIsSetAside();
    void unreadableFileWaitsUntilMovedAside();
    void noFileIsTheQuietFirstRun();
};

void TodoTest::trimming_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: nothing is added

    QTest::newRow("spaces and tabs")
        << QStringLiteral(" \t water plants \t ") << QStringLiteral("water plants");
    QTest::newRow("no-break space")
        << QStringLiteral("\u00a0pay rent\u00a0") << QStringLiteral("pay rent");
    QTest::newRow("trailing line break kept")
        << QStringLiteral("pay rent\n") << QStringLiteral("pay rent\n");
    // Whitespace alone adds no task and writes no file.
    QTest::newRow("only spaces and tabs") << QStringLiteral("  \t  ") << QString();
}

void TodoTest::trimming() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Store store;
    auto manager = store.open();

    manager->addItem(typed);

    if (stored.isEmpty()) {
        QVERIFY(manager->items().isEmpty());
        QVERIFY(!store.exists());
    } else {
        QCOMPARE(manager->items(),
                 (QList<TodoItem>{{fixedID(1), stored, false,
                                   JsonCodec::dateFromReferenceSeconds(kFirstSeconds)}}));
        // The exact bytes fix the key order, the upper-case id and the date as seconds after 2001;
        // JsonCodec::string escapes the title, so the kept line break shows as an escape.
        QCOMPARE(store.bytes(), "[{\"id\":\"" + upperID(1) +
                                    "\",\"title\":" + JsonCodec::string(stored) +
                                    ",\"isCompleted\":false,\"createdAt\":726062400.5}]");
    }
}

void TodoTest::tasksKeepTheOrderOfAddition() {
    Store store;
    auto manager = store.open();
    manager->addItem(QStringLiteral("first"));
    manager->addItem(QStringLiteral("read docs/intro"));
    // The second task flips; the first stays open, which shows that the list keeps insertion
    // order.
    manager->toggleItem(manager->items().at(1));

    QCOMPARE(marks(*manager),
             (QStringList{QStringLiteral("first"), QStringLiteral("read docs/intro+")}));
    // JSON output escapes the slash in the title; the second date is 726062400.5 + 1.25 =
    // 726062401.75.
    QCOMPARE(store.bytes(), "[{\"id\":\"" + upperID(1) +
                                "\",\"title\":\"first\",\"isCompleted\":false,"
                                "\"createdAt\":726062400.5},"
                                "{\"id\":\"" +
                                upperID(2) +
                                "\",\"title\":\"read docs\\/intro\",\"isCompleted\":true,"
                                "\"createdAt\":726062401.75}]");
}

void TodoTest::toggleFlipsByIdAndWritesEachTime() {
    Store store;
    auto manager = store.open();
    manager->addItem(QStringLiteral("a"));
    manager->addItem(QStringLiteral("b"));
    QSignalSpy changed(manager.get(), &TodoManager::itemsChanged);

    // A stale copy with another title and mark still flips the stored task.
    TodoItem stale = manager->items().at(1);
    stale.title = QStringLiteral("renamed elsewhere");
    stale.isCompleted = true;
    // Deleting the file before each toggle shows that the toggle rewrites it.
    QVERIFY(store.removeFile());
    // The stored task was open, so it becomes done; the stale copy's own mark plays no part.
    manager->toggleItem(stale);
    QCOMPARE(marks(*manager), (QStringList{QStringLiteral("a"), QStringLiteral("b+")}));
    QVERIFY(store.bytes().contains("\"isCompleted\":true"));

    QVERIFY(store.removeFile());
    manager->toggleItem(stale);
    QCOMPARE(marks(*manager), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(store.exists());
    QVERIFY(!store.bytes().contains("\"isCompleted\":true"));
    // One itemsChanged per toggle and none for anything else after the spy was made.
    QCOMPARE(changed.count(), 2);
}

void TodoTest::toggleOfAnUnknownTaskDoesNothing() {
    Store store;
    auto manager = store.open();
    manager->addItem(QStringLiteral("a"));
    const TodoItem gone = manager->items().first();
    manager->removeItem(gone);
    // With the file gone, any write would be seen as a new file.
    QVERIFY(store.removeFile());
    QSignalSpy changed(manager.get(), &TodoManager::itemsChanged);

    manager->toggleItem(gone);
    QVERIFY(manager->items().isEmpty());
    QVERIFY(!store.exists());
    // An unknown id writes nothing and signals nothing.
    QCOMPARE(changed.count(), 0);
}

void TodoTest::removeKeepsOrderAndAlwaysWrites() {
    Store store;
    auto manager = store.open();
    for (const char* title : {"a", "b", "c"})
        manager->addItem(QString::fromLatin1(title));
    const TodoItem b = manager->items().at(1);

    manager->removeItem(b);
    QCOMPARE(marks(*manager), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));

    QVERIFY(store.removeFile());
    // Removing an id that is no longer in the list still writes the file.
    manager->removeItem(b);
    QCOMPARE(marks(*manager), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QVERIFY(store.exists());
}

void TodoTest::clearCompleted() {
    Store store;
    auto manager = store.open();
    for (const char* title : {"a", "b", "c", "d"})
        manager->addItem(QString::fromLatin1(title));

    // No task done: the list stays, the file is still rewritten.
    QVERIFY(store.removeFile());
    manager->clearCompleted();
    QCOMPARE(marks(*manager), (QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                           QStringLiteral("c"), QStringLiteral("d")}));
    QVERIFY(store.exists());

    // Marks "b" and "d" done.
    manager->toggleItem(manager->items().at(1));
    manager->toggleItem(manager->items().at(3));
    manager->clearCompleted();
    QCOMPARE(marks(*manager), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    // "c" was the third task, so its date is 726062400.5 + 2 × 1.25 = 726062403, written without a
    // fraction.
    QCOMPARE(store.bytes(), "[{\"id\":\"" + upperID(1) +
                                "\",\"title\":\"a\",\"isCompleted\":false,"
                                "\"createdAt\":726062400.5},"
                                "{\"id\":\"" +
                                upperID(3) +
                                "\",\"title\":\"c\",\"isCompleted\":false,"
                                "\"createdAt\":726062403}]");
}

void TodoTest::removeAndToggleTakeTheListsOwnElement() {
    Store store;
    // The first and third entries share one id; the file is written by hand because the manager
    // itself never makes two tasks with one id.
    store.write(R"([{"id":"7D44B2A0-1F3E-4C1A-9B0E-52A9D1C0FF01","title":"twin",)"
                R"("isCompleted":false,"createdAt":1},)"
                R"({"id":"7D44B2A0-1F3E-4C1A-9B0E-52A9D1C0FF02","title":"single",)"
                R"("isCompleted":false,"createdAt":2},)"
                R"({"id":"7D44B2A0-1F3E-4C1A-9B0E-52A9D1C0FF01","title":"twin",)"
                R"("isCompleted":false,"createdAt":3}])");
    auto manager = store.open();

    // Toggling flips the first task with the id only.
    manager->toggleItem(manager->items().first());
    QCOMPARE(marks(*manager), (QStringList{QStringLiteral("twin+"), QStringLiteral("single"),
                                           QStringLiteral("twin")}));
    // Removing drops every task with the id, no other.
    manager->removeItem(manager->items().first());
    // Both entries with the shared id are gone, and the task with the other id stays.
    QCOMPARE(marks(*manager), QStringList{QStringLiteral("single")});
}

void TodoTest::storedListReadsBack() {
    Store store;
    QList<TodoItem> before;
    {
        auto manager = store.open();
        manager->addItem(QStringLiteral("open"));
        manager->addItem(QStringLiteral("done"));
        manager->toggleItem(manager->items().at(1));
        before = manager->items();
    }
    // Only the first group of each id is lowered, so the ids read back in mixed case.
    store.write(store.bytes().replace("7D44B2A0", "7d44b2a0")); // either letter case reads
    LogCapture log;
    // Reading back gives equal items, dates and done marks included, and logs nothing.
    QCOMPARE(store.open()->items(), before);
    QVERIFY(log.messages().isEmpty());
}

void TodoTest::unreadableFileIsSetAside_data() {
    QTest::addColumn<QByteArray>("content");
    const QByteArray good = R"({"id":"7D44B2A0-1F3E-4C1A-9B0E-52A9D1C0FF01","title":"keep me",)"
                            R"("isCompleted":false,"createdAt":1})";
    // Each row breaks the file in a different way; the first three are well-formed JSON of the
    // wrong shape.
    QTest::newRow("isCompleted a string")
        << "[" + good +
               R"(,{"id":"7D44B2A0-1F3E-4C1A-9B0E-52A9D1C0FF02","title":"x",)"
               R"("isCompleted":"true","createdAt":1}])";
    QTest::newRow("isCompleted missing")
        << "[" + good +
               R"(,{"id":"7D44B2A0-1F3E-4C1A-9B0E-52A9D1C0FF02","title":"x","createdAt":1}])";
    QTest::newRow("top level object") << good;
    QTest::newRow("truncated") << "[" + good.left(40);
}

void TodoTest::unreadableFileIsSetAside() {
    QFETCH(QByteArray, content);
    Store store;
    store.write(content);

    LogCapture log;
    auto manager = store.open();
    // One bad entry makes the whole file unreadable: the good "keep me" entry is not kept either.
    QVERIFY(manager->items().isEmpty());
    QCOMPARE(log.messages(QStringLiteral("TodoManager"))
                 .filter(QStringLiteral("Failed to load todo items: "))
                 .size(),
             1);
    // Exactly one set-aside file exists after the failed load.
    const QStringList aside = store.setAside();
    QCOMPARE(aside.size(), 1);

    manager->addItem(QStringLiteral("fresh"));
    manager->toggleItem(manager->items().first());
    QCOMPARE(marks(*manager), QStringList{QStringLiteral("fresh+")});
    // A second manager on the same path reads the list written after the failed load.
    QCOMPARE(marks(*store.open()), QStringList{QStringLiteral("fresh+")});

    QFile kept(QDir(store.dir.path()).filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The set-aside file holds the unreadable content byte for byte.
    QCOMPARE(kept.readAll(), content);
}

// An unreadable list in a folder that takes no changes at start: changes
// wait until the folder takes them and the list is moved aside first.
void TodoTest::unreadableFileWaitsUntilMovedAside() {
    Store store;
    const QByteArray old = R"([{"id":"7D44B2A0-1F3E-4C1A-9B0E-52A9D1C0FF01",)"
                           R"("title":"my important task","isCompleted":0,"createdAt":1}])";
    store.write(old);
    auto folder = std::make_unique<ReadOnlyFolder>(store.dir.path());
    // Where the folder cannot be made read-only, the case cannot be set up and the test is
    // skipped.
    if (!folder->holds())
        QSKIP("the folder cannot be made read-only here");
    auto manager = store.open();
    manager->addItem(QStringLiteral("new task"));
    manager->toggleItem(manager->items().first());
    StoreWriter* writer = manager->storeWriter();
    // The harness helper gets the writer, the store path, the locked folder and the old bytes it
    // expects to find set aside.
    checkHeldUntilSetAside(*writer, store.path, *folder, old);
    // The last check is reached only when the helper's own checks passed.
    if (QTest::currentTestFailed())
        return;
    // Once the folder takes changes again, the held changes reach the file: the new task, marked
    // done.
    QCOMPARE(marks(*store.open()), QStringList{QStringLiteral("new task+")});
}

void TodoTest::noFileIsTheQuietFirstRun() {
    Store store;
    LogCapture log;
    auto manager = store.open();
    QVERIFY(manager->items().isEmpty());
    QVERIFY(log.messages().isEmpty());
    // Opening with no file writes no file.
    QVERIFY(!store.exists());
    QCOMPARE(TodoManager().storagePath(), AppFolder::filePath(QStringLiteral("todo_items.json")));
}

TARVELO_TEST_MAIN(TodoTest)
#include "tst_todo.moc"
