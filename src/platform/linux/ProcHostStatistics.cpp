#include "platform/linux/ProcHostStatistics.h"

#include "platform/linux/SysfsAttribute.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A whole decimal counter as the kernel writes it; anything else is no value.
std::optional<std::uint64_t> counter(const QByteArray& text) {
    if (text.isEmpty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// a + b, or no value when the sum does not fit.
std::optional<std::uint64_t> sum(std::initializer_list<std::uint64_t> values) {
    std::uint64_t total = 0;
    for (std::uint64_t value : values) {
        if (value > kMax - total)
            return std::nullopt;
        total += value;
    }
    return total;
}

// Link types (ARPHRD_*) of interfaces that carry the machine's own traffic
// without hardware behind them.
constexpr int kLoopback = 772;
constexpr int kPointToPoint = 512; // PPP
constexpr int kNoHeader = 65534;   // tun, WireGuard

bool exists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

ProcHostStatistics::ProcHostStatistics(QString root) : m_root(std::move(root)) {}

QString ProcHostStatistics::path(const char* relative) const {
    return QDir(m_root).filePath(QString::fromLatin1(relative));
}

std::optional<HostStatistics::ProcessorTicks> ProcHostStatistics::processorTicks() const {
    QFile file(path("proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The first line sums every processor; the rest of the file (one line per
    // processor, the interrupt counts) is not needed.
    const QByteArrayList fields = file.readLine(4096).simplified().split(' ');
    if (fields.size() < 5 || fields[0] != "cpu")
        return std::nullopt;
    // user nice system idle [iowait irq softirq steal [guest guest_nice]]
    std::uint64_t value[8] = {};
    for (int i = 0; i < 8; ++i) {
        if (i + 1 >= fields.size())
            break; // older kernels write fewer columns
        const auto parsed = counter(fields[i + 1]);
        if (!parsed)
            return std::nullopt;
        value[i] = *parsed;
    }
    const auto system = sum({value[2], value[5], value[6], value[7]});
    const auto idle = sum({value[3], value[4]});
    if (!system || !idle)
        return std::nullopt;
    return ProcessorTicks{value[0], *system, *idle, value[1]};
}

ProcHostStatistics::MemoryInfo ProcHostStatistics::readMemoryInfo() const {
    MemoryInfo info;
    QFile file(path("proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return info;
    // Kernel files report a size of 0, so the end shows only as an empty read.
    while (!info.total || !info.available) {
        const QByteArray line = file.readLine(256);
        if (line.isEmpty())
            break;
        std::optional<std::uint64_t>* target = nullptr;
        if (line.startsWith("MemTotal:"))
            target = &info.total;
        else if (line.startsWith("MemAvailable:"))
            target = &info.available;
        if (!target)
            continue;
        // "MemTotal:       16314776 kB"
        const QByteArrayList fields = line.simplified().split(' ');
        if (fields.size() != 3 || fields[2] != "kB")
            continue;
        const auto kibibytes = counter(fields[1]);
        if (kibibytes && *kibibytes <= kMax / 1024)
            *target = *kibibytes * 1024;
    }
    return info;
}

std::uint64_t ProcHostStatistics::physicalMemory() const {
    return readMemoryInfo().total.value_or(0);
}

std::optional<std::uint64_t> ProcHostStatistics::memoryInUse() const {
    const MemoryInfo info = readMemoryInfo();
    if (!info.total || !info.available || *info.available > *info.total)
        return std::nullopt;
    return *info.total - *info.available;
}

bool ProcHostStatistics::carriesOwnTraffic(const QString& name) const {
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return false;
    const QString folder = QDir(path("sys/class/net")).filePath(name) + QLatin1Char('/');
    // A bridge's own counters hold what it passed to the host, which its
    // ports or the uplink count again.
    if (exists(folder + QLatin1String("bridge")))
        return false;
    if (exists(folder + QLatin1String("device")))
        return true;
    bool isNumber = false;
    const int type = SysfsAttribute::read(folder + QLatin1String("type")).toInt(&isNumber);
    if (isNumber && (type == kLoopback || type == kPointToPoint || type == kNoHeader))
        return true;
    // A tap device of a VPN; one on a bridge belongs to a virtual machine.
    return exists(folder + QLatin1String("tun_flags")) && !exists(folder + QLatin1String("brport"));
}

std::optional<QList<HostStatistics::InterfaceBytes>> ProcHostStatistics::interfaceBytes() const {
    QFile file(path("proc/net/dev"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Two header lines, then "  name: rx-bytes rx-packets ... tx-bytes ...",
    // eight receive columns before the transmit ones.
    const QByteArrayList lines = file.readAll().split('\n');
    if (lines.size() < 2 || !lines[0].contains('|'))
        return std::nullopt;
    QList<InterfaceBytes> interfaces;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QString name = QString::fromUtf8(lines[i].left(colon).trimmed());
        if (name.isEmpty() || !carriesOwnTraffic(name))
            continue;
        const QByteArrayList fields = lines[i].mid(colon + 1).simplified().split(' ');
        if (fields.size() < 9)
            continue;
        const auto received = counter(fields[0]);
        const auto sent = counter(fields[8]);
        if (!received || !sent)
            continue;
        interfaces.append({name, *sent, *received});
    }
    return interfaces;
}
