/*
 * Tests SystemMonitorManager's sampling: CPU load, network rates, memory and temperature, computed
 * as differences between counter readings over the injected steady clock. Monitor drives the
 * manager with a FakeHostStatistics, a FakeSmcConnection and two clocks the test advances through
 * tick(). MachineTree instead writes a /proc and /sys tree that the Linux readers parse. start()
 * takes baselines, and samples are published only while enabled and watched. The first two
 * ProcessorTicks fields count as busy, the third as idle, and the fourth only in the total.
 */
#include "fakes/FakeHostStatistics.h"
#include "fakes/FakeSmcConnection.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/HwmonSmcConnection.h"
#include "platform/linux/ProcHostStatistics.h"
#include "support/Watchers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using Ticks = HostStatistics::ProcessorTicks;
using Interfaces = std::optional<QList<HostStatistics::InterfaceBytes>>;

// A fixed creation time makes comparisons of lastUpdated and of the empty metrics exact.
const QDateTime kCreated(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);

// A manager on fake counters, with both clocks in the test's hands, and a
// view that shows its figures on screen.
struct Monitor {
    FakeHostStatistics host;
    FakeSmcConnection smc;
    QDateTime wallClock = kCreated;
    double steady = 100;
    // The manager is declared last, so the fakes and the clock fields its lambdas read through
    // this are already initialised.
    SystemMonitorManager manager{&host, &smc, [this] { return wallClock; },
                                 [this] { return steady; }};

    // One watcher is registered from the start, so start() samples unless a test removes it.
    Monitor() { manager.watchers()->add(); }

    // One sampling interval later, with new counters.
    const SystemMetrics& tick(double seconds = 2) {
        // Both clocks move by the same amount, and seconds may be negative or tiny. The returned
        // reference is the manager's own metrics, which the next update overwrites.
        steady += seconds;
        wallClock = wallClock.addMSecs(qint64(seconds * 1000));
        manager.updateMetrics();
        return manager.metrics();
    }
};

// A machine as files: /proc and /sys under one root.
struct MachineTree {
    QTemporaryDir dir;
    // Declared after dir, so both readers are built on a directory that already exists, and it is
    // removed along with the tree.
    ProcHostStatistics host{dir.path()};
    HwmonSmcConnection smc{dir.path()};

    void write(const QString& relative, const QByteArray& text) {
        writeFile(dir.filePath(relative), text);
    }
    // Loopback and a network card, as sys/class/net describes them.
    MachineTree() {
        // The type files hold the Linux link types: 772 is loopback and 1 is Ethernet. eth0 also
        // gets the device directory a network card has in sysfs.
        write("sys/class/net/lo/type", "772\n");
        write("sys/class/net/eth0/type", "1\n");
        QDir().mkpath(dir.filePath("sys/class/net/eth0/device"));
    }
    void counters(const QByteArray& cpu, const QByteArray& eth0, const QByteArray& more = {}) {
        // Writes the aggregate cpu line, a cpu0 line with the same ticks and an intr line, so the
        // reader must pick out the aggregate line.
        write("proc/stat", "cpu  " + cpu + "\ncpu0 " + cpu + "\nintr 1 2 3\n");
        // After the two header lines each interface line holds received bytes first and
        // transmitted bytes ninth. Loopback stays at 500 both ways.
        write("proc/net/dev", "Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n"
                              "    lo: 500 5 0 0 0 0 0 0 500 5 0 0 0 0 0 0\n"
                              "  eth0: " +
                                  eth0 + "\n" + more);
    }
};

// InterfaceBytes holds the name, then bytes sent, then bytes received.
QList<HostStatistics::InterfaceBytes> eth0(std::uint64_t sent, std::uint64_t received) {
    return {{"eth0", sent, received}};
}

} // namespace

class SystemMonitorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void switchedOffStartDoesNothing();
    void samplesOnlyWhileWatched();
    void samplesAFixtureMachine();
    void forwardedTrafficCountsOnce();
    void intervalsGiveSaneNumbers_data();
    void intervalsGiveSaneNumbers();
    void aResetStartsTheNextInterval();
    void memoryWithoutATotal();
    void restartMeasuresFromNewBaselines();
    void compactNetworkString_data();
    void compactNetworkString();
};

void SystemMonitorTest::switchedOffStartDoesNothing() {
    Monitor m;
    QCOMPARE(m.manager.featureID(), QString("systemMonitor"));
    QCOMPARE(m.manager.featureName(), QString("System Monitor"));
    QCOMPARE(m.manager.iconName(), QString("cpu"));
    QVERIFY(m.manager.isEnabled());
    // Before any sample the metrics are empty and stamped with the creation time.
    QCOMPARE(m.manager.metrics(), SystemMetrics::empty(kCreated));

    QSignalSpy published(&m.manager, &SystemMonitorManager::metricsChanged);
    m.manager.setIsEnabled(false);
    // With the switch off, start() reads no counters, opens no controller, publishes nothing and
    // leaves the timer idle.
    m.manager.start();
    QVERIFY(!m.manager.isSampling());
    QCOMPARE(m.host.reads, 0);
    QCOMPARE(m.smc.opens, 0);
    QCOMPARE(published.size(), 0);
    QVERIFY(!m.manager.findChild<QTimer*>()->isActive());
}

void SystemMonitorTest::samplesOnlyWhileWatched() {
    Monitor m;
    m.manager.watchers()->remove();
    m.host.ticks = Ticks{10, 10, 80, 0};
    QSignalSpy published(&m.manager, &SystemMonitorManager::metricsChanged);
    // Unwatched, start() takes baselines but publishes nothing.
    m.manager.start();
    QVERIFY(!m.manager.isSampling());
    QCOMPARE(published.size(), 0);

    // A view 10 s later: a sample at once, measured since the start.
    m.host.ticks = Ticks{30, 30, 120, 0};
    m.steady += 10;
    m.manager.watchers()->add();
    QVERIFY(m.manager.isSampling());
    QCOMPARE(published.size(), 1);
    // The sample is measured from the start baseline: ticks move by 20, 20, 40 and 0, so 40 busy
    // of 80 gives 50%.
    QCOMPARE(m.manager.metrics().cpuUsage, 50.0);
    QCOMPARE(m.manager.findChild<QTimer*>()->interval(), 2000);

    // Gone from screen: no samples; the next view measures since the last.
    m.manager.watchers()->remove();
    QVERIFY(!m.manager.isSampling());
    m.host.ticks = Ticks{30, 30, 220, 0};
    m.steady += 60;
    m.manager.watchers()->add();
    QCOMPARE(published.size(), 2);
    // Only the idle ticks moved since the last sample, by 100, so the load is 0%.
    QCOMPARE(m.manager.metrics().cpuUsage, 0.0);
    m.manager.stop();
    QVERIFY(!m.manager.isSampling());
}

void SystemMonitorTest::samplesAFixtureMachine() {
    MachineTree tree;
    tree.counters("1000 100 400 8000 200 0 0 0", "1000000 10 0 0 0 0 0 0 200000 5 0 0 0 0 0 0");
    // Used memory is MemTotal minus MemAvailable, 8 GiB minus 6 GiB = 2 GiB, or 25%; MemFree plays
    // no part.
    tree.write("proc/meminfo", "MemTotal: 8388608 kB\nMemFree: 1000 kB\n"
                               "MemAvailable: 6291456 kB\n");
    // The coretemp package sensor reads in thousandths of a degree, so 48500 gives 48.5.
    tree.write("sys/class/hwmon/hwmon1/name", "coretemp\n");
    tree.write("sys/class/hwmon/hwmon1/temp1_label", "Package id 0\n");
    tree.write("sys/class/hwmon/hwmon1/temp1_input", "48500\n");
    double steady = 50;
    QDateTime wall = kCreated;
    SystemMonitorManager manager(
        &tree.host, &tree.smc, [&] { return wall; }, [&] { return steady; });
    QSignalSpy published(&manager, &SystemMonitorManager::metricsChanged);

    // Started while a view shows the figures: baselines and one sample at
    // once, measured over no time.
    manager.watchers()->add();
    // A watcher is added before start, so start() both takes baselines and publishes a first
    // sample, with zero load and zero rates.
    manager.start();
    QVERIFY(manager.isSampling());
    QCOMPARE(manager.findChild<QTimer*>()->interval(), 2000);
    QCOMPARE(published.size(), 1);
    SystemMetrics first = manager.metrics();
    QCOMPARE(first.cpuUsage, 0.0);
    QCOMPARE(first.networkUpload, 0u);
    QCOMPARE(first.networkDownload, 0u);
    QCOMPARE(first.memoryTotal, 8ull << 30);
    QCOMPARE(first.memoryUsed, 2ull << 30);
    QCOMPARE(first.memoryUsage, 25.0);
    QCOMPARE(first.cpuTemperature, std::optional(48.5));
    QCOMPARE(first.diskUsage, 0.0);
    QCOMPARE(first.lastUpdated, kCreated);

    // Two seconds later: 300 busy ticks of 1000 (nice counts in the total
    // only, iowait as idle).
    tree.counters("1200 150 500 8600 250 0 0 0", "1400000 10 0 0 0 0 0 0 300000 5 0 0 0 0 0 0");
    // The sample uses the new sensor reading, 61000, which gives 61.0.
    tree.write("sys/class/hwmon/hwmon1/temp1_input", "61000\n");
    steady += 2;
    wall = wall.addSecs(2);
    manager.updateMetrics();
    QCOMPARE(published.size(), 2);
    const SystemMetrics second = manager.metrics();
    QCOMPARE(second.cpuUsage, 30.0);
    QCOMPARE(second.networkUpload, 50000u);    // 100000 bytes sent / 2 s
    QCOMPARE(second.networkDownload, 200000u); // 400000 bytes received / 2 s
    QCOMPARE(second.cpuTemperature, std::optional(61.0));
    QCOMPARE(second.lastUpdated, kCreated.addSecs(2));

    // Stopped: no timer runs, the last sample stays.
    manager.stop();
    QVERIFY(!manager.isSampling());
    QVERIFY(!manager.findChild<QTimer*>()->isActive());
    QCOMPARE(manager.metrics(), second);
}

// A container on a bridge downloads 3 MB/s: the bytes pass the uplink, the
// bridge and the container's veth. The machine downloads 3 MB/s and uploads
// nothing; loopback's traffic counts too.
void SystemMonitorTest::forwardedTrafficCountsOnce() {
    MachineTree tree;
    // docker0 has a bridge directory and veth4f2a a brport directory, which mark a bridge and a
    // bridge port. Their transmit counters grow by the same 6 MB that eth0 receives and are not
    // counted.
    tree.write("sys/class/net/docker0/type", "1\n");
    QDir().mkpath(tree.dir.filePath("sys/class/net/docker0/bridge"));
    tree.write("sys/class/net/veth4f2a/type", "1\n");
    QDir().mkpath(tree.dir.filePath("sys/class/net/veth4f2a/brport"));
    const auto counters = [&tree](std::uint64_t container, std::uint64_t loopback) {
        const QByteArray c = QByteArray::number(container);
        const QByteArray lo = QByteArray::number(loopback);
        tree.write("proc/net/dev",
                   "Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n"
                   "    lo: " +
                       lo + " 5 0 0 0 0 0 0 " + lo +
                       " 5 0 0 0 0 0 0\n"
                       "  eth0: " +
                       c + " 10 0 0 0 0 0 0 1000 5 0 0 0 0 0 0\n" +
                       "docker0: 1000 10 0 0 0 0 0 0 " + c + " 5 0 0 0 0 0 0\n" +
                       "veth4f2a: 1000 10 0 0 0 0 0 0 " + c + " 5 0 0 0 0 0 0\n");
    };
    tree.write("proc/stat", "cpu  1 1 1 1\n");
    counters(1000000, 500);
    double steady = 50;
    SystemMonitorManager manager(
        &tree.host, &tree.smc, [] { return kCreated; }, [&] { return steady; });
    // Nothing is watching, so start() only takes the baselines, and updateMetrics is called by
    // hand.
    manager.start();
    counters(1000000 + 6000000, 500 + 4000);
    steady += 2;
    manager.updateMetrics();
    // Upload is loopback's 4000 bytes over 2 s. Download is eth0's 6 MB over 2 s plus loopback's
    // 2000 bytes per second.
    QCOMPARE(manager.metrics().networkUpload, 2000u);
    QCOMPARE(manager.metrics().networkDownload, 3000000u + 2000);
}

void SystemMonitorTest::intervalsGiveSaneNumbers_data() {
    QTest::addColumn<Ticks>("ticksBefore");
    QTest::addColumn<Ticks>("ticksAfter");
    QTest::addColumn<Interfaces>("before");
    QTest::addColumn<Interfaces>("after");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("cpu");
    QTest::addColumn<quint64>("upload");
    QTest::addColumn<quint64>("download");
    // Whether the load and rates were measured, or read 0 for want of an interval.
    QTest::addColumn<bool>("measured");

    // base is the baseline for each row. In the normal interval the ticks move by 60, 40, 250 and
    // 50, so 100 busy of 400 gives 25%. eth0 sends 4000 and receives 20000 bytes over 2 s.
    const Ticks base{100, 50, 800, 50};
    const Interfaces net = eth0(1000, 5000);
    QTest::newRow("a normal interval")
        << base << Ticks{160, 90, 1050, 100} << net << Interfaces(eth0(5000, 25000)) << 2.0 << 25.0
        << quint64(2000) << quint64(10000) << true;
    QTest::newRow("no tick moved")
        << base << base << net << net << 2.0 << 0.0 << quint64(0) << quint64(0) << true;
    // The busy counters fall, so the load reads 0 and the interval is not measured. Each interface
    // direction is judged on its own, so the received bytes still give 4000 / 2 = 2000.
    QTest::newRow("counters went back")
        << base << Ticks{10, 5, 900, 5} << net << Interfaces(eth0(500, 9000)) << 2.0 << 0.0
        << quint64(0) << quint64(2000) << false;
    // An interface seen for the first time adds nothing in that interval. Its huge counters
    // therefore cause no jump, and eth0's 2000 extra bytes sent give 1000.
    QTest::newRow("an interface appears")
        << base << base << net
        << Interfaces(QList<HostStatistics::InterfaceBytes>{{"eth0", 3000, 5000},
                                                            {"tun0", 1ull << 50, 1ull << 50}})
        << 2.0 << 0.0 << quint64(1000) << quint64(0) << true;
    // An interface that vanishes is dropped without effect, and eth0's sent bytes still give 4000
    // / 2 = 2000.
    QTest::newRow("an interface goes away")
        << base << base
        << Interfaces(QList<HostStatistics::InterfaceBytes>{{"eth0", 1000, 5000},
                                                            {"wlan0", 1ull << 40, 1ull << 40}})
        << Interfaces(eth0(5000, 5000)) << 2.0 << 0.0 << quint64(2000) << quint64(0) << true;
    // An unreadable interface list gives zero rates but leaves the interval measured.
    QTest::newRow("the list cannot be read")
        << base << base << net << Interfaces() << 2.0 << 0.0 << quint64(0) << quint64(0) << true;
    // A 0.01 s interval and a steady clock that goes back both give zeros and leave the interval
    // unmeasured.
    QTest::newRow("too short an interval")
        << base << Ticks{200, 50, 800, 50} << net << Interfaces(eth0(900000, 5000)) << 0.01 << 0.0
        << quint64(0) << quint64(0) << false;
    QTest::newRow("the steady clock went back")
        << base << Ticks{200, 50, 800, 50} << net << Interfaces(eth0(9000, 5000)) << -3.0 << 0.0
        << quint64(0) << quint64(0) << false;
    // Counters that reach the top of their range without wrapping give plain differences: 10 busy
    // of 20 ticks is 50%, and 4000 bytes over 2 s is 2000.
    QTest::newRow("a counter near its end")
        << Ticks{~0ull - 10, 0, 0, 0} << Ticks{~0ull, 0, 10, 0} << Interfaces(eth0(~0ull - 4000, 0))
        << Interfaces(eth0(~0ull, 0)) << 2.0 << 50.0 << quint64(2000) << quint64(0) << true;
}

void SystemMonitorTest::intervalsGiveSaneNumbers() {
    QFETCH(Ticks, ticksBefore);
    QFETCH(Ticks, ticksAfter);
    QFETCH(Interfaces, before);
    QFETCH(Interfaces, after);
    QFETCH(double, seconds);
    QFETCH(double, cpu);
    QFETCH(quint64, upload);
    QFETCH(quint64, download);
    QFETCH(bool, measured);
    Monitor m;
    // Baselines alone count as no measurement, so isMeasured is false both before start() and
    // after it.
    QVERIFY(!m.manager.isMeasured());
    m.host.ticks = ticksBefore;
    m.host.interfaces = before;
    m.manager.start(); // the baselines
    QCOMPARE(m.manager.metrics().cpuUsage, 0.0);
    QVERIFY(!m.manager.isMeasured());
    m.host.ticks = ticksAfter;
    m.host.interfaces = after;
    const SystemMetrics& sample = m.tick(seconds);
    QCOMPARE(sample.cpuUsage, cpu);
    QCOMPARE(sample.networkUpload, upload);
    QCOMPARE(sample.networkDownload, download);
    QCOMPARE(m.manager.isMeasured(), measured);
}

void SystemMonitorTest::aResetStartsTheNextInterval() {
    Monitor m;
    m.host.ticks = Ticks{1000, 1000, 1000, 0};
    m.host.interfaces = eth0(100000, 100000);
    m.manager.start();
    m.tick();
    // Every counter starts over: this interval reports 0 ...
    m.host.ticks = Ticks{10, 10, 20, 0};
    m.host.interfaces = eth0(10, 20);
    // All counters go back, so this interval reports zero and becomes the new baseline.
    QCOMPARE(m.tick().cpuUsage, 0.0);
    QCOMPARE(m.manager.metrics().networkUpload, 0u);
    // ... and the next one is measured from the new values.
    m.host.ticks = Ticks{30, 30, 40, 0};
    m.host.interfaces = eth0(4010, 8020);
    // From {10, 10, 20, 0} to {30, 30, 40, 0} is 40 busy of 60 ticks. The interfaces add 4000
    // bytes sent and 8000 received over 2 s.
    QCOMPARE(m.tick().cpuUsage, 2.0 / 3.0 * 100);
    QCOMPARE(m.manager.metrics().networkUpload, 2000u);
    QCOMPARE(m.manager.metrics().networkDownload, 4000u);

    // A list that could not be read counts no interface, then each comes
    // back without a jump, and is measured from the interval after.
    m.host.interfaces = std::nullopt;
    QCOMPARE(m.tick().networkDownload, 0u);
    m.host.interfaces = eth0(1ull << 40, 1ull << 40);
    QCOMPARE(m.tick().networkDownload, 0u);
    m.host.interfaces = eth0((1ull << 40) + 600, (1ull << 40) + 800);
    // 800 bytes received over 2 s gives 400.
    QCOMPARE(m.tick().networkDownload, 400u);

    // A too short interval keeps its baseline: the next one is measured
    // across both.
    m.host.ticks = Ticks{40, 40, 50, 0};
    m.tick();
    m.host.ticks = Ticks{50, 40, 50, 0};
    // The 0.1 s interval is too short. It reports 0 and leaves its baseline in place.
    QCOMPARE(m.tick(0.1).cpuUsage, 0.0);
    m.host.ticks = Ticks{60, 60, 90, 0};
    QCOMPARE(m.tick().cpuUsage, 50.0); // 40 busy of 80 since {40, 40, 50, 0}
}

void SystemMonitorTest::memoryWithoutATotal() {
    Monitor m;
    // Without a total memory the usage is 0% while the used bytes are still reported.
    m.host.usedMemory = 4096;
    m.manager.start();
    QCOMPARE(m.manager.metrics().memoryUsage, 0.0);
    QCOMPARE(m.manager.metrics().memoryUsed, 4096u);
    m.host.totalMemory = 16384;
    m.host.usedMemory = std::nullopt; // the query fails: 0 % and 0 bytes of the true total
    m.tick();
    QCOMPARE(m.manager.metrics().memoryUsage, 0.0);
    QCOMPARE(m.manager.metrics().memoryUsed, 0u);
    QCOMPARE(m.manager.metrics().memoryTotal, 16384u);
    // No temperature: none, and the controller closed again every time.
    QCOMPARE(m.manager.metrics().cpuTemperature, std::nullopt);
    // The controller is opened and closed once in start() and once in the tick.
    QCOMPARE(m.smc.opens, 2);
    QCOMPARE(m.smc.closes, 2);
}

void SystemMonitorTest::restartMeasuresFromNewBaselines() {
    Monitor m;
    m.host.ticks = Ticks{100, 100, 100, 0};
    m.host.interfaces = eth0(0, 0);
    m.manager.start();
    QSignalSpy published(&m.manager, &SystemMonitorManager::metricsChanged);
    // A second start while sampling changes nothing.
    m.manager.start();
    QCOMPARE(published.size(), 0);
    QCOMPARE(m.manager.findChildren<QTimer*>().size(), 1);

    m.manager.stop();
    // Busy while stopped; then, started again, the first sample after the
    // restart is taken against the new counters.
    m.host.ticks = Ticks{900, 100, 100, 0};
    m.host.interfaces = eth0(80000, 80000);
    m.steady += 60;
    m.manager.start();
    QCOMPARE(m.manager.metrics().cpuUsage, 0.0);
    QCOMPARE(m.manager.metrics().networkUpload, 0u);
    m.host.ticks = Ticks{910, 110, 120, 0};
    m.host.interfaces = eth0(82000, 80000);
    // From {900, 100, 100, 0} to {910, 110, 120, 0} is 20 busy of 40 ticks. 2000 bytes sent over 2
    // s gives 1000.
    QCOMPARE(m.tick().cpuUsage, 50.0);
    QCOMPARE(m.manager.metrics().networkUpload, 1000u);
}

void SystemMonitorTest::compactNetworkString_data() {
    QTest::addColumn<quint64>("upload");
    QTest::addColumn<quint64>("download");
    QTest::addColumn<QString>("text");
    // Rates below a mebibyte read in whole K, and rates from a mebibyte read in M with one
    // decimal; 1.5 GiB reads 1.5G. One byte under a mebibyte still reads in K, as 1024K, and
    // upload is written before download.
    QTest::newRow("idle") << quint64(0) << quint64(1023) << "0K/0K";
    QTest::newRow("kibibytes") << quint64(1024) << quint64(1535) << "1K/1K";
    QTest::newRow("mebibytes") << quint64(1ull << 20) << quint64((1ull << 20) * 3 / 2)
                               << "1.0M/1.5M";
    QTest::newRow("gibibytes") << quint64((1ull << 30) * 3 / 2) << quint64((1ull << 20) - 1)
                               << "1.5G/1024K";
}

void SystemMonitorTest::compactNetworkString() {
    QFETCH(quint64, upload);
    QFETCH(quint64, download);
    QFETCH(QString, text);
    // Only the two network rates are set; the string reads no other field.
    SystemMetrics metrics;
    metrics.networkUpload = upload;
    metrics.networkDownload = download;
    QCOMPARE(metrics.compactNetworkString(), text);
}

TARVELO_TEST_MAIN(SystemMonitorTest)
#include "tst_systemmonitor.moc"
