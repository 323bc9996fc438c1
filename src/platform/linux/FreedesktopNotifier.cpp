/*
 * Sends notifications to the session bus's notification server through asynchronous calls, each
 * watched by a QDBusPendingCallWatcher that deletes itself once its reply has been handled.
 * requestAuthorization asks the server for its capabilities and treats any answer as a grant. add
 * then uses those capabilities to decide whether the body must be escaped. Failures of either call
 * go through noServer, which logs only the first.
 */
#include "platform/linux/FreedesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

FreedesktopNotifier::FreedesktopNotifier(LazyBus bus, QObject* parent)
    : Notifier(parent), m_bus(std::move(bus)) {}

QVariantMap FreedesktopNotifier::hintsFor(const Request& request) {
    QVariantMap hints;
    if (request.playsSound)
        hints.insert(QStringLiteral("sound-name"), soundName);
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    return hints;
}

void FreedesktopNotifier::requestAuthorization(Options options,
                                               std::function<void(bool granted)> done) {
    Q_UNUSED(options);
    if (!m_bus->isConnected()) {
        noServer(QStringLiteral("no session bus"));
        // Answered through the event loop, so done never runs inside this call, the same as on the
        // asynchronous path below.
        if (done)
            QMetaObject::invokeMethod(
                this, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    const QDBusMessage message =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(message, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(done)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                if (reply.isError()) {
                    noServer(reply.error().message());
                } else {
                    // Kept for add(); until this reply arrives m_capabilities is empty, and bodies
                    // go out unescaped.
                    m_capabilities = reply.value();
                }
                if (done)
                    done(!reply.isError());
            });
}

void FreedesktopNotifier::add(const Request& request) {
    if (!m_bus->isConnected()) {
        noServer(QStringLiteral("no session bus"));
        return;
    }
    // Our texts are plain: a server that reads markup in the body must not
    // take any of it for a tag.
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Arguments in the order Notify takes them: application name, 0 to replace no earlier
    // notification, no icon, summary, body, no actions, hints, and -1 to leave the expiry to the
    // server.
    message << appName << uint(0) << QString() << request.title
            << (markup ? request.body.toHtmlEscaped() : request.body) << QStringList()
            << hintsFor(request) << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(message, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError())
                    noServer(reply.error().message());
            });
}

void FreedesktopNotifier::noServer(const QString& reason) {
    // One message per notifier; every later failure is dropped silently.
    if (m_loggedNoServer)
        return;
    m_loggedNoServer = true;
    m_log.info("No notification server answers; notifications are dropped: %{public}s", reason);
}
