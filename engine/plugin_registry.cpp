/*
 * Stores type-erased plug-ins in a vector that each lookup scans from the front. Registration
 * replaces an existing key, so keys stay unique.
 */
#include "engine/plugin_registry.h"

namespace veloran {

void PluginRegistry::registerEntry(const QString& key, std::shared_ptr<void> plugin)
{
    for (auto& [name, existing] : m_entries) {
        if (name == key) {
            // Replacing in place keeps the key's original position in keys().
            existing = std::move(plugin);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(plugin));
}

std::shared_ptr<void> PluginRegistry::entry(const QString& key) const
{
    for (const auto& [name, plugin] : m_entries) {
        if (name == key)
            return plugin;
    }
    // An empty slot also yields null; contains() tells the two apart.
    return nullptr;
}

bool PluginRegistry::contains(const QString& key) const
{
    for (const auto& [name, plugin] : m_entries) {
        if (name == key)
            return true;
    }
    return false;
}

QStringList PluginRegistry::keys() const
{
    QStringList names;
    for (const auto& entry : m_entries)
        names.append(entry.first);
    return names;
}

} // namespace veloran
