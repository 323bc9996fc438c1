/*
 * Qt Test suite for the support layer: printf-style log formatting, a settings store kept as a
 * JSON file, integer and range guards on numbers, a JSON codec with a fixed text form, a store
 * writer that retries failed saves, and a request throttle. Most settings tests open a
 * UserDefaults on a path, change keys, force a write with sync() or by destroying the object, then
 * read the file's bytes back and compare. Slots ending in _data add columns and rows that the
 * matching slot reads with QFETCH in the same order. FileSizeLimit and ReadOnlyFolder make writes
 * fail on purpose, and the test skips when the platform refuses them.
 */
#include "harness/FileSizeLimit.h"
#include "harness/ReadOnlyFolder.h"
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "support/AppFolder.h"
#include "support/JsonCodec.h"
#include "support/Log.h"
#include "support/SafeNumber.h"
#include "support/StoreWriter.h"
#include "support/Throttle.h"
#include "support/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>
#include <sys/stat.h>

// QtTest runs each private slot as a test case. A slot that has a _data twin runs once for each
// row the twin adds.
class SupportLayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void logFormatsOsLogSpecifiers_data();
    void logFormatsOsLogSpecifiers();
    void userDefaultsKeepTypesAcrossRestart();
    void userDefaultsWrongTypeReadsAsDefault();
    void userDefaultsSignalEveryWrite();
    void unreadableSettingsFileIsMovedAside();
    void unreadableSettingsWaitUntilMovedAside_data();
    void unreadableSettingsWaitUntilMovedAside();
    void anotherWritersSettingsAreTakenIn_data();
    void anotherWritersSettingsAreTakenIn();
    void anotherWritersSettingsSurviveARetry();
    void settingsWaitForAWriterAtWork_data();
    void settingsWaitForAWriterAtWork();
    void settingsWithAByteOrderMarkAreRead();
    void settingsKeepTheTextOfValuesLeftAlone_data();
    void settingsKeepTheTextOfValuesLeftAlone();
    void ownFilesAndFoldersArePrivate_data();
    void ownFilesAndFoldersArePrivate();
    void settingsKeepWhatTheyCannotRead_data();
    void settingsKeepWhatTheyCannotRead();
    void settingsSurviveAFullDisk();
    void leftoverSettingsLockNeverBlocks_data();
    void leftoverSettingsLockNeverBlocks();
    void safeNumberRefusesNonFinite_data();
    void safeNumberRefusesNonFinite();
    void settingsKeepToTheirRange_data();
    void settingsKeepToTheirRange();
    void jsonEncodesFoundationForm();
    void jsonDatesRoundTrip();
    void jsonDecodingIsStrict_data();
    void jsonDecodingIsStrict();
    void jsonWriteIsAtomicAndMoveAsideKeepsFile();
    void jsonWriteReportsAFullDisk();
    void jsonWriteFollowsALink();
    void failedStoreWriteIsRetriedUntilSaved();
    void interruptedSaveLeftoversGoAtStart_data();
    void interruptedSaveLeftoversGoAtStart();
    void throttleWakesOnlyForGatheredRequests();
};

namespace {
// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare equal here.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files beside `path` that hold it as it was set aside.
QStringList setAside(const QString& path) {
    // Looks only in the file's own folder, with the name filter "<name>.unreadable-*", so a copy
    // moved to another folder would not be found.
    return QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + ".unreadable-*"});
}

// The permission bits of a file or folder, as `stat -c %a` shows them.
QString modeOf(const QString& path) {
    // Uses raw stat rather than QFileInfo so the octal bits match what a shell would print.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    // Keeps only the nine permission bits and prints them in base 8 with no leading zero. For
    // example, a regular file with mode 0100600 gives "600".
    return QString::number(st.st_mode & 0777, 8);
}
} // namespace

// Log::format runs here, when the rows are built, and the test slot only compares. Each row checks
// one specifier: %ld, %{public}s with %{bool}d, %f with six decimals, %.1f precision with a
// literal %%, %{private}s redacted, a specifier left as written when it has no argument, and
// infinity passed to %d.
void SupportLayerTest::logFormatsOsLogSpecifiers_data() {
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("actual");
    QTest::newRow("count") << "Detecting notch — 2 screen(s) connected"
                           << Log::format("Detecting notch — %ld screen(s) connected", {2});
    QTest::newRow("bool and public") << "  Screen 0: DP-1, hasNotch=false"
                                     << Log::format("  Screen %ld: %{public}s, hasNotch=%{bool}d",
                                                    {0, QStringLiteral("DP-1"), false});
    QTest::newRow("float") << "180.000000x32.000000" << Log::format("%fx%f", {180.0, 32.0});
    QTest::newRow("precision") << "v1.5 50%" << Log::format("v%.1f %d%%", {1.5, 50});
    QTest::newRow("private redacted")
        << "token <private>" << Log::format("token %{private}s", {"secret"});
    QTest::newRow("missing argument kept") << "a %s" << Log::format("a %s", {});
    QTest::newRow("non-finite as integer")
        << "inf" << Log::format("%d", {std::numeric_limits<double>::infinity()});
}

void SupportLayerTest::logFormatsOsLogSpecifiers() {
    QFETCH(QString, expected);
    QFETCH(QString, actual);
    QCOMPARE(actual, expected);
}

// The first UserDefaults lives in its own scope, so it is destroyed before the second one reads
// the same path back from disk.
void SupportLayerTest::userDefaultsKeepTypesAcrossRestart() {
    const QString path = testEnvironment().freshSettingsPath();
    {
        UserDefaults d(path);
        d.setBool("flag", true);
        d.setDouble("speed", 2.5);
        d.setInteger("count", 7);
        d.setString("mode", "custom");
        // The length 14 is given explicitly because the bytes hold a NUL and a 0xff. Twelve
        // characters of JSON text plus those two bytes make 14, and a plain C string would stop at
        // the NUL.
        d.setData("blob", QByteArray("[{\"id\":\"a\"}]\x00\xff", 14));
    }
    UserDefaults d(path);
    // The *Value getters return an optional that is empty for an absent key, while integerForKey
    // returns a plain int.
    QCOMPARE(d.boolValue("flag"), std::optional<bool>(true));
    QCOMPARE(d.numberValue("speed"), std::optional<double>(2.5));
    QCOMPARE(d.integerForKey("count"), 7);
    QCOMPARE(d.stringValue("mode"), std::optional<QString>("custom"));
    QCOMPARE(d.dataValue("blob"),
             std::optional<QByteArray>(QByteArray("[{\"id\":\"a\"}]\x00\xff", 14)));
    QVERIFY(!d.contains("absent"));
    d.remove("flag");
    QVERIFY(!d.contains("flag"));
}

// A key stored with one type reads as the caller's default through a getter of another type. A
// string "yes" is not taken as a bool, and a bool is not taken as a double.
void SupportLayerTest::userDefaultsWrongTypeReadsAsDefault() {
    UserDefaults d(testEnvironment().freshSettingsPath());
    d.setString("mediaEnabled", "yes");
    QCOMPARE(d.boolForKey("mediaEnabled", true), true);
    QCOMPARE(d.boolForKey("mediaEnabled", false), false);
    d.setBool("scrollSensitivity", true);
    QCOMPARE(d.doubleForKey("scrollSensitivity", 5), 5.0);
    // 1e300 lies far outside int, so integerForKey gives the default 3 rather than a clamped or
    // wrapped value.
    d.setDouble("huge", 1e300);
    QCOMPARE(d.integerForKey("huge", 3), 3);
    // Storing NaN leaves the key absent rather than writing a non-finite number.
    d.setDouble("notANumber", std::nan(""));
    QVERIFY(!d.contains("notANumber"));
    d.setDouble("text", 1);
    QCOMPARE(d.stringForKey("text", "fallback"), QString("fallback"));
    // A number is read neither as a string nor as data.
    QVERIFY(!d.dataValue("text"));
}

// Every write emits changed, even a second identical setBool and a remove. That makes three
// signals here, each with the key as its first argument.
void SupportLayerTest::userDefaultsSignalEveryWrite() {
    UserDefaults d(testEnvironment().freshSettingsPath());
    QSignalSpy spy(&d, &UserDefaults::changed);
    d.setBool("a", true);
    d.setBool("a", true);
    d.remove("a");
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toString(), QString("a"));
}

void SupportLayerTest::unreadableSettingsFileIsMovedAside() {
    LogCapture capture;
    // The file stops mid-object, so it does not parse as JSON.
    const QString path = testEnvironment().freshSettingsPath();
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    {
        // The unreadable file reads as empty. The write of "x" sets the old bytes aside under a
        // new name and then writes a fresh file.
        UserDefaults d(path);
        QVERIFY(!d.contains("x"));
        d.setBool("x", true);
    }
    // Same filter as setAside(): exactly one copy must exist, holding the old bytes unchanged.
    const QStringList aside =
        QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + ".unreadable-*"});
    QCOMPARE(aside.size(), 1);
    QFile kept(QFileInfo(path).dir().filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{ not json"));
    // The fresh file holds the new key, read back by a new instance.
    QCOMPARE(UserDefaults(path).boolValue("x"), std::optional<bool>(true));
}

void SupportLayerTest::unreadableSettingsWaitUntilMovedAside_data() {
    QTest::addColumn<bool>("quitFirst"); // the program quits while the folder is read-only
    QTest::newRow("folder made writable while running") << false;
    QTest::newRow("program quits first") << true;
}

// An unreadable settings file in a folder that takes no changes cannot be
// moved aside; a change made meanwhile waits, and never takes its place.
void SupportLayerTest::unreadableSettingsWaitUntilMovedAside() {
    // The settings file is unreadable because its text stops right after a key, with no colon or
    // value.
    QFETCH(bool, quitFirst);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    const QByteArray old =
        "{\n    \"cities\": \"" + QByteArray(700, 'c') + "\",\n    \"themeMode\"";
    writeFile(path, old);
    // Held through a pointer so the test can lift the read-only state partway through. Declared
    // after dir, so it is destroyed before the temporary folder is removed.
    auto folder = std::make_unique<ReadOnlyFolder>(dir.path());
    if (!folder->holds())
        QSKIP("the folder cannot be made read-only here");

    LogCapture log;
    auto d = std::make_unique<UserDefaults>(path);
    QVERIFY(!d->contains("cities"));
    // Opening already notes that the file on disk could not be read.
    QVERIFY(d->writer()->holdsUnreadableFile());
    d->setString("themeMode", "light");
    // sync tries the write. Because the old file cannot be renamed in a read-only folder, nothing
    // is written.
    d->sync();
    QCOMPARE(contentOf(path), old);
    QVERIFY2(d->writer()->failure().startsWith("The unreadable file cannot be moved aside"),
             qPrintable(d->writer()->failure()));
    // A failed write arms the retry timer. Calling retry() directly while the folder is still
    // read-only reports failure again and leaves the file as it was.
    QVERIFY(d->writer()->retryTimer()->isActive());
    QVERIFY(!d->writer()->retry());
    QCOMPARE(contentOf(path), old);
    QVERIFY(setAside(path).isEmpty());

    if (quitFirst) {
        // Destroying the store stands for the program quitting. Its last try must leave the old
        // file alone and no temporary or hidden file beside it, since QDir::Hidden also lists
        // dotfiles.
        d.reset();
        QCOMPARE(contentOf(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"settings.json"});
        return;
    }
    // The folder takes changes again: the next retry moves the old file
    // aside, then writes the change.
    folder->lift();
    // With the folder writable, one retry both moves the old file aside and writes the pending
    // change.
    QVERIFY(d->writer()->retry());
    QCOMPARE(d->writer()->failure(), QString());
    const QStringList aside = setAside(path);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(contentOf(dir.filePath(aside.first())), old);
    // The new file holds only the change. Nothing from the unreadable file is merged into it.
    QCOMPARE(QJsonDocument::fromJson(contentOf(path)).object(),
             (QJsonObject{{"themeMode", "light"}}));
    // Logged when it first failed, not at every retry.
    QCOMPARE(log.messages("UserDefaults").filter("Cannot write").size(), 1);
}

// Every row starts from the file {"mine": "a", "shared": 1, "theirs": "x"}, with "mine" set to "b"
// here before the other writer's file appears. Keys the other writer added, changed, retyped or
// removed are taken in and reported. "mine" keeps "b" even when the file says "c" or lacks it, and
// it is not reported.
void SupportLayerTest::anotherWritersSettingsAreTakenIn_data() {
    QTest::addColumn<QByteArray>("theirs");   // the file as the other writer left it
    QTest::addColumn<QByteArray>("expected"); // the file after the write here
    QTest::addColumn<QStringList>("told");    // keys changed() tells of from the file
    QTest::addColumn<bool>("setAside");
    // Here "mine" changes from "a" to "b"; the file held "mine", "shared" and "theirs".
    QTest::newRow("a key added there")
        << QByteArray(R"({"added": true, "mine": "a", "shared": 1, "theirs": "x"})")
        << QByteArray(R"({"added": true, "mine": "b", "shared": 1, "theirs": "x"})")
        << QStringList{"added"} << false;
    QTest::newRow("a key changed there")
        << QByteArray(R"({"mine": "a", "shared": 2, "theirs": "x"})")
        << QByteArray(R"({"mine": "b", "shared": 2, "theirs": "x"})") << QStringList{"shared"}
        << false;
    QTest::newRow("a key removed there")
        << QByteArray(R"({"mine": "a", "shared": 1})")
        << QByteArray(R"({"mine": "b", "shared": 1})") << QStringList{"theirs"} << false;
    QTest::newRow("a key's type changed there")
        << QByteArray(R"({"mine": "a", "shared": "1", "theirs": "x"})")
        << QByteArray(R"({"mine": "b", "shared": "1", "theirs": "x"})") << QStringList{"shared"}
        << false;
    QTest::newRow("the key changed here changed there too")
        << QByteArray(R"({"mine": "c", "shared": 1, "theirs": "x", "added": [1]})")
        << QByteArray(R"({"added": [1], "mine": "b", "shared": 1, "theirs": "x"})")
        << QStringList{"added"} << false;
    QTest::newRow("the key changed here removed there")
        << QByteArray(R"({"shared": 1, "theirs": "x"})")
        << QByteArray(R"({"mine": "b", "shared": 1, "theirs": "x"})") << QStringList{} << false;
    // The broken file is set aside, and the write comes from what this instance already held, so
    // "shared" and "theirs" keep their first values and nothing is reported.
    QTest::newRow("a broken file there")
        << QByteArray(R"({"mine": "a", "shared": )")
        << QByteArray(R"({"mine": "b", "shared": 1, "theirs": "x"})") << QStringList{} << true;
    // The mark is stripped when read. The rewritten file is compared as a parsed object.
    QTest::newRow("a byte-order mark there")
        << QByteArray("\xEF\xBB\xBF"
                      R"({"mine": "a", "shared": 2, "theirs": "x"})")
        << QByteArray(R"({"mine": "b", "shared": 2, "theirs": "x"})") << QStringList{"shared"}
        << false;
}

// Two runs of the program on one home (or a hand edit while it runs): what
// the other writer put in the file stays, except where this run changed a key.
void SupportLayerTest::anotherWritersSettingsAreTakenIn() {
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, told);
    QFETCH(bool, setAside);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    // This is the state the store reads when it opens. The local change then makes "mine" differ
    // from it.
    writeFile(path, R"({"mine": "a", "shared": 1, "theirs": "x"})");
    UserDefaults d(path);
    d.setString("mine", "b");
    // Overwriting the file between the change and sync() stands for the other writer.
    writeFile(path, theirs);

    QStringList changed;
    // Connected only after the local change, so the signal for "mine" itself is not counted.
    connect(&d, &UserDefaults::changed, this,
            [&changed](const QString& key) { changed.append(key); });
    d.sync();
    QCOMPARE(QJsonDocument::fromJson(contentOf(path)).object(),
             QJsonDocument::fromJson(expected).object());
    // The global scope qualifier is needed because the fetched bool named setAside hides the
    // helper function.
    QCOMPARE(::setAside(path).size(), setAside ? 1 : 0);
    if (setAside)
        QCOMPARE(contentOf(dir.filePath(::setAside(path).first())), theirs);
    // The values here follow the file, and whoever follows a key hears of it.
    QTRY_COMPARE(changed, told);
    QCOMPARE(d.stringValue("mine"), std::optional<QString>("b"));
    const QJsonObject stored = QJsonDocument::fromJson(contentOf(path)).object();
    // Each key taken in must equal, as a QVariant, what the written file now holds.
    for (const QString& key : {"shared", "theirs"})
        QCOMPARE(d.object(key), stored.value(key).toVariant());
    // Written once, taken in once: the next write changes nothing of theirs.
    d.setBool("later", true);
    d.sync();
    // The short wait lets any queued signal arrive, so an extra report of a taken-in key would
    // show up in the comparison.
    QTest::qWait(1);
    QCOMPARE(changed, told + QStringList{"later"});
}

// A write held by a full disk takes in, when it is retried, what another
// writer saved meanwhile.
void SupportLayerTest::anotherWritersSettingsSurviveARetry() {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    // Both instances read the path before anything exists there. "there" learns of "onboarded"
    // only from the file when it syncs.
    UserDefaults here(path);
    UserDefaults there(path);
    here.setBool("onboarded", true);
    here.sync();
    const QByteArray saved = contentOf(path);

    // The limit is the size of the saved file, so the larger file with 200 more characters cannot
    // be written and the saved bytes stay.
    FileSizeLimit disk;
    if (!disk.limit(saved.size()))
        QSKIP("file sizes cannot be limited here");
    here.setString("cities", QString(200, u'c'));
    here.sync();
    QCOMPARE(contentOf(path), saved);
    disk.lift();
    there.setString("themeMode", "dark");
    there.sync();
    // The retry reads the file again first. It keeps "there"'s themeMode and adds "cities" from
    // here. QJsonObject::keys() is sorted, hence the alphabetical list.
    QVERIFY(here.writer()->retry());
    QCOMPARE(QJsonDocument::fromJson(contentOf(path)).object().keys(),
             (QStringList{"cities", "onboarded", "themeMode"}));
    QCOMPARE(here.stringValue("themeMode"), std::optional<QString>("dark"));
}

// "merged" is what results when the other writer finishes with "theirs". "mine" is what results
// when it never finishes, built from what was read at opening plus the two changes. An empty file
// left behind is written over without a copy. A half-written one is first set aside.
void SupportLayerTest::settingsWaitForAWriterAtWork_data() {
    QTest::addColumn<QByteArray>("during"); // the file while the other writer is at it
    QTest::addColumn<QByteArray>("after");  // what it writes in the end; null: it never ends
    QTest::addColumn<bool>("quit");         // the program quits while it waits
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("setAside");
    const QByteArray half = R"({"calendarEnabled": true, "hasCompl)";
    const QByteArray theirs =
        R"({"added": 1, "calendarEnabled": true, "hasCompletedOnboarding": true, "themeMode": "light"})";
    // The two changes made here, with the other writer's edit, or without it.
    const QByteArray merged =
        R"({"added": 1, "calendarEnabled": false, "hasCompletedOnboarding": true, "scrollSensitivity": 7, "themeMode": "light"})";
    const QByteArray mine =
        R"({"calendarEnabled": false, "hasCompletedOnboarding": true, "scrollSensitivity": 7, "themeMode": "dark"})";
    QTest::newRow("truncated, then written whole")
        << QByteArray("") << theirs << false << merged << false;
    QTest::newRow("half written, then written whole") << half << theirs << false << merged << false;
    QTest::newRow("written whole just before a quit")
        << QByteArray("") << theirs << true << merged << false;
    QTest::newRow("left empty") << QByteArray("") << QByteArray() << false << mine << false;
    QTest::newRow("left empty at a quit")
        << QByteArray("") << QByteArray() << true << mine << false;
    QTest::newRow("left half written") << half << QByteArray() << false << mine << true;
    QTest::newRow("left half written at a quit") << half << QByteArray() << true << mine << true;
}

// An editor or a script writing the file in place (truncate, then write)
// while a change here is saved: the file, empty or half written for a moment,
// is waited for; nothing is written over it, set aside or taken in meanwhile.
void SupportLayerTest::settingsWaitForAWriterAtWork() {
    QFETCH(QByteArray, during);
    QFETCH(QByteArray, after);
    QFETCH(bool, quit);
    QFETCH(QByteArray, expected);
    QFETCH(bool, setAside);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    writeFile(path,
              R"({"calendarEnabled": true, "hasCompletedOnboarding": true, "themeMode": "dark"})");
    auto d = std::make_unique<UserDefaults>(path);
    // A wait that only a writer that ends (or a quit) cuts short, or a brief one.
    d->setWriterAtWorkWait(after.isNull() && !quit ? 100 : 60 * 1000, 10);

    // The file is replaced after opening, so the store still holds the values it read before.
    writeFile(path, during);
    // This change starts a save that finds the file empty or half written and holds off.
    // QTRY_VERIFY waits for it to be pending.
    d->setBool("calendarEnabled", false);
    QTRY_VERIFY(d->writer()->isPending());
    QCOMPARE(contentOf(path), during);
    QVERIFY(::setAside(path).isEmpty());
    QCOMPARE(d->writer()->failure(), QString());
    // While waiting, the in-memory values still come from the file as first read.
    QCOMPARE(d->boolValue("hasCompletedOnboarding"), std::optional<bool>(true));
    // A change made meanwhile joins the write.
    d->setDouble("scrollSensitivity", 7);
    if (!after.isNull())
        writeFile(path, after);
    // Destroying the store ends the wait early. The expected file is the same as when the wait
    // finishes on its own.
    if (quit)
        d.reset();
    else
        QTRY_VERIFY(!d->writer()->isPending());

    QCOMPARE(QJsonDocument::fromJson(contentOf(path)).object(),
             QJsonDocument::fromJson(expected).object());
    QCOMPARE(::setAside(path).size(), setAside ? 1 : 0);
    if (setAside)
        QCOMPARE(contentOf(dir.filePath(::setAside(path).first())), during);
    // Null after a quit row, so the in-memory checks run only while the store lives.
    if (d) {
        QCOMPARE(d->boolValue("hasCompletedOnboarding"), std::optional<bool>(true));
        // themeMode reads "light" only when the other writer's whole file was taken in.
        QCOMPARE(d->stringValue("themeMode"),
                 std::optional<QString>(after.isNull() ? "dark" : "light"));
    }
}

// Editors on Windows begin a file with a byte-order mark.
void SupportLayerTest::settingsWithAByteOrderMarkAreRead() {
    // A UTF-8 byte-order mark, then a one-key object and a newline.
    const QString path = testEnvironment().freshSettingsPath();
    writeFile(path, "\xEF\xBB\xBF{\"hasCompletedOnboarding\": true}\n");
    UserDefaults d(path);
    QCOMPARE(d.boolValue("hasCompletedOnboarding"), std::optional<bool>(true));
    d.setBool("calendarEnabled", false);
    d.sync();
    // The mark must not make the file count as unreadable, and the rewritten file must parse to
    // both keys.
    QVERIFY(::setAside(path).isEmpty());
    QCOMPARE(QJsonDocument::fromJson(contentOf(path)).object(),
             (QJsonObject{{"calendarEnabled", false}, {"hasCompletedOnboarding", true}}));
}

// Each text differs from what printing the parsed value would give. 1234567890123456789 is beyond
// the 53 bits of a double's mantissa. "1.50", "1e2" and the escaped string all parse to values
// that print differently. "theirs" differs from "stored", so taking in a new text can be seen.
void SupportLayerTest::settingsKeepTheTextOfValuesLeftAlone_data() {
    QTest::addColumn<QByteArray>("stored"); // the value's text in the file
    QTest::addColumn<QByteArray>("theirs"); // its text once another writer changed it
    QTest::newRow("integer beyond a double's digits")
        << QByteArray("1234567890123456789") << QByteArray("1234567890123456788");
    QTest::newRow("trailing zero") << QByteArray("1.50") << QByteArray("1.5000");
    QTest::newRow("exponent") << QByteArray("1e2") << QByteArray("100.0");
    QTest::newRow("escaped text") << QByteArray(R"("caf\u00e9 \/ bar")")
                                  << QByteArray("\"caf\xC3\xA9 / bar\"");
}

// A value that nothing here changes goes back to the file as it was written,
// not as this program would write its value.
void SupportLayerTest::settingsKeepTheTextOfValuesLeftAlone() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, theirs);
    const QString path = testEnvironment().freshSettingsPath();
    // The writer's output is expected to put a colon and one space after each key, which the
    // contains() checks rely on.
    writeFile(path, "{\"syncAccountId\": " + stored + ", \"calendarEnabled\": true}");
    UserDefaults d(path);
    // Only calendarEnabled changes. syncAccountId must be written back byte for byte.
    d.setBool("calendarEnabled", false);
    d.sync();
    QVERIFY2(contentOf(path).contains("\"syncAccountId\": " + stored), contentOf(path).constData());
    // Taken in from another writer: written from the other writer's text.
    writeFile(path, "{\"syncAccountId\": " + theirs + ", \"calendarEnabled\": false}");
    // A local change triggers the write that takes in the other writer's text. That text must
    // reach the file verbatim too.
    d.setBool("weatherEnabled", true);
    d.sync();
    QVERIFY2(contentOf(path).contains("\"syncAccountId\": " + theirs), contentOf(path).constData());
    // Changed here: written from its new value.
    d.setString("syncAccountId", "x");
    d.sync();
    QVERIFY2(contentOf(path).contains("\"syncAccountId\": \"x\""), contentOf(path).constData());
}

// "first run" expects the folder created as 700 and the file as 600. Modes the user chose
// beforehand, 755 or 750 for the folder and 644 or 640 for the file, must be kept across writes.
void SupportLayerTest::ownFilesAndFoldersArePrivate_data() {
    QTest::addColumn<QString>("folderMode"); // of the folder the user made; empty: none
    QTest::addColumn<QString>("fileMode");   // of the settings file the user had; empty: none
    QTest::addColumn<QString>("folderAfter");
    QTest::addColumn<QString>("fileAfter");
    QTest::newRow("first run") << ""
                               << ""
                               << "700"
                               << "600";
    QTest::newRow("folder the user made") << "755"
                                          << ""
                                          << "755"
                                          << "600";
    QTest::newRow("file the user opened to all") << "755"
                                                 << "644"
                                                 << "755"
                                                 << "644";
    QTest::newRow("file the user opened to the group") << "750"
                                                       << "640"
                                                       << "750"
                                                       << "640";
}

// The settings hold the user's position, place and cities: what the program
// makes is the owner's alone; what the user set stays as it is.
void SupportLayerTest::ownFilesAndFoldersArePrivate() {
    QFETCH(QString, folderMode);
    QFETCH(QString, fileMode);
    QFETCH(QString, folderAfter);
    QFETCH(QString, fileAfter);
    QTemporaryDir home;
    // Two levels under the temporary home. Only the last level belongs to the store, which the
    // final check against "reference" relies on.
    const QString folder = home.filePath("config/tarvelo");
    const QString path = folder + "/settings.json";
    if (!folderMode.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        // chmod after mkpath, because mkpath applies the process umask and the row needs an exact
        // starting mode.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), folderMode.toUInt(nullptr, 8)) == 0);
    }
    if (!fileMode.isEmpty()) {
        writeFile(path, R"({"latitude": 52.5})");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), fileMode.toUInt(nullptr, 8)) == 0);
    }
    {
        UserDefaults d(path);
        // Checked right after construction, before any write, so opening the store alone creates
        // the folder with its mode.
        QCOMPARE(modeOf(folder), folderAfter);
        d.setString("locationName", "Berlin");
        d.sync();
        QCOMPARE(modeOf(path), fileAfter);
        d.setDouble("latitude", 48.1);
        d.sync();
        // The mode is checked after each of two writes, so a second save must not reset it.
        QCOMPARE(modeOf(path), fileAfter);
    }
    QCOMPARE(UserDefaults(path).stringValue("locationName"), std::optional<QString>("Berlin"));
    QCOMPARE(modeOf(folder), folderAfter);
    // The folder above it is not the program's own: made as any other.
    QVERIFY(QDir().mkpath(home.filePath("reference")));
    // "config" is compared with a folder made by a plain mkpath, so it must carry whatever the
    // umask gives and not the private mode.
    QCOMPARE(modeOf(home.filePath("config")), modeOf(home.filePath("reference")));
}

// Each row is a value that cannot be read as any setting type: JSON arrays, objects and null, a
// number beyond double range, $data members that are not a base64 string, and one bare word that
// is not JSON at all. The test expects the rest of the file to read anyway and the odd text to be
// written back unchanged.
void SupportLayerTest::settingsKeepWhatTheyCannotRead_data() {
    QTest::addColumn<QByteArray>("stored"); // the value's text in the file
    QTest::newRow("array") << QByteArray("[1, \"two\", {\"three\": null}]");
    QTest::newRow("object") << QByteArray("{\"zone\": \"leftWing\", \"order\": [2, 1]}");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("number out of range") << QByteArray("1e999");
    QTest::newRow("data member of the wrong type") << QByteArray("{\"$data\": 5}");
    QTest::newRow("data that is not base64") << QByteArray("{\"$data\": \"no*base64!\"}");
    QTest::newRow("no JSON value at all") << QByteArray("yes");
}

void SupportLayerTest::settingsKeepWhatTheyCannotRead() {
    QFETCH(QByteArray, stored);
    const QString path = testEnvironment().freshSettingsPath();
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The four-space indent and ": " separator match what the later contains() checks look for
        // in the rewritten file.
        f.write("{\n    \"hasCompletedOnboarding\": true,\n    \"odd\": " + stored +
                ",\n    \"futureKey\": \"kept\",\n    \"scrollSensitivity\": 12\n}\n");
    }
    {
        UserDefaults d(path);
        // The rest of the file reads as written; the odd key reads as absent.
        QCOMPARE(d.boolValue("hasCompletedOnboarding"), std::optional<bool>(true));
        QCOMPARE(d.doubleForKey("scrollSensitivity", 5), 12.0);
        // The odd key reads as absent through every getter, so each returns its default or an
        // empty result.
        QCOMPARE(d.doubleForKey("odd", 3), 3.0);
        QCOMPARE(d.boolForKey("odd", true), true);
        QVERIFY(!d.dataValue("odd"));
        QVERIFY(!d.object("odd").isValid());
        // No sync() here. The two changes reach the file when the store is destroyed at the end of
        // this scope.
        d.setDouble("scrollSensitivity", 20);
        d.setBool("reverseScrollDirection", true);
    }
    // A value it cannot read must not make the whole file count as unreadable.
    QVERIFY(
        QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + ".unreadable-*"}).isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // Both the unreadable value and the unknown key survive the rewrite with their original text.
    QVERIFY2(written.contains("\"odd\": " + stored), written.constData());
    QVERIFY2(written.contains("\"futureKey\": \"kept\""), written.constData());

    UserDefaults again(path);
    QCOMPARE(again.doubleForKey("scrollSensitivity"), 20.0);
    QCOMPARE(again.boolValue("reverseScrollDirection"), std::optional<bool>(true));
    QCOMPARE(again.boolValue("hasCompletedOnboarding"), std::optional<bool>(true));
    // A value the program writes itself replaces the kept one.
    again.setString("odd", "now a string");
    QCOMPARE(again.stringValue("odd"), std::optional<QString>("now a string"));
}

void SupportLayerTest::settingsSurviveAFullDisk() {
    const QString path = testEnvironment().freshSettingsPath();
    auto d = std::make_unique<UserDefaults>(path);
    d->setBool("onboarded", true);
    // 2000 characters make the saved file over 2000 bytes, so half its size as the limit makes any
    // rewrite of it fail.
    d->setString("cities", QString(2000, u'c'));
    d->sync();
    const QByteArray saved = contentOf(path);
    QVERIFY(saved.size() > 2000);

    FileSizeLimit disk;
    if (!disk.limit(saved.size() / 2))
        QSKIP("file sizes cannot be limited here");
    // Started after the good save, so only failure messages are counted.
    LogCapture log;
    d->setString("theme", "dark");
    d->sync();
    // A second change while failing adds no second log line: one line names the path and the
    // system's "File too large" text.
    d->setBool("sounds", false);
    d->sync();
    QCOMPARE(contentOf(path), saved);
    const QStringList lines = log.messages("UserDefaults");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(path) && lines.first().contains("File too large"),
             qPrintable(lines.first()));
    // Still failing: the retry keeps the old file and logs nothing more.
    QVERIFY(d->writer()->retryTimer()->isActive());
    QVERIFY(!d->writer()->retry());
    QCOMPARE(contentOf(path), saved);

    // Space again: the next retry writes everything that waited, with no new change.
    disk.lift();
    // No new change is made. The retry alone writes every key that waited, and the timer stops
    // once it succeeds.
    QVERIFY(d->writer()->retry());
    QVERIFY(!d->writer()->retryTimer()->isActive());
    QCOMPARE(QJsonDocument::fromJson(contentOf(path)).object().keys(),
             (QStringList{"cities", "onboarded", "sounds", "theme"}));
    // A successful save adds no log line.
    QCOMPARE(log.messages("UserDefaults").size(), 1);

    // A new failure after a good save is logged again.
    QVERIFY(disk.limit(saved.size() / 2));
    d->remove("theme");
    d->setDouble("volume", 0.5);
    d->sync();
    QCOMPARE(log.messages("UserDefaults").size(), 2);
    // Space returns just before the program quits: the change still gets there.
    disk.lift();
    // Destroying the store makes one more try. Since space is back, "theme" is gone and "volume"
    // is saved.
    d.reset();
    const QJsonObject stored = QJsonDocument::fromJson(contentOf(path)).object();
    QCOMPARE(stored.keys(), (QStringList{"cities", "onboarded", "sounds", "volume"}));
}

// Age 0 gives a fresh lock file. Minus a day gives a modification time 24 hours ahead of the
// clock, which no age test could call stale.
void SupportLayerTest::leftoverSettingsLockNeverBlocks_data() {
    QTest::addColumn<qint64>("ageSeconds"); // of the leftover lock file
    QTest::newRow("empty lock a kill left just now") << qint64(0);
    QTest::newRow("empty lock dated ahead of the clock") << qint64(-24 * 3600);
}

void SupportLayerTest::leftoverSettingsLockNeverBlocks() {
    QFETCH(qint64, ageSeconds);
    const QString path = testEnvironment().freshSettingsPath();
    {
        // An empty lock file beside the settings, left as a killed run would leave it.
        QFile lock(path + ".lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
    }
    UserDefaults d(path);
    d.setString("pomodoroStyle", "ring");
    QCOMPARE(d.stringValue("pomodoroStyle"), std::optional<QString>("ring"));
    // Written on the next turn of the event loop, whatever lies beside the file.
    QTRY_VERIFY(contentOf(path).contains("\"pomodoroStyle\": \"ring\""));
    // A new instance reads the value back from the file, so it did not only live in memory.
    QCOMPARE(UserDefaults(path).stringValue("pomodoroStyle"), std::optional<QString>("ring"));
}

// SafeNumber::toInt(value, -1) gives the fallback -1 for NaN, infinities and anything outside int.
// 2147483647.0 converts exactly, but one more gives -1. Fractions drop toward zero, so -2.7 gives
// -2.
void SupportLayerTest::safeNumberRefusesNonFinite_data() {
    QTest::addColumn<double>("input");
    QTest::addColumn<int>("expected");
    QTest::newRow("nan") << std::nan("") << -1;
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << -1;
    QTest::newRow("too large") << 3e9 << -1;
    QTest::newRow("int max") << 2147483647.0 << 2147483647;
    QTest::newRow("int max + 1") << 2147483648.0 << -1;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int before the
    // minus sign applies.
    QTest::newRow("int min") << -2147483648.0 << -2147483647 - 1;
    QTest::newRow("truncates") << -2.7 << -2;
}

void SupportLayerTest::safeNumberRefusesNonFinite() {
    QFETCH(double, input);
    QFETCH(int, expected);
    QCOMPARE(SafeNumber::toInt(input, -1), expected);
}

// SafeNumber::setting(value, lower, 60, 20) takes an allowed range from lower to 60 and a default
// of 20. Positive values below lower are raised to it, so 2 and 1e-9 both give 5, and 1e300 is
// lowered to 60. Zero, negatives and both infinities fall back to 20 rather than clamping, so +inf
// gives 20, not 60. When lower is 0, zero is kept but -1 still gives 20.
void SupportLayerTest::settingsKeepToTheirRange_data() {
    QTest::addColumn<double>("stored"); // nan: absent
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("expected");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("absent") << std::nan("") << 5.0 << 20.0;
    QTest::newRow("inside") << 7.5 << 5.0 << 7.5;
    QTest::newRow("bounds stand") << 60.0 << 5.0 << 60.0;
    QTest::newRow("tiny") << 1e-9 << 5.0 << 5.0;
    QTest::newRow("below the range") << 2.0 << 5.0 << 5.0;
    QTest::newRow("above the range") << 1e300 << 5.0 << 60.0;
    QTest::newRow("zero") << 0.0 << 5.0 << 20.0;
    QTest::newRow("negative") << -3.0 << 5.0 << 20.0;
    QTest::newRow("infinite") << inf << 5.0 << 20.0;
    QTest::newRow("minus infinite") << -inf << 5.0 << 20.0;
    QTest::newRow("zero in a range from zero") << 0.0 << 0.0 << 0.0;
    QTest::newRow("negative in a range from zero") << -1.0 << 0.0 << 20.0;
}

void SupportLayerTest::settingsKeepToTheirRange() {
    QFETCH(double, stored);
    QFETCH(double, lower);
    QFETCH(double, expected);
    // NaN in the row stands for an absent value, passed as nullopt.
    const std::optional<double> value =
        std::isnan(stored) ? std::nullopt : std::optional<double>(stored);
    QCOMPARE(SafeNumber::setting(value, lower, 60, 20), expected);
}

void SupportLayerTest::jsonEncodesFoundationForm() {
    const QUuid id = QUuid::fromString(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"));
    const QDateTime when = JsonCodec::dateFromReferenceSeconds(787000000.25);
    const QByteArray json = JsonCodec::array(QList<QByteArray>{JsonCodec::object({
        {"id", JsonCodec::uuid(id)},
        {"text", JsonCodec::string(QStringLiteral("a/b \"q\"\n\u00e9\x01"))},
        {"createdAt", JsonCodec::date(when)},
        {"isDone", JsonCodec::boolean(false)},
        {"order", JsonCodec::integer(3)},
        {"ratio", JsonCodec::number(0.1)},
    })});
    QCOMPARE(json,
             QByteArray("[{\"id\":\"3F2504E0-4F89-11D3-9A0C-0305E82C3301\","
                        "\"text\":\"a\\/b \\\"q\\\"\\n\xc3\xa9\\u0001\","
                        "\"createdAt\":787000000.25,\"isDone\":false,\"order\":3,\"ratio\":0.1}]"));
}

void SupportLayerTest::jsonDatesRoundTrip() {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // The reference moment is zero seconds, and -0.5 seconds lands 500 ms before it.
    QCOMPARE(JsonCodec::secondsSinceReferenceDate(reference), 0.0);
    QCOMPARE(JsonCodec::dateFromReferenceSeconds(-0.5), reference.addMSecs(-500));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1797000000123, QTimeZone::utc());
    // A moment with millisecond detail survives the trip through seconds unchanged.
    QCOMPARE(JsonCodec::dateFromReferenceSeconds(JsonCodec::secondsSinceReferenceDate(now)), now);
    // NaN seconds give the reference moment, not an invalid date.
    QCOMPARE(JsonCodec::dateFromReferenceSeconds(std::nan("")), reference);
}

// decodeArray accepts an empty array and extra members. It fails the whole list if any element
// fails, if the top level is not an array, or if the bytes do not parse. Integers reject
// fractions, and booleans reject numbers.
void SupportLayerTest::jsonDecodingIsStrict_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("good") << QByteArray(R"([{"n":1,"s":"x","b":true,"extra":[1]}])") << true;
    QTest::newRow("missing member") << QByteArray(R"([{"n":1,"s":"x"}])") << false;
    QTest::newRow("wrong type") << QByteArray(R"([{"n":"1","s":"x","b":true}])") << false;
    QTest::newRow("fraction for integer") << QByteArray(R"([{"n":1.5,"s":"x","b":true}])") << false;
    QTest::newRow("bool from number") << QByteArray(R"([{"n":1,"s":"x","b":1}])") << false;
    QTest::newRow("one bad element") << QByteArray(R"([{"n":1,"s":"x","b":true},{}])") << false;
    QTest::newRow("not an array") << QByteArray(R"({"n":1})") << false;
    QTest::newRow("garbage") << QByteArray("\xff\xfe") << false;
    QTest::newRow("empty array") << QByteArray("[]") << true;
}

void SupportLayerTest::jsonDecodingIsStrict() {
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    struct Rec {
        qint64 n;
        QString s;
        bool b;
    };
    const auto list =
        JsonCodec::decodeArray<Rec>(json, [](const QJsonValue& v) -> std::optional<Rec> {
            JsonCodec::ObjectReader r(v);
            // All three reads run before ok() is checked, and a braced initializer evaluates them
            // left to right. A bad member marks the reader as not ok, and the converter then
            // returns nullopt.
            Rec rec{r.integer("n"), r.string("s"), r.boolean("b")};
            return r.ok() ? std::optional<Rec>(rec) : std::nullopt;
        });
    QCOMPARE(list.has_value(), decodes);
}

void SupportLayerTest::jsonWriteIsAtomicAndMoveAsideKeepsFile() {
    const Log log("Test");
    LogCapture capture;
    const QString path = AppFolder::filePath("store.json");
    // readFile separates a missing file by status, not only by empty bytes.
    QVERIFY(JsonCodec::writeFile(path, "[1]", log));
    QCOMPARE(JsonCodec::readFile(path).bytes, QByteArray("[1]"));
    QCOMPARE(JsonCodec::readFile(path + ".none").status, JsonCodec::ReadStatus::Missing);
    // moveAside returns the new name, which has the .unreadable- prefix, and the original path is
    // gone afterwards.
    const QString aside = JsonCodec::moveAside(path, log);
    QVERIFY(aside.startsWith(path + ".unreadable-"));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(JsonCodec::readFile(aside).bytes, QByteArray("[1]"));
    QVERIFY(JsonCodec::writeFile(path, "[2]", log));
    // A second move-aside right after the first must pick a different name, so two copies exist.
    QVERIFY(!JsonCodec::moveAside(path, log).isEmpty());
    QCOMPARE(QDir(AppFolder::path()).entryList({"store.json.unreadable-*"}).size(), 2);
}

void SupportLayerTest::jsonWriteReportsAFullDisk() {
    const Log log("Test");
    const QString path = AppFolder::filePath("full.json");
    QVERIFY(JsonCodec::writeFile(path, "[1]", log));
    FileSizeLimit disk;
    // "[1]" is exactly three bytes, so the five-byte "[1,2]" cannot be written. The old file must
    // still read "[1]", with no partial write.
    if (!disk.limit(3))
        QSKIP("file sizes cannot be limited here");
    QVERIFY(!JsonCodec::writeFile(path, "[1,2]", log));
    QCOMPARE(JsonCodec::readFile(path).bytes, QByteArray("[1]"));
    disk.lift();
    QVERIFY(JsonCodec::writeFile(path, "[1,2]", log));
    QCOMPARE(JsonCodec::readFile(path).bytes, QByteArray("[1,2]"));
}

// A store kept elsewhere through a link (a folder of dotfiles) stays a link,
// and the file it names takes the new content.
void SupportLayerTest::jsonWriteFollowsALink() {
    const Log log("Test");
    QTemporaryDir dir;
    const QString real = dir.filePath("kept/store.json");
    const QString link = dir.filePath("store.json");
    writeFile(real, "[1]");
    QVERIFY(QFile::link(real, link));
    // Written through the link: the link stays a link, and the file it points to gets the new
    // bytes.
    QVERIFY(JsonCodec::writeFile(link, "[1,2]", log));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contentOf(real), QByteArray("[1,2]"));
    // No temporary file is left in the target's folder.
    QCOMPARE(QDir(dir.filePath("kept")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"store.json"});
}

void SupportLayerTest::failedStoreWriteIsRetriedUntilSaved() {
    const Log log("Test");
    LogCapture capture;
    const QString path = AppFolder::filePath("retried.json");
    auto writer = std::make_unique<StoreWriter>(path, log);
    QSignalSpy failures(writer.get(), &StoreWriter::failureChanged);
    // A save that succeeds with no prior failure emits no failureChanged and arms no timer.
    QVERIFY(writer->save("[1]"));
    QVERIFY(!writer->retryTimer()->isActive());
    QCOMPARE(failures.count(), 0);

    FileSizeLimit disk;
    if (!disk.limit(3))
        QSKIP("file sizes cannot be limited here");
    // A failed save stores the system's error text and emits failureChanged once.
    QVERIFY(!writer->save("[1,2]"));
    QCOMPARE(writer->failure(), QString("File too large"));
    QCOMPARE(failures.count(), 1);
    QVERIFY(writer->retryTimer()->isActive());
    // Each failed retry waits twice as long as the last, up to the cap.
    QList<int> waits{writer->retryTimer()->interval()};
    for (int i = 0; i < 8; ++i) {
        QVERIFY(!writer->retry());
        waits.append(writer->retryTimer()->interval());
    }
    // The wait starts at 1000 ms and doubles after each failed retry. The step after 32000 would
    // be 64000, so it is capped at 60000.
    QCOMPARE(waits, (QList<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    // A change while it fails is held in place of the older one.
    QVERIFY(!writer->save("[1,2,3]"));
    QCOMPARE(JsonCodec::readFile(path).bytes, QByteArray("[1]"));
    QCOMPARE(failures.count(), 1);
    QCOMPARE(capture.messages("Test").size(), 1);

    disk.lift();
    // The retry writes the latest held content, clears the failure and signals once more, making
    // two signals in total.
    QVERIFY(writer->retry());
    QCOMPARE(JsonCodec::readFile(path).bytes, QByteArray("[1,2,3]"));
    QCOMPARE(writer->failure(), QString());
    QCOMPARE(failures.count(), 2);
    QVERIFY(!writer->retryTimer()->isActive());
    // A retry with nothing held returns true, writes nothing and emits no signal.
    QVERIFY(writer->retry()); // nothing held: nothing written
    QCOMPARE(failures.count(), 2);

    // The next failure starts again from the first wait; the writer's end
    // (the program quitting) is one more try.
    QVERIFY(disk.limit(3));
    QVERIFY(!writer->save("[4,5]"));
    // After a success, the backoff starts over at 1000 ms.
    QCOMPARE(writer->retryTimer()->interval(), 1000);
    disk.lift();
    // Destroying the writer makes one last try, which succeeds now that the limit is lifted. The
    // filter then finds only the store itself, with no temporary copy beside it.
    writer.reset();
    QCOMPARE(JsonCodec::readFile(path).bytes, QByteArray("[4,5]"));
    QCOMPARE(QDir(AppFolder::path()).entryList({"retried.json*"}), QStringList{"retried.json"});
}

// A leftover counts only when it is a regular file named after this store, then a dot, the save
// marker, a hyphen and exactly six ASCII letters or digits with nothing after. Rows vary one part
// at a time: length five or seven, a hyphen inside, a trailing newline, another store's name, no
// dot, or a folder or link with the matching name.
void SupportLayerTest::interruptedSaveLeftoversGoAtStart_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // "file", "folder" or "link"
    QTest::addColumn<bool>("removed");
    QTest::newRow("temporary copy") << "store.json.tarvelo-save-a1B2c3"
                                    << "file" << true;
    QTest::newRow("temporary copy, letters only") << "store.json.tarvelo-save-QwErTy"
                                                  << "file" << true;
    QTest::newRow("the user's backup") << "store.json.backup"
                                       << "file" << false;
    QTest::newRow("six letters or digits after a dot") << "store.json.a1B2c3"
                                                       << "file" << false;
    QTest::newRow("store moved aside") << "store.json.unreadable-20260101-000000"
                                       << "file" << false;
    QTest::newRow("five characters") << "store.json.tarvelo-save-abcde"
                                     << "file" << false;
    QTest::newRow("seven characters") << "store.json.tarvelo-save-abcdefg"
                                      << "file" << false;
    QTest::newRow("not a letter or digit") << "store.json.tarvelo-save-abc-de"
                                           << "file" << false;
    QTest::newRow("a newline after it") << "store.json.tarvelo-save-abc124\n"
                                        << "file" << false;
    QTest::newRow("another file's copy") << "other.json.tarvelo-save-a1B2c3"
                                         << "file" << false;
    QTest::newRow("no dot before it") << "store.jsontarvelo-save-a1B2c3"
                                      << "file" << false;
    QTest::newRow("folder of that name") << "store.json.tarvelo-save-a1B2c3"
                                         << "folder" << false;
    QTest::newRow("link of that name") << "store.json.tarvelo-save-a1B2c3"
                                       << "link" << false;
}

void SupportLayerTest::interruptedSaveLeftoversGoAtStart() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    const Log log("Test");
    QTemporaryDir dir;
    const QString store = dir.filePath("store.json");
    const QString entry = dir.filePath(name);
    const QString linked = dir.filePath("elsewhere");
    QVERIFY(JsonCodec::writeFile(store, "[1]", log));
    // A separate file that the "link" rows point at. It must survive even when a link to it is
    // found.
    QVERIFY(JsonCodec::writeFile(linked, "kept", log));
    if (kind == "folder")
        QVERIFY(QDir().mkdir(entry));
    else if (kind == "link")
        QVERIFY(QFile::link(linked, entry));
    else
        QVERIFY(JsonCodec::writeFile(entry, "[1,2", log));

    LogCapture capture;
    // Constructing the writer is what sweeps leftovers.
    StoreWriter writer(store, log);
    // QFileInfo::exists is false for a link whose target is missing, so isSymLink is checked too.
    // Both must be false for the entry to count as removed.
    QCOMPARE(!QFileInfo(entry).exists() && !QFileInfo(entry).isSymLink(), removed);
    // Each removal is logged once, and a kept entry is not logged.
    QCOMPARE(capture.messages("Test").size(), removed ? 1 : 0);
    QCOMPARE(JsonCodec::readFile(store).bytes, QByteArray("[1]"));
    QCOMPARE(JsonCodec::readFile(linked).bytes, QByteArray("kept"));
}

void SupportLayerTest::throttleWakesOnlyForGatheredRequests() {
    int runs = 0;
    // Throttle takes an interval in milliseconds and the work to run. The test reads its internal
    // QTimer as a child object.
    Throttle throttle(200, [&runs] { ++runs; });
    const QTimer* timer = throttle.findChild<QTimer*>();
    QVERIFY(timer);

    // A lone request runs at once and leaves nothing to wake for.
    throttle.request();
    // The first request after a quiet spell runs the work synchronously, inside request().
    QCOMPARE(runs, 1);
    QVERIFY(!timer->isActive());

    // Requests within the interval after it: one more run, at its end.
    for (int i = 0; i < 100; ++i)
        throttle.request();
    QCOMPARE(runs, 1);
    QVERIFY(throttle.isPending());
    QVERIFY(timer->isActive());
    QTRY_COMPARE(runs, 2);
    // 250 ms is longer than the 200 ms interval, so a second trailing run would have shown by now.
    QTest::qWait(250);
    QCOMPARE(runs, 2);
    QVERIFY(!timer->isActive());

    // Long after: at once again; a cancel lets the next one run at once too.
    throttle.request();
    QCOMPARE(runs, 3);
    // This request comes inside the new interval, so it is only marked as pending.
    throttle.request();
    QVERIFY(throttle.isPending());
    // cancel drops the pending run and the interval, so the following request runs at once and
    // runs reaches four.
    throttle.cancel();
    QVERIFY(!throttle.isPending());
    throttle.request();
    QCOMPARE(runs, 4);
}

TARVELO_TEST_MAIN(SupportLayerTest)
#include "tst_supportlayer.moc"
