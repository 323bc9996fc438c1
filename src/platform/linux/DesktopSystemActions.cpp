#include "platform/linux/DesktopSystemActions.h"

#include "platform/Workspace.h"
#include "support/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QStandardPaths>

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("SystemActions"));
    return log;
}
} // namespace

DesktopSystemActions::DesktopSystemActions(Workspace* workspace, const QDBusConnection& systemBus,
                                           Launcher launcher, QObject* parent)
    : SystemActions(parent), m_workspace(workspace), m_bus(systemBus),
      m_launcher(std::move(launcher)) {
    if (!m_launcher) {
        m_launcher = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    }
}

bool DesktopSystemActions::lockScreen() {
    if (!m_bus.isConnected()) {
        logger().error("Cannot lock the screen: no system bus");
        return false;
    }
    const QDBusMessage message = QDBusMessage::createMethodCall(
        logindService, sessionPath, sessionInterface, QStringLiteral("Lock"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage)
            logger().error("Lock failed: %{public}s", reply.errorName());
    });
    return true;
}

bool DesktopSystemActions::sleepDisplay() {
    const QString xset = QStandardPaths::findExecutable(QStringLiteral("xset"));
    if (xset.isEmpty()) {
        logger().error("Cannot turn the display off: xset is not installed");
        return false;
    }
    const bool started =
        m_launcher(xset, {QStringLiteral("dpms"), QStringLiteral("force"), QStringLiteral("off")});
    if (!started)
        logger().error("Cannot turn the display off: xset did not start");
    return started;
}

bool DesktopSystemActions::openPowerSettings() {
    return m_workspace && m_workspace->openSettingsPane(Workspace::SettingsPane::battery);
}
