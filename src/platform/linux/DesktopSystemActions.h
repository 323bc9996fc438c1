#pragma once

#include "platform/SystemActions.h"
#include "platform/linux/LazyBus.h"

#include <QString>
#include <QStringList>

#include <functional>

class Workspace;

// The session's actions on Linux:
// - lock: logind's Session.Lock on the caller's session ("auto": the
//   caller's session, else the user's graphical one), which the desktop's
//   screen locker answers;
// - display off: "xset dpms force off" (the X server's DPMS), started with
//   that fixed argument list, never through a shell; what it writes (only
//   when it fails: an X server without DPMS gets its usage text) is kept
//   from our output, and one line of the log tells its exit status and the
//   first line it wrote;
// - power settings: the workspace's battery settings pane (GNOME's or KDE's
//   power page), nothing where the desktop has none.
class DesktopSystemActions final : public SystemActions {
    Q_OBJECT
public:
    static inline const QString logindService = QStringLiteral("org.freedesktop.login1");
    static inline const QString sessionPath =
        QStringLiteral("/org/freedesktop/login1/session/auto");
    static inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

    // Starts a program with its arguments without waiting for it to end;
    // true when it started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    explicit DesktopSystemActions(Workspace* workspace,
                                  LazyBus systemBus = LazyBus(QDBusConnection::SystemBus),
                                  Launcher launcher = {}, QObject* parent = nullptr);

    bool lockScreen() override;
    bool sleepDisplay() override;
    bool openPowerSettings() override;

private:
    Workspace* m_workspace;
    LazyBus m_bus;
    Launcher m_launcher;
};
