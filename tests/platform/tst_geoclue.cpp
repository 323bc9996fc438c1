/*
 * Tests QtLocationProvider over Qt Positioning's GeoClue2 plugin against a fake GeoClue2 daemon on
 * a private system bus. GeoClueDaemon runs a FakeGeoClue on its own thread. FakeGeoClue registers
 * the Manager object, gives out a new Client object for each GetClient or CreateClient call, and
 * on Start refuses, stays silent or, after a delay, creates a new Location object and emits
 * LocationUpdated, as its GeoClueScript says. The adaptors only expose the fields of these objects
 * as D-Bus properties, slots and signals. Each test sets the script, starts the daemon before the
 * provider, and checks the authorization status, positions and failures the provider reports.
 */
#include "harness/PrivateSystemBus.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/location/QtLocationProvider.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

// A stand-in for the GeoClue2 daemon on a private system bus, served from a
// thread of its own on a connection of its own, as the real daemon is a
// process of its own: Qt's GeoClue2 source reads the location's properties
// with blocking calls.

struct GeoClueTimestamp {
    // Sent as a D-Bus structure of two unsigned 64-bit integers by the operator below.
    quint64 seconds = 0;
    quint64 microseconds = 0;
};
// initTestCase must also call qDBusRegisterMetaType, before any Timestamp property is read over
// the bus.
Q_DECLARE_METATYPE(GeoClueTimestamp)

QDBusArgument& operator<<(QDBusArgument& argument, const GeoClueTimestamp& timestamp) {
    argument.beginStructure();
    argument << timestamp.seconds << timestamp.microseconds;
    argument.endStructure();
    return argument;
}

// The reading direction is required by qDBusRegisterMetaType, even though only the writing
// direction is used when the property is read.
const QDBusArgument& operator>>(const QDBusArgument& argument, GeoClueTimestamp& timestamp) {
    argument.beginStructure();
    argument >> timestamp.seconds >> timestamp.microseconds;
    argument.endStructure();
    return argument;
}

namespace {
const QString kService = QStringLiteral("org.freedesktop.GeoClue2");
// The daemon's connection gets its own name, separate from the default system bus connection that
// Qt's source uses, so calls between the two travel over the bus like calls to a separate process.
const QString kConnection = QStringLiteral("fake-geoclue");
} // namespace

// What the daemon does when a client starts.
struct GeoClueScript {
    // answer marks the client active and delivers a fix after answerAfterMs. silent marks it
    // active but never delivers. refuse replies to Start with an AccessDenied error and leaves the
    // client inactive.
    enum class Start { answer, silent, refuse };
    Start start = Start::answer;
    // Default coordinates of every fix. The answers test compares the reported position against
    // them.
    double latitude = 52.52;
    double longitude = 13.40;
    int answerAfterMs = 50;
};

class FakeGeoLocation final : public QObject {
    Q_OBJECT
public:
    FakeGeoLocation(double lat, double lon, QObject* parent)
        : QObject(parent), latitude(lat), longitude(lon) {
        // Splits the current time in milliseconds into whole seconds and microseconds. For
        // example, 12345 ms gives 12 seconds and 345000 microseconds.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        timestamp.seconds = quint64(now / 1000);
        timestamp.microseconds = quint64(now % 1000) * 1000;
    }
    double latitude;
    double longitude;
    GeoClueTimestamp timestamp;
};

class FakeGeoLocationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Location")
    Q_PROPERTY(double Latitude READ latitude)
    Q_PROPERTY(double Longitude READ longitude)
    Q_PROPERTY(double Accuracy READ accuracy)
    Q_PROPERTY(double Altitude READ altitude)
    Q_PROPERTY(double Speed READ speed)
    Q_PROPERTY(double Heading READ heading)
    Q_PROPERTY(QString Description READ description)
    Q_PROPERTY(GeoClueTimestamp Timestamp READ timestamp)
public:
    explicit FakeGeoLocationAdaptor(FakeGeoLocation* location)
        : QDBusAbstractAdaptor(location), m_location(location) {}
    double latitude() const { return m_location->latitude; }
    double longitude() const { return m_location->longitude; }
    double accuracy() const { return 100; }
    double altitude() const { return -1.7976931348623157e308; }
    double speed() const { return -1; }
    double heading() const { return -1; }
    QString description() const { return QStringLiteral("WiFi"); }
    GeoClueTimestamp timestamp() const { return m_location->timestamp; }

private:
    // Not owned. The location is the adaptor's parent and outlives it.
    FakeGeoLocation* m_location;
};

// Declared early because FakeGeoClient::start and deliver read the daemon's script and create
// locations through it.
class FakeGeoClue;

// The calls its adaptor takes are delivered with this object's D-Bus context.
class FakeGeoClient final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // Created without a parent. FakeGeoClue keeps it in m_clients and deletes it in close.
    FakeGeoClient(FakeGeoClue* daemon, const QString& path)
        : QObject(), m_daemon(daemon), m_path(path) {}
    // Answers the call under way with the agent's refusal when the script says so.
    void start();
    // Only clears the flag. A deliver timer still pending then returns without a fix.
    void stop() { m_active = false; }
    QString path() const { return m_path; }
    QDBusObjectPath location() const { return m_location; }
    bool active() const { return m_active; }

    // Written by Qt's source through the adaptor's writable properties. Nothing here acts on them.
    QString desktopId;
    uint distanceThreshold = 0;
    uint timeThreshold = 0;
    uint accuracyLevel = 8;

Q_SIGNALS:
    void locationUpdated(const QDBusObjectPath& oldPath, const QDBusObjectPath& newPath);

private:
    void deliver();

    FakeGeoClue* m_daemon;
    QString m_path;
    // Stays "/" until the first fix, so the first LocationUpdated carries "/" as its old path.
    QDBusObjectPath m_location{QStringLiteral("/")};
    bool m_active = false;
};

class FakeGeoClientAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Client")
    Q_PROPERTY(QDBusObjectPath Location READ location)
    Q_PROPERTY(uint DistanceThreshold READ distanceThreshold WRITE setDistanceThreshold)
    Q_PROPERTY(uint TimeThreshold READ timeThreshold WRITE setTimeThreshold)
    Q_PROPERTY(QString DesktopId READ desktopId WRITE setDesktopId)
    Q_PROPERTY(uint RequestedAccuracyLevel READ accuracyLevel WRITE setAccuracyLevel)
    Q_PROPERTY(bool Active READ active)
public:
    explicit FakeGeoClientAdaptor(FakeGeoClient* client)
        : QDBusAbstractAdaptor(client), m_client(client) {
        // Relays only locationUpdated, through the explicit connection below, instead of every
        // parent signal with a matching signature. Emitting the adaptor's signal sends it on the
        // bus.
        setAutoRelaySignals(false);
        connect(client, &FakeGeoClient::locationUpdated, this,
                &FakeGeoClientAdaptor::LocationUpdated);
    }
    QDBusObjectPath location() const { return m_client->location(); }
    uint distanceThreshold() const { return m_client->distanceThreshold; }
    void setDistanceThreshold(uint value) { m_client->distanceThreshold = value; }
    uint timeThreshold() const { return m_client->timeThreshold; }
    void setTimeThreshold(uint value) { m_client->timeThreshold = value; }
    QString desktopId() const { return m_client->desktopId; }
    void setDesktopId(const QString& value) { m_client->desktopId = value; }
    uint accuracyLevel() const { return m_client->accuracyLevel; }
    void setAccuracyLevel(uint value) { m_client->accuracyLevel = value; }
    bool active() const { return m_client->active(); }

public Q_SLOTS:
    // Runs on the daemon's thread when Qt's source calls Start over the bus.
    void Start() { m_client->start(); }
    void Stop() { m_client->stop(); }

Q_SIGNALS:
    void LocationUpdated(const QDBusObjectPath& oldPath, const QDBusObjectPath& newPath);

private:
    FakeGeoClient* m_client;
};

class FakeGeoClue final : public QObject {
    Q_OBJECT
public:
    explicit FakeGeoClue(const GeoClueScript& script) : script(script) {}

    // On the daemon's thread: comes onto the bus under the service's name.
    void open() {
        // Made on the daemon's thread, which open runs on, so the connection's calls are served by
        // that thread.
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SystemBus, kConnection));
        // ExportAdaptors exports the FakeGeoManagerAdaptor that GeoClueDaemon attaches to this
        // object.
        m_bus->registerObject(QStringLiteral("/org/freedesktop/GeoClue2/Manager"), this,
                              QDBusConnection::ExportAdaptors);
        // The service name is taken only after the Manager object is registered, so a client that
        // sees the name can call the Manager at once.
        m_bus->registerService(kService);
    }
    // Releases the name first, then deletes the clients, and only then drops the connection. Must
    // run on the daemon's thread before the object is deleted.
    void close() {
        m_bus->unregisterService(kService);
        qDeleteAll(m_clients);
        m_clients.clear();
        m_bus.reset();
        QDBusConnection::disconnectFromBus(kConnection);
    }

    QDBusObjectPath newClient() {
        // Numbered from the list size plus one, so the first client is /Client/1. The list only
        // grows until close, so numbers are not reused.
        const QString path =
            QStringLiteral("/org/freedesktop/GeoClue2/Client/%1").arg(m_clients.size() + 1);
        auto* client = new FakeGeoClient(this, path);
        new FakeGeoClientAdaptor(client);
        m_bus->registerObject(path, client, QDBusConnection::ExportAdaptors);
        m_clients.append(client);
        // Atomic because the test thread reads it through GeoClueDaemon without going through the
        // daemon's thread.
        ++clientsMade;
        return QDBusObjectPath(path);
    }
    QDBusObjectPath newLocation(double latitude, double longitude) {
        // Every fix gets a fresh number. Location objects are parented to the daemon and stay
        // registered until it is deleted.
        const QString path =
            QStringLiteral("/org/freedesktop/GeoClue2/Location/%1").arg(++m_locations);
        auto* location = new FakeGeoLocation(latitude, longitude, this);
        new FakeGeoLocationAdaptor(location);
        m_bus->registerObject(path, location, QDBusConnection::ExportAdaptors);
        return QDBusObjectPath(path);
    }

    // Read and written on the daemon's thread.
    GeoClueScript script;
    std::atomic<int> clientsMade = 0;
    std::atomic<int> starts = 0;

private:
    std::unique_ptr<QDBusConnection> m_bus;
    QList<FakeGeoClient*> m_clients;
    int m_locations = 0;
};

class FakeGeoManagerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Manager")
    Q_PROPERTY(bool InUse READ inUse)
    Q_PROPERTY(uint AvailableAccuracyLevel READ availableAccuracyLevel)
public:
    explicit FakeGeoManagerAdaptor(FakeGeoClue* daemon)
        : QDBusAbstractAdaptor(daemon), m_daemon(daemon) {}
    bool inUse() const { return false; }
    uint availableAccuracyLevel() const { return 8; }

public Q_SLOTS:
    // Both methods make a new client on every call. DeleteClient removes nothing, so clients last
    // until close.
    QDBusObjectPath GetClient() { return m_daemon->newClient(); }
    QDBusObjectPath CreateClient() { return m_daemon->newClient(); }
    void DeleteClient(const QDBusObjectPath&) {}

private:
    FakeGeoClue* m_daemon;
};

void FakeGeoClient::start() {
    // Counted before the script is checked, so refused starts count too. aNewStartWaitsForANewFix
    // uses this count to see that a second Start reached the daemon.
    ++m_daemon->starts;
    if (m_daemon->script.start == GeoClueScript::Start::refuse) {
        // Replies to the call under way with an error. The slot's normal empty reply is then not
        // sent.
        sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                       QStringLiteral("'tst_geoclue' disallowed, no agent for UID 1000"));
        return;
    }
    m_active = true;
    // With silent, the client stays active but no timer is armed, so it never gets a fix.
    if (m_daemon->script.start == GeoClueScript::Start::answer)
        QTimer::singleShot(m_daemon->script.answerAfterMs, this, &FakeGeoClient::deliver);
}

void FakeGeoClient::deliver() {
    // A Stop that arrived before the timer fired makes this a no-op.
    if (!m_active)
        return;
    const QDBusObjectPath previous = m_location;
    // Reads the script at delivery time, so a moveTo made before a new start is reflected in the
    // next fix.
    m_location = m_daemon->newLocation(m_daemon->script.latitude, m_daemon->script.longitude);
    Q_EMIT locationUpdated(previous, m_location);
}

// Runs a FakeGeoClue on a thread of its own while it lives.
class GeoClueDaemon {
public:
    explicit GeoClueDaemon(const GeoClueScript& script = {}) : m_daemon(new FakeGeoClue(script)) {
        // Created before moveToThread, as a child of the daemon, so it moves to the thread with
        // its parent.
        new FakeGeoManagerAdaptor(m_daemon);
        m_daemon->moveToThread(&m_thread);
        m_thread.start();
        // Blocking, so the service name is on the bus before the constructor returns and the
        // provider is created.
        QMetaObject::invokeMethod(m_daemon, &FakeGeoClue::open, Qt::BlockingQueuedConnection);
    }
    ~GeoClueDaemon() {
        // Close and delete run on the daemon's thread, where the objects live, and both calls
        // block. The thread is stopped only after the daemon is gone.
        QMetaObject::invokeMethod(m_daemon, &FakeGeoClue::close, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(
            m_daemon, [this] { delete m_daemon; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Both read the atomics directly from the test thread.
    int starts() const { return m_daemon->starts; }
    int clientsMade() const { return m_daemon->clientsMade; }
    // Where the next fixes are.
    void moveTo(double latitude, double longitude) {
        // Blocks until the daemon's thread has stored the coordinates, so a start made right after
        // moveTo gets the new fix.
        QMetaObject::invokeMethod(
            m_daemon,
            [this, latitude, longitude] {
                m_daemon->script.latitude = latitude;
                m_daemon->script.longitude = longitude;
            },
            Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    FakeGeoClue* m_daemon;
};

namespace {

using Status = LocationProvider::AuthorizationStatus;

// Qt's GeoClue2 source, as the program makes it.
QGeoPositionInfoSource* geoClueSource(QObject* parent) {
    // Chosen by the plugin's name, so only the geoclue2 plugin can answer.
    return QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), parent);
}

// The position Qt's GeoClue2 source keeps between runs, as it writes it.
void rememberPosition(double latitude, double longitude, const QDateTime& when) {
    // The folder is created first, because it may not exist in the test environment.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("qtposition-geoclue2")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QDataStream out(&file);
    // Written with QDataStream in the format that QGeoPositionInfo's stream operator uses.
    out << QGeoPositionInfo(QGeoCoordinate(latitude, longitude), when);
}

} // namespace

class GeoClueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void answers_data();
    void answers();
    void aNewStartWaitsForANewFix();

private:
    PrivateSystemBus m_bus;
};

void GeoClueTest::initTestCase() {
    // Qt Positioning hides its GeoClue2 plugin from anything QtTest runs;
    // here it is the thing under test.
    qunsetenv("QT_QTESTLIB_RUNNING");
    // Must come before any client reads the Location's Timestamp property.
    qDBusRegisterMetaType<GeoClueTimestamp>();
    QVERIFY(m_bus.start());
    // Checks that the default system bus connection reaches the private bus just started.
    QVERIFY(QDBusConnection::systemBus().isConnected());
    // Fails early if the plugin is not found, rather than in every row.
    QVERIFY(QGeoPositionInfoSource::availableSources().contains(QStringLiteral("geoclue2")));
}

void GeoClueTest::cleanup() {
    // Removes any remembered position after each test, so the next one gets no replayed fix.
    QFile::remove(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                      .filePath(QStringLiteral("qtposition-geoclue2")));
}

void GeoClueTest::answers_data() {
    QTest::addColumn<bool>("daemon");
    // The start mode is carried as an int. The value 0 in the no-daemon row is never used.
    QTest::addColumn<int>("start");
    QTest::addColumn<Status>("status");
    QTest::addColumn<bool>("position");
    using S = GeoClueScript::Start;
    QTest::newRow("a fix") << true << int(S::answer) << Status::authorizedAlways << true;
    QTest::newRow("the agent refuses") << true << int(S::refuse) << Status::denied << false;
    // Nothing the user could grant: no position, but no denial either.
    QTest::newRow("no answer in time") << true << int(S::silent) << Status::restricted << false;
    // With no daemon the expected status is restricted, the same as when no answer arrives in
    // time.
    QTest::newRow("no GeoClue on the bus") << false << 0 << Status::restricted << false;
}

void GeoClueTest::answers() {
    QFETCH(bool, daemon);
    QFETCH(int, start);
    QFETCH(Status, status);
    QFETCH(bool, position);
    GeoClueScript script;
    script.start = GeoClueScript::Start(start);
    std::unique_ptr<GeoClueDaemon> geoclue;
    if (daemon)
        geoclue = std::make_unique<GeoClueDaemon>(script);
    QtLocationProvider provider(geoClueSource, 1500);
    QSignalSpy changed(&provider, &LocationProvider::authorizationChanged);
    QSignalSpy positions(&provider, &LocationProvider::locationUpdated);
    QSignalSpy failures(&provider, &LocationProvider::locationFailed);
    provider.requestWhenInUseAuthorization();
    // Waits for exactly one authorization change. At that moment the provider must have reported
    // exactly one position or exactly one failure, never both.
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
    QCOMPARE(provider.authorizationStatus(), status);
    QCOMPARE(positions.count(), position ? 1 : 0);
    QCOMPARE(failures.count(), position ? 0 : 1);
    if (position) {
        // The first argument of locationUpdated is the latitude and the second the longitude.
        QCOMPARE(positions.first().at(0).toDouble(), script.latitude);
        QCOMPARE(positions.first().at(1).toDouble(), script.longitude);
    }
}

void GeoClueTest::aNewStartWaitsForANewFix() {
    // Qt's source replays the position it kept from an earlier run as soon
    // as updates start; GeoClue's own fix comes later.
    rememberPosition(1.5, 2.5, QDateTime::currentDateTimeUtc().addSecs(-3600));
    GeoClueScript script;
    // The longer delay gives the replayed position time to arrive ahead of the daemon's fix.
    script.answerAfterMs = 200;
    GeoClueDaemon geoclue(script);
    QtLocationProvider provider(geoClueSource, 5000);
    QSignalSpy positions(&provider, &LocationProvider::locationUpdated);
    provider.startUpdatingLocation();
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 5000);
    QCOMPARE(positions.first().at(0).toDouble(), script.latitude);
    QCOMPARE(positions.first().at(1).toDouble(), script.longitude);
    QCOMPARE(provider.authorizationStatus(), Status::authorizedAlways);

    // Off and on again, somewhere else: the fix of the first start is not
    // taken for the second's.
    provider.stopUpdatingLocation();
    // A short pause so that the Stop reaches the daemon before the next start.
    QTest::qWait(50);
    geoclue.moveTo(59.91, 10.75);
    positions.clear();
    const int starts = geoclue.starts();
    provider.startUpdatingLocation();
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 5000);
    // Shows that the second start sent a new Start to the daemon rather than reusing the first
    // client's state.
    QVERIFY(geoclue.starts() > starts);
    // Exactly one position, and it is the new one: neither the first fix nor the remembered one is
    // reported again.
    QCOMPARE(positions.count(), 1);
    QCOMPARE(positions.first().at(0).toDouble(), 59.91);
    QCOMPARE(positions.first().at(1).toDouble(), 10.75);
}

TARVELO_TEST_MAIN(GeoClueTest)
#include "tst_geoclue.moc"
