/*
 * Carries out the session actions: locking the screen with an asynchronous logind call, turning
 * the display off through a launched helper, and opening the workspace's battery pane.
 * runHelper(), the default launcher, starts a program, keeps a bounded copy of its merged output,
 * and writes one log line only when the program crashes, exits nonzero or prints something.
 */
#include "platform/linux/DesktopSystemActions.h"

#include "platform/Workspace.h"
#include "support/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("SystemActions"));
    return log;
}

// What of a helper's output is kept, and of its first line logged.
constexpr qsizetype kOutputLimit = 4096;
// With 4000 bytes kept and a 500-byte chunk arriving, only 96 bytes are appended. Later chunks are
// still read, which drains the pipe, but nothing more is kept.
constexpr qsizetype kLineLimit = 200;

// The first line of a helper's output, in printable characters.
QString firstLine(const QByteArray& output) {
    const qsizetype end = output.indexOf('\n');
    const QByteArray line = end < 0 ? output : output.left(end);
    QString text = QString::fromLocal8Bit(line).left(kLineLimit);
    for (QChar& c : text) {
        // Control characters become spaces so that a single log line cannot be split or garbled.
        if (!c.isPrint())
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

// Starts a helper that says nothing when it succeeds; its standard output
// and error are kept (bounded) rather than left to ours. When it fails or
// says something, one line of the log tells its exit status and the first
// line it wrote.
bool runHelper(QObject* owner, const QString& program, const QStringList& arguments) {
    auto* process = new QProcess(owner);
    // Merging the channels lets one reader capture standard error too.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto output = std::make_shared<QByteArray>();
    const auto keep = [process, output] {
        const QByteArray chunk = process->readAll();
        output->append(chunk.left(std::max<qsizetype>(0, kOutputLimit - output->size())));
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, keep);
    // For example, "xset dpms force off", using the program's file name and not its full path.
    const QString command = (QStringList{QFileInfo(program).fileName()} + arguments).join(' ');
    QObject::connect(
        process, &QProcess::finished, process,
        [process, output, keep, command](int exitCode, QProcess::ExitStatus status) {
            // Whatever output is still buffered when the process ends is read before it is judged.
            keep();
            process->deleteLater();
            const bool crashed = status == QProcess::CrashExit;
            if (!crashed && exitCode == 0 && output->trimmed().isEmpty())
                return;
            QString message =
                crashed ? QStringLiteral("%1 crashed").arg(command)
                        : QStringLiteral("%1 exited with status %2").arg(command).arg(exitCode);
            if (const QString said = firstLine(output->trimmed()); !said.isEmpty())
                message += QStringLiteral(": ") + said;
            logger().error("%{public}s", message);
        });
    process->start(program, arguments);
    // This blocks until the process starts or fails to start. On failure the process is deleted
    // here, which also drops its connections.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

} // namespace

DesktopSystemActions::DesktopSystemActions(Workspace* workspace, LazyBus systemBus,
                                           Launcher launcher, QObject* parent)
    : SystemActions(parent), m_workspace(workspace), m_bus(std::move(systemBus)),
      m_launcher(std::move(launcher)) {
    if (!m_launcher) {
        m_launcher = [this](const QString& program, const QStringList& arguments) {
            return runHelper(this, program, arguments);
        };
    }
}

bool DesktopSystemActions::lockScreen() {
    if (!m_bus->isConnected()) {
        logger().error("Cannot lock the screen: no system bus");
        return false;
    }
    const QDBusMessage message = QDBusMessage::createMethodCall(
        logindService, sessionPath, sessionInterface, QStringLiteral("Lock"));
    // Returns true once the call is sent; an error reply arrives later and is only logged by its
    // name.
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(message), this);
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
    // Returns false when there is no workspace, or when the workspace has no battery pane to open.
    return m_workspace && m_workspace->openSettingsPane(Workspace::SettingsPane::battery);
}
