/*
 * Tests the clipboard history manager against a fake pasteboard and a clock the test sets, and
 * also the Qt-backed pasteboard on the application's real clipboard. Fixture builds a manager over
 * its own settings, the fake pasteboard and a lambda that returns now. copyAndPoll stands for
 * another application copying text, followed by one poll. The manager reads the text only when the
 * pasteboard's change count has moved since the count it last recorded, and start records the
 * current count as already seen. Captures go to the front of the list and are subject to a size
 * cap and to age pruning, while copying an item back moves it to the front without capturing it
 * again.
 */
#include "fakes/FakePasteboard.h"
#include "features/clipboard/ClipboardManager.h"
#include "models/ClipboardItem.h"
#include "platform/linux/QtPasteboard.h"
#include "support/TestEnvironment.h"
#include "support/UserDefaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

// Registers the enum so it can be a QTest data column in contentType_data.
Q_DECLARE_METATYPE(ClipboardContentType)

namespace {

// All ages and timestamps in these tests are offsets from this fixed start.
const QDateTime kStart = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);

// A manager on a fake clipboard, with a clock the test moves.
struct Fixture {
    // Each fixture asks for a fresh settings path, so a max-age value set by one agePruning row
    // cannot reach the next row.
    Fixture() : defaults(testEnvironment().freshSettingsPath()) {
        // The lambda captures this, so the manager reads now on every call and tests move time by
        // assigning to it. manager is declared last, so it is destroyed before the defaults,
        // pasteboard and clock it refers to.
        manager =
            std::make_unique<ClipboardManager>(&defaults, &pasteboard, [this] { return now; });
    }
    // Another application copies `text`, then one poll runs.
    void copyAndPoll(const std::optional<QString>& text) {
        pasteboard.copy(text);
        manager->checkForChanges();
    }
    // Listed in the manager's order, newest first.
    QStringList contents() const {
        QStringList result;
        for (const ClipboardItem& item : manager->items())
            result.append(item.content);
        return result;
    }

    UserDefaults defaults;
    FakePasteboard pasteboard;
    QDateTime now = kStart;
    std::unique_ptr<ClipboardManager> manager;
};

// Deferred deletions are flushed first, so a timer released with deleteLater is gone before the
// QTimer children are counted.
int pollTimers(const QObject& owner) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<int>(owner.findChildren<QTimer*>().size());
}

} // namespace

class ClipboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contentType_data();
    void contentType();
    void rawValues();
    void preview_data();
    void preview();
    void capturesNewestFirst();
    void skipsBlankAndNonTextButCountsThemSeen();
    void readsTextOnlyWhenCountMoved();
    void startTakesCurrentClipboardAsSeen();
    void pollRunsOnlyWhileStartedAndEnabled();
    void timerCapturesOnItsOwn();
    void capKeepsNewest48();
    void agePruning_data();
    void agePruning();
    void copyBackMovesItemAndIsNotCaptured();
    void copyBackOfUnlistedItemOnlyWrites();
    void removeItem();
    void qtPasteboardCountsChanges();
    void qtPasteboardCopyBackNotCaptured();
};

void ClipboardTest::contentType_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<ClipboardContentType>("expected");

    using T = ClipboardContentType;
    // Rows are grouped by outcome. Classification works on the trimmed text, and an address wins
    // over an email.
    QTest::newRow("web address") << "https://example.com/a?b=1" << T::url;
    QTest::newRow("address trimmed") << "  ftp://host/file.txt \n" << T::url;
    QTest::newRow("address with user wins over email") << "https://me@example.com" << T::url;
    // A space inside the address rules it out as a url, and the text falls back to plain text.
    QTest::newRow("address with space is not one") << "http://exa mple.com" << T::text;
    QTest::newRow("scheme without slashes") << "mailto:me@example.com" << T::email;
    QTest::newRow("email") << "someone@example.com" << T::email;
    QTest::newRow("at without point") << "someone@localhost" << T::text;
    // An email needs an "@", a point and no whitespace. Adding a brace, as in the next row, makes
    // the same text code.
    QTest::newRow("at and point with space") << "a@b.c d" << T::text;
    QTest::newRow("at, point, space and brace") << "a@b.c {" << T::code;
    // The accepted number spellings are the ones C's strtod accepts, including inf, nan with a
    // payload, hex, hex floats and values beyond double range.
    QTest::newRow("whole number") << "42" << T::number;
    QTest::newRow("signed exponent") << "-1.5e-3" << T::number;
    QTest::newRow("plus and upper exponent") << " +3.25E+10 " << T::number;
    QTest::newRow("infinity word") << "inf" << T::number;
    QTest::newRow("long infinity word") << "-Infinity" << T::number;
    QTest::newRow("not a number") << "nan" << T::number;
    QTest::newRow("not a number with payload") << "NAN(123)" << T::number;
    QTest::newRow("hexadecimal") << "0x1F" << T::number;
    QTest::newRow("hexadecimal float") << "0x1p-2" << T::number;
    QTest::newRow("out of range still a number") << "1e999" << T::number;
    // The trimmed text must be one whole number: a decimal comma, trailing letters or a second
    // number make it text.
    QTest::newRow("decimal comma") << "1,5" << T::text;
    QTest::newRow("trailing letters") << "12abc" << T::text;
    QTest::newRow("two numbers") << "1 2" << T::text;
    // A parser that stopped at the embedded NUL would see only "1". The row requires the whole
    // string to count.
    QTest::newRow("number with nul")
        << QStringLiteral("1") + QChar(0) + QStringLiteral("x") << T::text;
    QTest::newRow("empty") << "" << T::text;
    QTest::newRow("blank") << "  \n\t" << T::text;
    // Code markers are matched with their following space, case-sensitively and anywhere in the
    // text, so "We let it go" is code while "letter", a bare "let" and "LET x" are not.
    QTest::newRow("assignment") << "let x = 5" << T::code;
    QTest::newRow("brace") << "if (a) { b }" << T::code;
    QTest::newRow("func") << "func f()" << T::code;
    QTest::newRow("class") << "class A" << T::code;
    QTest::newRow("import") << "import Foundation" << T::code;
    QTest::newRow("var") << "var y" << T::code;
    QTest::newRow("prose with marker") << "We let it go" << T::code;
    QTest::newRow("word starting with let") << "letter" << T::text;
    QTest::newRow("marker without its space") << "let" << T::text;
    QTest::newRow("upper-case marker") << "LET x" << T::text;
    QTest::newRow("prose") << "Hello there" << T::text;
}

void ClipboardTest::contentType() {
    QFETCH(QString, text);
    QFETCH(ClipboardContentType, expected);
    QCOMPARE(ClipboardContentTypes::detect(text), expected);
}

void ClipboardTest::rawValues() {
    using T = ClipboardContentType;
    const QStringList raws = {
        ClipboardContentTypes::rawValue(T::text), ClipboardContentTypes::rawValue(T::url),
        ClipboardContentTypes::rawValue(T::email), ClipboardContentTypes::rawValue(T::code),
        ClipboardContentTypes::rawValue(T::number)};
    // Fixes the exact string that each type maps to.
    QCOMPARE(raws, QStringList({"text", "url", "email", "code", "number"}));
}

void ClipboardTest::preview_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");

    // The preview limit is 100 characters counted after trimming, and 101 keeps the first 100 and
    // adds "...".
    const QString hundred(100, QLatin1Char('a'));
    QTest::newRow("100 characters") << hundred << hundred;
    QTest::newRow("101 characters") << hundred + "b" << hundred + "...";
    QTest::newRow("trimmed first") << "\n  " + hundred + " \t\n" << hundred;
    QTest::newRow("short trimmed") << "  hi there \n"
                                   << "hi there";

    // Characters are counted as the reader sees them. Each emoji is two UTF-16 units, so 100 emoji
    // are 200 units and still stay whole.
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("100 emoji") << emoji.repeated(100) << emoji.repeated(100);
    QTest::newRow("101 emoji") << emoji.repeated(101) << emoji.repeated(100) + "...";
    // "e" plus a combining accent counts as one character. 60 of them are 120 code units and yet
    // are not cut, and 101 are cut to 100.
    const QString accented = QStringLiteral("e\u0301");
    QTest::newRow("60 accented letters") << accented.repeated(60) << accented.repeated(60);
    QTest::newRow("101 accented letters")
        << accented.repeated(101) << accented.repeated(100) + "...";
}

void ClipboardTest::preview() {
    QFETCH(QString, content);
    QFETCH(QString, expected);
    ClipboardItem item;
    item.content = content;
    QCOMPARE(item.preview(), expected);
}

void ClipboardTest::capturesNewestFirst() {
    Fixture f;
    f.manager->start();
    QSignalSpy changed(f.manager.get(), &ClipboardManager::itemsChanged);

    // Content is stored untrimmed, with its spaces and line break.
    f.copyAndPoll(QStringLiteral("  first\n"));
    // A capture is compared only with the newest item, so this copy adds nothing and itemsChanged
    // fires once.
    f.copyAndPoll(QStringLiteral("  first\n")); // same text again: one item
    QCOMPARE(f.contents(), QStringList({"  first\n"}));
    QCOMPARE(changed.size(), 1);

    // With no frontmost application, the item gets the name "Unknown" and no bundle identifier.
    f.pasteboard.frontmost = {};
    f.now = kStart.addSecs(5);
    f.copyAndPoll(QStringLiteral("second"));
    // Equal to an item that is no longer the newest, so it is captured again as a separate entry
    // with a new id.
    f.copyAndPoll(QStringLiteral("  first\n")); // equals an older item: captured again
    QCOMPARE(f.contents(), QStringList({"  first\n", "second", "  first\n"}));

    const ClipboardItem& second = f.manager->items().at(1);
    QCOMPARE(second.sourceAppName, QStringLiteral("Unknown"));
    QCOMPARE(second.sourceAppBundleID, std::nullopt);
    QCOMPARE(second.timestamp, kStart.addSecs(5));
    const ClipboardItem& oldest = f.manager->items().at(2);
    QCOMPARE(oldest.sourceAppName, QStringLiteral("Editor"));
    QCOMPARE(oldest.sourceAppBundleID, std::optional<QString>("org.example.editor"));
    QCOMPARE(oldest.timestamp, kStart);
    QVERIFY(oldest.id != f.manager->items().at(0).id);

    f.copyAndPoll(QStringLiteral("let x = 1"));
    // Each capture is typed with ClipboardContentTypes::detect.
    QCOMPARE(f.manager->items().first().contentType, ClipboardContentType::code);
}

void ClipboardTest::skipsBlankAndNonTextButCountsThemSeen() {
    Fixture f;
    f.manager->start();
    // Whitespace-only text and non-text content create no item, but their change counts are still
    // recorded as seen.
    f.copyAndPoll(QStringLiteral("   \n\t"));
    f.copyAndPoll(std::nullopt); // an image
    QVERIFY(f.manager->items().isEmpty());
    QCOMPARE(f.manager->lastChangeCount(), f.pasteboard.count);

    // With the count already recorded, a poll must not read the text again.
    const int reads = f.pasteboard.stringReads;
    f.manager->checkForChanges();
    QCOMPARE(f.pasteboard.stringReads, reads);
}

void ClipboardTest::readsTextOnlyWhenCountMoved() {
    Fixture f;
    f.pasteboard.text = QStringLiteral("already there");
    f.manager->start();
    // Five polls without a copy read only the change count and never the text.
    for (int i = 0; i < 5; ++i)
        f.manager->checkForChanges();
    QCOMPARE(f.pasteboard.stringReads, 0);
    QVERIFY(f.pasteboard.changeCountReads >= 5);

    f.pasteboard.copy(QStringLiteral("new"));
    for (int i = 0; i < 5; ++i)
        f.manager->checkForChanges();
    // After one copy, five polls read the text exactly once, because the first poll records the
    // new count.
    QCOMPARE(f.pasteboard.stringReads, 1);
    QCOMPARE(f.contents(), QStringList({"new"}));
}

void ClipboardTest::startTakesCurrentClipboardAsSeen() {
    Fixture f;
    // Copied before start, then stopped and copied again: start marks the current count as seen
    // both times, so neither text is captured or even read.
    f.pasteboard.copy(QStringLiteral("before start"));
    f.manager->start();
    f.manager->checkForChanges();
    QVERIFY(f.manager->items().isEmpty());

    f.manager->stop();
    f.pasteboard.copy(QStringLiteral("while stopped"));
    f.manager->start();
    f.manager->checkForChanges();
    QVERIFY(f.manager->items().isEmpty());
    QCOMPARE(f.pasteboard.stringReads, 0);
}

void ClipboardTest::pollRunsOnlyWhileStartedAndEnabled() {
    Fixture f;
    QVERIFY(f.manager->isEnabled());
    QVERIFY(!f.manager->isPolling());

    f.manager->start();
    f.manager->start(); // a second start replaces the timer
    QVERIFY(f.manager->isPolling());
    // After two starts, exactly one poll timer exists.
    QCOMPARE(pollTimers(*f.manager), 1);

    f.manager->stop();
    QVERIFY(!f.manager->isPolling());
    QCOMPARE(pollTimers(*f.manager), 0);

    f.manager->start();
    QSignalSpy enabled(f.manager.get(), &ClipboardManager::isEnabledChanged);
    // Disabling while polling stops the timer and emits isEnabledChanged once.
    f.manager->setIsEnabled(false);
    QCOMPARE(enabled.size(), 1);
    QVERIFY(!f.manager->isPolling());

    // Switched off, start does nothing at all.
    f.pasteboard.copy(QStringLiteral("x"));
    f.manager->start();
    QVERIFY(!f.manager->isPolling());
    QCOMPARE(pollTimers(*f.manager), 0);
    // While disabled, start does not even record the change count.
    QVERIFY(f.manager->lastChangeCount() != f.pasteboard.count);
}

void ClipboardTest::timerCapturesOnItsOwn() {
    Fixture f;
    f.manager->start();
    f.pasteboard.copy(QStringLiteral("from the poll"));
    // Nothing calls checkForChanges here, so only the manager's own timer can capture this within
    // the 2-second wait.
    QTRY_COMPARE_WITH_TIMEOUT(f.contents(), QStringList({"from the poll"}), 2000);
}

void ClipboardTest::capKeepsNewest48() {
    Fixture f;
    f.manager->start();
    // 49 captures: the first is dropped, leaving items 49 down to 2, which is 48 items equal to
    // maxItems.
    for (int i = 1; i <= 49; ++i)
        f.copyAndPoll(QStringLiteral("item %1").arg(i));
    QCOMPARE(f.manager->items().size(), ClipboardManager::maxItems);
    QCOMPARE(f.manager->items().first().content, QStringLiteral("item 49"));
    QCOMPARE(f.manager->items().last().content, QStringLiteral("item 2"));
}

void ClipboardTest::agePruning_data() {
    // The limit is hours times 3600 seconds. An absent, zero, negative or text value falls back to
    // a day, that is 86400 seconds. For example, 0.5 hours gives 1800 seconds, so an item 1801
    // seconds old is pruned.
    QTest::addColumn<QVariant>("maxAgeHours"); // invalid: absent
    QTest::addColumn<qint64>("ageSeconds");    // of the old item at the next capture
    QTest::addColumn<bool>("kept");

    const QVariant absent;
    QTest::newRow("absent, under a day") << absent << qint64(86399) << true;
    QTest::newRow("absent, over a day") << absent << qint64(86401) << false;
    QTest::newRow("one hour, under") << QVariant(1.0) << qint64(3599) << true;
    QTest::newRow("one hour, over") << QVariant(1.0) << qint64(3601) << false;
    QTest::newRow("half an hour, over") << QVariant(0.5) << qint64(1801) << false;
    QTest::newRow("zero means a day") << QVariant(0.0) << qint64(7200) << true;
    QTest::newRow("zero, over a day") << QVariant(0.0) << qint64(86401) << false;
    QTest::newRow("negative means a day") << QVariant(-3.0) << qint64(7200) << true;
    QTest::newRow("text means a day") << QVariant(QStringLiteral("1")) << qint64(7200) << true;
    // 1e308 hours must not overflow into a small or negative limit. An item ten years old is kept.
    QTest::newRow("huge keeps everything") << QVariant(1e308) << qint64(10LL * 365 * 86400) << true;
}

void ClipboardTest::agePruning() {
    QFETCH(QVariant, maxAgeHours);
    QFETCH(qint64, ageSeconds);
    QFETCH(bool, kept);

    Fixture f;
    // Stored as text, "1" is not read as one hour. The row expects the one-day fallback, so a
    // 7200-second-old item survives.
    if (maxAgeHours.typeId() == QMetaType::QString)
        f.defaults.setString(ClipboardManager::maxAgeHoursKey, maxAgeHours.toString());
    else if (maxAgeHours.isValid())
        f.defaults.setDouble(ClipboardManager::maxAgeHoursKey, maxAgeHours.toDouble());
    f.manager->start();
    f.copyAndPoll(QStringLiteral("old"));

    // Time alone prunes nothing: only the next capture does.
    f.now = kStart.addSecs(ageSeconds);
    f.manager->checkForChanges();
    QCOMPARE(f.contents(), QStringList({"old"}));

    f.copyAndPoll(QStringLiteral("new"));
    // The age is measured at the new capture, against the now at that moment.
    QCOMPARE(f.contents(), kept ? QStringList({"new", "old"}) : QStringList({"new"}));
}

void ClipboardTest::copyBackMovesItemAndIsNotCaptured() {
    Fixture f;
    f.manager->start();
    for (const char* text : {"one", "two", "three"}) {
        f.copyAndPoll(QString::fromLatin1(text));
        // Captures are 60 seconds apart, so the third item, "one", is stamped with kStart.
        f.now = f.now.addSecs(60);
    }
    const ClipboardItem third = f.manager->items().at(2);
    QCOMPARE(third.content, QStringLiteral("one"));

    QSignalSpy changed(f.manager.get(), &ClipboardManager::itemsChanged);
    // Copying back writes the text once, moves the item to the front with its id and original
    // timestamp, and emits itemsChanged once.
    f.manager->copyToClipboard(third);
    QCOMPARE(f.pasteboard.writes, QStringList({"one"}));
    QCOMPARE(f.pasteboard.text, std::optional<QString>("one"));
    QCOMPARE(f.contents(), QStringList({"one", "three", "two"}));
    QCOMPARE(f.manager->items().first().id, third.id);
    QCOMPARE(f.manager->items().first().timestamp, kStart);
    QCOMPARE(changed.size(), 1);

    // The write moved the change count, but the manager treats its own write as seen, so the next
    // poll neither reads the text nor adds an item.
    const int reads = f.pasteboard.stringReads;
    f.manager->checkForChanges();
    QCOMPARE(f.pasteboard.stringReads, reads);
    QCOMPARE(f.manager->items().size(), 3);
}

void ClipboardTest::copyBackOfUnlistedItemOnlyWrites() {
    Fixture f;
    f.manager->start();
    f.copyAndPoll(QStringLiteral("listed"));
    ClipboardItem stranger;
    stranger.id = QUuid::createUuid();
    stranger.content = QStringLiteral("stranger");

    QSignalSpy changed(f.manager.get(), &ClipboardManager::itemsChanged);
    // An item absent from the list is only written to the pasteboard. The list and signals stay
    // untouched, and the next poll does not capture the written text either.
    f.manager->copyToClipboard(stranger);
    QCOMPARE(f.pasteboard.writes, QStringList({"stranger"}));
    QCOMPARE(f.contents(), QStringList({"listed"}));
    QCOMPARE(changed.size(), 0);
    f.manager->checkForChanges();
    QCOMPARE(f.contents(), QStringList({"listed"}));
}

void ClipboardTest::removeItem() {
    Fixture f;
    f.manager->start();
    for (const char* text : {"a", "b", "c"})
        f.copyAndPoll(QString::fromLatin1(text));
    const ClipboardItem middle = f.manager->items().at(1);

    QSignalSpy changed(f.manager.get(), &ClipboardManager::itemsChanged);
    // Items are removed by identity. A second removal of the same item changes nothing and emits
    // no signal.
    f.manager->removeItem(middle);
    QCOMPARE(f.contents(), QStringList({"c", "a"}));
    f.manager->removeItem(middle);
    QCOMPARE(changed.size(), 1);
    // The text is still free to come back as a new entry.
    f.copyAndPoll(QStringLiteral("b"));
    QCOMPARE(f.contents(), QStringList({"b", "c", "a"}));
}

void ClipboardTest::qtPasteboardCountsChanges() {
    QtPasteboard pasteboard;
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Uses the application's real clipboard. Both a foreign setText and the pasteboard's own
    // setString must raise the change count.
    const qint64 start = pasteboard.changeCount();
    clipboard->setText(QStringLiteral("from elsewhere"));
    QVERIFY(pasteboard.changeCount() > start);
    QCOMPARE(pasteboard.string(), std::optional<QString>("from elsewhere"));

    const qint64 beforeWrite = pasteboard.changeCount();
    pasteboard.setString(QStringLiteral("ours"));
    QVERIFY(pasteboard.changeCount() > beforeWrite);
    QCOMPARE(clipboard->text(), QStringLiteral("ours"));

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    clipboard->setImage(image);
    // An image on the clipboard gives no string at all, rather than an empty one.
    QCOMPARE(pasteboard.string(), std::nullopt);

    // No X11 here: the active application has no name.
    QCOMPARE(pasteboard.frontmostApplication(), Pasteboard::Application());
}

void ClipboardTest::qtPasteboardCopyBackNotCaptured() {
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    QtPasteboard pasteboard;
    // Built without a clock argument, so the manager uses its own time source.
    ClipboardManager manager(&defaults, &pasteboard);
    manager.start();

    QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
    manager.checkForChanges();
    QCOMPARE(manager.items().size(), 1);
    QCOMPARE(manager.items().first().sourceAppName, QStringLiteral("Unknown"));

    QGuiApplication::clipboard()->setText(QStringLiteral("second"));
    manager.checkForChanges();
    const ClipboardItem older = manager.items().at(1);
    // The copy-back goes through the real clipboard. The following poll must not capture it, and
    // the older item moves to the front with its id kept.
    manager.copyToClipboard(older);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied elsewhere"));
    manager.checkForChanges();
    QCOMPARE(manager.items().size(), 2);
    QCOMPARE(manager.items().first().id, older.id);
}

TARVELO_TEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
