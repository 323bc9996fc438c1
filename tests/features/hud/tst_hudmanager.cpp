#include "fakes/FakeAudioOutput.h"
#include "fakes/FakeBacklight.h"
#include "features/hud/HUDManager.h"
#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "support/UserDefaults.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <limits>

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

const AudioOutputDevice speakers{3, QStringLiteral("speakers"), QStringLiteral("Speakers")};
const AudioOutputDevice headset{7, QStringLiteral("headset"), QStringLiteral("Headset")};

struct Fixture {
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    NotchState state{&defaults};
    FakeAudioOutput audio;
    FakeBacklight backlight;
    HUDManager hud{&state, &audio, &backlight};

    Fixture() {
        audio.setDevices({speakers, headset});
        audio.setDefault(3);
        audio.setCurrentVolume(0.4);
    }
    bool shows(HUDType type, double value) const {
        return state.isHUDVisible() && state.hudType() == type &&
               qFuzzyCompare(state.hudValue() + 1, value + 1);
    }
};

} // namespace

class HUDManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void volumeChangesShowTheOverlay();
    void interceptingWithoutStartSkipsTheFirstVolumeEvent();
    void brightnessMovesAboveAHundredth_data();
    void brightnessMovesAboveAHundredth();
    void unreadableBrightnessIsIgnored_data();
    void unreadableBrightnessIsIgnored();
    void brightnessIsWatchedAsTheDeviceAllows();
    void backlightDevicesThatComeAndGoAreFollowed();
    void hidesTwoSecondsAfterTheLastChange();
    void stopRemovesEveryListener();
    void switchedOffInstallsNothing();
    void setSystemVolumeClamps();
};

void HUDManagerTest::volumeChangesShowTheOverlay() {
    Fixture f;
    f.hud.start();
    QVERIFY(f.hud.isMonitoring());
    QVERIFY(f.hud.isIntercepting());
    QCOMPARE(f.audio.starts, 1);
    // The level read at the start shows nothing.
    QCOMPARE(f.hud.currentVolume(), 0.4);
    QVERIFY(!f.state.isHUDVisible());

    f.audio.setCurrentVolume(0.55);
    QVERIFY(f.shows(HUDType::volume, 0.55));
    QCOMPARE(f.hud.currentVolume(), 0.55);

    // Muting shows the muted level; the volume itself is kept.
    f.audio.setCurrentMuted(true);
    QVERIFY(f.shows(HUDType::volume, 0));
    QCOMPARE(f.hud.currentVolume(), 0.55);

    // Another default output is no volume change: the level follows it
    // without an overlay.
    f.audio.setCurrentMuted(false);
    f.hud.hideHUD();
    {
        // The headset's own volume, not announced: it is not the default yet.
        const QSignalBlocker quiet(&f.audio);
        f.audio.setCurrentVolume(0.8);
    }
    f.audio.setDefault(7);
    QVERIFY(!f.state.isHUDVisible());
    QCOMPARE(f.hud.currentVolume(), 0.8);
    // The sound server going away reads as silence, also without an overlay.
    f.audio.setCurrentVolume(std::nullopt);
    f.audio.setAvailable(false);
    QCOMPARE(f.hud.currentVolume(), 0.0);
    QVERIFY(!f.state.isHUDVisible());
}

void HUDManagerTest::interceptingWithoutStartSkipsTheFirstVolumeEvent() {
    Fixture f;
    f.backlight.level = 0.7;
    f.hud.startIntercepting();
    f.audio.setCurrentVolume(0.2);
    QVERIFY(!f.state.isHUDVisible());
    QCOMPARE(f.hud.currentVolume(), 0.2);
    f.audio.setCurrentVolume(0.3);
    QVERIFY(f.shows(HUDType::volume, 0.3));

    // The first poll reports any brightness: nothing was accepted before.
    f.hud.hideHUD();
    f.hud.pollBrightness();
    QVERIFY(f.shows(HUDType::brightness, 0.7));
}

void HUDManagerTest::brightnessMovesAboveAHundredth_data() {
    QTest::addColumn<double>("next");
    QTest::addColumn<bool>("shown");
    QTest::newRow("0.505: no") << 0.505 << false;
    QTest::newRow("0.495: no") << 0.495 << false;
    QTest::newRow("0.52: yes") << 0.52 << true;
    QTest::newRow("0.2: yes") << 0.2 << true;
}

void HUDManagerTest::brightnessMovesAboveAHundredth() {
    QFETCH(double, next);
    QFETCH(bool, shown);
    Fixture f;
    f.hud.start();
    QCOMPARE(f.hud.currentBrightness(), 0.5);
    QVERIFY(f.hud.isPollingBrightness());
    f.backlight.level = next;
    f.hud.pollBrightness();
    QCOMPARE(f.state.isHUDVisible(), shown);
    if (shown) {
        QVERIFY(f.shows(HUDType::brightness, next));
        QCOMPARE(f.hud.currentBrightness(), next);
    } else {
        QCOMPARE(f.hud.currentBrightness(), 0.5);
    }
}

void HUDManagerTest::unreadableBrightnessIsIgnored_data() {
    QTest::addColumn<std::optional<double>>("reading");
    QTest::newRow("unreadable") << std::optional<double>();
    QTest::newRow("not a number") << std::optional<double>(
        std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("infinite") << std::optional<double>(std::numeric_limits<double>::infinity());
}

void HUDManagerTest::unreadableBrightnessIsIgnored() {
    QFETCH(std::optional<double>, reading);
    Fixture f;
    f.backlight.level = 0.8;
    f.hud.start();
    f.backlight.level = reading;
    f.hud.pollBrightness();
    QVERIFY(!f.state.isHUDVisible());
    QCOMPARE(f.hud.currentBrightness(), 0.8);
    // A real move afterwards is measured from the last good reading.
    f.backlight.level = 0.805;
    f.hud.pollBrightness();
    QVERIFY(!f.state.isHUDVisible());
    f.backlight.level = 0.6;
    f.hud.pollBrightness();
    QVERIFY(f.shows(HUDType::brightness, 0.6));
}

void HUDManagerTest::brightnessIsWatchedAsTheDeviceAllows() {
    // No device: nothing polls, nothing is watched.
    Fixture none;
    none.backlight.device = false;
    none.hud.start();
    QVERIFY(!none.hud.isPollingBrightness());
    QVERIFY(none.hud.findChildren<QTimer*>().isEmpty());
    QCOMPARE(none.hud.currentBrightness(), 0.5);

    // A device without announcements is polled every 0.3 s.
    Fixture polled;
    polled.hud.start();
    QTimer* timer = polled.hud.findChild<QTimer*>();
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 300);
    polled.backlight.level = 0.9;
    QTRY_VERIFY(polled.shows(HUDType::brightness, 0.9));

    // A device that announces its changes is not polled.
    Fixture announced;
    announced.backlight.announcing = true;
    announced.hud.start();
    QVERIFY(!announced.hud.isPollingBrightness());
    QVERIFY(announced.backlight.watching);
    announced.backlight.setLevel(0.1);
    QVERIFY(announced.shows(HUDType::brightness, 0.1));
    announced.hud.stop();
    QVERIFY(!announced.backlight.watching);
}

void HUDManagerTest::backlightDevicesThatComeAndGoAreFollowed() {
    Fixture f;
    f.backlight.device = false;
    f.hud.start();
    QVERIFY(!f.hud.isPollingBrightness());

    // A driver that loads late: its level is taken without an overlay,
    // then it is polled and its changes are shown.
    f.backlight.setDevice(true, 0.8);
    QVERIFY(f.hud.isPollingBrightness());
    QCOMPARE(f.hud.currentBrightness(), 0.8);
    f.hud.pollBrightness();
    QVERIFY(!f.state.isHUDVisible());
    f.backlight.level = 0.3;
    QTRY_VERIFY(f.shows(HUDType::brightness, 0.3));

    // Replaced by one that announces its changes: watched, not polled.
    f.backlight.announcing = true;
    f.backlight.setDevice(true, 0.3);
    QVERIFY(!f.hud.isPollingBrightness());
    QVERIFY(f.backlight.watching);
    f.backlight.setLevel(0.6);
    QVERIFY(f.shows(HUDType::brightness, 0.6));

    // Gone: nothing is watched or polled any more.
    f.backlight.setDevice(false);
    QVERIFY(!f.hud.isPollingBrightness());
    QVERIFY(!f.backlight.watching);
    QCOMPARE(f.hud.currentBrightness(), 0.6);

    // Stopped, the manager follows no device.
    f.hud.stop();
    f.backlight.announcing = false;
    f.backlight.setDevice(true, 0.2);
    QVERIFY(!f.hud.isPollingBrightness());
    QCOMPARE(f.hud.currentBrightness(), 0.6);
}

void HUDManagerTest::hidesTwoSecondsAfterTheLastChange() {
    Fixture f;
    f.backlight.device = false; // the hide timer is the manager's only one
    f.hud.start();
    f.audio.setCurrentVolume(0.5);
    QTimer* hide = f.hud.findChild<QTimer*>();
    QVERIFY(hide && hide->isSingleShot() && hide->isActive());
    QCOMPARE(hide->interval(), 2000);

    // Three changes 50 ms apart (the 0.5 s of the real overlay, scaled
    // down with the 2 s): up until 200 ms after the third, then hidden.
    f.hud.setHideDelayMs(200);
    QElapsedTimer clock;
    clock.start();
    qint64 lastChange = 0;
    for (double volume : {0.6, 0.7, 0.8}) {
        f.audio.setCurrentVolume(volume);
        lastChange = clock.elapsed();
        QTest::qWait(50);
        QVERIFY(f.state.isHUDVisible());
    }
    QCOMPARE(f.state.hudValue(), 0.8);
    QTRY_VERIFY_WITH_TIMEOUT(!f.state.isHUDVisible(), 2000);
    QVERIFY(clock.elapsed() - lastChange >= 190);
    // The type and level stay for the fade-out.
    QCOMPARE(f.state.hudType(), std::optional<HUDType>(HUDType::volume));
    QCOMPARE(f.state.hudValue(), 0.8);
    QVERIFY(!f.hud.isHidePending());
}

void HUDManagerTest::stopRemovesEveryListener() {
    Fixture f;
    f.hud.start();
    f.audio.setCurrentVolume(0.6);
    QVERIFY(f.state.isHUDVisible());

    f.hud.stop();
    QVERIFY(!f.hud.isMonitoring());
    QVERIFY(!f.hud.isIntercepting());
    QVERIFY(!f.hud.isListeningForVolume());
    QVERIFY(!f.hud.isPollingBrightness());
    QVERIFY(!f.hud.isHidePending());
    QCOMPARE(f.audio.stops, 1);
    // The overlay on show when the feature stopped does not stay up.
    QVERIFY(!f.state.isHUDVisible());

    // Later events reach nothing: no overlay, no new level.
    f.audio.setCurrentVolume(0.9);
    f.audio.setDefault(7);
    f.backlight.level = 0.1;
    QTest::qWait(400);
    QVERIFY(!f.state.isHUDVisible());
    QCOMPARE(f.hud.currentVolume(), 0.6);
    QCOMPARE(f.hud.currentBrightness(), 0.5);

    // A later start works again.
    f.hud.start();
    QVERIFY(f.hud.isListeningForVolume());
    f.audio.setCurrentVolume(0.3);
    QVERIFY(f.shows(HUDType::volume, 0.3));
}

void HUDManagerTest::switchedOffInstallsNothing() {
    Fixture f;
    f.hud.setIsEnabled(false);
    f.hud.start();
    QVERIFY(!f.hud.isMonitoring());
    QVERIFY(!f.hud.isListeningForVolume());
    QVERIFY(f.hud.findChildren<QTimer*>().isEmpty());
    QCOMPARE(f.audio.starts, 0);
    f.audio.setCurrentVolume(0.9);
    QVERIFY(!f.state.isHUDVisible());

    // Without a notch state the levels are tracked, nothing is shown.
    FakeAudioOutput audio;
    audio.setDevices({speakers});
    audio.setDefault(3);
    HUDManager stateless(nullptr, &audio, nullptr);
    stateless.start();
    audio.setCurrentVolume(0.25);
    QCOMPARE(stateless.currentVolume(), 0.25);
    QVERIFY(!stateless.isHidePending());
    QVERIFY(!stateless.isPollingBrightness());
}

void HUDManagerTest::setSystemVolumeClamps() {
    Fixture f;
    f.hud.setSystemVolume(1.7);
    f.hud.setSystemVolume(-0.2);
    f.hud.setSystemVolume(0.35);
    f.hud.setSystemVolume(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(f.audio.volumeRequests, (QList<double>{1.0, 0.0, 0.35}));
    QCOMPARE(f.hud.getSystemVolume(), 0.4);
    // Without a default output there is nothing to set or read.
    f.audio.setDefault(std::nullopt);
    f.audio.setCurrentVolume(std::nullopt);
    f.hud.setSystemVolume(0.5);
    QCOMPARE(f.audio.volumeRequests.size(), 3);
    QCOMPARE(f.hud.getSystemVolume(), 0.0);
}

TARVELO_TEST_MAIN(HUDManagerTest)
#include "tst_hudmanager.moc"
