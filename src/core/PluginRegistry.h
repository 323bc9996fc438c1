#pragma once

#include "protocols/PluginProtocol.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// Keeps the add-ons of the program. The program itself registers none.
class PluginRegistry final : public QObject {
    Q_OBJECT
public:
    explicit PluginRegistry(QObject* parent = nullptr);

    // Adds a plug-in; a null plug-in or one whose pluginID is already
    // registered is refused (false).
    bool registerPlugin(std::shared_ptr<NotchPlugin> plugin);
    // Removes the plug-in with this pluginID; false when there is none.
    bool unregisterPlugin(const QString& pluginID);
    // The registered plug-ins in the order they were added.
    QList<std::shared_ptr<NotchPlugin>> plugins() const { return registeredPlugins; }

Q_SIGNALS:
    void registeredPluginsChanged();

private:
    QList<std::shared_ptr<NotchPlugin>> registeredPlugins;
};
