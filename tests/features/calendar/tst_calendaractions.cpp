#include "fakes/FakeScriptBridge.h"
#include "features/calendar/CalendarActions.h"
#include "harness/TestEnvironment.h"
#include "platform/CalendarScripts.h"
#include "platform/linux/DesktopCalendarBridge.h"

#include <QLocale>

#include <clocale>

namespace {

using Result = ScriptBridge::Result;
} // namespace

Q_DECLARE_METATYPE(ScriptBridge::Result)

namespace {

const QString kNewEventScript = "tell application \"Calendar\"\n"
                                "    activate\n"
                                "end tell\n"
                                "tell application \"System Events\"\n"
                                "    tell process \"Calendar\"\n"
                                "        keystroke \"n\" using command down\n"
                                "    end tell\n"
                                "end tell";

QString openScript(const QString& day) {
    return "tell application \"Calendar\"\n    activate\n    view calendar at date \"" + day +
           "\"\nend tell";
}

// The default locale for as long as it lives.
struct LocaleScope {
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

// A bridge whose installed programs and launches the test sees.
struct Desktop {
    DesktopCalendarBridge bridge;
    QStringList installed;
    bool launchWorks = true;
    QList<QStringList> launches; // program, then its arguments

    Desktop() {
        bridge.setFinder([this](const QString& program) {
            return installed.contains(program) ? "/usr/bin/" + program : QString();
        });
        bridge.setLauncher([this](const QString& program, const QStringList& arguments) {
            launches.append(QStringList{program} + arguments);
            return launchWorks;
        });
    }
};

} // namespace

class CalendarActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void scriptsAreBuiltAsWritten_data();
    void scriptsAreBuiltAsWritten();
    void newEventShowsItsDayFirst();
    void failuresAreLogged_data();
    void failuresAreLogged();
    void desktopOpensTheInstalledApplication_data();
    void desktopOpensTheInstalledApplication();
    void desktopFailuresTakeTheErrorPath_data();
    void desktopFailuresTakeTheErrorPath();
};

void CalendarActionsTest::initTestCase() {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // GNOME Calendar reads its --date in the dates of the C library's locale.
    setlocale(LC_TIME, "C");
}

void CalendarActionsTest::scriptsAreBuiltAsWritten_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("day");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << "Tuesday, March 5, 2024";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << "Dienstag, März 5, 2024";
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "mardi, mars 5, 2024";
}

void CalendarActionsTest::scriptsAreBuiltAsWritten() {
    QFETCH(QLocale, locale);
    QFETCH(QString, day);
    LocaleScope scope(locale);
    FakeScriptBridge bridge;
    // 23:30 UTC is already the 6th in Berlin; 00:30 local on the 5th is the 5th.
    CalendarActions::openInCalendar(&bridge, QDateTime(QDate(2024, 3, 4), QTime(23, 30), Qt::UTC));
    CalendarActions::openInCalendar(&bridge, QDateTime(QDate(2024, 3, 5), QTime(0, 30)));
    CalendarActions::createNewEvent(&bridge, std::nullopt);
    QCOMPARE(bridge.sources, (QStringList{openScript(day), openScript(day), kNewEventScript}));
    // The day can be read back from the script by whoever carries it out.
    QCOMPARE(CalendarScripts::parseDate(*CalendarScripts::openInCalendarDate(bridge.sources[0])),
             std::optional<QDate>(QDate(2024, 3, 5)));
}

void CalendarActionsTest::newEventShowsItsDayFirst() {
    LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
    FakeScriptBridge bridge;
    CalendarActions::createNewEvent(&bridge, QDateTime(QDate(2024, 3, 9), QTime(14, 0)));
    QCOMPARE(bridge.sources, (QStringList{openScript("Saturday, March 9, 2024"), kNewEventScript}));
}

void CalendarActionsTest::failuresAreLogged_data() {
    QTest::addColumn<Result>("result");
    QTest::addColumn<bool>("newEvent");
    QTest::addColumn<QString>("line");
    QTest::newRow("automation refused")
        << Result::error("Not authorized to send Apple events to Calendar.", -1743) << false
        << "[openInCalendar] not allowed to hand over to the calendar application. (Not "
           "authorized to send Apple events to Calendar.)";
    QTest::newRow("refused, new event")
        << Result::error("Not allowed.", -1743) << true
        << "[createNewEvent] not allowed to hand over to the calendar application. (Not "
           "allowed.)";
    QTest::newRow("other error")
        << Result::error("Calendar got an error.", -10004) << false
        << "[openInCalendar] calendar application error -10004: Calendar got an "
           "error.";
    Result bare;
    bare.status = Result::Status::failed;
    QTest::newRow("no number, no message")
        << bare << true << "[createNewEvent] calendar application error 0: (no message)";
    QTest::newRow("not made") << Result::creationFailed() << false
                              << "[openInCalendar] failed to make the calendar request";
    QTest::newRow("success") << Result() << false << "";
}

void CalendarActionsTest::failuresAreLogged() {
    QFETCH(Result, result);
    QFETCH(bool, newEvent);
    QFETCH(QString, line);
    LogCapture log;
    FakeScriptBridge bridge;
    bridge.responder = [result](const QString&) { return std::optional<Result>(result); };
    if (newEvent)
        CalendarActions::createNewEvent(&bridge, std::nullopt);
    else
        CalendarActions::openInCalendar(&bridge, QDateTime::currentDateTime());
    QTRY_COMPARE(bridge.inFlight, 0);
    const QStringList lines = log.messages("CalendarActions");
    QCOMPARE(lines, line.isEmpty() ? QStringList() : QStringList{line});
}

void CalendarActionsTest::desktopOpensTheInstalledApplication_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("newEvent");
    QTest::addColumn<QStringList>("launch");
    const QStringList all{"korganizer", "evolution", "gnome-calendar"};
    QTest::newRow("GNOME Calendar first")
        << all << false << QStringList{"/usr/bin/gnome-calendar", "--date", "03/05/24"};
    QTest::newRow("Evolution") << QStringList{"evolution", "korganizer"} << false
                               << QStringList{"/usr/bin/evolution",
                                              "calendar:///?startdate=20240305"};
    QTest::newRow("KOrganizer") << QStringList{"korganizer"} << false
                                << QStringList{"/usr/bin/korganizer"};
    QTest::newRow("new event, GNOME Calendar")
        << all << true << QStringList{"/usr/bin/gnome-calendar"};
    QTest::newRow("new event, Evolution")
        << QStringList{"evolution"} << true
        << QStringList{"/usr/bin/evolution", "--component=calendar"};
}

void CalendarActionsTest::desktopOpensTheInstalledApplication() {
    QFETCH(QStringList, installed);
    QFETCH(bool, newEvent);
    QFETCH(QStringList, launch);
    LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
    LogCapture log;
    Desktop desktop;
    desktop.installed = installed;
    const QDateTime day(QDate(2024, 3, 5), QTime(9, 0));
    if (newEvent)
        CalendarActions::createNewEvent(&desktop.bridge, std::nullopt);
    else
        CalendarActions::openInCalendar(&desktop.bridge, day);
    QCOMPARE(desktop.launches, QList<QStringList>{launch});
    QTest::qWait(10);
    QVERIFY(log.messages("CalendarActions").isEmpty());
}

void CalendarActionsTest::desktopFailuresTakeTheErrorPath_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("launchWorks");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing installed") << QStringList{} << true << "open"
                                       << "[openInCalendar] calendar application error -10814: No "
                                          "calendar application is installed.";
    QTest::newRow("does not start") << QStringList{"gnome-calendar"} << false << "open"
                                    << "[openInCalendar] calendar application error -10810: "
                                       "gnome-calendar could not be started.";
    QTest::newRow("a day it cannot read")
        << QStringList{"gnome-calendar"} << true << openScript("someday") << "";
    QTest::newRow("another script")
        << QStringList{"gnome-calendar"} << true << "tell application \"Calendar\" to quit"
        << "";
}

void CalendarActionsTest::desktopFailuresTakeTheErrorPath() {
    QFETCH(QStringList, installed);
    QFETCH(bool, launchWorks);
    QFETCH(QString, script);
    QFETCH(QString, line);
    LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
    LogCapture log;
    Desktop desktop;
    desktop.installed = installed;
    desktop.launchWorks = launchWorks;
    if (script == "open") {
        CalendarActions::openInCalendar(&desktop.bridge, QDateTime::currentDateTime());
        QTRY_COMPARE(log.messages("CalendarActions"), QStringList{line});
        return;
    }
    std::optional<Result> answer;
    desktop.bridge.run(script, [&answer](const Result& result) { answer = result; });
    QVERIFY(!answer); // later, never inside the call
    QTRY_VERIFY(answer);
    QCOMPARE(answer->status, Result::Status::notCreated);
    QVERIFY(desktop.launches.isEmpty());
}

TARVELO_TEST_MAIN(CalendarActionsTest)
#include "tst_calendaractions.moc"
