/*
 * Checks ProcHostStatistics against a fake /proc and sys/class/net tree built in a temporary
 * folder, and once against the running kernel. ProcTree owns the folder and a statistics object
 * rooted at it. Each test writes the files it needs and then asks for processor ticks, physical
 * memory, memory in use or per-interface byte counts. Rewriting a file between two questions
 * changes the next answer, so the counters are read again on each call. Missing or unreadable
 * input is expected to give no value (or 0 for physical memory), and an interface counts only when
 * sysfs marks it as carrying the machine's own traffic.
 */
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/ProcHostStatistics.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A /proc tree in a temporary folder.
struct ProcTree {
    // Declared before host: members are built in declaration order, so the folder exists when host
    // takes its path.
    QTemporaryDir dir;
    ProcHostStatistics host{dir.path()};

    void write(const QString& relative, const QByteArray& text) {
        writeFile(dir.filePath(relative), text);
    }
    // What sys/class/net says about an interface: "name" is a file holding
    // "value", "name/" a folder, "name@" a link to one.
    void describe(const QString& interface, const QStringList& entries) {
        // The interface folder is made even for an empty entry list, so an interface can exist in
        // sysfs with nothing in it.
        const QString folder = dir.filePath("sys/class/net/" + interface);
        QDir().mkpath(folder);
        for (const QString& entry : entries) {
            const QStringList parts = entry.split('=');
            if (parts.size() == 2)
                write("sys/class/net/" + interface + "/" + parts[0], parts[1].toUtf8() + "\n");
            else if (entry.endsWith('/'))
                QDir(folder).mkpath(entry);
            else if (entry.endsWith('@'))
                QFile::link(dir.path(), folder + "/" + entry.chopped(1));
        }
    }
    // The machine of kNetDev: loopback, a network card and a wireless one.
    void describeInterfaces() {
        // The links made by describe point at the tree's root; only their presence matters, not
        // where they lead.
        describe("lo", {"type=772"});
        describe("eth0", {"type=1", "device@"});
        describe("wlan0", {"type=1", "device@", "phy80211@"});
    }
};

// The aggregate cpu line has ten columns in the kernel's order: user, nice, system, idle, iowait,
// irq, softirq, steal, guest, guest_nice. The per-processor lines and the intr and ctxt lines must
// be skipped.
const QByteArray kStat = "cpu  4705 150 1120 16250 520 20 10 5 30 7\n"
                         "cpu0 2352 75 560 8125 260 10 5 3 15 3\n"
                         "cpu1 2353 75 560 8125 260 10 5 2 15 4\n"
                         "intr 1234 0 0\nctxt 5678\n";

const QByteArray kMeminfo = "MemTotal:       16314776 kB\n"
                            "MemFree:         1059284 kB\n"
                            "MemAvailable:   10241232 kB\n"
                            "Buffers:          414060 kB\n";

// Receive bytes are the first counter after the colon, transmit bytes the ninth. The wlan0 line
// has no space between name and counter.
const QByteArray kNetDev =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
    "drop fifo colls carrier compressed\n"
    "    lo: 9000000   50000    0    0    0     0          0         0  9000000   50000    0    "
    "0    0     0       0          0\n"
    "  eth0: 123456789  98765    0    0    0     0          0       100 23456789   54321    0    "
    "0    0     0       0          0\n"
    "wlan0:1000 10 0 0 0 0 0 0 2000 20 0 0 0 0 0 0\n";

} // namespace

class HostStatisticsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheKernelCounters();
    void garbageGivesNoValue_data();
    void garbageGivesNoValue();
    void missingFilesGiveNoValue();
    void onlyInterfacesOfTheMachinesOwnTrafficCount_data();
    void onlyInterfacesOfTheMachinesOwnTrafficCount();
    void readsTheRunningKernel();
};

void HostStatisticsTest::readsTheKernelCounters() {
    ProcTree tree;
    tree.write("proc/stat", kStat);
    tree.write("proc/meminfo", kMeminfo);
    tree.write("proc/net/dev", kNetDev);
    tree.describeInterfaces();

    // user, system + irq + softirq + steal, idle + iowait, nice; guest time
    // is already inside user and nice.
    const HostStatistics::ProcessorTicks ticks{4705, 1120 + 20 + 10 + 5, 16250 + 520, 150};
    // Traced from kStat: user 4705, system 1120+20+10+5 = 1155, idle 16250+520 = 16770, nice 150.
    QCOMPARE(tree.host.processorTicks(), std::optional(ticks));
    // Values in meminfo are KiB: 16314776 kB gives 16706330624 bytes.
    QCOMPARE(tree.host.physicalMemory(), std::uint64_t(16314776) * 1024);
    // In use is MemTotal minus MemAvailable: 16314776 - 10241232 = 6073544 KiB, times 1024.
    QCOMPARE(tree.host.memoryInUse(),
             std::optional<std::uint64_t>((16314776 - 10241232) * 1024ull));
    // A name run into its first counter still reads.
    const QList<HostStatistics::InterfaceBytes> interfaces = {
        {"lo", 9000000, 9000000}, {"eth0", 23456789, 123456789}, {"wlan0", 2000, 1000}};
    QCOMPARE(tree.host.interfaceBytes(), std::optional(interfaces));

    // A kernel that writes only the first four columns.
    tree.write("proc/stat", "cpu 10 2 3 40\n");
    // Columns past the fourth count as zero: user 10, system 3, idle 40, nice 2.
    QCOMPARE(tree.host.processorTicks(),
             std::optional(HostStatistics::ProcessorTicks{10, 3, 40, 2}));
}

void HostStatisticsTest::garbageGivesNoValue_data() {
    QTest::addColumn<QByteArray>("stat");
    QTest::addColumn<QByteArray>("meminfo");
    QTest::newRow("words") << QByteArray("cpu a b c d\n")
                           << QByteArray("MemTotal: lots kB\nMemAvailable: 5 kB\n");
    QTest::newRow("negative") << QByteArray("cpu -1 2 3 4\n")
                              << QByteArray("MemTotal: -8 kB\nMemAvailable: 5 kB\n");
    QTest::newRow("too large") << QByteArray("cpu 99999999999999999999999 2 3 4\n")
                               << QByteArray(
                                      "MemTotal: 99999999999999999999 kB\nMemAvailable: 5 kB\n");
    // The fourth column is 2^64 - 1, so adding iowait to it overflows; 2^54 KiB times 1024 is 2^64
    // bytes, one past the largest 64-bit value.
    QTest::newRow("sum overflows")
        << QByteArray("cpu 1 2 3 18446744073709551615 1\n")
        << QByteArray("MemTotal: 18014398509481984 kB\nMemAvailable: 5 kB\n"); // 2^54 KiB
    // Fewer than four processor columns, and a MemTotal without its kB unit, are both refused.
    QTest::newRow("short and unitless")
        << QByteArray("cpu 1 2\n") << QByteArray("MemTotal: 16\nMemAvailable: 5 kB\n");
    // A label such as cpux is not the aggregate line. Here MemTotal itself is readable; only the
    // difference is refused.
    QTest::newRow("available above total")
        << QByteArray("cpux 1 2 3 4\n") << QByteArray("MemTotal: 4 kB\nMemAvailable: 5 kB\n");
}

void HostStatisticsTest::garbageGivesNoValue() {
    QFETCH(QByteArray, stat);
    QFETCH(QByteArray, meminfo);
    ProcTree tree;
    tree.write("proc/stat", stat);
    tree.write("proc/meminfo", meminfo);
    QCOMPARE(tree.host.processorTicks(), std::nullopt);
    QCOMPARE(tree.host.memoryInUse(), std::nullopt);
    // Every other row has an unreadable MemTotal, so only there must physical memory fall back to
    // 0.
    if (QByteArray(QTest::currentDataTag()) != "available above total")
        QCOMPARE(tree.host.physicalMemory(), std::uint64_t(0));
}

void HostStatisticsTest::missingFilesGiveNoValue() {
    ProcTree tree;
    QCOMPARE(tree.host.processorTicks(), std::nullopt);
    QCOMPARE(tree.host.physicalMemory(), std::uint64_t(0));
    QCOMPARE(tree.host.memoryInUse(), std::nullopt);
    QCOMPARE(tree.host.interfaceBytes(), std::nullopt);
    // A list without interfaces is a list, empty.
    tree.write("proc/net/dev", kNetDev.left(kNetDev.indexOf("    lo")));
    QCOMPARE(tree.host.interfaceBytes(), std::optional(QList<HostStatistics::InterfaceBytes>()));
    // Without sys/class/net no interface can be told apart: none counts.
    tree.write("proc/net/dev", kNetDev);
    // No interface folder exists yet, so every listed interface is dropped and the result is an
    // empty list rather than no value.
    QCOMPARE(tree.host.interfaceBytes(), std::optional(QList<HostStatistics::InterfaceBytes>()));
}

// From the rows: a bridge never counts, and a port of one counts only with a device link. A type 1
// interface counts only with a device link or tun_flags. The other types shown count with or
// without a link. A type that is not a number counts as nothing.
void HostStatisticsTest::onlyInterfacesOfTheMachinesOwnTrafficCount_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("sysfs");
    QTest::addColumn<bool>("counts");
    QTest::newRow("loopback") << "lo" << QStringList{"type=772"} << true;
    QTest::newRow("network card") << "enp3s0" << QStringList{"type=1", "device@"} << true;
    QTest::newRow("network card, a port of the host's bridge")
        << "eth0" << QStringList{"type=1", "device@", "brport/"} << true;
    QTest::newRow("USB modem") << "wwan0" << QStringList{"type=65534", "device@"} << true;
    QTest::newRow("WireGuard") << "wg0" << QStringList{"type=65534"} << true;
    QTest::newRow("tun VPN") << "tun0" << QStringList{"type=65534", "tun_flags=0x1001"} << true;
    QTest::newRow("PPP") << "ppp0" << QStringList{"type=512"} << true;
    QTest::newRow("tap VPN") << "tap0" << QStringList{"type=1", "tun_flags=0x1002"} << true;
    QTest::newRow("bridge of containers")
        << "docker0" << QStringList{"type=1", "bridge/", "brif/"} << false;
    QTest::newRow("veth of a container")
        << "veth1a2b3c" << QStringList{"type=1", "brport/"} << false;
    QTest::newRow("veth outside a bridge") << "veth0" << QStringList{"type=1"} << false;
    QTest::newRow("tap of a virtual machine")
        << "vnet0" << QStringList{"type=1", "tun_flags=0x1002", "brport/"} << false;
    QTest::newRow("VLAN on a card") << "eth0.10" << QStringList{"type=1"} << false;
    QTest::newRow("type unreadable") << "x0" << QStringList{"type=loopback"} << false;
    QTest::newRow("nothing in sysfs") << "gone0" << QStringList{} << false;
}

// One download inside a container on a bridge passes the container's veth,
// the bridge and the uplink: only the uplink's count is the machine's.
void HostStatisticsTest::onlyInterfacesOfTheMachinesOwnTrafficCount() {
    QFETCH(QString, name);
    QFETCH(QStringList, sysfs);
    QFETCH(bool, counts);
    ProcTree tree;
    tree.write("proc/net/dev", kNetDev.left(kNetDev.indexOf("    lo")) + name.toUtf8() +
                                   ": 1000 10 0 0 0 0 0 0 2000 20 0 0 0 0 0 0\n");
    // Left without a folder at all, unlike the row whose entries are merely empty.
    if (name != "gone0")
        tree.describe(name, sysfs);
    // Transmit bytes come before receive bytes: the line written above sends 2000 and receives
    // 1000.
    const QList<HostStatistics::InterfaceBytes> counted{{name, 2000, 1000}};
    QCOMPARE(tree.host.interfaceBytes(),
             std::optional(counts ? counted : QList<HostStatistics::InterfaceBytes>()));
}

void HostStatisticsTest::readsTheRunningKernel() {
    // The kernel's own files report a size of 0 and are read as they come.
    const ProcHostStatistics host;
    // Only presence is checked, since the real counters vary from machine to machine.
    QVERIFY(host.processorTicks());
    QVERIFY(host.physicalMemory() > 0);
    const auto used = host.memoryInUse();
    // On a live machine some memory is in use and some is still available, so the value lies
    // strictly between 0 and the total.
    QVERIFY(used && *used > 0 && *used < host.physicalMemory());
    const auto interfaces = host.interfaceBytes();
    QVERIFY(interfaces);
    // Loopback is looked for because it exists on any Linux machine and has the loopback type,
    // which always counts.
    QVERIFY(std::any_of(interfaces->cbegin(), interfaces->cend(),
                        [](const HostStatistics::InterfaceBytes& i) { return i.name == "lo"; }));
}

TARVELO_TEST_MAIN(HostStatisticsTest)
#include "tst_hoststatistics.moc"
