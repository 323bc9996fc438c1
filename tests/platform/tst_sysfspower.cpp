/*
 * Feeds the sysfs backlight and power-supply readers with fake class folders in a temporary Tree
 * and compares what they report. Tree::add writes each file with a trailing newline, and the tests
 * rely on a second add to the same folder replacing those files, so a device can be changed in
 * place and read again. The battery helper builds the description expected from
 * SysfsPowerSupply::read. SysfsBacklight is given a root to scan; devicesChanged makes it choose
 * again, and only the default root is followed through udev.
 */
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/SysfsBacklight.h"
#include "platform/linux/SysfsPowerSupply.h"
#include "platform/linux/UdevMonitor.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

namespace {

using Files = QList<std::pair<QString, QByteArray>>;

// A tree of small files under a temporary folder, as sysfs lays them out.
struct Tree {
    // Deleted together with its contents when the Tree goes out of scope.
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    void add(const QString& folder, const Files& files) {
        // Each entry is a file name and its content; folder may name a new or an existing device
        // folder.
        for (const auto& [name, content] : files)
            writeFile(QDir(root()).filePath(folder + "/" + name), content + "\n");
    }
};

using Descriptions = PowerSource::Descriptions;

const QString kType = PowerSource::typeKey;
const QString kLevel = PowerSource::currentCapacityKey;
const QString kCharging = PowerSource::isChargingKey;
const QString kState = PowerSource::powerSourceStateKey;
const QString kToEmpty = PowerSource::timeToEmptyKey;
const QString kToFull = PowerSource::timeToFullChargeKey;

// Times are in minutes, with -1 meaning no estimate. level is optional because an unreadable
// capacity leaves the key out rather than storing a value.
QVariantMap battery(std::optional<int> level, bool charging, bool onAC, int toEmpty, int toFull) {
    QVariantMap description{
        {kType, PowerSource::internalBatteryType},
        {kCharging, charging},
        {kState, onAC ? PowerSource::acPowerState : PowerSource::batteryPowerState},
        {kToEmpty, toEmpty},
        {kToFull, toFull}};
    if (level)
        description.insert(kLevel, *level);
    return description;
}

// A mains supply offline or online; online decides between the AC and battery states.
const Files kMainsOffline{{"type", "Mains"}, {"online", "0"}};
const Files kMainsOnline{{"type", "Mains"}, {"online", "1"}};

} // namespace

Q_DECLARE_METATYPE(Files)

class SysfsPowerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backlightPrefersFirmwareThenPlatformThenRaw_data();
    void backlightPrefersFirmwareThenPlatformThenRaw();
    void backlightLevel_data();
    void backlightLevel();
    void backlightFollowsTheFileAndIsPolledOffSysfs();
    void backlightDevicesComeAndGo();
    void batteries_data();
    void batteries();
    void batteriesOfPeripheralsAndAbsentOnesAreLeftOut();
    void aBatteryWithoutFullEnergyCountsItsDesign_data();
    void aBatteryWithoutFullEnergyCountsItsDesign();
    void missingRootIsNoSnapshot();
};

void SysfsPowerTest::backlightPrefersFirmwareThenPlatformThenRaw_data() {
    QTest::addColumn<QStringList>("devices"); // name:type[:max_brightness]
    QTest::addColumn<QString>("chosen");
    // chosen is the expected device's folder name, or empty when no device should be chosen.
    QTest::newRow("Intel laptop: raw only")
        << QStringList{"intel_backlight:raw"} << "intel_backlight";
    QTest::newRow("firmware over raw")
        << QStringList{"intel_backlight:raw", "acpi_video0:firmware"} << "acpi_video0";
    QTest::newRow("platform over raw")
        << QStringList{"amdgpu_bl0:raw", "thinkpad_screen:platform"} << "thinkpad_screen";
    // Two firmware devices: the name decides, so acpi_video0 comes before acpi_video1.
    QTest::newRow("firmware over platform")
        << QStringList{"thinkpad_screen:platform", "acpi_video1:firmware", "acpi_video0:firmware"}
        << "acpi_video0";
    // Between devices of equal type, name order decides.
    QTest::newRow("two raw: by name")
        << QStringList{"amdgpu_bl1:raw", "amdgpu_bl0:raw"} << "amdgpu_bl0";
    QTest::newRow("none") << QStringList{} << "";
    // Devices that cannot give a reading are passed over.
    QTest::newRow("firmware with a maximum of 0")
        << QStringList{"acpi_video0:firmware:0", "intel_backlight:raw"} << "intel_backlight";
    QTest::newRow("platform with garbage for a maximum")
        << QStringList{"thinkpad_screen:platform:n/a", "amdgpu_bl0:raw"} << "amdgpu_bl0";
    QTest::newRow("firmware with an empty maximum")
        << QStringList{"acpi_video0:firmware:", "amdgpu_bl1:raw"} << "amdgpu_bl1";
    // An unusable device is skipped even when nothing else is left, which leaves no device.
    QTest::newRow("only a maximum of 0") << QStringList{"acpi_video0:firmware:0"} << "";
}

void SysfsPowerTest::backlightPrefersFirmwareThenPlatformThenRaw() {
    QFETCH(QStringList, devices);
    QFETCH(QString, chosen);
    Tree tree;
    for (const QString& device : devices) {
        const QStringList parts = device.split(':');
        // Every device reads 10 of its maximum, 100 unless the row gives one, so a chosen device
        // reads 0.1.
        tree.add(parts[0], {{"type", parts[1].toUtf8()},
                            {"brightness", "10"},
                            {"max_brightness", parts.size() > 2 ? parts[2].toUtf8() : "100"},
                            {"actual_brightness", "10"}});
    }
    // A folder without a maximum is no device.
    tree.add("broken", {{"type", "firmware"}, {"brightness", "1"}});
    // The root is the temporary tree, not sysfs.
    SysfsBacklight backlight(tree.root());
    QCOMPARE(backlight.hasDevice(), !chosen.isEmpty());
    // With no device the path is empty, and so is its file name, matching an empty chosen.
    QCOMPARE(QFileInfo(backlight.devicePath()).fileName(), chosen);
    QCOMPARE(backlight.brightness(), chosen.isEmpty() ? std::nullopt : std::optional(0.1));
}

void SysfsPowerTest::backlightLevel_data() {
    QTest::addColumn<QByteArray>("brightness");
    QTest::addColumn<QByteArray>("maximum");
    QTest::addColumn<double>("level"); // -1: no reading
    // 120 of 1200 gives 0.1; the newline that sysfs files end with is accepted.
    QTest::newRow("Intel") << QByteArray("120\n") << QByteArray("1200\n") << 0.1;
    QTest::newRow("AMD") << QByteArray("255") << QByteArray("255") << 1.0;
    // Surrounding blanks are accepted, so 0 of 937 reads as 0.0.
    QTest::newRow("dark") << QByteArray(" 0 ") << QByteArray("937") << 0.0;
    QTest::newRow("text") << QByteArray("abc") << QByteArray("100") << -1.0;
    QTest::newRow("empty") << QByteArray("") << QByteArray("100") << -1.0;
    // The whole value must be a plain number: trailing characters, a sign or an exponent give no
    // reading.
    QTest::newRow("trailing garbage") << QByteArray("12abc") << QByteArray("100") << -1.0;
    QTest::newRow("negative") << QByteArray("-5") << QByteArray("100") << -1.0;
    QTest::newRow("exponent") << QByteArray("1e3") << QByteArray("10000") << -1.0;
    // A maximum of 0 would divide by zero, and a brightness above the maximum would exceed 1.0;
    // both give no reading.
    QTest::newRow("zero maximum") << QByteArray("0") << QByteArray("0") << -1.0;
    QTest::newRow("above maximum") << QByteArray("150") << QByteArray("100") << -1.0;
    // Twenty digits exceed any 64-bit integer, and such values give no reading.
    QTest::newRow("too many digits")
        << QByteArray("99999999999999999999") << QByteArray("100000000000000000000") << -1.0;
}

void SysfsPowerTest::backlightLevel() {
    QFETCH(QByteArray, brightness);
    QFETCH(QByteArray, maximum);
    QFETCH(double, level);
    // level is static, so the parsing is tested without any files.
    const std::optional<double> read = SysfsBacklight::level(brightness, maximum);
    QCOMPARE(read, level < 0 ? std::nullopt : std::optional(level));
}

void SysfsPowerTest::backlightFollowsTheFileAndIsPolledOffSysfs() {
    Tree tree;
    tree.add("intel_backlight", {{"type", "raw"},
                                 {"brightness", "600"},
                                 {"max_brightness", "1200"},
                                 {"actual_brightness", "600"}});
    SysfsBacklight backlight(tree.root());
    // A copy of the tree announces nothing: it must be polled.
    QVERIFY(!backlight.announcesChanges());
    // 600 of 1200 gives 0.5. Each call reads the file again, so rewriting it to 900 gives 0.75.
    QCOMPARE(backlight.brightness(), std::optional(0.5));
    tree.add("intel_backlight", {{"brightness", "900"}});
    QCOMPARE(backlight.brightness(), std::optional(0.75));
    // A bad value or a removed file gives no reading rather than the last good one.
    tree.add("intel_backlight", {{"brightness", "garbage"}});
    QCOMPARE(backlight.brightness(), std::optional<double>());
    QFile::remove(tree.root() + "/intel_backlight/brightness");
    QCOMPARE(backlight.brightness(), std::optional<double>());
}

void SysfsPowerTest::backlightDevicesComeAndGo() {
    Tree tree;
    SysfsBacklight backlight(tree.root());
    // deviceChanged fires only when the chosen device changes, as the counts below show.
    QSignalSpy changed(&backlight, &Backlight::deviceChanged);
    QVERIFY(!backlight.hasDevice());

    // The graphics driver loads: its device is taken.
    tree.add("intel_backlight",
             {{"type", "raw"}, {"brightness", "600"}, {"max_brightness", "1200"}});
    // The test calls devicesChanged itself, in place of a udev event, since this private tree is
    // not monitored.
    backlight.devicesChanged();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(QFileInfo(backlight.devicePath()).fileName(), QString("intel_backlight"));
    QCOMPARE(backlight.brightness(), std::optional(0.5));

    // A change of the level, or of a device not taken, changes no choice.
    tree.add("intel_backlight", {{"brightness", "300"}});
    // A firmware device with a maximum of 0 gives no reading, so it does not displace the raw one
    // and no signal is sent.
    tree.add("acpi_video0", {{"type", "firmware"}, {"brightness", "0"}, {"max_brightness", "0"}});
    backlight.devicesChanged();
    QCOMPARE(changed.size(), 1);
    // 300 of 1200 gives 0.25, read from the same device.
    QCOMPARE(backlight.brightness(), std::optional(0.25));

    // The firmware's device starts to give readings: it is preferred.
    tree.add("acpi_video0", {{"brightness", "5"}, {"max_brightness", "10"}});
    backlight.devicesChanged();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(QFileInfo(backlight.devicePath()).fileName(), QString("acpi_video0"));

    // Devices go away, one after the other.
    QVERIFY(QDir(tree.root() + "/acpi_video0").removeRecursively());
    // When the chosen device disappears, the best device still present takes over.
    backlight.devicesChanged();
    QCOMPARE(changed.size(), 3);
    QCOMPARE(QFileInfo(backlight.devicePath()).fileName(), QString("intel_backlight"));
    QVERIFY(QDir(tree.root() + "/intel_backlight").removeRecursively());
    backlight.devicesChanged();
    QCOMPARE(changed.size(), 4);
    // With no device left, brightness gives no reading.
    QVERIFY(!backlight.hasDevice());
    QCOMPARE(backlight.brightness(), std::optional<double>());

    // A tree elsewhere is not followed through udev; sysfs is, even before
    // the kernel made the class folder.
    QVERIFY(!backlight.findChild<UdevMonitor*>());
    // When default-constructed, it follows the system's sysfs through a UdevMonitor child that is
    // already monitoring.
    SysfsBacklight system;
    const auto* monitor = system.findChild<UdevMonitor*>();
    QVERIFY(monitor && monitor->isMonitoring());
}

void SysfsPowerTest::batteries_data() {
    // battery and mains are the files of BAT0 and AC; an empty mains list means no AC folder at
    // all.
    QTest::addColumn<Files>("battery");
    QTest::addColumn<Files>("mains");
    QTest::addColumn<QVariantMap>("described");
    // 28.5 Wh left at 9.5 W lasts 3 h, so 180 minutes to empty; while discharging there is no time
    // to full.
    QTest::newRow("Intel laptop discharging")
        << Files{{"type", "Battery"},        {"status", "Discharging"},   {"capacity", "57"},
                 {"energy_now", "28500000"}, {"energy_full", "50000000"}, {"power_now", "9500000"}}
        << kMainsOffline << battery(57, false, false, 180, -1);
    // 25 Wh missing at 12.5 W takes 2 h, so 120 minutes to full; the online mains gives the AC
    // state.
    QTest::newRow("charging on the mains")
        << Files{{"type", "Battery"},        {"status", "Charging"},      {"capacity", "50"},
                 {"energy_now", "25000000"}, {"energy_full", "50000000"}, {"power_now", "12500000"}}
        << kMainsOnline << battery(50, true, true, -1, 120);
    // Charges are in microampere-hours: 2 Ah left at 1 A lasts 2 h, 120 minutes. The negative
    // current still counts as a rate of 1 A.
    QTest::newRow("charge in ampere-hours") << Files{{"type", "Battery"},
                                                     {"status", "Discharging"},
                                                     {"capacity", "50"},
                                                     {"charge_now", "2000000"},
                                                     {"charge_full", "4000000"},
                                                     {"current_now", "-1000000"},
                                                     {"voltage_min_design", "11100000"}}
                                            << kMainsOffline << battery(50, false, false, 120, -1);
    // The driver's 5400 s gives 90 minutes and is used in place of 40 Wh at 1 W, which would give
    // 2400.
    QTest::newRow("the driver's own estimate")
        << Files{{"type", "Battery"},        {"status", "Discharging"},
                 {"capacity", "80"},         {"time_to_empty_now", "5400"},
                 {"energy_now", "40000000"}, {"energy_full", "50000000"},
                 {"power_now", "1000000"}}
        << kMainsOffline << battery(80, false, false, 90, -1);
    // When full, the battery is neither charging nor given a time either way.
    QTest::newRow("full on the mains")
        << Files{{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}} << kMainsOnline
        << battery(100, false, true, -1, -1);
    // Without a mains folder, the battery's discharging status gives the battery state.
    QTest::newRow("no mains supply: the state decides")
        << Files{{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "30"}} << Files{}
        << battery(30, false, false, -1, -1);
    // 1000 µW is 1 mW, too small a rate for an estimate.
    QTest::newRow("rate near zero: no estimate")
        << Files{{"type", "Battery"},        {"status", "Discharging"},   {"capacity", "90"},
                 {"energy_now", "45000000"}, {"energy_full", "50000000"}, {"power_now", "1000"}}
        << kMainsOffline << battery(90, false, false, -1, -1);
    // An unparsable capacity leaves the level out, bad energies and an oversized power give no
    // times, and an online of "maybe" does not count as on the mains.
    QTest::newRow("garbage is not reported")
        << Files{{"type", "Battery"},  {"status", "Discharging"},
                 {"capacity", "lots"}, {"energy_now", "12x"},
                 {"energy_full", ""},  {"power_now", "9999999999999999999999"}}
        << Files{{"type", "Mains"}, {"online", "maybe"}}
        << battery(std::nullopt, false, false, -1, -1);
}

void SysfsPowerTest::batteries() {
    QFETCH(Files, battery);
    QFETCH(Files, mains);
    QFETCH(QVariantMap, described);
    Tree tree;
    tree.add("BAT0", battery);
    if (!mains.isEmpty())
        tree.add("AC", mains);
    // read returns an optional list; a readable root yields a value even when that list is empty.
    const auto sources = SysfsPowerSupply::read(tree.root());
    QVERIFY(sources);
    // Exactly one description for the single battery.
    QCOMPARE(sources->size(), 1);
    QCOMPARE(sources->first(), described);
}

void SysfsPowerTest::batteriesOfPeripheralsAndAbsentOnesAreLeftOut() {
    Tree tree;
    tree.add("AC", kMainsOnline);
    // A battery with scope Device belongs to a peripheral and is left out.
    tree.add(
        "hidpp_battery_0",
        {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}, {"capacity", "5"}});
    // present 0 marks an absent battery, which is skipped. With the mains alone, read gives an
    // empty list rather than no snapshot.
    tree.add("BAT1", {{"type", "Battery"}, {"present", "0"}, {"status", "Unknown"}});
    // A desktop: the mains and a mouse.
    QCOMPARE(SysfsPowerSupply::read(tree.root()), std::optional(Descriptions{}));

    // Two internal batteries are summed as one.
    tree.add("BAT0", {{"type", "Battery"},
                      {"scope", "System"},
                      {"status", "Discharging"},
                      {"capacity", "50"},
                      {"energy_now", "10000000"},
                      {"energy_full", "20000000"},
                      {"power_now", "5000000"}});
    // Rewriting BAT1 with present 1 brings it in.
    tree.add("BAT1", {{"type", "Battery"},
                      {"present", "1"},
                      {"status", "Discharging"},
                      {"capacity", "75"},
                      {"energy_now", "30000000"},
                      {"energy_full", "40000000"},
                      {"power_now", "5000000"}});
    tree.add("AC", kMainsOffline);
    // Energies are summed: 40 of 60 Wh is 66.7%, rounded to 67. 40 Wh at 5 + 5 W lasts 4 h, 240
    // minutes.
    QCOMPARE(SysfsPowerSupply::read(tree.root()),
             std::optional(Descriptions{battery(67, false, false, 240, -1)}));
}

void SysfsPowerTest::aBatteryWithoutFullEnergyCountsItsDesign_data() {
    QTest::addColumn<Files>("second");
    QTest::addColumn<int>("level");
    // The second battery's capacity of 39 is used only when no full energy is known at all:
    // averaged with the first battery's 80, it gives 59.5, rounded to 60.
    const Files discharging{{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "39"}};
    // With the first battery: 40 + 20.5 of 50 + 53 Wh.
    QTest::newRow("full energy 0") << discharging + Files{{"energy_now", "20500000"},
                                                          {"energy_full", "0"},
                                                          {"energy_full_design", "53000000"},
                                                          {"power_now", "5000000"}}
                                   << 59;
    // Like a full energy of 0, a missing one falls back to energy_full_design: 60.5 of 103 Wh is
    // 58.7%, rounded to 59.
    QTest::newRow("full energy missing") << discharging + Files{{"energy_now", "20500000"},
                                                                {"energy_full_design", "53000000"},
                                                                {"power_now", "5000000"}}
                                         << 59;
    // Charges are turned into energies through voltage_min_design: 2.05 Ah and 5.3 Ah at 10 V give
    // the same 20.5 and 53 Wh, and 0.5 A gives the same 5 W.
    QTest::newRow("full charge 0") << discharging + Files{{"charge_now", "2050000"},
                                                          {"charge_full", "0"},
                                                          {"charge_full_design", "5300000"},
                                                          {"current_now", "500000"},
                                                          {"voltage_min_design", "10000000"}}
                                   << 59;
    // Neither: the batteries' own percentages, averaged.
    QTest::newRow("no full energy at all") << discharging + Files{{"energy_now", "20500000"},
                                                                  {"energy_full", "0"},
                                                                  {"energy_full_design", "0"},
                                                                  {"power_now", "5000000"}}
                                           << 60;
}

void SysfsPowerTest::aBatteryWithoutFullEnergyCountsItsDesign() {
    QFETCH(Files, second);
    QFETCH(int, level);
    Tree tree;
    tree.add("AC", kMainsOffline);
    // The first battery's 40 of 50 Wh at 5 W is the same in every row, so only the second battery
    // changes the level.
    tree.add("BAT0", {{"type", "Battery"},
                      {"status", "Discharging"},
                      {"capacity", "80"},
                      {"energy_now", "40000000"},
                      {"energy_full", "50000000"},
                      {"power_now", "5000000"}});
    tree.add("BAT1", second);
    // 60.5 Wh at 10 W: 6 h 3 min.
    QCOMPARE(SysfsPowerSupply::read(tree.root()),
             std::optional(Descriptions{battery(level, false, false, 363, -1)}));
}

// A missing root gives no snapshot at all, unlike a readable root without batteries, which gives
// an empty list. The backlight likewise has no device and announces no changes.
void SysfsPowerTest::missingRootIsNoSnapshot() {
    QCOMPARE(SysfsPowerSupply::read(testEnvironment().root() + "/no-such-folder"),
             std::optional<Descriptions>());
    SysfsBacklight none(testEnvironment().root() + "/no-such-folder");
    QVERIFY(!none.hasDevice());
    QVERIFY(!none.announcesChanges());
    QCOMPARE(none.brightness(), std::optional<double>());
    none.startWatching(); // nothing to watch, nothing breaks
    none.stopWatching();
}

TARVELO_TEST_MAIN(SysfsPowerTest)
#include "tst_sysfspower.moc"
