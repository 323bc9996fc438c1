/*
 * Listens for logind's PrepareForSleep signal on the given bus and turns its false form, sent on
 * waking, into resumed(); a failed subscription is only logged.
 */
#include "platform/linux/LogindSleepMonitor.h"

#include "support/Log.h"

#include <QDBusError>

LogindSleepMonitor::LogindSleepMonitor(const QDBusConnection& bus, QObject* parent)
    : SleepMonitor(parent) {
    // A copy, since connect() is not const.
    QDBusConnection connection = bus;
    if (!connection.isConnected() ||
        !connection.connect(service, path, interface, QStringLiteral("PrepareForSleep"), this,
                            SLOT(prepareForSleep(bool)))) {
        Log(QStringLiteral("SleepMonitor"))
            .info("Not following suspend and resume: no system bus (%s)",
                  connection.lastError().message());
    }
}

void LogindSleepMonitor::prepareForSleep(bool start) {
    if (!start)
        Q_EMIT resumed();
}
