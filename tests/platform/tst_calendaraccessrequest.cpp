#include "CalendarStoreTesting.h"
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/DesktopCalendarStore.h"
#include "platform/linux/LocalCalendarStore.h"

#include <QDir>
#include <QSignalSpy>

// Asking for calendar access, as onboarding's calendar step does before any
// calendar was read: the answer already knows a calendar reader that cannot
// be loaded, so the step can show the notice instead of a plain grant.
class CalendarAccessRequestTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aBrokenReaderIsKnownByTheAnswer();
    void aBrokenReaderIsToldToWhoeverFollowsTheStatus();
};

void CalendarAccessRequestTest::aBrokenReaderIsKnownByTheAnswer() {
    using Status = CalendarStore::AuthorizationStatus;
    const QString modules = QDir(testEnvironment().root()).filePath(QStringLiteral("modules"));
    writeFile(modules + "/empty.so", "");
    CalendarFileReader::setSharedModulePath(modules + "/empty.so");
    writeFile(QDir(CalendarStoreTesting::dataHome()).filePath("calendars/home/a.ics"),
              CalendarStoreTesting::calendar(
                  "BEGIN:VEVENT\nUID:a\nSUMMARY:Dentist\nDTSTART:20240305T100000Z\nEND:VEVENT"));

    CalendarServiceStore::Options service;
    service.modulePath = modules + "/absent.so";
    DesktopCalendarStore store(service);
    QCOMPARE(store.authorizationStatus(), Status::fullAccess);

    bool answered = false;
    store.requestFullAccess([&answered] { answered = true; });
    QVERIFY(!answered); // never inside the call
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QCOMPARE(store.authorizationStatus(), Status::denied);
    QCOMPARE(LocalCalendarStore::accessProblem(), CalendarFileReader::failureText);
}

void CalendarAccessRequestTest::aBrokenReaderIsToldToWhoeverFollowsTheStatus() {
    // The panel and the settings page follow the status, asking for nothing:
    // the desktop store says what its files' store learns of the reader.
    CalendarServiceStore::Options service;
    service.modulePath =
        QDir(testEnvironment().root()).filePath(QStringLiteral("modules/absent.so"));
    DesktopCalendarStore store(service);
    QSignalSpy learnt(&store, &CalendarStore::authorizationStatusChanged);
    QTRY_COMPARE(learnt.count(), 1);
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::denied);
}

TARVELO_TEST_MAIN(CalendarAccessRequestTest)
#include "tst_calendaraccessrequest.moc"
