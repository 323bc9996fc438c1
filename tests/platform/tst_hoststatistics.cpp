#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/ProcHostStatistics.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A /proc tree in a temporary folder.
struct ProcTree {
    QTemporaryDir dir;
    ProcHostStatistics host{dir.path()};

    void write(const QString& relative, const QByteArray& text) {
        writeFile(dir.filePath(relative), text);
    }
};

const QByteArray kStat = "cpu  4705 150 1120 16250 520 20 10 5 30 7\n"
                         "cpu0 2352 75 560 8125 260 10 5 3 15 3\n"
                         "cpu1 2353 75 560 8125 260 10 5 2 15 4\n"
                         "intr 1234 0 0\nctxt 5678\n";

const QByteArray kMeminfo = "MemTotal:       16314776 kB\n"
                            "MemFree:         1059284 kB\n"
                            "MemAvailable:   10241232 kB\n"
                            "Buffers:          414060 kB\n";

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
    void readsTheRunningKernel();
};

void HostStatisticsTest::readsTheKernelCounters() {
    ProcTree tree;
    tree.write("proc/stat", kStat);
    tree.write("proc/meminfo", kMeminfo);
    tree.write("proc/net/dev", kNetDev);

    // user, system + irq + softirq + steal, idle + iowait, nice; guest time
    // is already inside user and nice.
    const HostStatistics::ProcessorTicks ticks{4705, 1120 + 20 + 10 + 5, 16250 + 520, 150};
    QCOMPARE(tree.host.processorTicks(), std::optional(ticks));
    QCOMPARE(tree.host.physicalMemory(), std::uint64_t(16314776) * 1024);
    QCOMPARE(tree.host.memoryInUse(),
             std::optional<std::uint64_t>((16314776 - 10241232) * 1024ull));
    // Loopback is left out; a name run into its first counter still reads.
    const QList<HostStatistics::InterfaceBytes> interfaces = {{"eth0", 23456789, 123456789},
                                                              {"wlan0", 2000, 1000}};
    QCOMPARE(tree.host.interfaceBytes(), std::optional(interfaces));

    // A kernel that writes only the first four columns.
    tree.write("proc/stat", "cpu 10 2 3 40\n");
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
    QTest::newRow("sum overflows")
        << QByteArray("cpu 1 2 3 18446744073709551615 1\n")
        << QByteArray("MemTotal: 18014398509481984 kB\nMemAvailable: 5 kB\n"); // 2^54 KiB
    QTest::newRow("short and unitless")
        << QByteArray("cpu 1 2\n") << QByteArray("MemTotal: 16\nMemAvailable: 5 kB\n");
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
    if (QByteArray(QTest::currentDataTag()) != "available above total")
        QCOMPARE(tree.host.physicalMemory(), std::uint64_t(0));
}

void HostStatisticsTest::missingFilesGiveNoValue() {
    ProcTree tree;
    QCOMPARE(tree.host.processorTicks(), std::nullopt);
    QCOMPARE(tree.host.physicalMemory(), std::uint64_t(0));
    QCOMPARE(tree.host.memoryInUse(), std::nullopt);
    QCOMPARE(tree.host.interfaceBytes(), std::nullopt);
    // A list without interfaces (all loopback) is a list, empty.
    tree.write("proc/net/dev", kNetDev.left(kNetDev.indexOf("  eth0")));
    QCOMPARE(tree.host.interfaceBytes(), std::optional(QList<HostStatistics::InterfaceBytes>()));
}

void HostStatisticsTest::readsTheRunningKernel() {
    // The kernel's own files report a size of 0 and are read as they come.
    const ProcHostStatistics host;
    QVERIFY(host.processorTicks());
    QVERIFY(host.physicalMemory() > 0);
    const auto used = host.memoryInUse();
    QVERIFY(used && *used > 0 && *used < host.physicalMemory());
    QVERIFY(host.interfaceBytes());
}

TARVELO_TEST_MAIN(HostStatisticsTest)
#include "tst_hoststatistics.moc"
