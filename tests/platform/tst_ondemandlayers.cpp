#include "CalendarStoreTesting.h"
#include "harness/PrivateSystemBus.h"
#include "harness/PulseServer.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/CalendarFileReader.h"
#include "platform/linux/LocalCalendarStore.h"
#include "platform/linux/OnDemandAudioOutput.h"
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

// Loading a module on a loaded machine may take a while.
constexpr int kModuleTimeoutMs = 60000;

} // namespace

// The test binary links neither Qt Positioning, libcanberra, libpulse nor
// libical: what the layers need comes with their modules.
class OnDemandLayersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // First: the other layers' libraries may bring libpulse with them.
    void theCalendarReaderModuleLoadsWithTheFirstRead();
    void withoutTheCalendarReaderModuleNothingIsRead();
    void theAudioModuleLoadsWhenTheLayerStartsAndForwards();
    void withoutTheAudioModuleThereAreNoOutputs();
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

void OnDemandLayersTest::theCalendarReaderModuleLoadsWithTheFirstRead() {
    using namespace CalendarStoreTesting;
    CalendarFileReader::setSharedModulePath(QStringLiteral(TARVELO_ICALENDAR_MODULE));
    writeFile(dataHome() + QStringLiteral("/calendars/home/displayname"), "Home\n");
    writeFile(dataHome() + QStringLiteral("/calendars/home/a.ics"),
              calendar("BEGIN:VEVENT\nUID:h1\nSUMMARY:Dentist\nDTSTART:20240305T093000Z\n"
                       "DTEND:20240305T100000Z\nEND:VEVENT"));
    LocalCalendarStore store;
    // Made and asked about access: nothing read, nothing loaded.
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::fullAccess);
    QVERIFY(!CalendarFileReader::shared().isLoaded());
    QVERIFY(!mapped("tarvelo-icalendar"));
    QVERIFY(!mapped("libical"));

    // The first fetch loads it on the store's worker, and reads with it.
    const QList<Event> events = fetch(store, utc(QStringLiteral("2024-03-05T00:00:00")),
                                      utc(QStringLiteral("2024-03-06T00:00:00")), kModuleTimeoutMs);
    QCOMPARE(eventsOf(events, QStringLiteral("Home")),
             QStringList{QStringLiteral("Dentist@2024-03-05T09:30:00Z")});
    QVERIFY(CalendarFileReader::shared().isLoaded());
    QVERIFY(mapped("libical"));
}

void OnDemandLayersTest::withoutTheCalendarReaderModuleNothingIsRead() {
    const QByteArray text = CalendarStoreTesting::calendar(
        "BEGIN:VEVENT\nUID:h1\nSUMMARY:Dentist\nDTSTART:20240305T093000Z\nEND:VEVENT");
    {
        CalendarFileReader reader(QStringLiteral(TARVELO_ICALENDAR_MODULE));
        const auto file = reader.parse(text, QStringLiteral("a.ics"));
        QVERIFY(file);
        QCOMPARE(file->eventCount(), 1);
    }

    // Without the module: said once, and every read answers nothing.
    LogCapture log;
    CalendarFileReader reader(kMissing);
    QVERIFY(!reader.parse(text, QStringLiteral("a.ics")));
    QVERIFY(!reader.parse(text, QStringLiteral("b.ics")));
    QVERIFY(!reader.isLoaded());
    const QStringList lines = log.messages(QStringLiteral("CalendarFileReader"));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QStringLiteral("the calendar reader module cannot be used")));
}

void OnDemandLayersTest::theAudioModuleLoadsWhenTheLayerStartsAndForwards() {
    if (PulseServer::program().isEmpty())
        QSKIP("pulseaudio is not installed");
    // Not there yet, as at login.
    PulseServer server;
    qputenv("PULSE_SERVER", QByteArray("unix:") + server.socket().toUtf8());
    {
        LogCapture log;
        OnDemandAudioOutput audio(QStringLiteral(TARVELO_AUDIO_MODULE));
        QSignalSpy available(&audio, &AudioOutput::availableChanged);
        QSignalSpy devices(&audio, &AudioOutput::outputDevicesChanged);
        QSignalSpy defaults(&audio, &AudioOutput::defaultDeviceChanged);
        QSignalSpy volumes(&audio, &AudioOutput::volumeChanged);
        // Made and read from: nothing loaded, and nothing known, as without
        // a server.
        QVERIFY(!audio.isAvailable());
        QVERIFY(audio.outputDevices().isEmpty());
        QCOMPARE(audio.defaultDeviceID(), std::nullopt);
        QCOMPARE(audio.volume(), std::nullopt);
        QVERIFY(!audio.setVolume(0.5));
        QVERIFY(!audio.setDefaultDevice(0));
        QVERIFY(!mapped("tarvelo-audio"));
        QVERIFY(!mapped("libpulse"));

        audio.start();
        QVERIFY(!audio.isLoaded()); // loaded on a worker
        QTRY_VERIFY_WITH_TIMEOUT(audio.isLoaded(), kModuleTimeoutMs);
        QVERIFY(mapped("libpulse"));
        // The layer's own log lines come through the program's log.
        QTRY_COMPARE_WITH_TIMEOUT(log.messages(QStringLiteral("AudioOutput"))
                                      .filter(QStringLiteral("No sound server reachable"))
                                      .size(),
                                  1, 5000);
        QVERIFY(!audio.isAvailable());

        // The server comes: the layer takes it and tells.
        QVERIFY(server.start());
        QTRY_VERIFY_WITH_TIMEOUT(audio.isAvailable(), 10000);
        QCOMPARE(available.size(), 1);
        QCOMPARE(available.first().first().toBool(), true);
        QVERIFY(!devices.isEmpty());
        QTRY_VERIFY(audio.volume().has_value());
        QVERIFY(audio.isMuted());
        const QList<AudioOutputDevice> outputs = audio.outputDevices();
        QCOMPARE(outputs.size(), 2);
        QCOMPARE(audio.defaultDeviceID(), std::optional<quint32>(outputs.first().id));

        // Asked through the wrapper, announced through it.
        volumes.clear();
        QVERIFY(audio.setVolume(0.25));
        QTRY_VERIFY(!volumes.isEmpty());
        QVERIFY(qAbs(volumes.constLast().at(0).toDouble() - 0.25) < 0.01);
        defaults.clear();
        QVERIFY(audio.setDefaultDevice(outputs.last().id));
        QTRY_VERIFY(!defaults.isEmpty());
        QCOMPARE(audio.defaultDeviceID(), std::optional<quint32>(outputs.last().id));

        // Stopped and started again: the same module, the same server.
        audio.stop();
        QVERIFY(!audio.isAvailable());
        QCOMPARE(available.constLast().first().toBool(), false);
        audio.start();
        QTRY_VERIFY_WITH_TIMEOUT(audio.isAvailable(), 10000);
        audio.stop();
    }
    {
        // Stopped before its module came: it seeks no server.
        OnDemandAudioOutput audio(QStringLiteral(TARVELO_AUDIO_MODULE));
        QSignalSpy available(&audio, &AudioOutput::availableChanged);
        audio.start();
        audio.stop();
        QTRY_VERIFY_WITH_TIMEOUT(audio.isLoaded(), kModuleTimeoutMs);
        QTest::qWait(200);
        QVERIFY(!audio.isAvailable());
        QCOMPARE(available.size(), 0);
    }
    qunsetenv("PULSE_SERVER");
}

void OnDemandLayersTest::withoutTheAudioModuleThereAreNoOutputs() {
    LogCapture log;
    OnDemandAudioOutput audio(kMissing);
    QSignalSpy available(&audio, &AudioOutput::availableChanged);
    audio.start();
    QTRY_COMPARE(log.messages(QStringLiteral("AudioOutput")).size(), 1);
    QVERIFY(log.messages(QStringLiteral("AudioOutput"))
                .first()
                .contains(QStringLiteral("the audio module cannot be used")));
    QVERIFY(!audio.isLoaded());
    QVERIFY(!audio.isAvailable());
    QVERIFY(audio.outputDevices().isEmpty());
    QCOMPARE(audio.volume(), std::nullopt);
    QVERIFY(!audio.setVolume(0.5));

    // Started again: nothing tried, nothing said.
    audio.stop();
    audio.start();
    QTest::qWait(50);
    QCOMPARE(log.messages(QStringLiteral("AudioOutput")).size(), 1);
    QCOMPARE(available.size(), 0);
}

TARVELO_TEST_MAIN(OnDemandLayersTest)
#include "tst_ondemandlayers.moc"
