#pragma once

#include "platform/SleepMonitor.h"

#include <QDBusConnection>
#include <QString>

// Wakes through logind: its manager's PrepareForSleep(false) on the system
// bus. Without a system bus or logind nothing is ever reported.
class LogindSleepMonitor final : public SleepMonitor {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.login1");
    static inline const QString path = QStringLiteral("/org/freedesktop/login1");
    static inline const QString interface = QStringLiteral("org.freedesktop.login1.Manager");

    explicit LogindSleepMonitor(const QDBusConnection& bus = QDBusConnection::systemBus(),
                                QObject* parent = nullptr);

private Q_SLOTS:
    void prepareForSleep(bool start);
};
