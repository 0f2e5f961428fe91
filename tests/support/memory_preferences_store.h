/*
 * Keeps preferences in a hash that a test can fill and inspect directly, in place of a store on
 * disk. The typed getters go through one template that checks the stored type, and the typed
 * setters through one function that can refuse the write; removal makes the same refusal check
 * itself. Entries put straight into the hash skip that check.
 */
#pragma once

#include "platform/preferences_store.h"

#include <QHash>
#include <QVariant>

namespace veloran::test {

// An in-memory store for tests that need a seam (failing writes); tests that check what
// reaches the disk use the real file store.
class MemoryPreferencesStore : public PreferencesStore
{
public:
    // While true, the setters and remove() answer false and leave `values` as it was; reads still
    // work.
    bool failWrites = false;
    QHash<QString, QVariant> values;

    std::optional<bool> getBool(const QString& key) const override { return get<bool>(key); }
    std::optional<double> getDouble(const QString& key) const override { return get<double>(key); }
    std::optional<QString> getString(const QString& key) const override
    {
        return get<QString>(key);
    }
    std::optional<QStringList> getStringList(const QString& key) const override
    {
        return get<QStringList>(key);
    }
    bool containsKey(const QString& key) const override { return values.contains(key); }

    bool setBool(const QString& key, bool value) override { return set(key, value); }
    bool setDouble(const QString& key, double value) override { return set(key, value); }
    bool setString(const QString& key, const QString& value) override { return set(key, value); }
    bool setStringList(const QString& key, const QStringList& value) override
    {
        return set(key, value);
    }
    bool remove(const QString& key) override
    {
        if (failWrites)
            return false;
        // An absent key is no failure: the answer is still true.
        values.remove(key);
        return true;
    }

private:
    // The stored type must match exactly, nothing is converted: after setDouble(key, 1.0),
    // getString(key) is empty although containsKey(key) is true.
    template<class T> std::optional<T> get(const QString& key) const
    {
        const auto it = values.constFind(key);
        if (it == values.constEnd() || it->metaType() != QMetaType::fromType<T>())
            return std::nullopt;
        return it->value<T>();
    }
    bool set(const QString& key, const QVariant& value)
    {
        if (failWrites)
            return false;
        values.insert(key, value);
        return true;
    }
};

} // namespace veloran::test
