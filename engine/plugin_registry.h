#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace veloran {

// A typed key under which one platform plug-in is registered.
template<class T> struct PluginKey
{
    const char* name;
};

// The plug-ins the host registers, in registration order; the application looks them up
// by key. A key may be registered without a plug-in (a slot that provides nothing).
class VELORAN_ENGINE_EXPORT PluginRegistry
{
public:
    template<class T> void registerPlugin(PluginKey<T> key, std::shared_ptr<T> plugin)
    {
        registerEntry(QString::fromLatin1(key.name), std::static_pointer_cast<void>(plugin));
    }

    void registerSlot(const QString& key) { registerEntry(key, nullptr); }

    // Null when the key was not registered or holds no plug-in.
    template<class T> std::shared_ptr<T> plugin(PluginKey<T> key) const
    {
        return std::static_pointer_cast<T>(entry(QString::fromLatin1(key.name)));
    }

    bool contains(const QString& key) const;
    QStringList keys() const;

private:
    void registerEntry(const QString& key, std::shared_ptr<void> plugin);
    std::shared_ptr<void> entry(const QString& key) const;

    std::vector<std::pair<QString, std::shared_ptr<void>>> m_entries;
};

} // namespace veloran
