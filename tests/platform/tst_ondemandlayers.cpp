#include "harness/PrivateSystemBus.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/OnDemandCameraDevice.h"
#include "platform/linux/OnDemandLocationProvider.h"
#include "platform/linux/OnDemandSoundPlayer.h"

#include <QFile>
#include <QSignalSpy>

namespace {

using CameraStatus = CameraDevice::AuthorizationStatus;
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

// The test binary links neither Qt Multimedia, Qt Positioning nor
// libcanberra: what the layers need comes with their modules.
class OnDemandLayersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void theLocationModuleLoadsWithTheFirstRequest();
    void updatesStoppedBeforeTheModuleCameStartNothing();
    void withoutTheLocationModuleThereIsNoPositionService();
    void theCameraModuleLoadsWhenTheCameraIsFirstNeeded();
    void withoutTheCameraModuleThereIsNoCamera();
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

void OnDemandLayersTest::theCameraModuleLoadsWhenTheCameraIsFirstNeeded() {
    OnDemandCameraDevice camera(QStringLiteral(TARVELO_CAMERA_MODULE));
    QVERIFY(!mapped("tarvelo-camera"));
    QVERIFY(!mapped("libQt6Multimedia"));
    // Not known yet; nothing can start before the layer is there.
    QCOMPARE(camera.authorizationStatus(), CameraStatus::notDetermined);
    QVERIFY(camera.hasCamera());
    QVERIFY(!camera.startCapture());

    std::optional<bool> granted;
    camera.requestAccess([&granted](bool answer) { granted = answer; });
    QVERIFY(!granted);
    QTRY_VERIFY_WITH_TIMEOUT(granted.has_value(), kModuleTimeoutMs);
    QVERIFY(camera.isLoaded());
    QVERIFY(mapped("libQt6Multimedia"));
    // The answer is the layer's, whatever this machine has.
    const CameraStatus status = camera.authorizationStatus();
    QCOMPARE(*granted, status == CameraStatus::authorized);
    if (!camera.hasCamera())
        QCOMPARE(status, CameraStatus::restricted);

    // Answered by the layer from now on, still never inside the call.
    granted.reset();
    camera.requestAccess([&granted](bool answer) { granted = answer; });
    QVERIFY(!granted);
    QTRY_COMPARE(granted, std::optional<bool>(status == CameraStatus::authorized));
}

void OnDemandLayersTest::withoutTheCameraModuleThereIsNoCamera() {
    LogCapture log;
    OnDemandCameraDevice camera(kMissing);
    std::optional<bool> granted;
    camera.requestAccess([&granted](bool answer) { granted = answer; });
    QTRY_VERIFY(granted.has_value());
    QVERIFY(!*granted);
    QVERIFY(!camera.isLoaded());
    QVERIFY(!camera.hasCamera());
    QCOMPARE(camera.authorizationStatus(), CameraStatus::restricted);
    QVERIFY(!camera.startCapture());
    QVERIFY(!camera.isCapturing());
    QCOMPARE(log.messages(QStringLiteral("CameraDevice"))
                 .filter(QStringLiteral("the camera module cannot be used"))
                 .size(),
             1);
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
