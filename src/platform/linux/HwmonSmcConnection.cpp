/*
 * Answers the controller's temperature keys by reading kernel sensor files under a settable root.
 * callStructureMethod maps a key through findSensor, which tries the key's candidates from kKeys
 * in order: hwmon devices by name and label, or thermal zones by type. The file found, or an empty
 * result, is cached per key. The device lists are scanned once and kept until open or close clears
 * them along with that cache. A read turns the millidegree text into a float written byte by byte
 * into the output block.
 */
#include "platform/linux/HwmonSmcConnection.h"

#include "platform/linux/SysfsAttribute.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Candidate {
    enum Kind { hwmon, zone } kind;
    const char* name;  // hwmon device name or thermal zone type
    // With a null label, the device's first temp*_input in natural order is taken.
    const char* label; // hwmon sensor label; nullptr: the device's first sensor
};

struct KeySensors {
    const char* key;
    std::initializer_list<Candidate> candidates;
};

// Each key's candidates are tried in order, and the first that yields a file wins.
const KeySensors kKeys[] = {
    {"TC0P",
     {{Candidate::hwmon, "coretemp", "Package id 0"},
      {Candidate::hwmon, "k10temp", "Tdie"},
      {Candidate::hwmon, "k10temp", "Tctl"}}},
    {"TC0D", {{Candidate::zone, "x86_pkg_temp", nullptr}}},
    {"TC0E",
     {{Candidate::hwmon, "cpu_thermal", nullptr},
      {Candidate::zone, "cpu-thermal", nullptr},
      {Candidate::zone, "cpu_thermal", nullptr}}},
    {"TC0F", {{Candidate::hwmon, "acpitz", nullptr}, {Candidate::zone, "acpitz", nullptr}}},
};

const std::uint32_t kFloatType = SmcKeyBlock::fourCharCode(QStringLiteral("flt "));
constexpr std::uint32_t kFloatSize = 4;

// Sorted as people count: hwmon2 before hwmon10.
QStringList naturalOrder(QStringList names) {
    QCollator collator;
    collator.setNumericMode(true);
    // Plain string order would put "hwmon10" before "hwmon2"; numeric mode compares 2 with 10 as
    // numbers.
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

// The reading in degrees; none for a file that cannot be read or does not
// hold a whole number.
std::optional<double> readDegrees(const QString& path) {
    const QByteArray text = SysfsAttribute::read(path);
    // A failed read and an empty file both give no reading.
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong millidegrees = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // "45000" millidegrees gives 45.0 degrees.
    const double degrees = static_cast<double>(millidegrees) / 1000.0;
    if (!std::isfinite(degrees))
        return std::nullopt;
    return degrees;
}

} // namespace

HwmonSmcConnection::HwmonSmcConnection(QString root) : m_root(std::move(root)) {}

// Always succeeds; it only resets the caches so that sensors are looked up afresh.
bool HwmonSmcConnection::open() {
    m_sensors.clear();
    m_hwmon.reset();
    m_zones.reset();
    m_open = true;
    return true;
}

void HwmonSmcConnection::close() {
    m_open = false;
    m_sensors.clear();
    m_hwmon.reset();
    m_zones.reset();
}

bool HwmonSmcConnection::callStructureMethod(std::uint32_t selector, const SmcKeyBlock& input,
                                             SmcKeyBlock& output) {
    // Only the structure method selector is answered; any other selector, or any call while
    // closed, fails.
    if (!m_open || selector != SmcKeyBlock::structureMethodSelector)
        return false;
    const QString sensor = findSensor(input.key());
    // The output starts blank, so the info for an absent key keeps a data size of 0.
    output = SmcKeyBlock();
    output.setKey(input.key());
    switch (input.command()) {
    case SmcKeyBlock::readKeyInfoCommand:
        // The info call succeeds for an absent key too; its size of 0 marks the key as missing.
        if (!sensor.isEmpty()) {
            output.setDataSize(kFloatSize);
            output.setDataType(kFloatType);
        }
        return true;
    case SmcKeyBlock::readKeyCommand: {
        if (sensor.isEmpty())
            return false;
        const std::optional<double> degrees = readDegrees(sensor);
        if (!degrees)
            return false;
        const float value = static_cast<float>(*degrees);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // Written low byte first whatever the host order: 45.0f has the bits 0x42340000 and is
        // stored as 00 00 34 42.
        for (int i = 0; i < 4; ++i)
            output.setValueByte(i, static_cast<std::uint8_t>(bits >> (8 * i)));
        return true;
    }
    default:
        return false;
    }
}

QString HwmonSmcConnection::sensorFile(const QString& key) {
    // Opening only when closed keeps an open connection's cache; the lookups of a temporary open
    // are dropped by close().
    const bool wasOpen = m_open;
    if (!wasOpen)
        open();
    const QString file = findSensor(SmcKeyBlock::fourCharCode(key));
    if (!wasOpen)
        close();
    return file;
}

QString HwmonSmcConnection::findSensor(std::uint32_t key) {
    const auto known = m_sensors.constFind(key);
    // Empty results are cached too, so a missing key is not searched again within one open.
    if (known != m_sensors.cend())
        return *known;
    QString found;
    for (const KeySensors& row : kKeys) {
        if (SmcKeyBlock::fourCharCode(QString::fromLatin1(row.key)) != key)
            continue;
        for (const Candidate& candidate : row.candidates) {
            const QString name = QString::fromLatin1(candidate.name);
            found = candidate.kind == Candidate::hwmon
                        ? hwmonSensor(name, candidate.label ? QString::fromLatin1(candidate.label)
                                                            : QString())
                        : thermalZone(name);
            if (!found.isEmpty())
                break;
        }
        // Only the first row with this key is used.
        break;
    }
    // A key not in kKeys caches an empty string.
    m_sensors.insert(key, found);
    return found;
}

const QList<HwmonSmcConnection::Device>& HwmonSmcConnection::hwmonDevices() {
    if (!m_hwmon) {
        QList<Device> devices;
        const QDir dir(QDir(m_root).filePath(QStringLiteral("sys/class/hwmon")));
        const QStringList entries =
            naturalOrder(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System));
        for (const QString& entry : entries) {
            // Older drivers keep their files in the device folder below.
            for (const QString& path : {dir.filePath(entry), dir.filePath(entry + "/device")}) {
                const QByteArray name = SysfsAttribute::read(path + QStringLiteral("/name"));
                // The first of the two paths with a non-empty name file wins; an entry with
                // neither is skipped.
                if (!name.isEmpty()) {
                    devices.append({path, QString::fromUtf8(name)});
                    break;
                }
            }
        }
        m_hwmon = devices;
    }
    return *m_hwmon;
}

const QList<HwmonSmcConnection::Device>& HwmonSmcConnection::thermalZones() {
    if (!m_zones) {
        QList<Device> zones;
        const QDir dir(QDir(m_root).filePath(QStringLiteral("sys/class/thermal")));
        const QStringList entries = naturalOrder(
            dir.entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::System));
        for (const QString& entry : entries) {
            const QString path = dir.filePath(entry);
            // Zones are listed even with an empty or unreadable type; thermalZone then never
            // matches them.
            zones.append(
                {path, QString::fromUtf8(SysfsAttribute::read(path + QStringLiteral("/type")))});
        }
        m_zones = zones;
    }
    return *m_zones;
}

QString HwmonSmcConnection::hwmonSensor(const QString& name, const QString& label) {
    for (const Device& device : hwmonDevices()) {
        if (device.name != name)
            continue;
        const QDir dir(device.path);
        const QStringList inputs =
            naturalOrder(dir.entryList({QStringLiteral("temp*_input")}, QDir::Files));
        for (const QString& input : inputs) {
            if (!label.isEmpty()) {
                const QString labelFile =
                    input.left(input.size() - int(qstrlen("_input"))) + QStringLiteral("_label");
                if (QString::fromUtf8(SysfsAttribute::read(dir.filePath(labelFile))) != label)
                    continue;
            }
            // With no label, the first input in natural order wins; with a label, the first whose
            // label file reads equal to it wins.
            return dir.filePath(input);
        }
    }
    return {};
}

QString HwmonSmcConnection::thermalZone(const QString& type) {
    for (const Device& zone : thermalZones()) {
        // A zone of the right type but without a temp file is passed over for a later zone of the
        // same type.
        if (zone.name == type && QFileInfo::exists(zone.path + QStringLiteral("/temp")))
            return zone.path + QStringLiteral("/temp");
    }
    return {};
}
