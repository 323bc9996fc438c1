/*
 * Exercises the notes store against a real file in a temporary folder. Adding trims text and puts
 * the newest note first, and the file is rewritten as a compact JSON array with upper-case ids.
 * Reading back accepts any key order, extra keys and lower-case ids. Each test builds a Store,
 * which hands NotesManager an id generator and a clock it controls, so the ids and createdAt
 * values in the expected bytes are predictable. Unreadable files must be renamed aside with a
 * .unreadable- suffix and kept byte for byte. Failed writes, from a read-only folder or a file
 * size limit, must keep the last good file and be logged once.
 */
#include "features/notes/NotesManager.h"

#include "harness/FileSizeLimit.h"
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

// Seconds after 2001-01-01 00:00:00 UTC of the first note; each later note is
// 1.25 s younger.
constexpr double kFirstSeconds = 726062400.5;

// Builds the n-th test id by putting n, zero-padded to two digits, at the end of a fixed UUID
// text, so fixedID(7) ends in "07"; n must stay within 0 to 99 for the text to remain a
// well-formed UUID.
QUuid fixedID(int n) {
    // Lower-case text, so the store's upper-casing shows in the file.
    return QUuid::fromString(
        QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e%1").arg(n, 2, 10, QChar(u'0')));
}

// The form the store is expected to write: the same id without braces, upper-cased, as Latin-1
// bytes for comparing with file contents.
QByteArray upperID(int n) {
    return fixedID(n).toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

// A notes store on its own file, with numbered ids and a clock that ticks 1.25 s per note.
struct Store {
    // Declared before path, which is built from it, so the folder exists when path is initialised.
    QTemporaryDir dir;
    QString path = dir.filePath(NotesManager::fileName);
    // Ids handed out so far; the generator pre-increments, so the first note gets fixedID(1).
    int madeIDs = 0;
    // Clock reads so far; the clock post-increments, so the first note is stamped 726062400.5, the
    // second 726062401.75 and the third 726062403.0.
    int ticks = 0;

    // Each call makes a new manager on the same path that shares these counters, so a reopened
    // store keeps numbering where the last one stopped; the lambdas capture this, so the Store
    // must outlive every manager it opens.
    std::unique_ptr<NotesManager> open() {
        return std::make_unique<NotesManager>(
            path, [this] { return fixedID(++madeIDs); },
            [this] { return JsonCodec::dateFromReferenceSeconds(kFirstSeconds + 1.25 * ticks++); });
    }
    // Returns an empty array when the file cannot be opened, so a missing file reads as no bytes.
    QByteArray bytes() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole content; QVERIFY returns from this function only, so a failed open is
    // recorded but the caller carries on.
    void write(const QByteArray& content) const {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    bool exists() const { return QFile::exists(path); }
    // Names of files the store renamed aside: the notes file name followed by .unreadable- and any
    // suffix.
    QStringList setAside() const {
        return QDir(dir.path())
            .entryList({NotesManager::fileName + QStringLiteral(".unreadable-*")}, QDir::Files);
    }
};

// Texts of the manager's items in list order, newest first.
QStringList texts(const NotesManager& manager) {
    QStringList out;
    for (const NoteItem& item : manager.items())
        out.append(item.text);
    return out;
}

} // namespace

class NotesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trimming_data();
    void trimming();
    void newestFirstInListAndFile();
    void removeAndClearAlwaysWrite();
    void removeGoesByIdAlsoForAStoredNote();
    void storedListReadsBack();
    void readerIsLenientAboutCaseOrderAndExtras();
    void unreadableFileIsSetAside_data();
    void unreadableFileIsSetAside();
    void unreadableFileWaitsUntilMovedAside();
    void noFileIsTheQuietFirstRun();
    void fullDiskKeepsTheSavedListUntilSpaceReturns();
    void defaultFileLivesInTheApplicationFolder();
};

// Leading and trailing spaces, tabs, no-break and em spaces are trimmed, while line breaks and
// inner whitespace stay; in "\n  " only the spaces after the break go.
void NotesTest::trimming_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: nothing is added

    QTest::newRow("spaces") << QStringLiteral("  buy milk  ") << QStringLiteral("buy milk");
    QTest::newRow("tabs") << QStringLiteral("\t\tbuy milk\t") << QStringLiteral("buy milk");
    QTest::newRow("no-break and em spaces")
        << QStringLiteral("\u00a0buy\u2003") << QStringLiteral("buy");
    QTest::newRow("inside kept") << QStringLiteral(" a \t b ") << QStringLiteral("a \t b");
    QTest::newRow("trailing line break kept")
        << QStringLiteral("call back\n") << QStringLiteral("call back\n");
    QTest::newRow("line break then spaces") << QStringLiteral("\n  ") << QStringLiteral("\n");
    QTest::newRow("only spaces and tabs") << QStringLiteral(" \t \u00a0 ") << QString();
    QTest::newRow("empty") << QString() << QString();
}

// When trimming leaves nothing, the test expects no note, no itemsChanged signal and no file.
// Otherwise it expects one signal and a file whose only note has the first id and the first clock
// value.
void NotesTest::trimming() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Store store;
    auto manager = store.open();
    QSignalSpy changed(manager.get(), &NotesManager::itemsChanged);

    manager->addItem(typed);

    if (stored.isEmpty()) {
        QVERIFY(manager->items().isEmpty());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!store.exists());
    } else {
        QCOMPARE(texts(*manager), QStringList{stored});
        QCOMPARE(changed.count(), 1);
        // JsonCodec::string supplies the expected escaping, so the rows with line breaks compare
        // against the escaped form.
        QCOMPARE(store.bytes(), "[{\"id\":\"" + upperID(1) + "\",\"text\":" +
                                    JsonCodec::string(stored) + ",\"createdAt\":726062400.5}]");
    }
}

// Two adds show the newest note first, both in items() and in the written array, with slashes and
// quotes escaped by a backslash; the second createdAt is 726062400.5 + 1.25 = 726062401.75.
void NotesTest::newestFirstInListAndFile() {
    Store store;
    auto manager = store.open();
    manager->addItem(QStringLiteral("first"));
    manager->addItem(QStringLiteral("see https://example.org/a \"quoted\""));

    QCOMPARE(texts(*manager), (QStringList{QStringLiteral("see https://example.org/a \"quoted\""),
                                           QStringLiteral("first")}));
    // Compares the whole NoteItem, so the date must survive the conversion from reference seconds
    // unchanged.
    QCOMPARE(manager->items().at(1),
             (NoteItem{fixedID(1), QStringLiteral("first"),
                       JsonCodec::dateFromReferenceSeconds(kFirstSeconds)}));
    QCOMPARE(store.bytes(), "[{\"id\":\"" + upperID(2) +
                                "\",\"text\":\"see https:\\/\\/example.org\\/a \\\"quoted\\\"\","
                                "\"createdAt\":726062401.75},"
                                "{\"id\":\"" +
                                upperID(1) + "\",\"text\":\"first\",\"createdAt\":726062400.5}]");
}

// removeItem and clearAll must write the file even when nothing changed; deleting the file between
// calls is what makes that rewrite visible.
void NotesTest::removeAndClearAlwaysWrite() {
    Store store;
    auto manager = store.open();
    manager->addItem(QStringLiteral("one"));
    manager->addItem(QStringLiteral("two"));
    manager->addItem(QStringLiteral("three"));
    // A copy of the middle note, "two", kept so it can be removed a second time after it is gone.
    const NoteItem two = manager->items().at(1);

    manager->removeItem(two);
    QCOMPARE(texts(*manager), (QStringList{QStringLiteral("three"), QStringLiteral("one")}));

    // A note no longer in the list: nothing changes, the file is still rewritten.
    QFile::remove(store.path);
    manager->removeItem(two);
    QCOMPARE(texts(*manager), (QStringList{QStringLiteral("three"), QStringLiteral("one")}));
    QVERIFY(store.exists());
    QVERIFY(store.bytes().contains(upperID(1)) && store.bytes().contains(upperID(3)));

    manager->clearAll();
    QVERIFY(manager->items().isEmpty());
    QCOMPARE(store.bytes(), QByteArray("[]"));

    QFile::remove(store.path);
    // Created after the first clearAll, so it counts only the clear of an already empty list,
    // which still emits once.
    QSignalSpy changed(manager.get(), &NotesManager::itemsChanged);
    manager->clearAll();
    QCOMPARE(store.bytes(), QByteArray("[]"));
    QCOMPARE(changed.count(), 1);
}

// The file has two notes sharing one id. Removal goes by id, so both twins go together, and the
// note with the other id is written back with its createdAt of 2 unchanged.
void NotesTest::removeGoesByIdAlsoForAStoredNote() {
    Store store;
    store.write(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E01","text":"twin","createdAt":1},)"
                R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E02","text":"single","createdAt":2},)"
                R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E01","text":"twin","createdAt":3}])");
    auto manager = store.open();
    QCOMPARE(manager->items().size(), 3);

    // Handing over the list's own element: every note with its id goes, no other.
    manager->removeItem(manager->items().first());
    QCOMPARE(texts(*manager), QStringList{QStringLiteral("single")});
    QCOMPARE(store.bytes(),
             "[{\"id\":\"" + upperID(2) + "\",\"text\":\"single\",\"createdAt\":2}]");
}

// Items written by one manager must read back equal in a second manager, text with slash,
// backslash, quote and line break included, with nothing logged; the inner scope destroys the
// first manager before the second opens.
void NotesTest::storedListReadsBack() {
    Store store;
    QList<NoteItem> before;
    {
        auto manager = store.open();
        manager->addItem(QStringLiteral("older"));
        manager->addItem(QStringLiteral("newer /with\\ \"marks\"\nand a line"));
        before = manager->items();
    }
    LogCapture log;
    auto again = store.open();
    QCOMPARE(again->items(), before);
    QVERIFY(log.messages().isEmpty());
}

// Extra keys, any key order, a lower-case id and an integer createdAt are accepted, and trailing
// spaces in text are kept. On the next write the note comes back in the store's key order with its
// id upper-cased.
void NotesTest::readerIsLenientAboutCaseOrderAndExtras() {
    Store store;
    store.write(R"([ {"createdAt": 10, "colour": "red", "text": "as stored  ",
                      "id": "e621e1f8-c36c-495a-93fc-0c247a3e6e07"} ])");
    auto manager = store.open();
    QCOMPARE(manager->items().size(), 1);
    QCOMPARE(manager->items().first().id, fixedID(7));
    QCOMPARE(manager->items().first().text, QStringLiteral("as stored  "));

    manager->addItem(QStringLiteral("new"));
    QCOMPARE(store.bytes(), "[{\"id\":\"" + upperID(1) +
                                "\",\"text\":\"new\",\"createdAt\":726062400.5},"
                                "{\"id\":\"" +
                                upperID(7) + "\",\"text\":\"as stored  \",\"createdAt\":10}]");
}

// Each row must be rejected as a whole file. Even where one note is well formed, a single bad
// note, a top-level object or content that is not JSON makes the entire file unreadable.
void NotesTest::unreadableFileIsSetAside_data() {
    QTest::addColumn<QByteArray>("content");
    const QByteArray good =
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E01","text":"keep me","createdAt":1})";
    QTest::newRow("one lacks createdAt")
        << "[" + good + R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E02","text":"x"}])";
    QTest::newRow("text not a string")
        << "[" + good + R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E02","text":5,"createdAt":1}])";
    QTest::newRow("id not a uuid") << QByteArray(R"([{"id":"note-1","text":"x","createdAt":1}])");
    QTest::newRow("top level object") << good;
    QTest::newRow("not json") << QByteArray("keep me, I am not JSON");
}

// An unreadable file gives an empty list and exactly one "Failed to load note items: " line in the
// NotesManager category, and the file is found renamed aside with its bytes unchanged.
void NotesTest::unreadableFileIsSetAside() {
    QFETCH(QByteArray, content);
    Store store;
    store.write(content);

    LogCapture log;
    auto manager = store.open();
    QVERIFY(manager->items().isEmpty());
    const QStringList loadLines = log.messages(QStringLiteral("NotesManager"))
                                      .filter(QStringLiteral("Failed to load note items: "));
    QCOMPARE(loadLines.size(), 1);

    // The file is kept under another name, byte for byte...
    const QStringList aside = store.setAside();
    QCOMPARE(aside.size(), 1);
    QFile kept(QDir(store.dir.path()).filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
    kept.close();

    // ...and the store goes on working with a file of its own.
    manager->addItem(QStringLiteral("fresh"));
    QCOMPARE(texts(*manager), QStringList{QStringLiteral("fresh")});
    QCOMPARE(store.bytes(),
             "[{\"id\":\"" + upperID(1) + "\",\"text\":\"fresh\",\"createdAt\":726062400.5}]");
    QCOMPARE(store.setAside(), aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
    QCOMPARE(texts(*store.open()), QStringList{QStringLiteral("fresh")});
}

// The folder takes no changes when the store starts, so the unreadable file
// stays where it is: a note added meanwhile waits, and once the folder takes
// changes again the file is moved aside before the note is written.
void NotesTest::unreadableFileWaitsUntilMovedAside() {
    Store store;
    // A note without createdAt, so the file cannot be read.
    const QByteArray old =
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E01","text":"my important note"}])";
    store.write(old);
    auto folder = std::make_unique<ReadOnlyFolder>(store.dir.path());
    // Where the folder cannot be made read-only, the test is skipped rather than failed.
    if (!folder->holds())
        QSKIP("the folder cannot be made read-only here");
    auto manager = store.open();
    QVERIFY(manager->items().isEmpty());

    manager->addItem(QStringLiteral("new note"));
    QCOMPARE(texts(*manager), QStringList{QStringLiteral("new note")});
    checkHeldUntilSetAside(*manager->storeWriter(), store.path, *folder, old);
    // Stops here after a failed shared check, so the reopen below adds no second failure that
    // follows from it.
    if (QTest::currentTestFailed())
        return;
    // A new manager reads the note that was written once the unreadable file was moved aside.
    QCOMPARE(texts(*store.open()), QStringList{QStringLiteral("new note")});
}

// With no file yet, the store logs nothing, creates no file, sets nothing aside and is enabled.
void NotesTest::noFileIsTheQuietFirstRun() {
    Store store;
    LogCapture log;
    auto manager = store.open();
    QVERIFY(manager->items().isEmpty());
    QVERIFY(log.messages().isEmpty());
    QVERIFY(!store.exists());
    QVERIFY(store.setAside().isEmpty());
    QVERIFY(manager->isEnabled());
}

void NotesTest::fullDiskKeepsTheSavedListUntilSpaceReturns() {
    Store store;
    auto manager = store.open();
    manager->addItem(QStringLiteral("kept"));
    const QByteArray saved = store.bytes();

    // No room for more than the file already holds.
    FileSizeLimit disk;
    // The limit equals the saved file's size, so any longer list cannot be written.
    if (!disk.limit(saved.size()))
        QSKIP("file sizes cannot be limited here");
    LogCapture log;
    manager->addItem(QStringLiteral("second"));
    manager->addItem(QStringLiteral("third"));
    QCOMPARE(store.bytes(), saved);
    // QDir::Hidden counts hidden files too, so a temporary file left behind by a failed write
    // would make this fail.
    QCOMPARE(QDir(store.dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{NotesManager::fileName});
    // One line for the failure, with its reason, however often it is retried.
    const QStringList lines = log.messages(QStringLiteral("NotesManager"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(store.path) && lines.first().contains("File too large"),
             qPrintable(lines.first()));

    // Space again: the next change saves everything.
    disk.lift();
    // After lift, one add writes all four notes held in memory, newest first, and the success adds
    // no log line.
    manager->addItem(QStringLiteral("fourth"));
    QCOMPARE(texts(*store.open()), (QStringList{"fourth", "third", "second", "kept"}));
    QCOMPARE(log.messages(QStringLiteral("NotesManager")).size(), 1);

    // A new failure after a good save is logged again.
    QVERIFY(disk.limit(0));
    manager->clearAll();
    QCOMPARE(log.messages(QStringLiteral("NotesManager")).size(), 2);
    disk.lift();
    QCOMPARE(texts(*store.open()).size(), 4);
}

// Without a path the manager uses note_items.json in AppFolder and, with no id generator given,
// makes random (version 4) UUIDs. The file is removed first so that its existence afterwards comes
// from the add.
void NotesTest::defaultFileLivesInTheApplicationFolder() {
    const QString expected = AppFolder::filePath(QStringLiteral("note_items.json"));
    QFile::remove(expected);
    NotesManager manager;
    QCOMPARE(manager.storagePath(), expected);
    manager.addItem(QStringLiteral("x"));
    QVERIFY(QFile::exists(expected));
    QCOMPARE(manager.items().first().id.version(), QUuid::Random);
}

TARVELO_TEST_MAIN(NotesTest)
#include "tst_notes.moc"
