/*
 * Runs the Linux platform layer against a private system bus, with fake UPower and logind
 * services. Each fake is registered on a named connection of its own, so destroying the fake drops
 * its service name from the bus. A FakeUPower publishes one object per DeviceProperties.
 * UPowerPowerSource, BatteryManager, SystemSleepMonitor and DesktopSystemActions are then read or
 * driven through that bus. Where UPower is absent, a temporary directory of kernel-style battery
 * files answers instead, and xset is replaced by shell scripts placed on PATH.
 */
#include "extensions/NotchColors.h"
#include "fakes/FakeWorkspace.h"
#include "features/battery/BatteryManager.h"
#include "harness/PrivateSystemBus.h"
#include "harness/TestEnvironment.h"
#include "platform/linux/DesktopSystemActions.h"
#include "platform/linux/SystemSleepMonitor.h"
#include "platform/linux/UPowerPowerSource.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// Stand-ins for UPower and logind on a private system bus, each on a
// connection of its own, as the real daemons are.

struct DeviceProperties {
    // Defaults give a present device that supplies power, with type 2 and state 2; internal()
    // starts from these, and the rows use state 2 when discharging and 1 when charging.
    uint type = 2;
    bool powerSupply = true;
    bool isPresent = true;
    uint state = 2;
    double percentage = 0;
    double energy = 0;
    double energyFull = 0;
    double energyFullDesign = 0;
    double energyRate = 0;
    qlonglong timeToEmpty = 0;
    qlonglong timeToFull = 0;
};

class FakeUPowerDevice final : public QObject {
    Q_OBJECT
public:
    // Keeps its own copy of the properties, which the adaptor then reads by reference.
    explicit FakeUPowerDevice(const DeviceProperties& p) : properties(p) {}
    DeviceProperties properties;
};

class FakeUPowerDeviceAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower.Device")
    Q_PROPERTY(uint Type READ type)
    Q_PROPERTY(bool PowerSupply READ powerSupply)
    Q_PROPERTY(bool IsPresent READ isPresent)
    Q_PROPERTY(uint State READ state)
    Q_PROPERTY(double Percentage READ percentage)
    Q_PROPERTY(double Energy READ energy)
    Q_PROPERTY(double EnergyFull READ energyFull)
    Q_PROPERTY(double EnergyFullDesign READ energyFullDesign)
    Q_PROPERTY(double EnergyRate READ energyRate)
    Q_PROPERTY(qlonglong TimeToEmpty READ timeToEmpty)
    Q_PROPERTY(qlonglong TimeToFull READ timeToFull)
public:
    // Becomes a child of the device, so it is destroyed with it and its reference to the device's
    // properties never outlives them.
    explicit FakeUPowerDeviceAdaptor(FakeUPowerDevice* device)
        : QDBusAbstractAdaptor(device), p(device->properties) {}
    uint type() const { return p.type; }
    bool powerSupply() const { return p.powerSupply; }
    bool isPresent() const { return p.isPresent; }
    uint state() const { return p.state; }
    double percentage() const { return p.percentage; }
    double energy() const { return p.energy; }
    double energyFull() const { return p.energyFull; }
    double energyFullDesign() const { return p.energyFullDesign; }
    double energyRate() const { return p.energyRate; }
    qlonglong timeToEmpty() const { return p.timeToEmpty; }
    qlonglong timeToFull() const { return p.timeToFull; }

private:
    const DeviceProperties& p;
};

class FakeUPower final : public QObject {
    Q_OBJECT
public:
    FakeUPower(bool onBattery, const QList<DeviceProperties>& devices);
    ~FakeUPower() override;
    // Read on every OnBattery property get, so a change here shows at the next read.
    bool onBattery;
    // Object paths in the order the devices were given; EnumerateDevices returns exactly this
    // list.
    QList<QDBusObjectPath> paths;

private:
    // Named connection "fake-upower", separate from the connection the code under test uses, so
    // the fake is a bus client of its own.
    QDBusConnection m_bus;
    std::vector<std::unique_ptr<FakeUPowerDevice>> m_devices;
};

class FakeUPowerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower")
    Q_PROPERTY(bool OnBattery READ onBattery)
public:
    explicit FakeUPowerAdaptor(FakeUPower* daemon)
        : QDBusAbstractAdaptor(daemon), m_daemon(daemon) {}
    bool onBattery() const { return m_daemon->onBattery; }

public Q_SLOTS:
    // Exported as a D-Bus method because it is a public slot of the adaptor.
    QList<QDBusObjectPath> EnumerateDevices() { return m_daemon->paths; }

private:
    FakeUPower* m_daemon;
};

FakeUPower::FakeUPower(bool battery, const QList<DeviceProperties>& devices)
    : onBattery(battery), m_bus(QDBusConnection::connectToBus(QDBusConnection::SystemBus,
                                                              QStringLiteral("fake-upower"))) {
    new FakeUPowerAdaptor(this);
    // The daemon object sits at UPowerPowerSource's path with its OnBattery property and
    // EnumerateDevices method.
    m_bus.registerObject(UPowerPowerSource::path, this);
    for (const DeviceProperties& properties : devices) {
        auto device = std::make_unique<FakeUPowerDevice>(properties);
        new FakeUPowerDeviceAdaptor(device.get());
        // Paths are numbered by how many are already registered: device_0, device_1 and so on, in
        // list order.
        const QString path =
            QStringLiteral("/org/freedesktop/UPower/devices/device_%1").arg(paths.size());
        m_bus.registerObject(path, device.get());
        paths.append(QDBusObjectPath(path));
        m_devices.push_back(std::move(device));
    }
    // The name is claimed only after every object is registered, so a client that sees UPower can
    // also reach all of its devices.
    m_bus.registerService(UPowerPowerSource::service);
}

// Releasing the name and then closing the named connection makes UPower vanish from the bus, so a
// later read finds it absent.
FakeUPower::~FakeUPower() {
    m_bus.unregisterService(UPowerPowerSource::service);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-upower"));
}

class FakeSession final : public QObject {
    Q_OBJECT
public:
    FakeSession();
    ~FakeSession() override;
    // Counts Lock calls received over the bus.
    int locks = 0;

private:
    QDBusConnection m_bus;
};

class FakeSessionAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    explicit FakeSessionAdaptor(FakeSession* session)
        : QDBusAbstractAdaptor(session), m_session(session) {}
public Q_SLOTS:
    void Lock() { ++m_session->locks; }

private:
    FakeSession* m_session;
};

// Uses the connection name "logind", which wakesComeFromLogind reopens by name to send signals
// from the same bus client that owns the logind service.
FakeSession::FakeSession()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("logind"))) {
    new FakeSessionAdaptor(this);
    m_bus.registerObject(DesktopSystemActions::sessionPath, this);
    m_bus.registerService(DesktopSystemActions::logindService);
}

// After this runs no logind is on the bus, so a later lock call fails.
FakeSession::~FakeSession() {
    m_bus.unregisterService(DesktopSystemActions::logindService);
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
}

namespace {

using Descriptions = PowerSource::Descriptions;

// Asks once and waits up to 10 seconds for the callback. The outer optional records that the
// callback ran, since the inner one may itself be empty; a timeout returns nullopt, as an empty
// answer does, and either fails a comparison with an expected list.
std::optional<Descriptions> readNow(PowerSource& source) {
    std::optional<std::optional<Descriptions>> answer;
    source.readSources([&answer](const std::optional<Descriptions>& sources) { answer = sources; });
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 10000))
        return std::nullopt;
    return answer.value_or(std::nullopt);
}

// Builds the expected description of one internal battery; the rows give both times in minutes and
// use -1 where a time is unknown.
QVariantMap battery(int level, bool charging, bool onAC, int toEmpty, int toFull) {
    return {{PowerSource::typeKey, PowerSource::internalBatteryType},
            {PowerSource::currentCapacityKey, level},
            {PowerSource::isChargingKey, charging},
            {PowerSource::powerSourceStateKey,
             onAC ? PowerSource::acPowerState : PowerSource::batteryPowerState},
            {PowerSource::timeToEmptyKey, toEmpty},
            {PowerSource::timeToFullChargeKey, toFull}};
}

// Percentage, energy and rate are set separately, so the rows can tell whether a result comes from
// percentages or from summed energies.
DeviceProperties internal(uint state, double percentage, double energy, double full, double rate,
                          qlonglong toEmpty = 0, qlonglong toFull = 0) {
    DeviceProperties d;
    d.state = state;
    d.percentage = percentage;
    d.energy = energy;
    d.energyFull = full;
    d.energyRate = rate;
    d.timeToEmpty = toEmpty;
    d.timeToFull = toFull;
    return d;
}

// Type 1 and state 0 with no charge values, used as the mains adapter in the rows.
DeviceProperties linePower() {
    DeviceProperties d;
    d.type = 1;
    d.state = 0;
    return d;
}

// Type 5 at 5% and not a power supply; every upowerBatteries row that includes it expects it left
// out.
DeviceProperties mouse() {
    DeviceProperties d = internal(2, 5, 0, 0, 0);
    d.type = 5;
    d.powerSupply = false;
    return d;
}

} // namespace

// Registered so QTest columns and QFETCH can carry these lists; the alias is needed because a
// macro argument cannot hold the comma in std::pair<QString, QString>.
Q_DECLARE_METATYPE(QList<DeviceProperties>)
using KernelFiles = QList<std::pair<QString, QString>>;
Q_DECLARE_METATYPE(KernelFiles)

class SystemBusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void upowerBatteries_data();
    void upowerBatteries();
    void withoutUPowerTheKernelListAnswers();
    void batteryShowsWhatThePowerLayerReads_data();
    void batteryShowsWhatThePowerLayerReads();
    void lockGoesToTheSession();
    void wakesComeFromLogind();
    void displayOffAndPowerSettings();
    void whatXsetSaysIsOneLineOfTheLog_data();
    void whatXsetSaysIsOneLineOfTheLog();

private:
    // Started once in initTestCase; the fakes and the objects under test reach it through system
    // bus connections.
    PrivateSystemBus m_bus;
};

// Stops the run early if the private bus cannot start or the system bus connection is not up.
void SystemBusTest::initTestCase() {
    QVERIFY(m_bus.start());
    QVERIFY(QDBusConnection::systemBus().isConnected());
}

void SystemBusTest::upowerBatteries_data() {
    QTest::addColumn<bool>("onBattery");
    QTest::addColumn<QList<DeviceProperties>>("devices");
    QTest::addColumn<Descriptions>("described");
    // Energy 28.5 of 50 is 57%, and 7200 seconds to empty becomes 120 minutes; the line power and
    // the mouse add no battery.
    QTest::newRow("one battery discharging, a mouse left out")
        << true << QList{linePower(), internal(2, 57, 28.5, 50, 9.5, 7200), mouse()}
        << Descriptions{battery(57, false, false, 120, -1)};
    // Charging state with OnBattery false gives charging on AC; 4500 seconds to full becomes 75
    // minutes, and no time to empty gives -1.
    QTest::newRow("charging on the mains")
        << false << QList{linePower(), internal(1, 50, 25, 50, 12.5, 0, 4500)}
        << Descriptions{battery(50, true, true, -1, 75)};
    // Summed energies 10 + 30 over 20 + 40 give 66.7, so 67, not the 62.5 average of the
    // percentages; 40 over a summed rate of 10 is 4 hours, 240 minutes, where the device times
    // alone would give 120 and 360.
    QTest::newRow("two batteries summed")
        << true
        << QList{internal(2, 50, 10, 20, 5, 7200), internal(2, 75, 30, 40, 5, 21600), linePower()}
        << Descriptions{battery(67, false, false, 240, -1)};
    // With no full energy the design energy of 53 fits the expected sums: 60.5 over 50 + 53 is
    // 58.7, so 59, and 60.5 over a rate of 10 is 6.05 hours, 363 minutes.
    DeviceProperties unknownFull = internal(2, 39, 20.5, 0, 5);
    unknownFull.energyFullDesign = 53;
    QTest::newRow("two batteries, one without its full energy")
        << true << QList{internal(2, 80, 40, 50, 5), unknownFull}
        << Descriptions{battery(59, false, false, 363, -1)};
    // Neither device is a battery, so the answer is an empty list, not a missing one.
    QTest::newRow("a desktop") << false << QList{linePower(), mouse()} << Descriptions{};
    DeviceProperties removed = internal(2, 40, 20, 50, 5);
    // A battery marked not present is left out like any non-battery.
    removed.isPresent = false;
    QTest::newRow("a removed battery") << false << QList{linePower(), removed} << Descriptions{};
}

void SystemBusTest::upowerBatteries() {
    QFETCH(bool, onBattery);
    QFETCH(QList<DeviceProperties>, devices);
    QFETCH(Descriptions, described);
    // The fake is on the bus before the source is made, so the first read finds UPower.
    FakeUPower upower(onBattery, devices);
    LogCapture log;
    UPowerPowerSource source;
    QCOMPARE(readNow(source), std::optional(described));
    // The source logs which way it read; here it must be UPower, not the kernel list.
    QVERIFY(log.messages("PowerSource").contains("Reading power sources from UPower"));
}

void SystemBusTest::withoutUPowerTheKernelListAnswers() {
    QTemporaryDir tree;
    // A minimal kernel-style battery with type, status and capacity only, so both times come out
    // unknown as -1.
    QDir(tree.path()).mkpath("BAT0");
    for (const auto& [name, content] : QList<std::pair<const char*, const char*>>{
             {"type", "Battery"}, {"status", "Discharging"}, {"capacity", "33"}}) {
        QFile file(tree.path() + "/BAT0/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    LogCapture log;
    // The second argument is the directory the fallback reads batteries from.
    UPowerPowerSource source(QDBusConnection::systemBus(), tree.path());
    QCOMPARE(readNow(source), std::optional(Descriptions{battery(33, false, false, -1, -1)}));
    // Reading twice checks that the fallback keeps answering and that its notice is logged only
    // once.
    QCOMPARE(readNow(source), std::optional(Descriptions{battery(33, false, false, -1, -1)}));
    // Said once, not at every poll.
    QCOMPARE(log.messages("PowerSource").size(), 1);
    QVERIFY(log.messages("PowerSource").first().startsWith("UPower not available ("));

    // UPower appears: it answers from then on.
    FakeUPower upower(true, {internal(2, 80, 40, 50, 10, 14400)});
    // Same source object: once the fake claims the name, the next read comes from UPower, 40 of 50
    // at rate 10 giving 80% and 240 minutes.
    QCOMPARE(readNow(source), std::optional(Descriptions{battery(80, false, false, 240, -1)}));

    // Without any bus the kernel's list answers at once.
    UPowerPowerSource unconnected(QDBusConnection(QStringLiteral("no-such-connection")),
                                  tree.path());
    // A connection name never opened gives a disconnected connection, and the read still returns
    // the kernel's values.
    QCOMPARE(readNow(unconnected), std::optional(Descriptions{battery(33, false, false, -1, -1)}));
}

void SystemBusTest::batteryShowsWhatThePowerLayerReads_data() {
    QTest::addColumn<QList<DeviceProperties>>("upower"); // empty: UPower is not running
    QTest::addColumn<bool>("onBattery");
    QTest::addColumn<KernelFiles>("kernelBattery");
    QTest::addColumn<bool>("mainsOnline");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("time");
    const QColor red = NotchColors::systemRed();
    const QColor yellow = NotchColors::systemYellow();
    const QColor green = NotchColors::systemGreen();
    // 7.5 of 50 is 15%, shown as battery.25 in red; 5400 seconds is 1h 30m.
    QTest::newRow("UPower: on battery at 15%")
        << QList{linePower(), internal(2, 15, 7.5, 50, 5, 5400)} << true << KernelFiles{} << false
        << "battery.25" << red << "On Battery"
        << "1h 30m";
    // 4500 seconds to full is 1h 15m; charging shows battery.100.bolt in green.
    QTest::newRow("UPower: charging at 50%")
        << QList{linePower(), internal(1, 50, 25, 50, 12.5, 0, 4500)} << false << KernelFiles{}
        << true << "battery.100.bolt" << green << "Charging"
        << "1h 15m";
    // No battery at all gives a plug icon, AC Power and no time text.
    QTest::newRow("UPower: a desktop with a mouse")
        << QList{linePower(), mouse()} << false << KernelFiles{} << true << "powerplug.fill"
        << green << "AC Power"
        << "";
    // 16500000 of 50000000 is 33%, and 16500000 over a power_now of 11000000 is 1.5 hours, 1h 30m;
    // 33% shows battery.50 in yellow.
    QTest::newRow("kernel: on battery at 33%")
        << QList<DeviceProperties>{} << true
        << KernelFiles{{"type", "Battery"},         {"status", "Discharging"},
                       {"capacity", "33"},          {"energy_now", "16500000"},
                       {"energy_full", "50000000"}, {"power_now", "11000000"}}
        << false << "battery.50" << yellow << "On Battery"
        << "1h 30m";
    // Without energy or power files no time can be worked out, so the text is Calculating...
    QTest::newRow("kernel: plugged in, not charging, at 80%")
        << QList<DeviceProperties>{} << false
        << KernelFiles{{"type", "Battery"}, {"status", "Not charging"}, {"capacity", "80"}} << true
        << "battery.100" << green << "Plugged In"
        << "Calculating...";
    // None of these values parse as usable numbers; the expected result is a full green icon and
    // no time rather than a failure.
    QTest::newRow("kernel: garbage in the files")
        << QList<DeviceProperties>{} << true
        << KernelFiles{{"type", "Battery"},   {"status", "Discharging"}, {"capacity", "4x"},
                       {"energy_now", "nan"}, {"energy_full", "-"},      {"power_now", "1e400"}}
        << false << "battery.100" << green << "On Battery"
        << "Calculating...";
}

// What the battery panel and widget show, read through the real layers:
// UPower on the system bus, or the kernel's list when UPower is not there.
void SystemBusTest::batteryShowsWhatThePowerLayerReads() {
    QFETCH(QList<DeviceProperties>, upower);
    QFETCH(bool, onBattery);
    QFETCH(KernelFiles, kernelBattery);
    QFETCH(bool, mainsOnline);
    QFETCH(QString, icon);
    QFETCH(QColor, colour);
    QFETCH(QString, status);
    QFETCH(QString, time);
    QTemporaryDir tree;
    // Writes each name and content pair as a file in a folder under the temporary tree.
    const auto write = [&tree](const QString& folder, const KernelFiles& files) {
        QDir(tree.path()).mkpath(folder);
        for (const auto& [name, content] : files) {
            QFile file(tree.path() + "/" + folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toUtf8());
        }
    };
    // The mains folder is always written; its online flag comes from the row.
    write("AC", {{"type", "Mains"}, {"online", mainsOnline ? "1" : "0"}});
    if (!kernelBattery.isEmpty())
        write("BAT0", kernelBattery);
    // Started only for rows with UPower devices, so the kernel rows run with no UPower on the bus.
    std::unique_ptr<FakeUPower> daemon;
    if (!upower.isEmpty())
        daemon = std::make_unique<FakeUPower>(onBattery, upower);

    UPowerPowerSource source(QDBusConnection::systemBus(), tree.path());
    BatteryManager battery(&source);
    // The spy is set up before start so the first infoUpdated is not missed.
    QSignalSpy read(&battery, &BatteryManager::infoUpdated);
    battery.start();
    // Waits for the first read, from whichever layer answers.
    QVERIFY(read.wait(10000));
    QCOMPARE(battery.batteryIcon(), icon);
    QCOMPARE(battery.batteryColor(), colour);
    QCOMPARE(battery.statusString(), status);
    QCOMPARE(battery.timeRemainingString(), time);
    battery.stop();
}

void SystemBusTest::lockGoesToTheSession() {
    FakeWorkspace workspace;
    DesktopSystemActions actions(&workspace);
    {
        FakeSession session;
        // lockScreen returns once the call is sent; the count confirms it reached the fake
        // session.
        QVERIFY(actions.lockScreen());
        QTRY_COMPARE(session.locks, 1);
    }
    // No logind: the failure is logged, nothing else happens.
    LogCapture log;
    // Still true with logind gone: the call is sent, and its failure comes back later only as a
    // log line.
    QVERIFY(actions.lockScreen());
    QTRY_VERIFY(!log.messages("SystemActions").isEmpty());
    QVERIFY(log.messages("SystemActions").first().startsWith("Lock failed: "));
    // Without a system bus there is nothing to ask.
    DesktopSystemActions unconnected(&workspace,
                                     QDBusConnection(QStringLiteral("no-such-connection")));
    // With a disconnected connection lockScreen reports false at once.
    QVERIFY(!unconnected.lockScreen());
}

void SystemBusTest::wakesComeFromLogind() {
    FakeSession logind;
    SystemSleepMonitor monitor;
    QVERIFY(monitor.watchesTheClock());
    QSignalSpy resumed(&monitor, &SleepMonitor::resumed);
    auto prepareForSleep = [](bool start) {
        QDBusMessage signal =
            QDBusMessage::createSignal(SystemSleepMonitor::path, SystemSleepMonitor::interface,
                                       QStringLiteral("PrepareForSleep"));
        signal << start;
        // Sent on the fake session's named connection, so the signal comes from the bus client
        // that owns the logind name.
        QVERIFY(QDBusConnection(QStringLiteral("logind")).send(signal));
    };
    // Going to sleep is not a wake; coming back is, once.
    prepareForSleep(true);
    prepareForSleep(false);
    QTRY_COMPARE(resumed.count(), 1);
    // A short extra wait lets a second, unwanted resumed signal arrive before the count is checked
    // again.
    QTest::qWait(50);
    QCOMPARE(resumed.count(), 1);
}

void SystemBusTest::displayOffAndPowerSettings() {
    // An xset of the test's own on the path: only its name is looked up.
    QTemporaryDir bin;
    // The script never runs here, because the launcher lambda below records the call instead; only
    // the lookup of xset on PATH is tested.
    QFile xset(bin.path() + "/xset");
    QVERIFY(xset.open(QIODevice::WriteOnly));
    xset.write("#!/bin/sh\nexit 0\n");
    xset.close();
    xset.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // PATH holds only the temporary folder, so the resolved program must be the script there.
    qputenv("PATH", bin.path().toUtf8());

    QList<std::pair<QString, QStringList>> started;
    FakeWorkspace workspace;
    DesktopSystemActions actions(&workspace, QDBusConnection::systemBus(),
                                 [&started](const QString& program, const QStringList& arguments) {
                                     started.append({program, arguments});
                                     return true;
                                 });
    QVERIFY(actions.sleepDisplay());
    QCOMPARE(started.size(), 1);
    // The program is passed with its full path as found on PATH.
    QCOMPARE(started[0].first, bin.path() + "/xset");
    QCOMPARE(started[0].second, (QStringList{"dpms", "force", "off"}));

    // Without xset nothing starts.
    qputenv("PATH", testEnvironment().root().toUtf8());
    QVERIFY(!actions.sleepDisplay());
    QCOMPARE(started.size(), 1);
    // PATH is put back before the settings checks.
    qputenv("PATH", path);

    QVERIFY(actions.openPowerSettings());
    // Opening power settings asks the workspace for the battery pane; after setResult(false) the
    // request fails and openPowerSettings reports false.
    QCOMPARE(workspace.openedPanes(), QList{Workspace::SettingsPane::battery});
    workspace.setResult(false);
    QVERIFY(!actions.openPowerSettings());
}

void SystemBusTest::whatXsetSaysIsOneLineOfTheLog_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("logged");
    // What xset does on an X server without DPMS: a complaint, then its
    // usage text, and a status of 0.
    QTest::newRow("no DPMS")
        << QByteArray("echo 'server does not have extension for dpms option' >&2\n"
                      "echo 'xset:  unknown option force'\n"
                      "i=0; while [ $i -lt 57 ]; do echo \"usage line $i\"; i=$((i + 1)); done\n")
        << QStringList{"xset dpms force off exited with status 0: server does "
                       "not have extension for dpms option"};
    // Exit 0 with no output logs nothing; in the no-DPMS row above, only the complaint appears,
    // not the usage text that follows it.
    QTest::newRow("the display went off") << QByteArray("exit 0\n") << QStringList{};
    // Without output the entry ends after the status.
    QTest::newRow("fails without a word")
        << QByteArray("exit 3\n") << QStringList{"xset dpms force off exited with status 3"};
    // A helper killed by a signal is logged as crashed, without a status.
    QTest::newRow("killed") << QByteArray("kill -9 $$\n")
                            << QStringList{"xset dpms force off crashed"};
    // Three million x's after an escape sequence on one unterminated line: the expected entry
    // keeps [31mred and 192 x's, without the escape character.
    QTest::newRow("a flood on one line, control characters")
        << QByteArray("printf '\\033[31mred'; head -c 3000000 /dev/zero | tr '\\0' x; exit 1\n")
        << QStringList{"xset dpms force off exited with status 1: [31mred" + QString(192, 'x')};
}

void SystemBusTest::whatXsetSaysIsOneLineOfTheLog() {
    QFETCH(QByteArray, script);
    QFETCH(QStringList, logged);
    QTemporaryDir bin;
    QFile xset(bin.path() + "/xset");
    QVERIFY(xset.open(QIODevice::WriteOnly));
    // The shell line comes first so the row's script runs as the xset found first on PATH.
    xset.write("#!/bin/sh\n" + script);
    xset.close();
    xset.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Prepended so this xset wins while the rest of PATH stays usable for the commands the scripts
    // run.
    qputenv("PATH", bin.path().toUtf8() + ":" + path);

    FakeWorkspace workspace;
    // No launcher is given here, so a real QProcess is started as a child of actions; the wait
    // below treats its disappearance as the end of the helper.
    DesktopSystemActions actions(&workspace);
    LogCapture log;
    QVERIFY(actions.sleepDisplay());
    // PATH is restored right after the start; the helper already launched keeps its script.
    qputenv("PATH", path);
    // Done when the helper has ended and what it says is logged.
    QTRY_VERIFY_WITH_TIMEOUT(!actions.findChild<QProcess*>() &&
                                 log.messages("SystemActions").size() >= logged.size(),
                             10000);
    // The whole SystemActions log must equal the row's list, so an extra line also fails.
    QCOMPARE(log.messages("SystemActions"), logged);
}

TARVELO_TEST_MAIN(SystemBusTest)
#include "tst_systembus.moc"
