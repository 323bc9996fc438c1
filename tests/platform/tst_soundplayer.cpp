/*
 * Checks the desktop sound player: a case-sensitive mapping from system sound names to theme event
 * ids, and plays that never block even without a sound server.
 */
#include "harness/TestEnvironment.h"
#include "platform/linux/sounds/CanberraSoundPlayer.h"

#include <QElapsedTimer>

class SoundPlayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void systemSoundsMapToThemeEvents();
    void withoutAudioNothingPlaysAndNothingWaits();
};

void SoundPlayerTest::systemSoundsMapToThemeEvents() {
    // Names must match exactly, so the lower-case "glass" and an empty name map to no event.
    QCOMPARE(CanberraSoundPlayer::eventIdFor("Glass"), std::optional<QString>("complete"));
    QCOMPARE(CanberraSoundPlayer::eventIdFor("glass"), std::nullopt);
    QCOMPARE(CanberraSoundPlayer::eventIdFor(QString()), std::nullopt);
}

void SoundPlayerTest::withoutAudioNothingPlaysAndNothingWaits() {
    // The test environment has no sound server.
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    {
        CanberraSoundPlayer player;
        player.play("Glass");
        player.play("Glass");
        player.play("Basso"); // no theme sound: logged once, nothing played
        player.play("Basso");
        QVERIFY(clock.elapsed() < 200); // play never waits for the device
        // waitForIdle returns true within 10 s, so every queued play has finished before the
        // player is destroyed.
        QVERIFY(player.waitForIdle(10000));
    }
    // Two plays of the unmapped name give one log line, because the player remembers names it has
    // already reported.
    QCOMPARE(log.messages("SoundPlayer").filter("Basso").size(), 1);
    // A missing sound server may be reported, but at most once across all four plays.
    QVERIFY(log.messages("SoundPlayer").filter("No sound played").size() <= 1);
}

TARVELO_TEST_MAIN(SoundPlayerTest)
#include "tst_soundplayer.moc"
