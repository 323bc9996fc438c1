/*
 * Keeps the registered plug-ins in one list, with no two sharing a pluginID. Registering and
 * unregistering emit registeredPluginsChanged() only when the list actually changed, so a refused
 * call sends no signal.
 */
#include "core/PluginRegistry.h"

#include <algorithm>

PluginRegistry::PluginRegistry(QObject* parent) : QObject(parent) {}

bool PluginRegistry::registerPlugin(std::shared_ptr<NotchPlugin> plugin) {
    if (!plugin)
        return false;
    const QString id = plugin->pluginID();
    // Compares IDs, not pointers, so a different object with an ID already in the list is refused
    // too.
    const bool known =
        std::any_of(registeredPlugins.cbegin(), registeredPlugins.cend(),
                    [&](const std::shared_ptr<NotchPlugin>& p) { return p->pluginID() == id; });
    if (known)
        return false;
    registeredPlugins.append(std::move(plugin));
    Q_EMIT registeredPluginsChanged();
    return true;
}

bool PluginRegistry::unregisterPlugin(const QString& pluginID) {
    // registerPlugin is the only place that appends and it keeps IDs unique, so this removes at
    // most one entry.
    const qsizetype removed = registeredPlugins.removeIf(
        [&](const std::shared_ptr<NotchPlugin>& p) { return p->pluginID() == pluginID; });
    if (removed == 0)
        return false;
    Q_EMIT registeredPluginsChanged();
    return true;
}
