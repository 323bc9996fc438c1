#pragma once

#include "platform/Notifier.h"
#include "platform/linux/LazyBus.h"
#include "support/Log.h"

#include <QStringList>

#include <optional>

// Notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). The desktop asks no
// permission: a server that answers counts as a grant, none as a refusal. A
// notification nobody takes is dropped; the first failure is logged once.
class FreedesktopNotifier final : public Notifier {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interface = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString appName = QStringLiteral("Tarvelo");
    // The theme sound a notification asks the server for when it has sound.
    static inline const QString soundName = QStringLiteral("message-new-instant");
    static constexpr int callTimeoutMs = 5000;

    explicit FreedesktopNotifier(LazyBus bus = LazyBus(QDBusConnection::SessionBus),
                                 QObject* parent = nullptr);

    void requestAuthorization(Options options, std::function<void(bool granted)> done) override;
    void add(const Request& request) override;

    // The hints a request carries: the server's sound when it has sound,
    // otherwise the request to stay silent.
    static QVariantMap hintsFor(const Request& request);

private:
    void noServer(const QString& reason);

    const Log m_log{QStringLiteral("Notifier")};
    LazyBus m_bus;
    // The server's capabilities, once it has named them.
    std::optional<QStringList> m_capabilities;
    bool m_loggedNoServer = false;
};
