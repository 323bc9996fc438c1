#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>
#include <QString>

// For the tests that let their private bus start the desktop's calendar
// service.
namespace CalendarServiceTesting {

// Services the bus starts from now on get this test's folders, and settings
// that stay in memory. The bus's error when it keeps its environment, else
// an empty text.
inline QString handTestFoldersToStartedServices() {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> environment{{"GSETTINGS_BACKEND", "memory"}};
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TZ"})
        environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    QDBusMessage update =
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "UpdateActivationEnvironment");
    update << QVariant::fromValue(environment);
    const QDBusMessage updated = QDBusConnection::sessionBus().call(update);
    return updated.type() == QDBusMessage::ErrorMessage ? updated.errorMessage() : QString();
}

} // namespace CalendarServiceTesting
