/*
 * Tests how BatteryManager reads power-source descriptions and the level, time, symbol, colour and
 * status texts it derives from them, using a FakePowerSource whose sources each test sets. Most
 * cases build a Polled, which sets the sources and runs one updateBatteryInfo, then read the
 * manager's getters. Other cases cover start and stop, the 30-second poll that runs only while
 * watchers are registered, replies that arrive after a newer poll or a stop, and the
 * BatteryActions helpers routed through FakeSystemActions.
 */
#include "extensions/NotchColors.h"
#include "fakes/FakePowerSource.h"
#include "fakes/FakeSystemActions.h"
#include "features/battery/BatteryActions.h"
#include "features/battery/BatteryManager.h"
#include "harness/TestEnvironment.h"
#include "support/Watchers.h"

#include <QSignalSpy>
#include <QTimer>

// Lets the optional descriptions be a QTest data column, which needs a registered metatype.
Q_DECLARE_METATYPE(std::optional<PowerSource::Descriptions>)

namespace {

using Descriptions = PowerSource::Descriptions;

// A manager polled once with the given sources.
struct Polled {
    FakePowerSource power;
    // Declared after power, so power is already constructed when the manager takes its address,
    // because members are built in declaration order.
    BatteryManager manager{&power};
    explicit Polled(const std::optional<Descriptions>& sources) {
        power.setSources(sources);
        manager.updateBatteryInfo();
    }
};

} // namespace

class BatteryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bandsAndTexts_data();
    void bandsAndTexts();
    void timeTexts_data();
    void timeTexts();
    void desktopKeepsTheLastLevel_data();
    void desktopKeepsTheLastLevel();
    void valuesOfAnotherTypeAreLeftAlone();
    void timeToEmptyComesFirst_data();
    void timeToEmptyComesFirst();
    void switchedOffStartNeitherPollsNorSchedules();
    void pollsEveryThirtySecondsWhileWatched();
    void lateAnswersAreDropped();
    void actionsReachTheSessionLayer();
};

// Each row sits at a band edge. The symbol steps at 10, 25, 50 and 75 and the colour at 20 and 40,
// so 19 gives battery.25 in red and 20 gives battery.25 in yellow. A negative level lands in the
// top band, battery.100 in green.
void BatteryTest::bandsAndTexts_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("charging");
    QTest::addColumn<bool>("onAC");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("status");
    const QColor red = NotchColors::systemRed();
    const QColor yellow = NotchColors::systemYellow();
    const QColor green = NotchColors::systemGreen();
    QTest::newRow("0") << 0 << false << false << "battery.0" << red << "On Battery";
    QTest::newRow("9") << 9 << false << false << "battery.0" << red << "On Battery";
    QTest::newRow("10") << 10 << false << false << "battery.25" << red << "On Battery";
    QTest::newRow("19") << 19 << false << false << "battery.25" << red << "On Battery";
    QTest::newRow("20") << 20 << false << false << "battery.25" << yellow << "On Battery";
    QTest::newRow("25") << 25 << false << false << "battery.50" << yellow << "On Battery";
    QTest::newRow("39") << 39 << false << false << "battery.50" << yellow << "On Battery";
    QTest::newRow("40") << 40 << false << false << "battery.50" << green << "On Battery";
    QTest::newRow("50") << 50 << false << false << "battery.75" << green << "On Battery";
    QTest::newRow("74") << 74 << false << false << "battery.75" << green << "On Battery";
    QTest::newRow("75") << 75 << false << false << "battery.100" << green << "On Battery";
    QTest::newRow("below 0") << -3 << false << false << "battery.100" << green << "On Battery";
    // Charging overrides the band's symbol and colour even at 5 %. Plugged in without charging
    // keeps the band, so 15 gives battery.25 in red with the status Plugged In.
    QTest::newRow("charging at 5")
        << 5 << true << true << "battery.100.bolt" << green << "Charging";
    QTest::newRow("plugged in at 15") << 15 << false << true << "battery.25" << red << "Plugged In";
}

void BatteryTest::bandsAndTexts() {
    QFETCH(int, level);
    QFETCH(bool, charging);
    QFETCH(bool, onAC);
    // Both times are -1, so neither is known. The level comes back unchanged, the negative one
    // included.
    Polled p(Descriptions{FakePowerSource::battery(level, charging, onAC, -1, -1)});
    QVERIFY(p.manager.hasBattery());
    QCOMPARE(p.manager.batteryLevel(), level);
    QTEST(p.manager.batteryIcon(), "symbol");
    QTEST(p.manager.batteryColor(), "colour");
    QTEST(p.manager.statusString(), "status");
}

// Zero minutes counts as unknown. From 60 up the text splits into hours and minutes, so 125 gives
// 2h and 125 - 120 = 5m.
void BatteryTest::timeTexts_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << 0 << "Calculating...";
    QTest::newRow("one minute") << 1 << "1m";
    QTest::newRow("59") << 59 << "59m";
    QTest::newRow("60") << 60 << "1h 0m";
    QTest::newRow("125") << 125 << "2h 5m";
}

void BatteryTest::timeTexts() {
    QFETCH(int, minutes);
    // The minutes go in as time to empty, with time to full unknown.
    Polled p(Descriptions{FakePowerSource::battery(60, false, false, minutes, -1)});
    QCOMPARE(p.manager.timeRemaining(), minutes);
    QTEST(p.manager.timeRemainingString(), "text");
}

// Each row is a reading with no usable internal battery: no reply at all, an empty list, a first
// source of another type, and a type value that is not a string.
void BatteryTest::desktopKeepsTheLastLevel_data() {
    QTest::addColumn<std::optional<Descriptions>>("desktop");
    QTest::newRow("no snapshot") << std::optional<Descriptions>();
    QTest::newRow("no source") << std::optional<Descriptions>(Descriptions{});
    QTest::newRow("first source is a UPS")
        << std::optional<Descriptions>(Descriptions{{{PowerSource::typeKey, "UPS"}}});
    QTest::newRow("type of the wrong kind")
        << std::optional<Descriptions>(Descriptions{{{PowerSource::typeKey, 7}}});
}

void BatteryTest::desktopKeepsTheLastLevel() {
    QFETCH(std::optional<Descriptions>, desktop);
    // A machine that never had a battery reads as the creation values.
    Polled fresh(desktop);
    QVERIFY(!fresh.manager.hasBattery());
    QVERIFY(fresh.manager.isPluggedIn());
    QCOMPARE(fresh.manager.batteryLevel(), 100);
    QCOMPARE(fresh.manager.statusString(), QString("AC Power"));
    QCOMPARE(fresh.manager.batteryIcon(), QString("powerplug.fill"));
    QCOMPARE(fresh.manager.batteryColor(), NotchColors::systemGreen());
    QCOMPARE(fresh.manager.timeRemainingString(), QString());

    // A battery seen before keeps its level when it goes away.
    Polled seen(Descriptions{FakePowerSource::battery(12, false, false, 30, -1)});
    // The same manager is polled again, so losing the battery clears hasBattery but keeps the
    // level and time. The colour reads green even at 12 %, as on a machine without a battery.
    seen.power.setSources(desktop);
    seen.manager.updateBatteryInfo();
    QVERIFY(!seen.manager.hasBattery());
    QCOMPARE(seen.manager.batteryLevel(), 12);
    QCOMPARE(seen.manager.timeRemaining(), 30);
    QCOMPARE(seen.manager.batteryColor(), NotchColors::systemGreen());
}

// Values of the wrong type are skipped one by one rather than rejecting the whole reading. A
// fractional capacity, a string charging flag and an int state leave the level, charging and
// plugged-in values from the previous poll.
void BatteryTest::valuesOfAnotherTypeAreLeftAlone() {
    Polled p(Descriptions{FakePowerSource::battery(57, true, true, 90, -1)});
    QVariantMap odd{{PowerSource::typeKey, PowerSource::internalBatteryType},
                    {PowerSource::currentCapacityKey, 42.5},
                    {PowerSource::isChargingKey, QStringLiteral("yes")},
                    {PowerSource::powerSourceStateKey, 1}};
    p.power.setSources(Descriptions{odd});
    // The spies are attached after the first poll, so only this update is counted. The level did
    // not change, so batteryLevelChanged stays silent while infoUpdated still fires once.
    QSignalSpy levels(&p.manager, &BatteryManager::batteryLevelChanged);
    QSignalSpy updates(&p.manager, &BatteryManager::infoUpdated);
    p.manager.updateBatteryInfo();
    QCOMPARE(p.manager.batteryLevel(), 57);
    QVERIFY(p.manager.isCharging());
    QVERIFY(p.manager.isPluggedIn());
    QCOMPARE(levels.count(), 0);
    QCOMPARE(updates.count(), 1);
    // The time is always written: neither key gives one, so it is unknown.
    QCOMPARE(p.manager.timeRemaining(), 0);

    // A level too large for an int is no level.
    odd[PowerSource::currentCapacityKey] = qlonglong(1) << 40;
    // 1 << 40 is 1099511627776, beyond the range of a 32-bit int, so the previous level of 57
    // stays.
    p.power.setSources(Descriptions{odd});
    p.manager.updateBatteryInfo();
    QCOMPARE(p.manager.batteryLevel(), 57);
}

// A known time to empty wins over time to full, and 0 or -1 counts as unknown. So 0 with 80 gives
// 80, and both unknown gives 0.
void BatteryTest::timeToEmptyComesFirst_data() {
    QTest::addColumn<int>("toEmpty");
    QTest::addColumn<int>("toFull");
    QTest::addColumn<int>("remaining");
    QTest::newRow("both unknown") << -1 << 0 << 0;
    QTest::newRow("to empty") << 45 << -1 << 45;
    QTest::newRow("to full") << 0 << 80 << 80;
    QTest::newRow("both: to empty wins") << 45 << 80 << 45;
}

void BatteryTest::timeToEmptyComesFirst() {
    QFETCH(int, toEmpty);
    QFETCH(int, toFull);
    Polled p(Descriptions{FakePowerSource::battery(50, true, true, toEmpty, toFull)});
    QTEST(p.manager.timeRemaining(), "remaining");
}

// With the feature switched off, start reads nothing and schedules nothing. The manager keeps its
// creation values of 100 % and On Battery, not the AC Power that a polled desktop shows.
void BatteryTest::switchedOffStartNeitherPollsNorSchedules() {
    FakePowerSource power;
    power.setSources(Descriptions{FakePowerSource::battery(30, false, false, 10, -1)});
    BatteryManager manager(&power);
    manager.setIsEnabled(false);
    manager.start();
    QCOMPARE(power.reads, 0);
    QVERIFY(!manager.isPolling());
    QCOMPARE(manager.batteryLevel(), 100);
    QCOMPARE(manager.statusString(), QString("On Battery"));
}

void BatteryTest::pollsEveryThirtySecondsWhileWatched() {
    FakePowerSource power;
    power.setSources(Descriptions{FakePowerSource::battery(30, false, false, 10, -1)});
    BatteryManager manager(&power);
    manager.start();
    // Nothing on screen: one reading for the first look, and no poll.
    QCOMPARE(power.reads, 1);
    QCOMPARE(manager.batteryLevel(), 30);
    QVERIFY(!manager.isPolling());

    // The first view has the sources read at once, then every 30 s.
    power.setSources(Descriptions{FakePowerSource::battery(29, false, false, 9, -1)});
    // The first watcher polls at once (reads goes from 1 to 2) and starts the 30 s timer. A
    // further watcher adds no read.
    manager.watchers()->add();
    QCOMPARE(power.reads, 2);
    QCOMPARE(manager.batteryLevel(), 29);
    QVERIFY(manager.isPolling());
    QTimer* timer = manager.findChild<QTimer*>();
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 30000);
    manager.watchers()->add();
    QCOMPARE(power.reads, 2);

    // A second start polls again and leaves one timer.
    manager.start();
    QCOMPARE(power.reads, 3);
    QCOMPARE(manager.findChildren<QTimer*>().size(), 1);

    // The timer runs the poll (made to fire at once here).
    power.setSources(Descriptions{FakePowerSource::battery(28, false, false, 8, -1)});
    // A restart with 1 ms makes the next timeout come almost at once. After the poll it runs, the
    // interval reads 30000 again, so the manager sets the interval back.
    timer->start(1);
    QTRY_COMPARE(manager.batteryLevel(), 28);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 30000);

    // The last view going ends the poll, and so does a stop.
    manager.watchers()->remove();
    manager.watchers()->remove();
    QVERIFY(!manager.isPolling());
    manager.watchers()->add();
    QCOMPARE(power.reads, 5);
    // After stop, watchers coming and going no longer poll, so reads stays at 5.
    manager.stop();
    QVERIFY(!manager.isPolling());
    manager.watchers()->remove();
    manager.watchers()->add();
    QCOMPARE(power.reads, 5);
    QCOMPARE(manager.batteryLevel(), 28); // the values stay
}

void BatteryTest::lateAnswersAreDropped() {
    FakePowerSource power;
    // With replies held, each read is queued rather than answered, so start and updateBatteryInfo
    // leave two pending replies. answerNext answers them oldest first.
    power.holdReplies = true;
    BatteryManager manager(&power);
    manager.start();
    manager.updateBatteryInfo();
    QCOMPARE(power.held.size(), 2);
    // The older poll answers after a newer one was asked: dropped.
    power.answerNext(Descriptions{FakePowerSource::battery(10, false, false, 5, -1)});
    QCOMPARE(manager.batteryLevel(), 100);
    power.answerNext(Descriptions{FakePowerSource::battery(80, false, false, 5, -1)});
    QCOMPARE(manager.batteryLevel(), 80);

    // An answer that arrives after the stop step is dropped too.
    manager.updateBatteryInfo();
    manager.stop();
    QSignalSpy updates(&manager, &BatteryManager::infoUpdated);
    power.answerNext(Descriptions{});
    // An empty list would mean no battery, so hasBattery staying true and no infoUpdated show that
    // the reply after stop was ignored.
    QVERIFY(manager.hasBattery());
    QCOMPARE(updates.count(), 0);
}

void BatteryTest::actionsReachTheSessionLayer() {
    FakeSystemActions actions;
    // openEnergySettings goes to openPowerSettings, which is recorded as powerSettings; the other
    // two map by name.
    BatteryActions::lockScreen(&actions);
    BatteryActions::openEnergySettings(&actions);
    BatteryActions::sleepDisplay(&actions);
    QCOMPARE(actions.asked, (QStringList{"lock", "powerSettings", "sleepDisplay"}));
    // Without the layer nothing happens, and nothing breaks.
    BatteryActions::lockScreen(nullptr);
    BatteryActions::openEnergySettings(nullptr);
    BatteryActions::sleepDisplay(nullptr);
}

TARVELO_TEST_MAIN(BatteryTest)
#include "tst_battery.moc"
