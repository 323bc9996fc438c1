/*
 * Checks the platform permission layers against controlled inputs: location status from a scripted
 * position source, calendar status from folders under a redirected XDG data folder, and camera
 * status from device nodes in a temporary folder. ScriptedSource stands in for the system position
 * service and answers a request with a position, an error or silence, either at once or from the
 * event loop. DataHome swaps the environment variable only for its own lifetime, so each calendar
 * row sees its own tree. initTestCase must run first, because calendar stores answer requests only
 * after their reader module has been tried.
 */
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/CalendarFolderAccess.h"
#include "platform/linux/LocalCalendarStore.h"
#include "platform/linux/camera/QtCameraDevice.h"
#include "platform/linux/location/QtLocationProvider.h"

#include <QCameraDevice>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGeoPositionInfoSource>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

namespace {

using LocationStatus = LocationProvider::AuthorizationStatus;
using CalendarStatus = CalendarStore::AuthorizationStatus;
using CameraStatus = CameraDevice::AuthorizationStatus;

// A position source that answers one request the way a test tells it to.
class ScriptedSource final : public QGeoPositionInfoSource {
public:
    // What fire() emits: position sends a fixed coordinate and error sends the stored error.
    // Nothing emits no signal at all, so the provider has to fall back on its timeout.
    enum class Answer { position, error, nothing };

    // synchronous decides whether requestUpdate answers from inside the call or on the next turn
    // of the event loop; the rows cover both, to show that the provider's announcement is deferred
    // either way.
    ScriptedSource(Answer answer, Error error, bool synchronous, QObject* parent)
        : QGeoPositionInfoSource(parent), m_answer(answer), m_error(error),
          m_synchronous(synchronous) {}

    // The timeout argument is ignored; the tests measure the provider's own timeout instead.
    void requestUpdate(int) override {
        // The zero-delay timer has this source as its context, so a source deleted before the
        // timer fires never answers.
        if (m_synchronous)
            fire();
        else
            QTimer::singleShot(0, this, [this] { fire(); });
    }
    void fire() {
        if (m_answer == Answer::position)
            Q_EMIT positionUpdated(
                QGeoPositionInfo(QGeoCoordinate(52.52, 13.40), QDateTime::currentDateTimeUtc()));
        else if (m_answer == Answer::error)
            Q_EMIT errorOccurred(m_error);
    }

    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override {
        return AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    // Reports the stored error only when the source is scripted to fail, so a source that answers
    // with a position or with nothing reads as NoError.
    Error error() const override { return m_answer == Answer::error ? m_error : NoError; }
    // Counts starts so that a test can check that starting updates twice reaches the source only
    // once; the first position arrives later, like requestUpdate's deferred path.
    void startUpdates() override {
        ++updateStarts;
        QTimer::singleShot(0, this, [this] { fire(); });
    }
    void stopUpdates() override { ++updateStops; }
    int updateStarts = 0;
    int updateStops = 0;

private:
    Answer m_answer;
    Error m_error;
    bool m_synchronous;
};

// Points XDG_DATA_HOME somewhere else while it lives.
class DataHome {
public:
    // Keeps the previous value before overwriting it, so the destructor can put it back when the
    // row ends.
    explicit DataHome(const QString& path) : m_old(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", path.toUtf8());
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", m_old); }

private:
    QByteArray m_old;
};

// Creates an empty file, used where a folder or a device node is expected.
void makeFile(const QString& path) {
    writeFile(path, {});
}

} // namespace

class PermissionLayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void locationAnswers_data();
    void locationAnswers();
    void locationTimeoutKeepsAnEarlierAnswer();
    void locationNewerRequestDropsTheOlder();
    void defaultLocationSourceDoesNotBlock();
    void positionsAndFailuresAreAnnounced();
    void calendarStatusFollowsTheFolders_data();
    void calendarStatusFollowsTheFolders();
    void calendarRequestAnswersLater();
    void calendarStatusFollowedWithAGoodReaderStaysFull();
    void cameraStatusForDevices_data();
    void cameraStatusForDevices();
    void noCameraIsRestricted();
};

void PermissionLayersTest::initTestCase() {
    // The calendar stores answer a request for access once their reader has
    // been tried: the one the build made.
    CalendarFileReader::setSharedModulePath(QStringLiteral(TARVELO_ICALENDAR_MODULE));
}

// Each row gives whether the factory yields a source, the scripted answer as an int of
// ScriptedSource::Answer, the error as an int of QGeoPositionInfoSource::Error, whether the answer
// comes synchronously, and the status expected after that one answer.
void PermissionLayersTest::locationAnswers_data() {
    QTest::addColumn<bool>("hasSource");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<LocationStatus>("status");

    using S = ScriptedSource;
    const int position = int(S::Answer::position);
    const int error = int(S::Answer::error);
    QTest::newRow("a position") << true << position << 0 << false
                                << LocationStatus::authorizedAlways;
    QTest::newRow("a position at once")
        << true << position << 0 << true << LocationStatus::authorizedAlways;
    // In these rows a refusal is the only error that maps to denied; closed, unknown-source and
    // timeout errors all end as restricted.
    QTest::newRow("access refused")
        << true << error << int(S::AccessError) << false << LocationStatus::denied;
    QTest::newRow("backend closed")
        << true << error << int(S::ClosedError) << false << LocationStatus::restricted;
    QTest::newRow("unknown source error at once")
        << true << error << int(S::UnknownSourceError) << true << LocationStatus::restricted;
    // A service that never answers is reported, so that nobody waits on it.
    QTest::newRow("the source times out")
        << true << error << int(S::UpdateTimeoutError) << false << LocationStatus::restricted;
    QTest::newRow("no answer at all")
        << true << int(S::Answer::nothing) << 0 << false << LocationStatus::restricted;
    // The factory returns null here, and the provider still answers later, with restricted.
    QTest::newRow("no source on the machine")
        << false << 0 << 0 << false << LocationStatus::restricted;
}

void PermissionLayersTest::locationAnswers() {
    QFETCH(bool, hasSource);
    QFETCH(int, answer);
    QFETCH(int, error);
    QFETCH(bool, synchronous);
    QFETCH(LocationStatus, status);

    int sources = 0;
    // The factory counts its calls, so the test can show that the source is made lazily, on the
    // first request, and once per request. 100 is the timeout in milliseconds.
    QtLocationProvider provider(
        [&](QObject* parent) -> QGeoPositionInfoSource* {
            ++sources;
            if (!hasSource)
                return nullptr;
            return new ScriptedSource(ScriptedSource::Answer(answer),
                                      QGeoPositionInfoSource::Error(error), synchronous, parent);
        },
        100, nullptr);
    QCOMPARE(provider.authorizationStatus(), LocationStatus::notDetermined);
    QCOMPARE(sources, 0); // nothing is asked before a request

    QSignalSpy changed(&provider, &LocationProvider::authorizationChanged);
    provider.requestWhenInUseAuthorization();
    // This holds even for the synchronous rows, whose source answers inside
    // requestWhenInUseAuthorization, so the provider must defer its announcement to the event
    // loop.
    QCOMPARE(changed.count(), 0); // never from inside the request
    QCOMPARE(sources, 1);

    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(provider.authorizationStatus(), status);
    QTest::qWait(150); // past the 100 ms timeout: one answer per request
    QCOMPARE(changed.count(), 1);
}

void PermissionLayersTest::locationTimeoutKeepsAnEarlierAnswer() {
    // The first request gets a position; the next one hears nothing.
    int sources = 0;
    // The post-increment makes only the first source, made while sources is 0, answer with a
    // position; every later source stays silent.
    QtLocationProvider provider(
        [&](QObject* parent) {
            return new ScriptedSource(sources++ == 0 ? ScriptedSource::Answer::position
                                                     : ScriptedSource::Answer::nothing,
                                      QGeoPositionInfoSource::NoError, false, parent);
        },
        100, nullptr);
    QSignalSpy changed(&provider, &LocationProvider::authorizationChanged);
    provider.requestWhenInUseAuthorization();
    QTRY_COMPARE(changed.count(), 1);
    provider.requestWhenInUseAuthorization();
    // 250 ms is more than twice the 100 ms timeout, so the silent second request has timed out by
    // now. The earlier authorizedAlways must survive it without a second signal.
    QTest::qWait(250);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(provider.authorizationStatus(), LocationStatus::authorizedAlways);
}

// Both requests are made before the event loop runs, so the first source's refusal is still
// pending when the second request replaces it, and that refusal must never be heard.
void PermissionLayersTest::locationNewerRequestDropsTheOlder() {
    QList<QPointer<QGeoPositionInfoSource>> made;
    QtLocationProvider provider(
        [&](QObject* parent) {
            // The first source refuses; the second delivers a position.
            auto* source = new ScriptedSource(made.isEmpty() ? ScriptedSource::Answer::error
                                                             : ScriptedSource::Answer::position,
                                              QGeoPositionInfoSource::AccessError, false, parent);
            made.append(source);
            return source;
        },
        1000, nullptr);
    QSignalSpy changed(&provider, &LocationProvider::authorizationChanged);
    provider.requestWhenInUseAuthorization();
    provider.requestWhenInUseAuthorization();
    QTRY_COMPARE(changed.count(), 1);
    // A short wait lets any late answer from the dropped first source arrive; none may.
    QTest::qWait(20);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(provider.authorizationStatus(), LocationStatus::authorizedAlways);
    // A QPointer turns null once its source is deleted, which shows that the provider deletes both
    // the replaced source and the finished one.
    QTRY_VERIFY(!made.at(0) && !made.at(1)); // finished sources are released
}

void PermissionLayersTest::positionsAndFailuresAreAnnounced() {
    // The factory captures answer by reference, so changing it later changes what the next source
    // made will do.
    ScriptedSource::Answer answer = ScriptedSource::Answer::position;
    QList<QPointer<ScriptedSource>> made;
    QtLocationProvider provider(
        [&](QObject* parent) {
            auto* source =
                new ScriptedSource(answer, QGeoPositionInfoSource::AccessError, false, parent);
            made.append(source);
            return source;
        },
        1000, nullptr);
    QSignalSpy positions(&provider, &LocationProvider::locationUpdated);
    QSignalSpy failures(&provider, &LocationProvider::locationFailed);

    // One position for one request, announced later.
    provider.requestLocation();
    QCOMPARE(positions.count(), 0);
    QTRY_COMPARE(positions.count(), 1);
    // The signal's first two arguments are latitude and longitude, matching the coordinate that
    // ScriptedSource emits.
    QCOMPARE(positions.first().at(0).toDouble(), 52.52);
    QCOMPARE(positions.first().at(1).toDouble(), 13.40);
    QCOMPARE(provider.authorizationStatus(), LocationStatus::authorizedAlways);

    // Updates run on a source of their own until stopped.
    provider.startUpdatingLocation();
    provider.startUpdatingLocation(); // already started: nothing more
    // Two sources: one from requestLocation and one for updates. The second startUpdatingLocation
    // made none.
    QCOMPARE(made.size(), 2);
    QTRY_COMPARE(positions.count(), 2);
    QVERIFY(provider.isUpdating());
    ScriptedSource* updates = made.at(1);
    // A count of 1 shows that the repeated start did not restart the existing source either.
    QCOMPARE(updates->updateStarts, 1);
    provider.stopUpdatingLocation();
    QVERIFY(!provider.isUpdating());
    // Stopping deletes the update source, which shows as its QPointer turning null.
    QTRY_VERIFY(!made.at(1)); // released

    // A refusal is a failure with its reason, and the status follows it.
    answer = ScriptedSource::Answer::error;
    provider.requestLocation();
    QTRY_COMPARE(failures.count(), 1);
    // The access error arrives as a readable reason in the failure's first argument.
    QCOMPARE(failures.first().at(0).toString(), QString("Access to the position was refused."));
    QCOMPARE(provider.authorizationStatus(), LocationStatus::denied);
    // The failure adds no position to the two already counted.
    QCOMPARE(positions.count(), 2);
}

void PermissionLayersTest::defaultLocationSourceDoesNotBlock() {
    // Whatever this machine has: no source, GeoClue2 without a system bus, or a
    // real one, asking returns at once and the answer comes later, if at all.
    QtLocationProvider provider(
        [](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); }, 300,
        nullptr);
    // The factory hands over whatever default source this machine offers, or null, with a 300 ms
    // timeout.
    QSignalSpy changed(&provider, &LocationProvider::authorizationChanged);
    QElapsedTimer clock;
    clock.start();
    provider.requestWhenInUseAuthorization();
    // The request must return within a second whichever backend is present; the elapsed time is
    // printed on failure.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(changed.count(), 0);
    // The wait outlasts the 300 ms timeout, so by now the one answer, if any, has arrived.
    QTest::qWait(500);
    QVERIFY(changed.count() <= 1);
    // As the other tests show, the provider reports a working source as authorizedAlways, so
    // authorizedWhenInUse must not appear whatever this machine has.
    QVERIFY(provider.authorizationStatus() != LocationStatus::authorizedWhenInUse);
}

void PermissionLayersTest::calendarStatusFollowsTheFolders_data() {
    // setup is a small script of steps split by ';'. Each step is a kind (folder, file, locked or
    // datahome-is-a-file) followed by a path under the data folder.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<CalendarStatus>("status");
    // What the user is told, "%1" standing for the data folder.
    QTest::addColumn<QString>("problem");

    // A missing folder still gives fullAccess and no problem; only folders that can neither exist
    // nor be made give restricted.
    QTest::newRow("no calendar folder yet") << "" << CalendarStatus::fullAccess << "";
    QTest::newRow("a readable folder") << "folder calendars" << CalendarStatus::fullAccess << "";
    QTest::newRow("an Evolution folder")
        << "folder evolution/calendar" << CalendarStatus::fullAccess << "";
    QTest::newRow("a file where a folder belongs")
        << "file calendars" << CalendarStatus::denied
        << "The calendars folder %1/calendars is not a folder.";
    // Both folders are checked: one good folder does not hide a bad one, and the problem names the
    // bad one.
    QTest::newRow("one good, one unreadable")
        << "folder calendars;file evolution/calendar" << CalendarStatus::denied
        << "The calendars folder %1/evolution/calendar is not a folder.";
    QTest::newRow("a folder without permissions")
        << "locked calendars" << CalendarStatus::denied
        << "The calendars folder %1/calendars cannot be read.";
    // The data folder lies below a plain file, so neither calendar folder can ever be created.
    QTest::newRow("no folder can ever be made")
        << "datahome-is-a-file" << CalendarStatus::restricted
        << "The calendars folder %1/evolution/calendar does not exist and cannot be created.";
}

void PermissionLayersTest::calendarStatusFollowsTheFolders() {
    QFETCH(QString, setup);
    QFETCH(CalendarStatus, status);
    QFETCH(QString, problem);

    QTemporaryDir root;
    // dataHome is what each problem's "%1" becomes; the datahome-is-a-file step points it below a
    // plain file instead.
    QString dataHome = root.filePath(QStringLiteral("data"));
    QDir().mkpath(dataHome);
    for (const QString& step : setup.split(u';', Qt::SkipEmptyParts)) {
        const QString kind = step.section(u' ', 0, 0);
        // section(' ', 1) keeps everything after the first space, so a path such as
        // evolution/calendar arrives whole.
        const QString path = QDir(dataHome).filePath(step.section(u' ', 1));
        if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QStringLiteral("file")) {
            makeFile(path);
        } else if (kind == QStringLiteral("locked")) {
            // Root ignores owner permissions, so the locked folder would read as usable and the
            // row could not pass.
            if (::geteuid() == 0)
                QSKIP("permissions do not hold for root");
            QVERIFY(QDir().mkpath(path));
            // Write-only for the owner: without read or execute permission, the folder can be
            // neither listed nor entered.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else if (kind == QStringLiteral("datahome-is-a-file")) {
            makeFile(root.filePath(QStringLiteral("plain")));
            // Because plain is a file, nothing can be created below it.
            dataHome = root.filePath(QStringLiteral("plain/data"));
        }
    }
    // Must be set before localCalendarFolders and the store read the environment; it is restored
    // when the row ends.
    const DataHome home(dataHome);
    // The folders come in a fixed order with the evolution one first, and that is the folder named
    // when neither can be made.
    QCOMPARE(LocalCalendarStore::localCalendarFolders(),
             (QStringList{dataHome + QStringLiteral("/evolution/calendar"),
                          dataHome + QStringLiteral("/calendars")}));
    LocalCalendarStore store;
    QCOMPARE(store.authorizationStatus(), status);
    // The settings and the first-run pages say what the status stems from.
    QCOMPARE(CalendarFolderAccess::problem(LocalCalendarStore::localCalendarFolders()),
             problem.isEmpty() ? QString() : problem.arg(dataHome));

    // Gives each folder back owner read, write and execute permission so that QTemporaryDir can
    // delete the locked one; for folders that do not exist, the call just returns false.
    for (const QString& folder : LocalCalendarStore::localCalendarFolders())
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
}

// With the module path set in initTestCase, a successful reader load must leave the status at
// fullAccess and send no change signal.
void PermissionLayersTest::calendarStatusFollowedWithAGoodReaderStaysFull() {
    LocalCalendarStore store;
    QSignalSpy learnt(&store, &CalendarStore::authorizationStatusChanged);
    // Answered on the store's worker after the reader that following it tried.
    bool answered = false;
    store.requestFullAccess([&answered] { answered = true; });
    // Loading the reader can take a while, hence the 20 s limit.
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QVERIFY(CalendarFileReader::shared().isLoaded());
    QCOMPARE(learnt.count(), 0);
    QCOMPARE(store.authorizationStatus(), CalendarStatus::fullAccess);
}

// The completion is never called from inside requestFullAccess, only later from the event loop.
void PermissionLayersTest::calendarRequestAnswersLater() {
    int answered = 0;
    {
        LocalCalendarStore store;
        store.requestFullAccess([&] { ++answered; });
        QCOMPARE(answered, 0);
        QTRY_COMPARE(answered, 1);
        QCOMPARE(store.authorizationStatus(), CalendarStatus::fullAccess);

        // This request is still pending when the store is destroyed at the closing brace.
        store.requestFullAccess([&] { ++answered; });
    }
    // The store went away before answering: the completion is dropped.
    QTest::qWait(20);
    // answered stays at 1, so the completion, which captures this local by reference, is not run
    // once its store is gone.
    QCOMPARE(answered, 1);
}

void PermissionLayersTest::cameraStatusForDevices_data() {
    QTest::addColumn<QStringList>("devices"); // "@" stands for an existing device node
    QTest::addColumn<CameraStatus>("status");

    // An empty list means no camera at all, which is restricted rather than denied.
    QTest::newRow("no camera") << QStringList{} << CameraStatus::restricted;
    QTest::newRow("an openable node") << QStringList{"@"} << CameraStatus::authorized;
    // A path that cannot be opened gives denied; one openable entry among several is enough for
    // authorized.
    QTest::newRow("a node that cannot be opened")
        << QStringList{"/nonexistent/video0"} << CameraStatus::denied;
    QTest::newRow("one of two can be opened")
        << QStringList{"/nonexistent/video0", "@"} << CameraStatus::authorized;
    // An id that is not a file path is left to the multimedia framework and counts as authorized.
    QTest::newRow("a device the framework opens")
        << QStringList{"v4l2:usb-0000"} << CameraStatus::authorized;
    QTest::newRow("a node without permissions") << QStringList{"locked"} << CameraStatus::denied;
}

void PermissionLayersTest::cameraStatusForDevices() {
    QFETCH(QStringList, devices);
    QFETCH(CameraStatus, status);

    // Each row gets its own temporary folder, so the locked row's permission change reaches no
    // other row.
    QTemporaryDir dev;
    const QString node = dev.filePath(QStringLiteral("video0"));
    makeFile(node);
    for (QString& id : devices) {
        if (id == QStringLiteral("@")) {
            id = node;
        } else if (id == QStringLiteral("locked")) {
            if (::geteuid() == 0)
                QSKIP("permissions do not hold for root");
            // Read-only for the owner, which this row expects to read as denied.
            QVERIFY(QFile::setPermissions(node, QFileDevice::ReadOwner));
            id = node;
        }
    }
    QCOMPARE(QtCameraDevice::statusForDevices(devices), status);
}

void PermissionLayersTest::noCameraIsRestricted() {
    // Skipped on machines with a camera, since the status would then depend on that device.
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    LogCapture log;
    QtCameraDevice device;
    // Asked twice but logged once, as the log comparison below checks.
    QCOMPARE(device.authorizationStatus(), CameraStatus::restricted);
    QCOMPARE(device.authorizationStatus(), CameraStatus::restricted);
    QCOMPARE(log.messages(QStringLiteral("CameraDevice")),
             QStringList{QStringLiteral("No camera on this machine")});

    std::optional<bool> granted;
    device.requestAccess([&](bool answer) { granted = answer; });
    // requestAccess does not answer inside the call; the refusal arrives later from the event
    // loop.
    QVERIFY(!granted);
    QTRY_VERIFY(granted.has_value());
    QCOMPARE(*granted, false);
}

TARVELO_TEST_MAIN(PermissionLayersTest)
#include "tst_permissionlayers.moc"
