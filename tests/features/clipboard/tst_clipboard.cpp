/*
 * Tests the clipboard history in three layers: content-type detection and previews, the
 * ClipboardManager capture rules against a FakePasteboard with a clock the test moves, and the
 * Qt-backed QtPasteboard against the real application clipboard. Reads are asynchronous:
 * requestText returns an id, and the textRead signal later carries that id with the result. So
 * every capture here runs in order: a copy moves the change count, checkForChanges (or the changed
 * signal) issues one request, and answerReads or answer delivers it. Settings are written into a
 * fresh UserDefaults before start and are read back whenever the manager captures.
 */
#include "fakes/FakePasteboard.h"
#include "features/clipboard/ClipboardManager.h"
#include "harness/TestEnvironment.h"
#include "models/ClipboardItem.h"
#include "platform/linux/QtPasteboard.h"
#include "support/UserDefaults.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

// Registering these types lets QTest data columns, QFETCH, QVariant and QSignalSpy carry them;
// without it the data-driven tests below would not compile.
Q_DECLARE_METATYPE(ClipboardContentType)
Q_DECLARE_METATYPE(QList<FakePasteboard::Format>)
using Status = Pasteboard::TextRead::Status;
Q_DECLARE_METATYPE(Status)

namespace {

// A fixed clock origin, so expected timestamps and item ages can be written as offsets such as
// kStart.addSecs(5).
const QDateTime kStart = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);

// A manager on a fake clipboard, with a clock the test moves.
struct Fixture {
    // A fresh settings path means each fixture starts with no stored limits. The clock lambda
    // captures this and returns `now` on each call, so moving `now` changes later captures, and
    // the Fixture must stay where it was built.
    Fixture() : defaults(testEnvironment().freshSettingsPath()) {
        manager =
            std::make_unique<ClipboardManager>(&defaults, &pasteboard, [this] { return now; });
    }
    // Another application copies `text`, then one poll runs and the
    // clipboard answers it.
    void copyAndPoll(const std::optional<QString>& text) {
        // std::nullopt stands for a clipboard with no text at all, which is how the image case
        // below uses it.
        pasteboard.copy(text);
        poll();
    }
    void poll() {
        // This order matters: checkForChanges only issues the request, and answerReads then
        // delivers it. Swapped, each answer would arrive one poll late.
        manager->checkForChanges();
        pasteboard.answerReads();
    }
    // Returns the raw stored texts in the manager's order, newest first, untrimmed.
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

// Asks for the clipboard's text and waits for the answer.
Pasteboard::TextRead readText(Pasteboard& pasteboard,
                              qint64 maxBytes = ClipboardManager::maxItemBytes) {
    // The spy is made before the request, so an answer emitted inside requestText is still seen
    // and then rejected as a synchronous answer.
    QSignalSpy answered(&pasteboard, &Pasteboard::textRead);
    // maxBytes travels with the request. The defaulted value is the manager's own per-item limit,
    // and the Qt tests pass 32 to reach tooLarge cheaply.
    const quint64 request = pasteboard.requestText(maxBytes);
    // Never answered within the request itself.
    if (!answered.isEmpty() || !answered.wait(2000))
        return {Pasteboard::TextRead::Status::noAnswer, {}, -1};
    // Argument 0 of textRead is the request id and argument 1 the TextRead. An answer to some
    // other request is treated like no answer, with the same empty text and -1 the failure cases
    // use.
    if (answered.constFirst().at(0).value<quint64>() != request)
        return {Pasteboard::TextRead::Status::noAnswer, {}, -1};
    return answered.constFirst().at(1).value<Pasteboard::TextRead>();
}

// Deferred deletes are flushed first, so timers already queued for deleteLater are not counted.
// findChildren searches recursively, so a timer held by any child object also counts.
int pollTimers(const QObject& owner) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<int>(owner.findChildren<QTimer*>().size());
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the slot of the same
// name.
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
    void changesFollowedOnlyWhileStartedAndEnabled();
    void capKeepsNewest48();
    void agePruning_data();
    void agePruning();
    void copyBackMovesItemAndIsNotCaptured();
    void copyBackOfUnlistedItemOnlyWrites();
    void removeItem();
    void onlyRealTextIsCaptured_data();
    void onlyRealTextIsCaptured();
    void slowOwnerHoldsNothingUp();
    void lateAnswersAreDropped_data();
    void lateAnswersAreDropped();
    void sizeLimits();
    void maxItemsSetting_data();
    void maxItemsSetting();
    void qtPasteboardCountsChanges();
    void qtPasteboardReadsOnlyText_data();
    void qtPasteboardReadsOnlyText();
    void qtPasteboardChangesCapturedWithoutAPoll();
};

// The rows fix the order of precedence. An address with a scheme and "://" beats email even with a
// user part, and a space spoils it. An email needs both "@" and a point. A number is one whole
// token in C-style float syntax. Code markers count only lowercase and followed by a space,
// anywhere in the text.
void ClipboardTest::contentType_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<ClipboardContentType>("expected");

    using T = ClipboardContentType;
    QTest::newRow("web address") << "https://example.com/a?b=1" << T::url;
    QTest::newRow("address trimmed") << "  ftp://host/file.txt \n" << T::url;
    QTest::newRow("address with user wins over email") << "https://me@example.com" << T::url;
    QTest::newRow("address with space is not one") << "http://exa mple.com" << T::text;
    QTest::newRow("scheme without slashes") << "mailto:me@example.com" << T::email;
    QTest::newRow("email") << "someone@example.com" << T::email;
    QTest::newRow("at without point") << "someone@localhost" << T::text;
    QTest::newRow("at and point with space") << "a@b.c d" << T::text;
    // A brace makes the text code even where the space has already ruled out email.
    QTest::newRow("at, point, space and brace") << "a@b.c {" << T::code;
    QTest::newRow("whole number") << "42" << T::number;
    QTest::newRow("signed exponent") << "-1.5e-3" << T::number;
    QTest::newRow("plus and upper exponent") << " +3.25E+10 " << T::number;
    QTest::newRow("infinity word") << "inf" << T::number;
    QTest::newRow("long infinity word") << "-Infinity" << T::number;
    QTest::newRow("not a number") << "nan" << T::number;
    QTest::newRow("not a number with payload") << "NAN(123)" << T::number;
    QTest::newRow("hexadecimal") << "0x1F" << T::number;
    QTest::newRow("hexadecimal float") << "0x1p-2" << T::number;
    // An overflowing value such as 1e999 still counts as a number, so detection cannot rely on the
    // parse staying finite.
    QTest::newRow("out of range still a number") << "1e999" << T::number;
    QTest::newRow("decimal comma") << "1,5" << T::text;
    QTest::newRow("trailing letters") << "12abc" << T::text;
    QTest::newRow("two numbers") << "1 2" << T::text;
    // The NUL sits inside the string, so parsing must cover the whole text and not stop at the
    // NUL, which would leave just "1".
    QTest::newRow("number with nul")
        << QStringLiteral("1") + QChar(0) + QStringLiteral("x") << T::text;
    QTest::newRow("empty") << "" << T::text;
    QTest::newRow("blank") << "  \n\t" << T::text;
    QTest::newRow("assignment") << "let x = 5" << T::code;
    QTest::newRow("brace") << "if (a) { b }" << T::code;
    QTest::newRow("func") << "func f()" << T::code;
    QTest::newRow("class") << "class A" << T::code;
    QTest::newRow("import") << "import Foundation" << T::code;
    QTest::newRow("var") << "var y" << T::code;
    // "let " in the middle of prose is enough for code, so the marker search is not tied to the
    // start of the text.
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

// Pins each enum value's stored string form. Renaming one would change what is persisted and
// compared elsewhere.
void ClipboardTest::rawValues() {
    using T = ClipboardContentType;
    const QStringList raws = {
        ClipboardContentTypes::rawValue(T::text), ClipboardContentTypes::rawValue(T::url),
        ClipboardContentTypes::rawValue(T::email), ClipboardContentTypes::rawValue(T::code),
        ClipboardContentTypes::rawValue(T::number)};
    QCOMPARE(raws, QStringList({"text", "url", "email", "code", "number"}));
}

// Text is trimmed before it is cut, and the 100 limit counts what a reader sees as characters, not
// UTF-16 units. An emoji is two units, so 100 emoji (200 units) are kept whole. "e" plus a
// combining acute is one character, so 101 of them become 100 plus "...".
void ClipboardTest::preview_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");

    const QString hundred(100, QLatin1Char('a'));
    QTest::newRow("100 characters") << hundred << hundred;
    QTest::newRow("101 characters") << hundred + "b" << hundred + "...";
    QTest::newRow("trimmed first") << "\n  " + hundred + " \t\n" << hundred;
    QTest::newRow("short trimmed") << "  hi there \n"
                                   << "hi there";

    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("100 emoji") << emoji.repeated(100) << emoji.repeated(100);
    QTest::newRow("101 emoji") << emoji.repeated(101) << emoji.repeated(100) + "...";
    const QString accented = QStringLiteral("e\u0301");
    // 60 accented letters are 120 code points yet stay whole, which shows the count goes by
    // combined character and not by code point.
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

// Each capture takes its time from the fixture clock and the source from the pasteboard's
// frontmost application. A repeat of the newest text is dropped, while a repeat of an older entry
// is added again as a new item with its own id.
void ClipboardTest::capturesNewestFirst() {
    Fixture f;
    f.manager->start();
    QSignalSpy changed(f.manager.get(), &ClipboardManager::itemsChanged);

    f.copyAndPoll(QStringLiteral("  first\n"));
    // The second identical copy still moves the change count. It is rejected by content, so
    // itemsChanged fires only once.
    f.copyAndPoll(QStringLiteral("  first\n")); // same text again: one item
    QCOMPARE(f.contents(), QStringList({"  first\n"}));
    QCOMPARE(changed.size(), 1);

    // With no frontmost application, the item gets the name "Unknown" and no bundle id.
    f.pasteboard.frontmost = {};
    f.now = kStart.addSecs(5);
    f.copyAndPoll(QStringLiteral("second"));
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
    QCOMPARE(f.manager->items().first().contentType, ClipboardContentType::code);
}

// Whitespace-only text and non-text are both skipped, but lastChangeCount still moves to the
// pasteboard's count. So the next poll sees nothing new and does not request the text again.
void ClipboardTest::skipsBlankAndNonTextButCountsThemSeen() {
    Fixture f;
    f.manager->start();
    f.copyAndPoll(QStringLiteral("   \n\t"));
    f.copyAndPoll(std::nullopt); // an image
    QVERIFY(f.manager->items().isEmpty());
    QCOMPARE(f.manager->lastChangeCount(), f.pasteboard.count);

    const int reads = f.pasteboard.textRequests;
    f.poll();
    QCOMPARE(f.pasteboard.textRequests, reads);
}

// start records the count already present, so polls with an unchanged count only read changeCount.
// A single later change costs one text request, however many polls follow.
void ClipboardTest::readsTextOnlyWhenCountMoved() {
    Fixture f;
    f.pasteboard.copy(QStringLiteral("already there"));
    f.manager->start();
    for (int i = 0; i < 5; ++i)
        f.poll();
    QCOMPARE(f.pasteboard.textRequests, 0);
    QVERIFY(f.pasteboard.changeCountReads >= 5);

    f.pasteboard.copy(QStringLiteral("new"));
    for (int i = 0; i < 5; ++i)
        f.poll();
    QCOMPARE(f.pasteboard.textRequests, 1);
    QCOMPARE(f.contents(), QStringList({"new"}));
}

// start takes the current clipboard as seen both the first time and after stop. Anything copied
// while stopped is never captured or even requested.
void ClipboardTest::startTakesCurrentClipboardAsSeen() {
    Fixture f;
    f.pasteboard.copy(QStringLiteral("before start"));
    f.manager->start();
    f.poll();
    QVERIFY(f.manager->items().isEmpty());

    f.manager->stop();
    f.pasteboard.copy(QStringLiteral("while stopped"));
    f.manager->start();
    f.poll();
    QVERIFY(f.manager->items().isEmpty());
    QCOMPARE(f.pasteboard.textRequests, 0);
}

// The manager follows the pasteboard's changed signal, not a timer. A second start adds no second
// listener. stop and switching the manager off both end listening, and while switched off start
// does nothing.
void ClipboardTest::changesFollowedOnlyWhileStartedAndEnabled() {
    Fixture f;
    QVERIFY(f.manager->isEnabled());
    QVERIFY(!f.manager->isListening());
    f.pasteboard.copy(QStringLiteral("before start"));
    QTest::qWait(20);
    QCOMPARE(f.pasteboard.textRequests, 0);

    f.manager->start();
    f.manager->start();
    QVERIFY(f.manager->isListening());
    // Nothing polls: the clipboard's own announcement brings the change in.
    QCOMPARE(pollTimers(*f.manager), 0);
    f.pasteboard.copy(QStringLiteral("announced"));
    // QTRY is needed because the request is made from the event loop after the change is
    // announced, not inside copy.
    QTRY_COMPARE(f.pasteboard.pending.size(), 1);
    f.pasteboard.answerReads();
    QCOMPARE(f.contents(), QStringList({"announced"}));
    // A burst of changes asks for the text once.
    f.pasteboard.copy(QStringLiteral("one"));
    f.pasteboard.copy(QStringLiteral("two"));
    // Two requests in all: one for "announced" and one for the burst. The wait that follows checks
    // that no third request trails in.
    QTRY_COMPARE(f.pasteboard.textRequests, 2);
    QTest::qWait(20);
    QCOMPARE(f.pasteboard.textRequests, 2);
    f.pasteboard.answerReads();
    QCOMPARE(f.contents(), QStringList({"two", "announced"}));

    f.manager->stop();
    QVERIFY(!f.manager->isListening());
    f.pasteboard.copy(QStringLiteral("while stopped"));
    QTest::qWait(20);
    QCOMPARE(f.pasteboard.textRequests, 2);

    f.manager->start();
    QSignalSpy enabled(f.manager.get(), &ClipboardManager::isEnabledChanged);
    // Switching off while started emits isEnabledChanged once and stops listening at once.
    f.manager->setIsEnabled(false);
    QCOMPARE(enabled.size(), 1);
    QVERIFY(!f.manager->isListening());

    // Switched off, start does nothing at all.
    f.pasteboard.copy(QStringLiteral("x"));
    f.manager->start();
    QVERIFY(!f.manager->isListening());
    QTest::qWait(20);
    QCOMPARE(f.pasteboard.textRequests, 2);
    // start did nothing, so the count from the "x" copy was not taken as seen.
    QVERIFY(f.manager->lastChangeCount() != f.pasteboard.count);
}

// 49 captures against the default cap of 48: the oldest, "item 1", is dropped, and the list runs
// from item 49 down to item 2.
void ClipboardTest::capKeepsNewest48() {
    Fixture f;
    f.manager->start();
    for (int i = 1; i <= 49; ++i)
        f.copyAndPoll(QStringLiteral("item %1").arg(i));
    QCOMPARE(f.manager->items().size(), ClipboardManager::defaultMaxItems);
    QCOMPARE(f.manager->items().first().content, QStringLiteral("item 49"));
    QCOMPARE(f.manager->items().last().content, QStringLiteral("item 2"));
}

// The stored hours are clamped to 1...72. An absent, zero, negative or string value means 24
// hours. For example, 0.5 becomes 1 hour, so an item 1801 s old is kept and one 3601 s old is
// pruned; 1e308 becomes 72 h, that is 259200 s.
void ClipboardTest::agePruning_data() {
    QTest::addColumn<QVariant>("maxAgeHours"); // invalid: absent
    QTest::addColumn<qint64>("ageSeconds");    // of the old item at the next capture
    QTest::addColumn<bool>("kept");

    const QVariant absent;
    QTest::newRow("absent, under a day") << absent << qint64(86399) << true;
    QTest::newRow("absent, over a day") << absent << qint64(86401) << false;
    QTest::newRow("one hour, under") << QVariant(1.0) << qint64(3599) << true;
    QTest::newRow("one hour, over") << QVariant(1.0) << qint64(3601) << false;
    // Kept to the settings slider's 1...72 hours.
    QTest::newRow("half an hour is an hour") << QVariant(0.5) << qint64(1801) << true;
    QTest::newRow("half an hour, over an hour") << QVariant(0.5) << qint64(3601) << false;
    QTest::newRow("a billionth of an hour is an hour") << QVariant(1e-9) << qint64(3599) << true;
    QTest::newRow("zero means a day") << QVariant(0.0) << qint64(7200) << true;
    QTest::newRow("zero, over a day") << QVariant(0.0) << qint64(86401) << false;
    QTest::newRow("negative means a day") << QVariant(-3.0) << qint64(7200) << true;
    QTest::newRow("text means a day") << QVariant(QStringLiteral("1")) << qint64(7200) << true;
    QTest::newRow("huge is three days") << QVariant(1e308) << qint64(72 * 3600 - 1) << true;
    QTest::newRow("huge, over three days") << QVariant(1e308) << qint64(72 * 3600 + 1) << false;
}

void ClipboardTest::agePruning() {
    QFETCH(QVariant, maxAgeHours);
    QFETCH(qint64, ageSeconds);
    QFETCH(bool, kept);

    Fixture f;
    // A string is stored with setString so the manager meets a value of the wrong type. An invalid
    // QVariant leaves the key unset.
    if (maxAgeHours.typeId() == QMetaType::QString)
        f.defaults.setString(ClipboardManager::maxAgeHoursKey, maxAgeHours.toString());
    else if (maxAgeHours.isValid())
        f.defaults.setDouble(ClipboardManager::maxAgeHoursKey, maxAgeHours.toDouble());
    f.manager->start();
    f.copyAndPoll(QStringLiteral("old"));

    // Time alone prunes nothing: only the next capture does.
    f.now = kStart.addSecs(ageSeconds);
    // This poll finds no new count, so nothing is captured and nothing is pruned, however much
    // time has passed.
    f.poll();
    QCOMPARE(f.contents(), QStringList({"old"}));

    f.copyAndPoll(QStringLiteral("new"));
    QCOMPARE(f.contents(), kept ? QStringList({"new", "old"}) : QStringList({"new"}));
}

// Copying an item back writes its text, moves that same item (same id, original timestamp) to the
// front, and emits one itemsChanged. The write's change count is taken as seen, so the next poll
// neither requests text nor adds a duplicate.
void ClipboardTest::copyBackMovesItemAndIsNotCaptured() {
    Fixture f;
    f.manager->start();
    for (const char* text : {"one", "two", "three"}) {
        f.copyAndPoll(QString::fromLatin1(text));
        // Each capture is a minute apart, yet the moved item keeps kStart, which shows the
        // copy-back does not re-stamp it.
        f.now = f.now.addSecs(60);
    }
    // A copy, not a reference, because copyToClipboard reorders the list this would point into.
    const ClipboardItem third = f.manager->items().at(2);
    QCOMPARE(third.content, QStringLiteral("one"));

    QSignalSpy changed(f.manager.get(), &ClipboardManager::itemsChanged);
    f.manager->copyToClipboard(third);
    QCOMPARE(f.pasteboard.writes, QStringList({"one"}));
    QCOMPARE(f.pasteboard.read(ClipboardManager::maxItemBytes).text, QStringLiteral("one"));
    QCOMPARE(f.contents(), QStringList({"one", "three", "two"}));
    QCOMPARE(f.manager->items().first().id, third.id);
    QCOMPARE(f.manager->items().first().timestamp, kStart);
    QCOMPARE(changed.size(), 1);

    const int reads = f.pasteboard.textRequests;
    f.poll();
    QCOMPARE(f.pasteboard.textRequests, reads);
    QCOMPARE(f.manager->items().size(), 3);
}

// An item whose id is not in the list is only written. The list and signals stay untouched, and
// its own write is still not captured on the next poll.
void ClipboardTest::copyBackOfUnlistedItemOnlyWrites() {
    Fixture f;
    f.manager->start();
    f.copyAndPoll(QStringLiteral("listed"));
    ClipboardItem stranger;
    stranger.id = QUuid::createUuid();
    stranger.content = QStringLiteral("stranger");

    QSignalSpy changed(f.manager.get(), &ClipboardManager::itemsChanged);
    f.manager->copyToClipboard(stranger);
    QCOMPARE(f.pasteboard.writes, QStringList({"stranger"}));
    QCOMPARE(f.contents(), QStringList({"listed"}));
    QCOMPARE(changed.size(), 0);
    f.poll();
    QCOMPARE(f.contents(), QStringList({"listed"}));
}

// Removal goes by the item. Removing it again finds nothing and emits nothing, so one signal is
// expected in all.
void ClipboardTest::removeItem() {
    Fixture f;
    f.manager->start();
    for (const char* text : {"a", "b", "c"})
        f.copyAndPoll(QString::fromLatin1(text));
    const ClipboardItem middle = f.manager->items().at(1);

    QSignalSpy changed(f.manager.get(), &ClipboardManager::itemsChanged);
    f.manager->removeItem(middle);
    QCOMPARE(f.contents(), QStringList({"c", "a"}));
    f.manager->removeItem(middle);
    QCOMPARE(changed.size(), 1);
    // The text is still free to come back as a new entry.
    f.copyAndPoll(QStringLiteral("b"));
    QCOMPARE(f.contents(), QStringList({"b", "c", "a"}));
}

// Formats are raw MIME types or X11 targets. Only plain text counts: UTF8_STRING is preferred over
// STRING (read as Latin-1), a charset parameter is honoured even when quoted, and an unknown
// charset, file lists, images and HTML yield nothing.
void ClipboardTest::onlyRealTextIsCaptured_data() {
    QTest::addColumn<QList<FakePasteboard::Format>>("formats");
    QTest::addColumn<QString>("captured"); // empty: nothing

    using F = QList<FakePasteboard::Format>;
    const QByteArray uri = "file:///home/me/report.pdf\r\n";
    QTest::newRow("file manager: uri-list only") << F{{"text/uri-list", uri}} << QString();
    QTest::newRow("file manager: its own types and uri-list")
        << F{{"TARGETS", ""},
             {"x-special/gnome-copied-files", "copy\nfile:///home/me/report.pdf"},
             {"application/x-kde-cutselection", "0"},
             {"text/uri-list", uri}}
        << QString();
    QTest::newRow("image") << F{{"image/png", "\x89PNG"}} << QString();
    QTest::newRow("X11 UTF-8 target") << F{{"UTF8_STRING", "caf\xc3\xa9"}} << "café";
    QTest::newRow("X11 Latin-1 target") << F{{"STRING", "caf\xe9"}} << "café";
    QTest::newRow("UTF-8 preferred over Latin-1")
        << F{{"STRING", "caf?"}, {"UTF8_STRING", "caf\xc3\xa9"}} << "café";
    QTest::newRow("UTF-16 charset")
        << F{{"text/plain;charset=utf-16le", QByteArray("h\0i\0", 4)}} << "hi";
    QTest::newRow("quoted charset")
        << F{{"text/plain; charset=\"ISO-8859-1\"", "na\xefve"}} << "naïve";
    QTest::newRow("unknown charset only") << F{{"text/plain;charset=x-bogus", "abc"}} << QString();
    // File lists yield nothing by themselves, but a plain-text format beside them is still
    // captured.
    QTest::newRow("text beside the files")
        << F{{"text/uri-list", uri}, {"text/plain;charset=utf-8", "/home/me/report.pdf"}}
        << "/home/me/report.pdf";
    QTest::newRow("html is not plain text") << F{{"text/html", "<b>x</b>"}} << QString();
}

// Whether or not text is captured, exactly one request is made. The second poll shows the
// clipboard is marked seen in both cases.
void ClipboardTest::onlyRealTextIsCaptured() {
    QFETCH(QList<FakePasteboard::Format>, formats);
    QFETCH(QString, captured);

    Fixture f;
    f.manager->start();
    f.pasteboard.copyFormats(formats);
    f.poll();
    QCOMPARE(f.contents(), captured.isEmpty() ? QStringList() : QStringList{captured});
    // Seen either way: the same clipboard is not asked again.
    f.poll();
    QCOMPARE(f.pasteboard.textRequests, 1);
}

// checkForChanges returns without waiting for the owner, so the event loop and other timers keep
// running. A noAnswer result still marks that change as seen, and the next real copy is captured
// normally.
void ClipboardTest::slowOwnerHoldsNothingUp() {
    Fixture f;
    f.manager->start();
    f.pasteboard.copy(QStringLiteral("from a hung program"));

    // The poll asks and returns; the timer and the event loop go on meanwhile.
    QElapsedTimer clock;
    clock.start();
    f.manager->checkForChanges();
    QVERIFY(clock.elapsed() < 50);
    QCOMPARE(f.pasteboard.pending.size(), 1);
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    QTRY_VERIFY(ticks >= 5);
    QVERIFY(f.manager->items().isEmpty());

    // The owner never answers: the clipboard reports so, nothing is captured,
    // and that state is not asked about again.
    const quint64 request = f.pasteboard.pending.constFirst().first;
    f.pasteboard.answer(request, {Status::noAnswer, {}, -1});
    f.poll();
    QVERIFY(f.manager->items().isEmpty());
    QCOMPARE(f.pasteboard.textRequests, 1);

    // The next copy elsewhere is captured as usual.
    f.copyAndPoll(QStringLiteral("next"));
    QCOMPARE(f.contents(), QStringList({"next"}));
}

// Three things that can happen between a request and its late answer: a newer copy, stop, or a
// copy-back write.
void ClipboardTest::lateAnswersAreDropped_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("a newer copy") << "newer copy";
    QTest::newRow("stop") << "stop";
    QTest::newRow("copy back") << "copy back";
}

// The late answer still carries the first request's id, and in every case the manager discards it.
// Only "quick", captured meanwhile, joins the list.
void ClipboardTest::lateAnswersAreDropped() {
    QFETCH(QString, meanwhile);

    Fixture f;
    f.manager->start();
    f.copyAndPoll(QStringLiteral("listed"));
    f.pasteboard.copy(QStringLiteral("slow"));
    f.manager->checkForChanges();
    const quint64 slow = f.pasteboard.pending.constFirst().first;

    QStringList expected = {"listed"};
    if (meanwhile == QLatin1String("newer copy")) {
        f.copyAndPoll(QStringLiteral("quick"));
        expected.prepend(QStringLiteral("quick"));
    } else if (meanwhile == QLatin1String("stop")) {
        f.manager->stop();
    } else {
        // Copying back "listed", already first, leaves the list as it was but moves the change
        // count, so "slow" is no longer the clipboard the manager waits on.
        f.manager->copyToClipboard(f.manager->items().constFirst());
    }
    // The slow owner answers at last.
    f.pasteboard.answer(slow, {Status::text, QStringLiteral("slow"), 4});
    QCOMPARE(f.contents(), expected);
}

// One byte over maxItemBytes is rejected by the read itself and logged once in the "Clipboard"
// category with the size. Then maxTotalLength/maxItemBytes + 2 full-size texts are copied, each
// marked by its first character. If the quotient were 4, six would be copied and the four newest
// kept.
void ClipboardTest::sizeLimits() {
    Fixture f;
    f.manager->start();
    // LogCapture collects the log messages emitted while it lives, so the rejection's message can
    // be counted and inspected.
    LogCapture logs;

    // The limit goes with the request, so that the owner's text is never
    // transferred, let alone held twice.
    f.pasteboard.copyFormats(
        {{"UTF8_STRING", QByteArray(ClipboardManager::maxItemBytes + 1, 'x')}});
    f.poll();
    QCOMPARE(f.manager->items().size(), 0);
    QCOMPARE(logs.messages(QStringLiteral("Clipboard")).size(), 1);
    QVERIFY(
        logs.messages().constFirst().contains(QString::number(ClipboardManager::maxItemBytes + 1)));

    // At the limit it is taken; several such texts keep the total bounded,
    // the newest kept.
    const qint64 count = ClipboardManager::maxTotalLength / ClipboardManager::maxItemBytes + 2;
    for (qint64 i = 0; i < count; ++i) {
        QByteArray text(ClipboardManager::maxItemBytes, 'a');
        // The leading character tags each text, so the check below can confirm that the newest is
        // first after every capture.
        text[0] = char('0' + i);
        f.pasteboard.copyFormats({{"UTF8_STRING", text}});
        f.poll();
        QCOMPARE(f.manager->items().constFirst().content.front(), QChar(char16_t('0' + i)));
    }
    qint64 total = 0;
    for (const ClipboardItem& item : f.manager->items())
        total += item.content.size();
    QVERIFY(total <= ClipboardManager::maxTotalLength);
    QCOMPARE(f.manager->items().size(),
             ClipboardManager::maxTotalLength / ClipboardManager::maxItemBytes);

    // A small text after them pushes out only as much as it needs.
    f.copyAndPoll(QStringLiteral("small"));
    QCOMPARE(f.manager->items().size(),
             ClipboardManager::maxTotalLength / ClipboardManager::maxItemBytes);
    QCOMPARE(f.manager->items().constFirst().content, QStringLiteral("small"));
}

// The item cap is rounded and clamped to 10...100. An absent, zero, negative or string value means
// the default of 48. For example, 20.6 rounds to 21 and 3 rises to 10.
void ClipboardTest::maxItemsSetting_data() {
    QTest::addColumn<QVariant>("setting"); // invalid: absent
    QTest::addColumn<int>("kept");

    QTest::newRow("absent") << QVariant() << 48;
    QTest::newRow("the page's lowest") << QVariant(10.0) << 10;
    QTest::newRow("the page's highest") << QVariant(100.0) << 100;
    QTest::newRow("between") << QVariant(36.0) << 36;
    QTest::newRow("fraction rounds") << QVariant(20.6) << 21;
    QTest::newRow("below the range") << QVariant(3.0) << 10;
    QTest::newRow("above the range") << QVariant(5000.0) << 100;
    QTest::newRow("zero means the default") << QVariant(0.0) << 48;
    QTest::newRow("negative means the default") << QVariant(-7.0) << 48;
    QTest::newRow("text means the default") << QVariant(QStringLiteral("12")) << 48;
}

void ClipboardTest::maxItemsSetting() {
    QFETCH(QVariant, setting);
    QFETCH(int, kept);

    Fixture f;
    if (setting.typeId() == QMetaType::QString)
        f.defaults.setString(ClipboardManager::maxItemsKey, setting.toString());
    else if (setting.isValid())
        f.defaults.setDouble(ClipboardManager::maxItemsKey, setting.toDouble());
    f.manager->start();
    // 120 captures exceed even the highest cap, so every row ends full at its own limit.
    for (int i = 1; i <= 120; ++i)
        f.copyAndPoll(QStringLiteral("item %1").arg(i));
    QCOMPARE(f.manager->items().size(), kept);
    QCOMPARE(f.manager->items().constFirst().content, QStringLiteral("item 120"));

    // Read at use: lowering it shortens the list at the next capture.
    f.defaults.setDouble(ClipboardManager::maxItemsKey, 10);
    QCOMPARE(f.manager->items().size(), kept);
    f.copyAndPoll(QStringLiteral("after"));
    QCOMPARE(f.manager->items().size(), 10);
}

// Uses the real application clipboard. Both an outside setText and the pasteboard's own setString
// raise changeCount and emit changed once each, and an image reads as noText.
void ClipboardTest::qtPasteboardCountsChanges() {
    QtPasteboard pasteboard;
    QClipboard* clipboard = QGuiApplication::clipboard();

    QSignalSpy changes(&pasteboard, &Pasteboard::changed);
    const qint64 start = pasteboard.changeCount();
    clipboard->setText(QStringLiteral("from elsewhere"));
    QVERIFY(pasteboard.changeCount() > start);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(readText(pasteboard).text, QStringLiteral("from elsewhere"));

    const qint64 beforeWrite = pasteboard.changeCount();
    pasteboard.setString(QStringLiteral("ours"));
    QVERIFY(pasteboard.changeCount() > beforeWrite);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(clipboard->text(), QStringLiteral("ours"));

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    clipboard->setImage(image);
    QCOMPARE(readText(pasteboard).status, Pasteboard::TextRead::Status::noText);

    // No X11 here: the active application has no name.
    QCOMPARE(pasteboard.frontmostApplication(), Pasteboard::Application());
}

// The 32-byte limit passed by readText makes 64 bytes come back as tooLarge. A bare uri-list is
// noText here even though Qt would offer its URLs as text.
void ClipboardTest::qtPasteboardReadsOnlyText_data() {
    QTest::addColumn<QList<FakePasteboard::Format>>("formats");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("text");

    using F = QList<FakePasteboard::Format>;
    // Qt reads a list of files as text (its URLs): that is no text here.
    QTest::newRow("copied files") << F{{"text/uri-list", "file:///home/me/a.txt\r\n"}}
                                  << Status::noText << QString();
    QTest::newRow("copied files, file manager's own type")
        << F{{"x-special/gnome-copied-files", "copy\nfile:///home/me/a.txt"},
             {"text/uri-list", "file:///home/me/a.txt\r\n"}}
        << Status::noText << QString();
    QTest::newRow("files with their paths as text")
        << F{{"text/uri-list", "file:///home/me/a.txt\r\n"}, {"text/plain", "/home/me/a.txt"}}
        << Status::text << "/home/me/a.txt";
    QTest::newRow("UTF-8 text") << F{{"text/plain;charset=utf-8", "gr\xc3\xbc\xc3\x9f"}}
                                << Status::text << QStringLiteral("grüß");
    QTest::newRow("over the limit")
        << F{{"text/plain", QByteArray(64, 'x')}} << Status::tooLarge << QString();
}

void ClipboardTest::qtPasteboardReadsOnlyText() {
    QFETCH(QList<FakePasteboard::Format>, formats);
    QFETCH(Status, status);
    QFETCH(QString, text);

    // The clipboard takes ownership of the QMimeData given to setMimeData, so it is not deleted
    // here.
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : formats)
        data->setData(QString::fromLatin1(format), bytes);
    QGuiApplication::clipboard()->setMimeData(data);

    QtPasteboard pasteboard;
    const Pasteboard::TextRead read = readText(pasteboard, 32);
    QCOMPARE(read.status, status);
    QCOMPARE(read.text, text);
}

void ClipboardTest::qtPasteboardChangesCapturedWithoutAPoll() {
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    QtPasteboard pasteboard;
    // Built without a clock, so the manager uses its own default time source.
    ClipboardManager manager(&defaults, &pasteboard);
    manager.start();
    QCOMPARE(pollTimers(manager), 0);

    // No poll timer exists, so only the clipboard's change notification can bring this in; QTRY
    // keeps the event loop running until it does.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
    QTRY_COMPARE(manager.items().size(), 1);
    QCOMPARE(manager.items().first().sourceAppName, QStringLiteral("Unknown"));

    // Files copied in a file manager add nothing.
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/home/me/a.txt"))});
    QGuiApplication::clipboard()->setMimeData(files);
    QTest::qWait(50);
    QCOMPARE(manager.items().size(), 1);

    QGuiApplication::clipboard()->setText(QStringLiteral("second"));
    QTRY_COMPARE(manager.items().size(), 2);
    const ClipboardItem older = manager.items().at(1);
    // The write goes to the real clipboard. Afterwards the list neither grows nor gains a
    // duplicate, and the copied item moves to the front.
    manager.copyToClipboard(older);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied elsewhere"));
    QTest::qWait(50);
    QCOMPARE(manager.items().size(), 2);
    QCOMPARE(manager.items().first().id, older.id);
}

TARVELO_TEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
