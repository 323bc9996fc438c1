/*
 * Chooses one backlight device from a folder of device folders and reads its level as brightness
 * over max_brightness. The constructor decides whether the root is on sysfs, and so whether to
 * follow udev, and then picks a device through chooseDevice() and use(). use() records whether
 * that device announces changes, which startWatching() needs; a watch then waits on
 * actual_brightness and raises brightnessChanged. devicesChanged() chooses again and, only when
 * the choice differs, ends the old watch and raises deviceChanged(); the new device is watched
 * only after another startWatching().
 */
#include "platform/linux/SysfsBacklight.h"

#include "platform/linux/SysfsAttribute.h"
#include "platform/linux/UdevMonitor.h"
#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("Backlight"));
    return log;
}

// statfs's f_type for sysfs (linux/magic.h).
constexpr long kSysfsMagic = 0x62656572;

// Takes only plain decimal digits after trimming. Eighteen digits stay below 10^18, well inside 64
// bits, so toULongLong cannot overflow; a sign, a dot or a 19th digit gives nothing.
std::optional<quint64> wholeNumber(const QByteArray& text) {
    const QByteArray digits = text.trimmed();
    // Up to 18 digits always fits, so no reading can overflow.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return digits.toULongLong();
}

// Lower ranks win; a missing or unknown type ranks 3, after "raw", so such a device is taken only
// when no typed device gives a reading.
int typeRank(const QString& type) {
    if (type == QLatin1String("firmware"))
        return 0;
    if (type == QLatin1String("platform"))
        return 1;
    if (type == QLatin1String("raw"))
        return 2;
    return 3;
}

bool isOnSysfs(const QString& path) {
    struct statfs info {};
    if (statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // A failing statfs, as for a path that does not exist, counts as not on sysfs.
    return static_cast<long>(info.f_type) == kSysfsMagic;
}

// Whether the folder is, or would be made, on sysfs: the class folder
// appears only once the kernel's backlight support has loaded.
bool isUnderSysfs(const QString& folder) {
    // Walks up to the nearest folder that exists and tests that one; e.g. a missing
    // /sys/class/backlight is judged by /sys/class. Reaching the top, where a path is its own
    // parent, without finding one gives false.
    QString path = QDir(folder).absolutePath();
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            return false;
        path = parent;
    }
    return isOnSysfs(path);
}

} // namespace

SysfsBacklight::SysfsBacklight(const QString& root, QObject* parent)
    : Backlight(parent), m_root(root) {
    // Only on sysfs is there a udev subsystem to follow; a tree elsewhere is chosen again only
    // through explicit devicesChanged() calls.
    if (isUnderSysfs(root)) {
        m_monitor = new UdevMonitor(QByteArrayLiteral("backlight"), this);
        connect(m_monitor, &UdevMonitor::devicesChanged, this, &SysfsBacklight::devicesChanged);
    }
    // Construction only chooses the device; nothing is watched until startWatching().
    use(chooseDevice());
}

SysfsBacklight::~SysfsBacklight() {
    stopWatching();
}

QString SysfsBacklight::chooseDevice() const {
    const QDir dir(m_root);
    QString chosen;
    // 4 is above every rank, so any device with a reading beats it, and the strict < keeps the
    // earlier name on a tie. E.g. with "a" of type raw and "b" of type firmware, "a" is taken
    // first at rank 2, then "b" replaces it at rank 0.
    int bestRank = 4;
    // Sorted by name, so the first of the best type wins.
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        // A device without a reading (a maximum of 0, a file that cannot be
        // read) would never show a level.
        if (!level(SysfsAttribute::read(path + QStringLiteral("/brightness")),
                   SysfsAttribute::read(path + QStringLiteral("/max_brightness"))))
            continue;
        const int rank =
            typeRank(QString::fromLatin1(SysfsAttribute::read(path + QStringLiteral("/type"))));
        if (rank < bestRank) {
            bestRank = rank;
            chosen = path;
        }
    }
    return chosen;
}

void SysfsBacklight::use(const QString& device) {
    m_device = device;
    if (m_device.isEmpty()) {
        m_announces = false;
        logger().info("No backlight device under %{public}s", m_root);
        return;
    }
    // Changes are announced only by the real sysfs, and only through an actual_brightness
    // attribute; a copied tree or a device without that file is polled.
    m_announces =
        isOnSysfs(m_device) && QFile::exists(m_device + QStringLiteral("/actual_brightness"));
    logger().info("Backlight device %{public}s (%{public}s)", m_device,
                  m_announces ? "announces changes" : "polled");
}

void SysfsBacklight::devicesChanged() {
    // Every change of a level is an event too: the device that stays chosen
    // stays watched.
    const QString device = chooseDevice();
    // The same device keeps its current watch untouched, and no deviceChanged() is raised.
    if (device == m_device)
        return;
    // The old descriptor is closed before m_device changes; use() then recomputes m_announces for
    // the new device.
    stopWatching();
    use(device);
    Q_EMIT deviceChanged();
}

std::optional<double> SysfsBacklight::level(const QByteArray& brightness,
                                            const QByteArray& maximum) {
    const auto value = wholeNumber(brightness);
    const auto max = wholeNumber(maximum);
    // E.g. "120\n" over "255" gives about 0.47; a maximum of 0 or a level above the maximum gives
    // no reading, so the level never divides by zero or exceeds 1.
    if (!value || !max || *max == 0 || *value > *max)
        return std::nullopt;
    return static_cast<double>(*value) / static_cast<double>(*max);
}

std::optional<double> SysfsBacklight::brightness() const {
    if (m_device.isEmpty())
        return std::nullopt;
    return level(SysfsAttribute::read(m_device + QStringLiteral("/brightness")),
                 SysfsAttribute::read(m_device + QStringLiteral("/max_brightness")));
}

void SysfsBacklight::startWatching() {
    // Nothing happens for a polled device or when a watch already runs, so a second call opens no
    // second descriptor.
    if (!m_announces || m_notifier)
        return;
    const QByteArray path = QFile::encodeName(m_device + QStringLiteral("/actual_brightness"));
    m_watchedFile = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_watchedFile < 0) {
        logger().error("Cannot watch %{public}s", m_device);
        return;
    }
    // A notification is pending until the attribute is read again.
    std::array<char, 64> buffer{};
    [[maybe_unused]] const ssize_t read = ::read(m_watchedFile, buffer.data(), buffer.size());
    // sysfs wakes pollers of an attribute with an exceptional condition, not with readable data,
    // hence the Exception notifier.
    m_notifier = new QSocketNotifier(m_watchedFile, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SysfsBacklight::announced);
}

void SysfsBacklight::stopWatching() {
    // Harmless when nothing is watched: deleting a null notifier does nothing and the descriptor
    // is closed only when open; the destructor relies on this.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_watchedFile >= 0) {
        ::close(m_watchedFile);
        m_watchedFile = -1;
    }
}

void SysfsBacklight::announced() {
    std::array<char, 64> buffer{};
    ::lseek(m_watchedFile, 0, SEEK_SET);
    [[maybe_unused]] const ssize_t read = ::read(m_watchedFile, buffer.data(), buffer.size());
    Q_EMIT brightnessChanged();
}
