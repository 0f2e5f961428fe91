#pragma once

#include "platform/platform_export.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace veloran {

// The per-user key-value preferences store: booleans, doubles, strings and string lists.
// A value stored under another type reads as absent. Setters and remove write through at
// once and answer whether the write reached the disk.
class VELORAN_PLATFORM_EXPORT PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<double> getDouble(const QString& key) const = 0;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString& key) const = 0;
    virtual bool containsKey(const QString& key) const = 0;

    virtual bool setBool(const QString& key, bool value) = 0;
    virtual bool setDouble(const QString& key, double value) = 0;
    virtual bool setString(const QString& key, const QString& value) = 0;
    virtual bool setStringList(const QString& key, const QStringList& value) = 0;
    virtual bool remove(const QString& key) = 0;
};

} // namespace veloran
