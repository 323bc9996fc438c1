#include "harness/PrivateSystemBus.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/OnDemandLocationProvider.h"
#include "platform/linux/OnDemandSoundPlayer.h"

#include <QFile>
#include <QSignalSpy>

namespace {

using LocationStatus = LocationProvider::AuthorizationStatus;

// Whether a file whose name holds `part` is mapped into this process.
bool mapped(const char* part) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

const QString kMissing = QStringLiteral("/nonexistent/tarvelo-module.so");

// Setting up the media framework may mean building its plugin registry.
constexpr int kModuleTimeoutMs = 60000;

} // namespace

// The test binary links neither Qt Positioning nor libcanberra: what the layers need comes with
// their modules.
class OnDemandLayersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void theLocationModuleLoadsWithTheFirstRequest();
    void updatesStoppedBeforeTheModuleCameStartNothing();
    void withoutTheLocationModuleThereIsNoPositionService();
    void theSoundModuleLoadsWithTheFirstSound();

private:
    // GeoClue is not on it: the position service answers at once that it
    // is not there.
    PrivateSystemBus m_systemBus;
};

void OnDemandLayersTest::initTestCase() {
    QVERIFY(m_systemBus.start());
}

void OnDemandLayersTest::theLocationModuleLoadsWithTheFirstRequest() {
    OnDemandLocationProvider provider(QStringLiteral(TARVELO_LOCATION_MODULE));
    QSignalSpy changed(&provider, &LocationProvider::authorizationChanged);
    QSignalSpy failures(&provider, &LocationProvider::locationFailed);
    // Made and asked for its status: nothing loaded.
    QCOMPARE(provider.authorizationStatus(), LocationStatus::notDetermined);
    QVERIFY(!mapped("tarvelo-location"));
    QVERIFY(!mapped("libQt6Positioning"));

    provider.requestLocation();
    QVERIFY(!provider.isLoaded()); // loaded on a worker, answered later
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, kModuleTimeoutMs);
    QVERIFY(provider.isLoaded());
    QVERIFY(mapped("libQt6Positioning"));
    // The layer's own answer: no GeoClue, nothing the user could grant.
    QCOMPARE(provider.authorizationStatus(), LocationStatus::restricted);
    QCOMPARE(failures.size(), 1);

    // From now on the requests go straight to the layer.
    provider.requestWhenInUseAuthorization();
    QTRY_COMPARE(failures.size(), 2);
}

void OnDemandLayersTest::updatesStoppedBeforeTheModuleCameStartNothing() {
    OnDemandLocationProvider provider(QStringLiteral(TARVELO_LOCATION_MODULE));
    QSignalSpy failures(&provider, &LocationProvider::locationFailed);
    QSignalSpy changed(&provider, &LocationProvider::authorizationChanged);
    provider.startUpdatingLocation();
    provider.stopUpdatingLocation();
    QTRY_VERIFY_WITH_TIMEOUT(provider.isLoaded(), kModuleTimeoutMs);
    QTest::qWait(100);
    QCOMPARE(failures.size(), 0);
    QCOMPARE(changed.size(), 0);

    // Wanted when it came: they start, and the layer reports what it finds.
    OnDemandLocationProvider wanted(QStringLiteral(TARVELO_LOCATION_MODULE));
    QSignalSpy wantedFailures(&wanted, &LocationProvider::locationFailed);
    wanted.startUpdatingLocation();
    QTRY_COMPARE_WITH_TIMEOUT(wantedFailures.size(), 1, kModuleTimeoutMs);
}

void OnDemandLayersTest::withoutTheLocationModuleThereIsNoPositionService() {
    OnDemandLocationProvider provider(kMissing);
    QSignalSpy changed(&provider, &LocationProvider::authorizationChanged);
    QSignalSpy failures(&provider, &LocationProvider::locationFailed);
    provider.requestWhenInUseAuthorization();
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(provider.authorizationStatus(), LocationStatus::restricted);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().first().toString(),
             QStringLiteral("There is no position service on this machine."));

    // Asked again: the same answer, later, and no change of status.
    provider.startUpdatingLocation();
    QCOMPARE(failures.size(), 1);
    QTRY_COMPARE(failures.size(), 2);
    QCOMPARE(changed.size(), 1);
}

void OnDemandLayersTest::theSoundModuleLoadsWithTheFirstSound() {
    {
        OnDemandSoundPlayer sounds(QStringLiteral(TARVELO_SOUNDS_MODULE));
        QVERIFY(!mapped("libcanberra"));
        sounds.play(QStringLiteral("Glass"));
        QVERIFY(!sounds.isLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(sounds.isLoaded(), kModuleTimeoutMs);
        QVERIFY(mapped("libcanberra"));
        sounds.play(QStringLiteral("Glass"));
    }

    // Without the module: said once, and nothing is played.
    LogCapture log;
    OnDemandSoundPlayer missing(kMissing);
    missing.play(QStringLiteral("Glass"));
    QTRY_COMPARE(log.messages(QStringLiteral("SoundPlayer")).size(), 1);
    QVERIFY(log.messages(QStringLiteral("SoundPlayer"))
                .first()
                .contains(QStringLiteral("the sound module cannot be used")));
    missing.play(QStringLiteral("Glass"));
    QTest::qWait(50);
    QCOMPARE(log.messages(QStringLiteral("SoundPlayer")).size(), 1);
    QVERIFY(!missing.isLoaded());
}

TARVELO_TEST_MAIN(OnDemandLayersTest)
#include "tst_ondemandlayers.moc"
