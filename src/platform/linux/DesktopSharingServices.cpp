/*
 * Offers the installed sharing tools as targets and starts the chosen one detached, passing it the
 * files' absolute paths. targets() checks the PATH on every call, while the paired devices come
 * from the last refresh(). refresh() runs kdeconnect-cli in the background, and devicesListed()
 * parses its output into m_devices, which setDevices() updates. share() accepts a device id only
 * when that device is in m_devices.
 */
#include "platform/linux/DesktopSharingServices.h"

#include "support/Log.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("SharingServices"));
    return log;
}

const QString mailID = QStringLiteral("mail");
const QString bluetoothID = QStringLiteral("bluetooth");
const QString devicePrefix = QStringLiteral("kdeconnect:");

QString mailProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}
QString bluetoothProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("bluetooth-sendto"));
}
QString deviceProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("kdeconnect-cli"));
}

// Absolute paths of the local files; other addresses are left out.
QStringList localPaths(const QList<QUrl>& files) {
    QStringList paths;
    for (const QUrl& url : files) {
        // Non-file URLs are skipped, so a list of only web addresses gives an empty list and
        // share() returns false.
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths.append(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}

bool startTool(const QString& program, const QStringList& arguments) {
    if (QProcess::startDetached(program, arguments))
        return true;
    logger().error("Cannot start %{public}s", program);
    return false;
}
} // namespace

DesktopSharingServices::DesktopSharingServices(QObject* parent) : SharingServices(parent) {}

DesktopSharingServices::~DesktopSharingServices() = default;

QList<SharingServices::Target> DesktopSharingServices::targets() const {
    QList<Target> result;
    if (!mailProgram().isEmpty())
        result.append({mailID, QStringLiteral("Mail")});
    if (!bluetoothProgram().isEmpty())
        result.append({bluetoothID, QStringLiteral("Bluetooth")});
    // Devices are offered only while kdeconnect-cli is still found, even if an earlier refresh()
    // listed some.
    if (!deviceProgram().isEmpty())
        result.append(m_devices);
    return result;
}

void DesktopSharingServices::refresh() {
    const QString program = deviceProgram();
    if (program.isEmpty()) {
        // With the tool gone, the device list is cleared, and targetsChanged fires only if devices
        // were listed before.
        setDevices({});
        return;
    }
    // A query already running will deliver the list, so no second one is started.
    if (m_deviceQuery)
        return;
    auto* query = new QProcess(this);
    m_deviceQuery = query;
    // The timer is a child of the query, so it is deleted together with it.
    auto* timeout = new QTimer(query);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, query, [query] {
        logger().error("Listing the paired devices took too long");
        query->kill();
    });
    connect(query, &QProcess::finished, this, [this, query](int exitCode, QProcess::ExitStatus) {
        // Replies from a query that is no longer current are ignored.
        if (m_deviceQuery != query)
            return;
        m_deviceQuery = nullptr;
        query->deleteLater();
        // Killed or failing queries keep the previous device list.
        if (exitCode == 0)
            devicesListed(query->readAllStandardOutput());
    });
    connect(query, &QProcess::errorOccurred, this, [this, query](QProcess::ProcessError error) {
        // Only FailedToStart is handled here, because Qt emits no finished() in that case; the
        // other errors are followed by finished(), which does the cleanup.
        if (error != QProcess::FailedToStart || m_deviceQuery != query)
            return;
        m_deviceQuery = nullptr;
        query->deleteLater();
    });
    query->setStandardInputFile(QProcess::nullDevice());
    query->setStandardErrorFile(QProcess::nullDevice());
    query->start(program, {QStringLiteral("--list-available"), QStringLiteral("--id-name-only")});
    timeout->start(deviceQueryTimeoutMs);
}

void DesktopSharingServices::devicesListed(const QByteArray& output) {
    QList<Target> devices;
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray& line : lines) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty())
            continue;
        const qsizetype space = text.indexOf(u' ');
        // For the line "abc123 My Phone" the id is "abc123" and the name "My Phone", giving
        // "kdeconnect:abc123" and "KDE Connect: My Phone". A line without a space uses the whole
        // text for both.
        const QString id = space < 0 ? text : text.left(space);
        const QString name = space < 0 ? text : text.mid(space + 1).trimmed();
        devices.append({devicePrefix + id, QStringLiteral("KDE Connect: ") + name});
    }
    setDevices(devices);
}

void DesktopSharingServices::setDevices(const QList<Target>& devices) {
    // Comparing first keeps an unchanged refresh from emitting targetsChanged.
    if (devices == m_devices)
        return;
    m_devices = devices;
    Q_EMIT targetsChanged();
}

bool DesktopSharingServices::share(const QString& targetID, const QList<QUrl>& files) {
    const QStringList paths = localPaths(files);
    if (paths.isEmpty())
        return false;

    if (targetID == mailID) {
        const QString program = mailProgram();
        if (program.isEmpty())
            return false;
        QStringList arguments;
        for (const QString& path : paths)
            arguments << QStringLiteral("--attach") << path;
        return startTool(program, arguments);
    }
    if (targetID == bluetoothID) {
        const QString program = bluetoothProgram();
        return !program.isEmpty() && startTool(program, paths);
    }
    if (targetID.startsWith(devicePrefix)) {
        const QString program = deviceProgram();
        // Only devices from the last listing are accepted, so a stale or made-up id is refused.
        const bool known = std::any_of(m_devices.cbegin(), m_devices.cend(),
                                       [&](const Target& device) { return device.id == targetID; });
        if (program.isEmpty() || !known)
            return false;
        const QString device = targetID.mid(devicePrefix.size());
        // One call per file; the "=" forms keep a path or an id from being read as an option.
        bool started = true;
        for (const QString& path : paths) {
            // startTool comes before && so that a failed file does not short-circuit the rest.
            // Every file is still tried, and the result is false if any one failed.
            started = startTool(program, {QStringLiteral("--device=") + device,
                                          QStringLiteral("--share=") + path}) &&
                      started;
        }
        return started;
    }
    return false;
}
