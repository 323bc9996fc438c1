#include "CalendarStoreTesting.h"
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/LocalCalendarStore.h"

#include <QBuffer>
#include <QDir>
#include <QLibraryInfo>
#include <QSignalSpy>

#include <thread>

namespace {

QString folder() {
    return QDir(testEnvironment().root()).filePath(QStringLiteral("modules"));
}

const QByteArray kCalendar = CalendarStoreTesting::calendar(
    "BEGIN:VEVENT\nUID:a\nSUMMARY:Dentist\nDTSTART:20240305T100000Z\nEND:VEVENT");

// Reads the calendar through `reader` on a thread of its own, as the stores do.
bool readsOnAWorker(CalendarFileReader& reader) {
    bool read = false;
    std::thread([&] {
        QBuffer buffer;
        buffer.setData(kCalendar);
        buffer.open(QIODevice::ReadOnly);
        read = reader.read(buffer, QStringLiteral("a.ics")) != nullptr;
    }).join();
    return read;
}

} // namespace

// A calendar reader module that is missing or unusable: said once in the
// log with the real reason, and to the user by the calendar notice.
class CalendarFileReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void anUnusableModuleIsLoggedOnceWithItsReason_data();
    void anUnusableModuleIsLoggedOnceWithItsReason();
    void anUnusableModuleDeniesTheCalendarsAndSaysSo();
    void whoeverFollowsTheStatusIsToldOnce();
};

void CalendarFileReaderTest::initTestCase() {
    writeFile(folder() + "/empty.so", "");
    writeFile(folder() + "/text.so", QByteArray(4096, 'x'));
    // The shared reader, which both stores use, of a broken module.
    CalendarFileReader::setSharedModulePath(folder() + "/empty.so");
}

void CalendarFileReaderTest::anUnusableModuleIsLoggedOnceWithItsReason_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << folder() + "/absent.so"
                             << "No such file or directory";
    QTest::newRow("empty") << folder() + "/empty.so"
                           << "file too short";
    QTest::newRow("not a library") << folder() + "/text.so"
                                   << "invalid ELF header";
    // Another library in its place: QLibrary alone says "Unknown error".
    const QString other =
        QDir(QLibraryInfo::path(QLibraryInfo::LibrariesPath)).filePath("libQt6Core.so.6");
    QTest::newRow("another library")
        << other << other + " has no entry point tarvelo_icalendar_prepare";
}

void CalendarFileReaderTest::anUnusableModuleIsLoggedOnceWithItsReason() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    LogCapture log;
    CalendarFileReader reader(path);
    QVERIFY(!reader.hasFailed());
    QVERIFY(!readsOnAWorker(reader));
    QVERIFY(!readsOnAWorker(reader));
    QVERIFY(reader.hasFailed());
    QVERIFY(!reader.isLoaded());
    const QStringList logged = log.messages("CalendarFileReader");
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().contains(reason), qPrintable(logged.first()));
}

void CalendarFileReaderTest::anUnusableModuleDeniesTheCalendarsAndSaysSo() {
    using Status = CalendarStore::AuthorizationStatus;
    const QString file = QDir(CalendarStoreTesting::dataHome()).filePath("calendars/home/a.ics");
    writeFile(file, kCalendar);
    LocalCalendarStore store;
    // Nothing says otherwise before the first read.
    QCOMPARE(store.authorizationStatus(), Status::fullAccess);
    QCOMPARE(LocalCalendarStore::accessProblem(), QString());

    const QDateTime day = CalendarStoreTesting::utc("2024-03-05T00:00:00");
    QVERIFY(CalendarStoreTesting::fetch(store, day, day.addDays(1)).isEmpty());
    // Not "no events": the calendars cannot be read, and the notice says why.
    QCOMPARE(store.authorizationStatus(), Status::denied);
    QCOMPARE(LocalCalendarStore::accessProblem(), CalendarFileReader::failureText);
    QVERIFY(LocalCalendarStore::accessProblem().contains("tarvelo-icalendar"));
}

void CalendarFileReaderTest::whoeverFollowsTheStatusIsToldOnce() {
    using Status = CalendarStore::AuthorizationStatus;
    writeFile(QDir(CalendarStoreTesting::dataHome()).filePath("calendars/home/a.ics"), kCalendar);
    LocalCalendarStore store;
    // A view showing the status follows it: the store tries its reader and
    // says what it learnt, once, however often a read finds it again.
    QSignalSpy learnt(&store, &CalendarStore::authorizationStatusChanged);
    QTRY_COMPARE(learnt.count(), 1);
    QCOMPARE(store.authorizationStatus(), Status::denied);
    const QDateTime day = CalendarStoreTesting::utc("2024-03-05T00:00:00");
    QVERIFY(CalendarStoreTesting::fetch(store, day, day.addDays(1)).isEmpty());
    bool answered = false;
    store.requestFullAccess([&answered] { answered = true; });
    QTRY_VERIFY(answered);
    QCOMPARE(learnt.count(), 1);
}

TARVELO_TEST_MAIN(CalendarFileReaderTest)
#include "tst_calendarfilereader.moc"
